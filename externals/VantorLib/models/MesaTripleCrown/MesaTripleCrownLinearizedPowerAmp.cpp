/*
 * Computes the fifth-order analog transfer function of a linearised power amplifier from two knobs
 * and hands it to the base filter, which turns it into a running digital one. A knob change goes
 * from the switch position to a resistance, from there to the leg e, and then into polynomials in
 * e and the fixed d. Index n of each array belongs to the n-th power of s.
 */
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownLinearizedPowerAmp.h"

#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownSwitchLaw.h"
#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{

MesaTripleCrownLinearizedPowerAmp::MesaTripleCrownLinearizedPowerAmp (float sampleRate)
    : ParametricIIRFilter (sampleRate)
{
    // Gives the filter coefficients before its first sample; d already holds its value, since
    // member initialisers run before this body.
    onParameterValueChange();
}

MesaTripleCrownLinearizedPowerAmp::~MesaTripleCrownLinearizedPowerAmp() = default;

double MesaTripleCrownLinearizedPowerAmp::getPresenceResistance() const noexcept
{
    const float s = static_cast<float> (mesaTripleCrownSwitchPosition (parameters[presenceSwitch]));
    // Position 1 gives 0 and so R = 25 kOhm; position 0 gives 10, that is 10 MOhm + 25 kOhm =
    // 10.025 MOhm.
    const float megohms = (1.0f - s) * 10.0f;
    return static_cast<double> (megohms) * 1e6 + 25000.0;
}

double MesaTripleCrownLinearizedPowerAmp::getPresenceLeg() const noexcept
{
    const float p = StageFilterKnobLaw::clamp (parameters[presence]);
    return (1.0 - static_cast<double> (p)) * getPresenceResistance();
}

void MesaTripleCrownLinearizedPowerAmp::onParameterValueChange()
{
    // With p = 0.5 and the switch on, e = 0.5 * 25000 = 12500 ohms.
    const double e = getPresenceLeg();
    double* const D = analogDenominator;
    double* const N = analogNumerator;

    // Each coefficient in its fixed evaluation order (inner parentheses first).
    D[0] = 47000.0 * (-1.88691873861608e18 * d) + (-2.7636920983373356e29 + (-9.32882627422851e21 * d));
    D[1] = e * (-47000.0 * (1.88691873861608e11 * d)) +
           ((-9.32882627422852e14 * d) * e +
            ((-1.9699963828135526e22 * e + ((-7.93695715523782e21 * e - 7.05447981167216e23) - 7.904940747202502e25)) +
             (-1.31114990851724e18 * d)) +
            (-47000.0 * (1.13009501427837e15 * d)));
    D[2] = (-2.5007252570292e7 * d * 47000.0) * e +
           (((-1.30877538009359e11 * d) * e +
             ((-3.1675090333010323e17 * e + ((-7.01091619460985e16 * e - 1.07696684038585e18) - 1.216046211468723e21)) +
              (-1.00646814326619e13 * d))) +
            (-1.18063199231913e11 * d) * 47000.0);
    D[3] = (-189.709479912956 * d * 47000.0) * e +
           (((-9.75123521916094e5 * d) * e +
             ((-1.2680378760725566e12 * e + ((-1.00788189469985e11 * e - 2.72384243136548e11) - 4.744563208435355e15)) +
              (-4.73879576380939e6 * d))) +
            (-8.73149664613885e5 * d) * 47000.0);
    D[4] =
        (-6.56718942499257e-5 * d * 47000.0) * e +
        ((((-1.122488656669382e4 * e - 0.644418062831704 * e) - 0.644433308647867 * d) - (0.238458399556291 * d) * e) -
         0.238833024001801 * d * 47000.0);
    D[5] = (-5.65024235838331e-13 * d * 47000.0) * e + (-1.52458161633788e-12 * d) * e;

    // Neither N[0] nor D[0] holds e, which keeps the DC gain independent of the knobs: with d =
    // 1e5, D[0] is about -2.862e29, and -4.352e30 / -2.862e29 = 15.2.
    N[0] = -4.3523755702372285e30;
    N[1] = -3.958104432608555e23 * e + ((-3.94271137628673e22 * e - 2.88405799601716e24) - 1.8799439823763068e27);
    N[2] = -2.7937634533047537e18 * e + ((-2.77773475293243e17 * e - 7.54545243631967e17) - 1.3048226083868867e22);
    N[3] = -4.110419083303659e10 * e + ((-5.47329145070329e8 * e - 1.47050367119663e9) - 2.561417479913156e13);
    N[4] = -61.47254417685553 * e + (-0.00352912411189323 * e);
    N[5] = 0.0;

    updateCoefficients();
}

} // namespace VantorLib
