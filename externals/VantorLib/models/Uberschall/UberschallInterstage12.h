#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The clean channel's coupling network between triode stages 1 and 2, holding the "Clean Bass" pot (knob 0, one leg
    B = 200 kOhm t) and the "Clean Gain" pot (knob 1, 1 MOhm: Ga = (1 - t) 1e6, Gb = t 1e6), both audio taper: a
    seventh-order analog function of the legs and the driving stage's output impedance Zs, which the filter keeps.

    onParameterValueChange() is the coefficient function: knob laws, legs, the coefficients as sums of constants
    times products of Zs, B, Ga and Gb, then the coefficient update at order 7. a[7] holds only terms of three or
    four positive legs, so the transform always runs at order 7. The model runs this filter directly. It allocates
    nothing. */
class UberschallInterstage12Clean final : public ParametricIIRFilter<double, 7, 2, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        bass = 0,
        gain = 1
    };

    /** The pot legs in ohms. */
    struct Legs
    {
        double B, Ga, Gb;
    };

    /** Both knobs at 0.5, Zs stored, the coefficients computed once. */
    UberschallInterstage12Clean (float sampleRate, double sourceImpedanceOhms);
    ~UberschallInterstage12Clean() override;

    void onParameterValueChange() override;

    /** The legs at the present knob values. */
    Legs getLegs() const noexcept;

    double getSourceImpedance() const noexcept { return zs; }

private:
    const double zs; // ohms
};

/** The lead channel's coupling network between triode stages 1 and 3, holding the "Lead Gain" pot (500 kOhm, audio
    taper: Ga = (1 - t) 500 kOhm, Gb = t 500 kOhm): a sixth-order analog function of the legs and the driving
    stage's output impedance Zs, which the filter keeps.

    onParameterValueChange() is the coefficient function: knob law, legs, the coefficients (a[0] constant; b[0],
    b[1] and b[6] zero, so the filter blocks DC), then the coefficient update at order 6; a[6] is proportional to
    Zs Ga Gb. It allocates nothing. */
class UberschallInterstage12Lead final : public ParametricIIRFilter<double, 6, 1, TDFII, ZTransformMethod::bilinear>
{
public:
    /** The pot legs in ohms. */
    struct Legs
    {
        double Ga, Gb;
    };

    /** The knob at 0.5, Zs stored, the coefficients computed once. */
    UberschallInterstage12Lead (float sampleRate, double sourceImpedanceOhms);
    ~UberschallInterstage12Lead() override;

    void onParameterValueChange() override;

    /** The legs at the present knob value. */
    Legs getLegs() const noexcept;

    double getSourceImpedance() const noexcept { return zs; }

private:
    const double zs; // ohms
};

} // namespace VantorLib
