/*
 * Turns one knob into the five analog coefficients of a second-order filter. The knob becomes a
 * pot leg, the leg is floored to a resistance, and that resistance goes into two tables of linear
 * terms before the base class is told to update.
 */
#include "VantorLib/models/AmpegSVT/AmpegSVTLinearizedPowerAmp.h"

#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{
namespace
{
/** One coefficient: constant + factor R. */
struct SvtPowerAmpTerm
{
    double constant, factor;
};

// Shared denominator, s^0 .. s^2.
constexpr SvtPowerAmpTerm svtPowerAmpDenominator[3] = {
    { -1.05888870062197e34, -4.45932974890504e30 },
    { 6.71747450460721e28, -7.06105537219928e25 },
    { -3.27994624911587e21, -1.73035007510899e18 },
};

// Numerators s^0 and s^1 by tap (the s^2 term is 0 for both).
constexpr SvtPowerAmpTerm svtPowerAmpNumerators[2][2] = {
    { { 4.98851946081489e37, -1.1179933931857e32 }, { 1.32692061979214e30, -2.97380514972904e24 } },
    { { -1.72494138393882e36, -1.72821439857822e33 }, { -4.58825571045747e28, -4.5969617617178e25 } },
};
} // namespace

AmpegSVTLinearizedPowerAmp::AmpegSVTLinearizedPowerAmp (Output::Value outputTap, float sampleRate)
    : ParametricIIRFilter (sampleRate), output (outputTap)
{
    // The tap is already stored by the initialiser list, which matters because the coefficient
    // choice reads it.
    onParameterValueChange();
}

AmpegSVTLinearizedPowerAmp::~AmpegSVTLinearizedPowerAmp() = default;

double AmpegSVTLinearizedPowerAmp::getPotLeg() const noexcept
{
    const double t = StageFilterKnobLaw::audio (parameters[0]);
    return 15000.0 * t;
}

double AmpegSVTLinearizedPowerAmp::getResistance() const noexcept
{
    const double leg = getPotLeg();
    // For t = 0.05 the leg is 750 ohms and 1000 is used. A NaN leg fails the comparison and also
    // gives the minimum.
    return leg > minimumLeg ? leg : minimumLeg;
}

void AmpegSVTLinearizedPowerAmp::onParameterValueChange()
{
    const double R = getResistance();
    // Any tap other than auxiliary reads row 0.
    const SvtPowerAmpTerm (&numerator)[2] = svtPowerAmpNumerators[output == Output::auxiliary ? 1 : 0];

    for (int k = 0; k < 3; ++k)
        analogDenominator[k] = svtPowerAmpDenominator[k].constant + svtPowerAmpDenominator[k].factor * R;
    for (int k = 0; k < 2; ++k)
        analogNumerator[k] = numerator[k].constant + numerator[k].factor * R;
    analogNumerator[2] = 0.0;

    updateCoefficients();
}

} // namespace VantorLib
