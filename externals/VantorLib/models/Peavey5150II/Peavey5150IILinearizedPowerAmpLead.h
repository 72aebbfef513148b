#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The 5150 II model's linearised power amplifier with its feedback network: a fifth-order analog function whose
    coefficients follow two knobs (0 "Lead Presence", 1 "Lead Resonance"; audio taper each) and the output impedance
    Zs of the stage that drives it.

    onParameterValueChange() is the coefficient function: knob laws, the presence leg P = (1 - t) 10 kOhm and the
    resonance leg R = t 1 MOhm, the coefficients as polynomials of P, R and Zs (every constant negative, which
    leaves the ratio unchanged; Zs only in the denominator; b5 = 0 and a5 != 0), then the coefficient update at
    order 5. It allocates nothing. */
class Peavey5150IILinearizedPowerAmpLead final
    : public ParametricIIRFilter<double, 5, 2, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        presence = 0,
        resonance = 1
    };

    /** Both knobs at 0.5, Zs stored, the coefficients computed once. */
    Peavey5150IILinearizedPowerAmpLead (float sampleRate, double sourceImpedanceOhms);
    ~Peavey5150IILinearizedPowerAmpLead() override;

    void onParameterValueChange() override;

    double getSourceImpedance() const noexcept { return zs; }

private:
    const double zs; // ohms
};

} // namespace VantorLib
