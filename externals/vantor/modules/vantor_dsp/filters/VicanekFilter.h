#pragma once

#include "vantor_core/containers/Array.h"

#include <cstdint>
#include <type_traits>

namespace Vantor
{

/** The coefficients of a matched second-order section: denominator a0 (always 1), a1, a2 and
    numerator b0, b1, b2 of the transfer function in powers of z^-1. */
struct VicanekCoefficients
{
    double a0 = 1.0, a1 = 0.0, a2 = 0.0;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
};

/** The inputs of a matched second-order design. */
struct VicanekDesign
{
    float sampleRate = 44100.0f; // Hz
    float frequency = 1000.0f;   // Hz
    float q = 0.70710677f;
    float gain = 1.0f;       // linear
    float outputGain = 1.0f; // linear
    std::int32_t kind = 3;
};

/** The matched second-order design, shared by the float and double filters: poles at the images
    e^(s/fs) of the analog prototype's poles, numerator from closed-form magnitude conditions, so
    a low-pass keeps gain 1 at DC and gain Q at its corner wherever the corner lies.

    Inputs the design cannot serve are made safe: a frequency below 0.01 Hz is designed at 0.01 Hz,
    a Q below 0.001 at 0.001 and a gain below 1e-6 (-120 dB) at 1e-6; the roots of the numerator
    terms never see a negative radicand, and a design that still comes out non-finite (NaN or
    infinite inputs, a sample rate not above zero, a kind outside 0-6) passes the signal through
    unchanged. Not for per-sample use: it calls exp, cos or cosh and sin. */
VicanekCoefficients designVicanekCoefficients (const VicanekDesign& design) noexcept;

/** The general-purpose biquad of the DSP library: one matched second-order (kinds 0-4) or
    first-order (kinds 5-6) section in direct form I, with its state in double and a wet amount
    that mixes the filtered with the dry signal per sample.

    A plain value type. Owners assign the design fields and call updateCoefficients; wet takes
    effect at the next sample. A redesign never touches x1, x2, y1, y2: the owner clears them on a
    memory reset. Two filters compare equal only when they are the same object. */
template <typename Sample>
struct VicanekFilter
{
    enum Kind : std::int32_t
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,     ///< unit gain at the frequency
        peaking = 3,      ///< gain G at the frequency, Q used directly
        peakingGainQ = 4, ///< Q / sqrt (G) for boosts, Q * sqrt (G) for cuts
        highShelf = 5,    ///< first order: 1 at DC, G towards Nyquist
        lowShelf = 6      ///< first order: G at DC, 1 towards Nyquist
    };

    float sampleRate = 44100.0f; // Hz
    float frequency = 1000.0f;   // Hz: the pole (centre, corner) frequency
    float q = 0.70710677f;       // 1/sqrt(2) in single precision
    float gain = 1.0f;           // linear gain G of the peaking and shelving kinds
    float outputGain = 1.0f;     // linear factor applied to the numerator
    float wet = 1.0f;            // 0 = dry, 1 = fully filtered
    double a0 = 1.0, a1 = 0.0, a2 = 0.0;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    std::int32_t kind = peaking;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    /** Recomputes a0..b2 from the design fields; the state is kept. */
    void updateCoefficients() noexcept
    {
        const VicanekCoefficients c = designVicanekCoefficients ({ sampleRate, frequency, q, gain, outputGain, kind });
        a0 = c.a0;
        a1 = c.a1;
        a2 = c.a2;
        b0 = c.b0;
        b1 = c.b1;
        b2 = c.b2;
    }

    /** One sample through the section, mixed with the dry sample by the wet amount. */
    inline Sample processSample (Sample input) noexcept
    {
        const double x = static_cast<double> (input);
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;

        const float dryAmount = 1.0f - wet;
        if constexpr (std::is_same_v<Sample, float>)
        {
            const float dry = dryAmount * input; // in single precision, added in double
            return static_cast<Sample> (static_cast<double> (wet) * y + static_cast<double> (dry));
        }
        else
        {
            return static_cast<Sample> (static_cast<double> (wet) * y + static_cast<double> (dryAmount) * x);
        }
    }

    bool operator== (const VicanekFilter& other) const noexcept { return this == &other; }

    struct Chain;
};

/** Stages of double filters run in order over a block, each with its own wet amount. */
template <>
struct VicanekFilter<double>::Chain
{
    Array<VicanekFilter<double>> stages;

    /** Stage 0 reads the input and writes the output block, every further stage runs over the
        output in place. Input and output may be the same block; 0 or fewer samples do nothing.
        A chain without stages copies the input. */
    void process (double* input, double* output, int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;

        const int numStages = stages.getSize();
        if (numStages == 0)
        {
            if (input != output)
                for (int i = 0; i < numSamples; ++i)
                    output[i] = input[i];
            return;
        }

        // Two stages at a time per sample, on local copies: their states stay in registers and their recurrences
        // overlap; each stage computes what it would alone over the block.
        const double* source = input;
        int s = 0;
        for (; s + 1 < numStages; s += 2)
        {
            VicanekFilter<double> first = stages[s];
            VicanekFilter<double> second = stages[s + 1];
            for (int i = 0; i < numSamples; ++i)
                output[i] = second.processSample (first.processSample (source[i]));
            keepState (stages[s], first);
            keepState (stages[s + 1], second);
            source = output;
        }
        if (s < numStages)
        {
            VicanekFilter<double> last = stages[s];
            for (int i = 0; i < numSamples; ++i)
                output[i] = last.processSample (source[i]);
            keepState (stages[s], last);
        }
    }

private:
    static void keepState (VicanekFilter<double>& stage, const VicanekFilter<double>& local) noexcept
    {
        stage.x1 = local.x1;
        stage.x2 = local.x2;
        stage.y1 = local.y1;
        stage.y2 = local.y2;
    }
};

} // namespace Vantor
