#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The TS boost's fixed input buffer: a second-order high-pass (real poles near -3.017 and -100 rad/s, a
    high-frequency gain of 0.95364) run in direct form I. */
class BrannochReravuZoduzirirTSInputBuffer final : public IIRFilter<double, 2, DFI, ZTransformMethod::bilinear>
{
public:
    /** Ascending powers of s. */
    static constexpr double denominator[3] = { 1044100.01, 356483.76950043597, 3460.4310500219535 };
    static constexpr double numerator[3] = { 0.0, 0.0, 3300.00333300003 };

    /** The fixed function transformed at the given rate. */
    explicit BrannochReravuZoduzirirTSInputBuffer (float sampleRate);
    ~BrannochReravuZoduzirirTSInputBuffer() override;
};

/** The TS boost's third-order tone network behind a 20 kOhm pot, driven through sourceResistance + 1 kOhm; DC gain
    10000.01 / (10000.01 + 1000 + sourceResistance). Knob: the tone, shaped by a two-part reciprocal taper d with
    slope 1/6 at both ends and 6 in the middle (d (0.5) = 0.5). Knob values outside 0 .. 1 are brought into that
    range first, NaN to 1, since the taper would give a negative leg there.

    onParameterValueChange(): taper in single precision, legs f = 20 kOhm d and e = 20 kOhm (1 - d) in double, the
    analog function, the transform of order 3, the listeners. */
class BrannochReravuZoduzirirTSToneFilter final
    : public ParametricIIRFilter<double, 3, 1, TDFII, ZTransformMethod::bilinear>
{
public:
    explicit BrannochReravuZoduzirirTSToneFilter (float sampleRate, double sourceResistanceOhms = 0.0);
    ~BrannochReravuZoduzirirTSToneFilter() override;

    void onParameterValueChange() override;

    /** d of a knob value, 0 .. 1. */
    static float taper (float knob) noexcept;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance; // ohms
};

/** The TS boost's level and output network behind a 100 kOhm pot: a third-order high-pass with all poles below
    2 Hz whose pass-band gain follows the pot. The knob is limited to 0.005 .. 0.995 (upper bound first, NaN to
    0.995).

    The constructor writes the knob-0.5 coefficients directly (they equal what the coefficient function gives for
    0.5 bit for bit) and transforms them. */
class BrannochReravuZoduzirirTSLevelFilter final
    : public ParametricIIRFilter<double, 3, 1, TDFII, ZTransformMethod::bilinear>
{
public:
    static constexpr double initialDenominator[4] = { 1.0, 2.1520002099999997, 1.25570124122, 0.10365357172101 };
    static constexpr double initialNumerator[4] = { 0.0, 0.0, 0.0, 0.0500000055 };

    explicit BrannochReravuZoduzirirTSLevelFilter (float sampleRate, double sourceResistanceOhms = 0.0);
    ~BrannochReravuZoduzirirTSLevelFilter() override;

    void onParameterValueChange() override;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance; // ohms
};

} // namespace VantorLib
