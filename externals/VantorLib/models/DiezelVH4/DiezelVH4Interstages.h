#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The VH4 model's three knob-driven coupling networks between triode stages. Each computes its analog function
    from its one knob and the output impedance R (ohms) of the triode stage that drives it, as a sum of table terms
    (constant, and the factors of the control value, of R and of their product), then runs the coefficient update at
    its order. None passes direct current: b0 is written as 0.0. The model runs each one through a glide, on the
    audio thread, so the updates are straight-line arithmetic without allocation.

    The constructors store R, keep the knob at 0.5 and compute the coefficients once. */

/** Channel 2, first to second triode stage, with "Ch2 Gain" (500 kOhm pot, audio taper a = 12). */
class DiezelVH4Interstage12Channel2 final : public ParametricIIRFilter<double, 4, 1, TDFII, ZTransformMethod::bilinear>
{
public:
    DiezelVH4Interstage12Channel2 (float sampleRate, double sourceResistanceOhms);
    ~DiezelVH4Interstage12Channel2() override;

    void onParameterValueChange() override;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    const double sourceResistance; // ohms
};

/** Channel 2, second triode stage to the cathode follower, with the "Ch2 Bright" switch: the bright capacitor's
    series resistance B is 0 Ohm when on and 10 MOhm when off. */
class DiezelVH4Interstage23Channel2 final : public ParametricIIRFilter<double, 4, 1, TDFII, ZTransformMethod::bilinear>
{
public:
    DiezelVH4Interstage23Channel2 (float sampleRate, double sourceResistanceOhms);
    ~DiezelVH4Interstage23Channel2() override;

    void onParameterValueChange() override;

    /** The switch reading: on for x >= 0.5 in single precision, so NaN and every value below 0.5 read as off. */
    static bool isBright (float x) noexcept { return x >= 0.5f; }

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    const double sourceResistance; // ohms
};

/** Channel 3, first to second triode stage, with "Ch3 Gain" (250 kOhm pot, audio taper a = 12). */
class DiezelVH4Interstage12Channel3 final : public ParametricIIRFilter<double, 3, 1, TDFII, ZTransformMethod::bilinear>
{
public:
    DiezelVH4Interstage12Channel3 (float sampleRate, double sourceResistanceOhms);
    ~DiezelVH4Interstage12Channel3() override;

    void onParameterValueChange() override;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    const double sourceResistance; // ohms
};

} // namespace VantorLib
