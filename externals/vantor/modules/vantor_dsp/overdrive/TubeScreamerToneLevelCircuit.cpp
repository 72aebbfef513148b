/*
 * Turns two knob positions into the analog polynomials of a second-order tone and level network,
 * then has the base filter derive its digital coefficients from them. Construction and knob
 * changes take the same path: taper, limit, polynomials, coefficient update.
 */
#include "vantor_dsp/overdrive/TubeScreamerToneLevelCircuit.h"

#include "vantor_dsp/overdrive/PotTaper.h"

#include <algorithm>

namespace Vantor
{

TubeScreamerToneLevelCircuit::TubeScreamerToneLevelCircuit (double seriesResistance, float sampleRate)
    : ParametricIIRFilter (sampleRate), seriesResistance (seriesResistance)
{
    onParameterValueChange();
}

TubeScreamerToneLevelCircuit::~TubeScreamerToneLevelCircuit() = default;

float TubeScreamerToneLevelCircuit::taperedPosition (std::int32_t taperType, float knob) noexcept
{
    // A knob at 0 still yields 0.005, so the level never mutes completely.
    return std::clamp (PotTaper::apply (taperType, knob), 0.005f, 0.995f);
}

void TubeScreamerToneLevelCircuit::computeAnalogCoefficients (double T, double L, double S, double* A,
                                                              double* B) noexcept
{
    const double u = T * (1.0 - T);
    const double v = L * (1.0 - L);
    const double q = T * (0.5 - T);

    B[0] = 1.02e19 * L;
    B[1] = L * (4.9368e14 + 4.488e16 * u + 2.244e15 * T);
    B[2] = 0.0;

    // At DC the gain is B[0] / A[0]: L = 0.5 and S = 1000 give 5.1e18 / 1.177e19, about 0.43.
    A[0] = (1.02e19 + 2.0e18 * v) * (1.0 + S / 1.0e4);
    A[1] = 4.9368e14 + 4.488e16 * u + 9.68e13 * v + 8.8e15 * u * v +
           S * (4.537368e12 + 4.488e12 * q + 8.8968e11 * v + 8.8e11 * q * v);
    A[2] = S * (1.086096e8 + 9.8736e9 * u + 2.1296e7 * v + 1.936e9 * u * v);
}

void TubeScreamerToneLevelCircuit::onParameterValueChange()
{
    constexpr double networkResistance = 1000.0; // ohms, in series with the caller's resistance
    const double tone = taperedPosition (toneTaper, parameters[toneKnob]);
    const double level = taperedPosition (levelTaper, parameters[levelKnob]);
    // Fills the analog arrays that the update on the next line works from, so the order matters.
    computeAnalogCoefficients (tone, level, seriesResistance + networkResistance, analogDenominator, analogNumerator);
    updateCoefficients();
}

} // namespace Vantor
