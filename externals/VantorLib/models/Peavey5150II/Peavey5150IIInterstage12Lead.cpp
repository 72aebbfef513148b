/*
 * Computes an eighth-order analog transfer function from one knob and a fixed source resistance.
 * The knob is split into two pot legs, both polynomials are rebuilt from constant tables, and the
 * coefficient update then takes them over. The same path runs at construction and on each call of
 * onParameterValueChange().
 */
#include "VantorLib/models/Peavey5150II/Peavey5150IIInterstage12Lead.h"

#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{
namespace
{
// Numerator b_k = B (p_k + q_k A), k = 2 .. 8.
constexpr double p[9] = {
    0.0, 0.0, 3.51508892739e6, 1.58815307013e4, 1.66208160409e1, 4.94514674434e-3, 8.00713973701e-8, 7.16212720114e-15,
    0.0
};
// Weights of the A * B products in the numerator; p holds the weights of B alone. Since p[8] is 0,
// b_8 is purely such a product.
constexpr double q[9] = { 0.0,
                          0.0,
                          3.51508892739e0,
                          1.93966196287e-2,
                          3.25023467422e-5,
                          2.15659627852e-8,
                          5.02521814171e-12,
                          8.00785594973e-17,
                          7.16212720114e-24 };

// Denominator a_k: constant and the factors of A, B, R, A B, A R, B R, A B R.
struct LeadGainDenominatorRow
{
    // Each field name lists the factors its value is multiplied by, so abr goes with A * B * R.
    double constant, a, b, r, ab, ar, br, abr;
};
// No entry is negative, so with non-negative A, B and R the terms only add and nothing cancels.
// Every non-zero term of row 8 carries A.
constexpr LeadGainDenominatorRow leadGainDenominatorRows[9] = {
    { 3.39950573248e17, 6.79901146497e11, 3.39950573248e11, 0.0, 3.39950573248e5, 0.0, 0.0, 0.0 },
    { 9.93345703739e15, 2.03666414175e10, 1.01165210258e10, 7.47891261146e9, 1.04797588180e4, 1.49578252229e4,
      7.47891261146e3, 7.47891261146e-3 },
    { 3.81833515490e13, 9.08937898612e7, 4.34788017167e7, 5.39999773704e7, 5.43080881772e1, 1.18993956280e2,
      5.80273851148e1, 6.60186165433e-5 },
    { 3.91819692319e10, 1.34151760245e5, 6.00063538938e4, 9.13455587253e4, 1.07029781501e-1, 2.60418992389e-1,
      1.19242492039e-1, 1.81679702742e-7 },
    { 1.29987307339e7, 8.32266559312e1, 3.55641979910e1, 5.50438444668e1, 1.01574027655e-4, 2.36848150354e-4,
      9.96716855330e-5, 2.29973391517e-10 },
    { 9.14069995414e2, 2.08107433622e-2, 8.47252590876e-3, 1.09294740332e-2, 4.76925735007e-8, 9.46707926677e-8,
      3.54016750655e-8, 1.45488869710e-13 },
    { 1.19149519979e-2, 1.35861376627e-6, 4.57946665404e-7, 6.11436692821e-7, 9.68055006086e-12, 1.45275224506e-11,
      4.11663453667e-12, 4.28685434447e-17 },
    { 0.0, 1.73978449066e-11, 5.48289290868e-12, 5.48289290868e-12, 4.75080049337e-16, 7.13999042524e-16,
      1.08729947819e-16, 4.43164670792e-21 },
    { 0.0, 0.0, 0.0, 0.0, 5.48289290868e-21, 5.48289290868e-21, 0.0, 1.08729947819e-25 },
};
} // namespace

Peavey5150IIInterstage12Lead::Peavey5150IIInterstage12Lead (float sampleRate, double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    // Needs sourceResistance, which the initializer list has set by now.
    onParameterValueChange();
}

Peavey5150IIInterstage12Lead::~Peavey5150IIInterstage12Lead() = default;

void Peavey5150IIInterstage12Lead::onParameterValueChange()
{
    const double t = StageFilterKnobLaw::audio (parameters[0]);
    // The legs add up to 1 MOhm: t = 0.25 gives A = 750000 and B = 250000.
    const double A = (1.0 - t) * 1000000.0; // ohms
    const double B = t * 1000000.0;         // ohms
    const double R = sourceResistance;

    for (int k = 0; k <= 8; ++k)
    {
        // B scales the whole numerator, so B = 0 silences the output. With the legs above, b_2 =
        // 250000 * (3.515e6 + 3.515 * 750000), about 1.538e12.
        analogNumerator[k] = B * (p[k] + q[k] * A);

        const LeadGainDenominatorRow& row = leadGainDenominatorRows[k];
        analogDenominator[k] = row.constant + row.a * A + row.b * B + row.r * R + row.ab * A * B + row.ar * A * R +
                               row.br * B * R + row.abr * A * B * R;
    }

    // Must follow the loop, so that the transform sees both polynomials complete and for the same
    // knob position.
    updateCoefficients();
}

} // namespace VantorLib
