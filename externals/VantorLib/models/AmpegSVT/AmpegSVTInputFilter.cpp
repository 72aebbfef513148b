#include "VantorLib/models/AmpegSVT/AmpegSVTInputFilter.h"

namespace VantorLib
{
namespace
{
// The triode stage that loads the divider (plate resistance 62.5 kOhm, gm 1.6 mS, plate load 220 kOhm || 10 MOhm,
// unbypassed cathode resistor 3.3 kOhm, grid-plate capacitance 2.4 pF), folded into three constants:
// P = rp + RL + Rk + gm rp Rk, Q = Ci RL (rp + Rk + gm rp Rk), M = Ci (rp + RL + Rk + gm rp Rk + gm rp RL).
constexpr double svtInputP = 611064.1878669276;     // ohms
constexpr double svtInputQ = 0.20448375733855184;   // ohm seconds
constexpr double svtInputM = 5.312995913894325e-05; // seconds

constexpr AmpegSVTInputFilter::Divider svtInputDividers[2] = {
    { 1e-12, 47000.0, 5600000.0 }, { 4.7e-10, 100000.0, 46608.818841862936 }, // Rb: 47 kOhm || 5.6 MOhm
};
} // namespace

AmpegSVTInputFilter::AmpegSVTInputFilter (float sampleRate, double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    onParameterValueChange();
}

AmpegSVTInputFilter::~AmpegSVTInputFilter() = default;

int AmpegSVTInputFilter::getMode() const noexcept
{
    return parameters[0] >= 0.5f ? 1 : 0;
}

AmpegSVTInputFilter::Divider AmpegSVTInputFilter::getDivider (int mode) noexcept
{
    return svtInputDividers[mode == 1 ? 1 : 0];
}

void AmpegSVTInputFilter::onParameterValueChange()
{
    const Divider d = getDivider (getMode());
    const double G = sourceResistance;
    const double P = svtInputP, Q = svtInputQ, M = svtInputM;

    analogDenominator[0] = P * (G + d.Ra + d.Rb);
    analogDenominator[1] = Q * (G + d.Ra + d.Rb) + M * (G + d.Ra) * d.Rb + P * d.C * d.Ra * (G + d.Rb);
    analogDenominator[2] = d.C * d.Ra * (Q * (G + d.Rb) + M * G * d.Rb);
    analogNumerator[0] = P * d.Rb;
    analogNumerator[1] = Q * d.Rb + P * d.C * d.Ra * d.Rb;
    analogNumerator[2] = Q * d.C * d.Ra * d.Rb;

    updateCoefficients();
}

} // namespace VantorLib
