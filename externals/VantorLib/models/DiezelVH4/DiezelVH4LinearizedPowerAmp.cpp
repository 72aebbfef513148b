/*
 * Computes a sixth-order analog function from three knobs in two steps: getResistances() turns the
 * knobs into four resistances, and onParameterValueChange() combines those with two constant
 * tables. Master enters through the low and up legs, deep and presence through the table columns.
 * The function reads the stored source resistance, so that must be set before the constructor's
 * first call.
 */
#include "VantorLib/models/DiezelVH4/DiezelVH4LinearizedPowerAmp.h"

#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{
namespace
{
/** D_k's constants a .. h. */
struct DenominatorRow
{
    double a, b, c, d, e, f, g, h;
};

/** N_k's constants n, u, v, w. */
struct NumeratorRow
{
    double n, u, v, w;
};

// Row k serves s^k. Row 0 has no deep or presence entries, so those two knobs leave the DC gain
// alone. Its sign is opposite to the numerator's, so DC comes out inverted: about -6.73 for Tm =
// 0.5 and a 1000 Ohm source.
constexpr DenominatorRow denominatorRows[7] = {
    { -1.885227599427e29, 0, 0, 0, -6.006370011515e22, 0, 0, 0 },
    { -1.268700078214e27, -4.147500718739e23, -1.885227599427e23, 0, -7.411475683610e20, -1.321401402533e17,
      -6.006370011515e16, 0 },
    { -2.076929847348e23, -8.723315618003e20, -8.722520182410e20, -4.147500718739e17, -1.612081919592e17,
      -5.214813663376e14, -5.120063939691e14, -1.321401402533e11 },
    { -4.361657982986e20, -2.185988117803e14, -2.075936275977e17, -1.458298587046e11, -2.607553580415e14,
      -6.540938799513e10, -1.314779274889e11, -1.737078267547e7 },
    { -1.092994058902e14, -1.196141353412e7, -7.292689076585e10, -1.311021376088e4, -3.270469399758e10,
      -1.008897497136e4, -8.695480312704e6, -2.806160334430e0 },
    { -5.980706767062e6, 0, -6.555106880441e3, -1.195145397719e-8, -5.044487485681e3, -1.195145397719e-8,
      -1.403080179167e0, -3.326544124769e-12 },
    { 0, 0, -5.975726988596e-9, 0, -5.975726988596e-9, 0, -1.663272062384e-12, 0 },
};

constexpr NumeratorRow numeratorRows[7] = {
    { 3.095305038887e30, 0, 0, 0 },
    { 3.829920086983e28, 6.809671085550e24, 3.095305038887e24, 0 },
    { 3.410628173836e24, 2.633140369233e22, 2.633084586543e22, 6.809671085550e18 },
    { 1.316570182877e22, 3.982424841907e15, 3.408817974767e18, 1.022682650174e12 },
    { 1.991212420954e15, -1.195643376163e7, 5.113293686535e11, -1.310882770083e4 },
    { -5.978216880817e6, 0, -6.554413850415e3, -1.195145397719e-8 },
    { 0, 0, -5.975726988596e-9, 0 },
};
} // namespace

DiezelVH4LinearizedPowerAmp::DiezelVH4LinearizedPowerAmp (float sampleRate, double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    onParameterValueChange();
}

DiezelVH4LinearizedPowerAmp::~DiezelVH4LinearizedPowerAmp() = default;

DiezelVH4LinearizedPowerAmp::Resistances DiezelVH4LinearizedPowerAmp::getResistances() const noexcept
{
    const double tm = StageFilterKnobLaw::audio (parameters[master]);
    const double td = StageFilterKnobLaw::audio (parameters[deep]);
    const double tp = StageFilterKnobLaw::linear (parameters[presence]);

    Resistances r;
    r.low = 1000000.0 * tm;
    r.up = (120000.0 + sourceResistance) + 1000000.0 * (1.0 - tm);
    r.deep = 22000.0 * (1.0 - td);
    // The fixed 680 Ohm keeps this above zero at Tp = 1, and with it the s^6 denominator term,
    // even when the low leg is 0 and the product vanishes.
    r.presence = 680.0 + 22000.0 * (1.0 - tp);
    return r;
}

void DiezelVH4LinearizedPowerAmp::onParameterValueChange()
{
    const Resistances r = getResistances();
    // Tm cancels here: with a 1000 Ohm source the sum is 1,121,000 at any master setting, up to
    // rounding. Master reaches the denominator through the product, which is 500,000 * 621,000 =
    // 3.105e11 at Tm = 0.5.
    const double sum = r.low + r.up;
    const double product = r.low * r.up;
    const double dp = r.deep * r.presence;

    for (int k = 0; k <= 6; ++k)
    {
        const DenominatorRow& d = denominatorRows[k];
        analogDenominator[k] = sum * (d.a + d.b * r.deep + d.c * r.presence + d.d * dp) +
                               product * (d.e + d.f * r.deep + d.g * r.presence + d.h * dp);

        const NumeratorRow& n = numeratorRows[k];
        // The low leg scales every term, so a low leg of 0 silences the output while the
        // denominator stays nonzero.
        analogNumerator[k] = r.low * (n.n + n.u * r.deep + n.v * r.presence + n.w * dp);
    }

    updateCoefficients();
}

} // namespace VantorLib
