#pragma once

#include <cstdint>
#include <type_traits>

namespace VantorLib
{

/** The coefficients of a matched second-order section: denominator a0 (always 1), a1, a2 and numerator b0, b1, b2
    of the transfer function in powers of z^-1. */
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

/** The matched second-order design of the circuit models: poles at the images e^(s/fs) of the analog prototype's
    poles, numerator from closed-form magnitude conditions (kinds 0-6), plus two second-order shelves of the
    bilinear cookbook form (kinds 7, 8).

    Kinds 0-6 design a frequency above 0.7 of the sample rate at 0.7 of it. The shelves take the frequency up to
    22000 Hz, held below half the sample rate (0.499 of it) so that their poles stay inside the unit circle at
    rates below 44.1 kHz; their gain goes through a single-precision logarithm and they use Q as given.

    Inputs the design cannot serve are made safe: a frequency below 0.01 Hz is designed at 0.01 Hz, a Q below
    0.001 at 0.001 and a gain below 1e-6 (-120 dB) at 1e-6; the roots of the numerator terms never see a negative
    radicand, and a design that still comes out non-finite (NaN or infinite inputs, a sample rate not above zero,
    a kind outside 0-8) passes the signal through unchanged. Not for per-sample use: it calls exp, cos or cosh,
    sin and pow. */
VicanekCoefficients designVicanekCoefficients (const VicanekDesign& design) noexcept;

/** The general-purpose biquad of the circuit models: one matched second-order (kinds 0-4), first-order shelving
    (kinds 5, 6) or second-order shelving (kinds 7, 8) section in direct form I, with its state in double and a
    wet amount that mixes the filtered with the dry signal per sample.

    A plain value type. Owners assign the design fields and call updateCoefficients; wet takes effect at the next
    sample. A redesign never touches x1, x2, y1, y2: the owner clears them on a memory reset. */
template <typename Sample>
struct VicanekFilter
{
    static_assert (std::is_same_v<Sample, double>, "the circuit models filter double samples");

    enum Kind : std::int32_t
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,             ///< unit gain at the frequency
        peaking = 3,              ///< gain G at the frequency, Q used directly
        peakingGainQ = 4,         ///< Q / sqrt (G) for boosts, Q * sqrt (G) for cuts
        highShelf = 5,            ///< first order: 1 at DC, G towards Nyquist
        lowShelf = 6,             ///< first order: G at DC, 1 towards Nyquist
        highShelfSecondOrder = 7, ///< cookbook form: 1 at DC, G at Nyquist
        lowShelfSecondOrder = 8   ///< cookbook form: G at DC, 1 at Nyquist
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
    inline Sample processSample (Sample x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;

        const float dryAmount = 1.0f - wet;
        return static_cast<double> (wet) * y + static_cast<double> (dryAmount) * x;
    }
};

} // namespace VantorLib
