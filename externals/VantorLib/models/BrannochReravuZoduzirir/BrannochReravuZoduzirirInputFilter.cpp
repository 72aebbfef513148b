/*
 * Maps the channel knob to one of two component sets and writes the resulting second-order analog
 * function into the inherited arrays, which updateCoefficients() then takes up.
 */
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirInputFilter.h"

namespace VantorLib
{

BrannochReravuZoduzirirInputFilter::BrannochReravuZoduzirirInputFilter (float sampleRate, double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    // Needs sourceResistance, which the initializer list has already set.
    onParameterValueChange();
}

BrannochReravuZoduzirirInputFilter::~BrannochReravuZoduzirirInputFilter() = default;

int BrannochReravuZoduzirirInputFilter::channelFor (float knob) noexcept
{
    const float twice = knob + knob;
    // Truncation towards zero; a NaN (or a value beyond the int range) selects the lead components.
    if (!(twice > -2147483648.0f && twice < 2147483648.0f))
        return 1;
    int k = static_cast<int> (twice);
    // Knob 0.49 gives 0 (clean), 0.5 gives 1, and 1.0 gives 2, folded to 1.
    if (k >= 2)
        k = k - 1;
    return k;
}

void BrannochReravuZoduzirirInputFilter::onParameterValueChange()
{
    const bool clean = channelFor (parameters[0]) == 0;
    const double R = clean ? 100000.0 : 500000.0; // ohms
    const double C = clean ? 2.3e-05 : 1e-06;     // farads
    // R parallel to 220 kOhm: 68.75 kOhm clean, about 152.8 kOhm lead.
    const double E = R * 220000.0 / (R + 220000.0);
    const double Rs = sourceResistance;

    double* const a = analogDenominator;
    double* const b = analogNumerator;
    // Only the denominator holds Rs; clean at 5 kOhm, b[0] / a[0] = 1 / 1.005.
    a[0] = 2.443e11 + 1e6 * E + 244300.0 * Rs + E * Rs;
    a[1] = 19348.56 + 1.125e14 * C + 8.58552 * E + 0.60566856 * Rs + 1.8e9 * C * E + 1.125e8 * C * Rs +
           0.00025098552 * E * Rs + 1800.0 * C * E * Rs;
    a[2] = 8.91e6 * C + 14668.56 * C * E + 278.91 * C * Rs + 0.45098856 * C * E * Rs;
    b[0] = 2.443e11 + 1e6 * E;
    b[1] = 1.125e14 * C + 0.58632 * E + 1.8e9 * C * E;
    b[2] = 270.0 * C * E;

    updateCoefficients();
}

} // namespace VantorLib
