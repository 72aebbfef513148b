#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The coupling network between the 5150 II model's first and second triode stages, holding the "Lead Gain" pot
    (1 MOhm, audio taper): an eighth-order analog function whose coefficients follow the one knob and the driving
    stage's output impedance.

    onParameterValueChange() is the coefficient function: knob law, the pot legs A = (1 - t) 1e6 and B = t 1e6,
    the numerator b_k = B (p_k + q_k A) (b0 = b1 = 0) and the denominator as a sum of terms in A, B and the source
    resistance R, then the coefficient update (bilinear transform at the filter's rate, listeners) at order 8. The
    denominator's top coefficient is positive for every knob value and positive R, so the transform always runs at
    order 8. It allocates nothing. */
class Peavey5150IIInterstage12Lead final : public ParametricIIRFilter<double, 8, 1, TDFII, ZTransformMethod::bilinear>
{
public:
    /** The knob at 0.5, the source resistance stored, the coefficients computed once. */
    Peavey5150IIInterstage12Lead (float sampleRate, double sourceResistanceOhms);
    ~Peavey5150IIInterstage12Lead() override;

    void onParameterValueChange() override;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    const double sourceResistance; // ohms, the driving stage's output impedance
};

} // namespace VantorLib
