#pragma once

#include "vantor_core/containers/Array.h"

#include <cstdint>

namespace Vantor
{

/** The design record of one 2x stage of the polyphase IIR oversampler: a half-band filter of two
    all-pass paths in z^-2. A plain value type. */
template <typename T>
struct PolyphaseIIRPrototype
{
    /** Width of the transition band, normalised to the stage's high rate; 0 < value < 0.5. */
    T transitionBandwidth = T (0.01);

    /** Stop-band attenuation in dB; read only when coefficientsPerPath is 0. */
    T attenuation = T (0);

    /** All-pass coefficients in each of the two paths; 0 derives the count from the attenuation. */
    std::int32_t coefficientsPerPath = 0;

    bool operator== (const PolyphaseIIRPrototype&) const noexcept = default;

    /** The stages of the amplifier chains, outermost first: transition 0.01 with 8 coefficients per path
        (fs to 2 fs), 0.025 with 4 (2 fs to 4 fs) and 0.05 with 2 (4 fs to 8 fs). */
    static Array<PolyphaseIIRPrototype> amplifierChainStages()
    {
        Array<PolyphaseIIRPrototype> stages (3);
        stages.add ({ T (0.01), T (0), 8 });
        stages.add ({ T (0.025), T (0), 4 });
        stages.add ({ T (0.05), T (0), 2 });
        return stages;
    }
};

} // namespace Vantor
