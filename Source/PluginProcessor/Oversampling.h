#pragma once

#include "vantor_core/containers/Array.h"
#include "vantor_dsp/oversampling/PolyphaseIIRPrototype.h"

/** The oversampling of the amp chains. */
struct Oversampling
{
    Oversampling() = delete;

    /** One half-band design per 2x stage, outermost first: {0.01, 0, 8}, {0.025, 0, 4}, {0.05, 0, 2}. Three stages
        give a chain a maximum factor of 8. Filled by this unit's static initialiser. */
    static const Vantor::Array<Vantor::PolyphaseIIRPrototype<double>> prototypes;

    /** The factor of an amp chain at a device rate: ceil (4 * 44100 / rate) in double, raised to the next power of
        two so that the stages that run and the rate the amp simulators are told agree, capped at the chain's
        maximum. 0 for a rate that is not finite or not above 0. */
    static int factorForRate (double rate, int maximumFactor) noexcept;
};
