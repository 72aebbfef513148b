#pragma once

#include "vantor_core/containers/Array.h"
#include "vantor_dsp/oversampling/PolyphaseIIRPrototype.h"

namespace Vantor
{

/** The half-band design of the polyphase IIR resamplers: an elliptic filter whose 2n all-pass
    coefficients follow from the transition parameter k and the nome q through two alternating
    series. Runs at construction time only (it calls tan, sin, cos, log and sqrt). */
struct PolyphaseIIRDesigner
{
    /** k = tan ((1 - 2 transition) pi / 4)^2 and the nome q that belongs to it. */
    template <typename T>
    static void computeTransitionParameters (T transitionBandwidth, T& k, T& q) noexcept;

    /** Coefficients per path for an attenuation in dB: the smallest even count whose order reaches it
        (at least 2). */
    template <typename T>
    static int computeCoefficientsPerPath (T attenuation, T q) noexcept;

    /** Coefficient number index (from 0) of a half-band design of the given order N = 4n + 1. */
    template <typename T>
    static T computeCoefficient (int index, T k, T q, int order) noexcept;

    /** Designs one stage: pathA receives the even-numbered coefficients, pathB the odd-numbered ones
        (both replaced). Returns n, the count per path; a stage with n <= 0 gets none. */
    template <typename T>
    static int design (const PolyphaseIIRPrototype<T>& prototype, Array<T>& pathA, Array<T>& pathB);
};

} // namespace Vantor
