/*
 * Turns the two knob positions and the source impedance into an analog transfer function and hands
 * it to the base class. The constructor stores the impedance and then runs the same routine once,
 * so a new filter starts with coefficients that match its knobs. That routine reads the base's
 * parameters array, fills the numerator and denominator arrays, and has to end with
 * updateCoefficients.
 */
#include "VantorLib/models/Peavey5150II/Peavey5150IILinearizedPowerAmpLead.h"

#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{

Peavey5150IILinearizedPowerAmpLead::Peavey5150IILinearizedPowerAmpLead (float sampleRate, double sourceImpedanceOhms)
    : ParametricIIRFilter (sampleRate), zs (sourceImpedanceOhms)
{
    // zs is set only after the base constructor has finished, so the first coefficient run has to
    // sit in this body.
    onParameterValueChange();
}

Peavey5150IILinearizedPowerAmpLead::~Peavey5150IILinearizedPowerAmpLead() = default;

void Peavey5150IILinearizedPowerAmpLead::onParameterValueChange()
{
    // Turning presence up shrinks P. At 0.5 the taper gives 0.5 / 3.25 = 0.1538, so P is about
    // 8462 ohms; the same position gives an R of about 153846 ohms.
    const double P = (1.0 - static_cast<double> (StageFilterKnobLaw::audio (parameters[presence]))) * 10000.0;
    const double R = static_cast<double> (StageFilterKnobLaw::audio (parameters[resonance])) * 1000000.0;
    const double Zs = zs;

    double* const a = analogDenominator;
    double* const b = analogNumerator;

    a[0] = -2.50926724142905e29 - 4.28098634560525e24 * R - 8.33908467822955e22 * Zs - 1.89693566652795e18 * R * Zs;
    a[1] = -8.72280186462724e25 - 3.33732543110064e22 * P - 3.937308377012e21 * R - 5.72068626576344e19 * Zs -
           5.69371183965499e17 * P * R - 1.10909826220453e16 * P * Zs - 1.99908220769142e15 * R * Zs -
           2.52292443648217e11 * P * R * Zs;
    a[2] = -9.77276079886645e20 - 2.56093787520165e17 * P - 6.1818972478202e17 * R - 6.22342959749346e15 * Zs -
           2.3277881143899e14 * P * R - 1.50541833441448e12 * P * Zs - 5.48381284769968e11 * R * Zs -
           1.09399199926974e8 * P * R * Zs;
    a[3] = -3.53843045717333e15 - 8.56100516199709e11 * P - 6.73620002929741e12 * R - 3.8468874235716e10 * Zs -
           1.76107026183964e9 * P * R - 9.26413781731711e6 * P * Zs - 4.33056341615485e7 * R * Zs -
           1.04491774937921e4 * P * R * Zs;
    a[4] = -8.29305024237215e3 * P - 2.40613271087787e7 * R - 5.82169613770652e3 * P * R -
           9.01598351770747e-2 * P * Zs - 2.61588344802869e2 * R * Zs - 6.29984487878764e-2 * P * R * Zs;
    // Both terms carry P * R, so a[5] is nonzero only because the knob clamp keeps both legs off
    // zero; the smallest product is about 50 * 5000.
    a[5] = -5.63927416481306e-5 * P * R - 6.13086879204107e-10 * P * R * Zs;

    b[0] = -3.92884534408457e30 - 8.99425272286664e25 * R;
    b[1] = -2.18373021399421e27 - 5.22536430763248e23 * P - 8.27036306329405e22 * R - 1.19623561214126e19 * P * R;
    b[2] = -3.4639765641503e20 - 8.84419323830156e16 * P - 1.48582468296056e19 * R - 3.55528760621491e15 * P * R;
    b[3] = -8.84676711412158e8 * P - 2.35550406362221e12 * R - 6.01427822647621e8 * P * R;
    b[4] = -6.01580163760266 * P * R;
    b[5] = 0.0;

    updateCoefficients();
}

} // namespace VantorLib
