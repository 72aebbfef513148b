/*
 * Computes the lead tone stack's analog coefficients from five knobs and the driving stage's
 * output impedance. getQuantities turns the knobs into pot legs and one capacitance, and
 * onParameterValueChange expands these into numerator and denominator sums of products. The middle
 * denominator rows come from computeMiddleDenominator, which works on the same set of quantities.
 * Only when both arrays are complete does updateCoefficients run. The constructor goes through
 * this path once, after zs is stored.
 */
#include "VantorLib/models/Peavey5150II/Peavey5150IITonestackLead.h"

#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{

Peavey5150IITonestackLead::Peavey5150IITonestackLead (float sampleRate, double sourceImpedanceOhms)
    : ParametricIIRFilter (sampleRate), zs (sourceImpedanceOhms)
{
    // getQuantities reads zs, which is not yet set while the base constructor runs, so the first
    // computation belongs here.
    onParameterValueChange();
}

Peavey5150IITonestackLead::~Peavey5150IITonestackLead() = default;

Peavey5150IITonestackLead::Quantities Peavey5150IITonestackLead::getQuantities() const noexcept
{
    // The positions come back clamped and are widened to double afterwards, so each pot leg below
    // is positive; the smallest B, for example, is about 5000 ohms.
    const double tBass = StageFilterKnobLaw::audio (parameters[bass]);
    const double tMids = StageFilterKnobLaw::linear (parameters[mids]);
    const double tShift = StageFilterKnobLaw::linear (parameters[midShift]);
    const double tTreble = StageFilterKnobLaw::linear (parameters[treble]);
    const double tVolume = StageFilterKnobLaw::audio (parameters[volume]);

    Quantities q;
    // The fixed 470 kOhm is in series with the driving stage: a zs of 30000 gives an Rs of 500000
    // ohms.
    q.Rs = zs + 470000.0;
    q.B = tBass * 1000000.0;
    // The two mids legs share one 50 kOhm track and keep that sum: a position of 0.3 gives M1 =
    // 35000 and M2 = 15000.
    q.M1 = (1.0 - tMids) * 50000.0;
    q.M2 = tMids * 50000.0;
    // The knob adds to a fixed 235 pF, so C never reaches zero. It runs from about 242 pF to 1638
    // pF and is 940 pF at the middle.
    q.C = 2.35e-10 + tShift * 1.4099999999999999e-9;
    // As with mids, the legs add up to the whole track: a position of 0.8 gives T1 = 50000 and T2
    // = 200000.
    q.T1 = (1.0 - tTreble) * 250000.0;
    q.T2 = tTreble * 250000.0;
    q.V1 = (1.0 - tVolume) * 1000000.0;
    // Vb is the bare lower leg of the volume pot, and V2 is that leg with 2.2 MOhm in parallel. At
    // knob 0.5 the taper gives 0.1538, so Vb is about 153846 and V2 about 143791 ohms. V1 + V2 is
    // therefore a little less than 1 MOhm.
    const double Vb = tVolume * 1000000.0;
    q.V2 = (Vb * 2200000.0) / (Vb + 2200000.0);
    return q;
}

void Peavey5150IITonestackLead::onParameterValueChange()
{
    // One snapshot of the quantities serves this function and computeMiddleDenominator, so the
    // rows all describe the same knob positions.
    const Quantities q = getQuantities();
    const double Rs = q.Rs, B = q.B, M1 = q.M1, M2 = q.M2, T1 = q.T1, T2 = q.T2, V1 = q.V1, V2 = q.V2, C = q.C;

    // The index is the power of s: C is absent from a[0] and multiplies every term of a[6].
    double* const a = analogDenominator;
    double* const b = analogNumerator;

    // With the two lowest numerator rows at zero and a[0] positive, the response at 0 Hz is zero.
    b[0] = 0.0;
    b[1] = 0.0;
    // Each numerator term contains V2, so the loaded lower volume leg scales the whole numerator.
    // Rs and V1 appear in the denominator alone.
    b[2] = 4.99580555173599e20 * (B * V2 * C + M1 * V2 * C + M2 * V2 * C + T2 * V2 * C) +
           1.06293712527635e16 * (B * M1 * V2 * C + B * M2 * V2 * C + M1 * T2 * V2 * C + M2 * T2 * V2 * C) +
           2.19815444276383e13 * M2 * V2 + 1.09907722138192e13 * (B * V2 + M1 * V2) +
           2.33846167560798e8 * (B * M1 * V2 + B * M2 * V2);
    // T1 first appears in this row. A constant from the row before can return here with one more
    // resistance and C, as 1.09907722138192e13 does: R * C is a time, which moves the term up one
    // power of s. Such constants have to be changed together.
    b[3] = 1.19799444107979e18 * (B * V2 * C + M1 * V2 * C + M2 * V2 * C + T2 * V2 * C) +
           4.74707824316258e13 * M2 * T2 * V2 * C + 3.64800102178066e13 * (B * M2 * V2 * C + M1 * T2 * V2 * C) +
           2.54892380039874e13 * B * M1 * V2 * C + 2.19815444276383e13 * M2 * T1 * V2 * C +
           1.09907722138192e13 * (B * T1 * V2 * C + B * T2 * V2 * C + M1 * M2 * V2 * C + M1 * T1 * V2 * C) +
           7.2539118592751e9 * M2 * V2 + 3.62695592963755e9 * (B * V2 + M1 * V2) +
           2.33846167560798e8 * (B * M1 * M2 * V2 * C + B * M1 * T1 * V2 * C + B * M1 * T2 * V2 * C +
                                 B * M2 * T1 * V2 * C + B * M2 * T2 * V2 * C + M1 * M2 * T2 * V2 * C) +
           3.18966247383702e5 * B * M2 * V2 + 2.41796988704022e5 * M1 * M2 * V2 + 7.716925867968e4 * B * M1 * V2 +
           5.14461568633755 * B * M1 * M2 * V2;
    b[4] = 3.40933929925048e14 * (B * V2 * C + M1 * V2 * C + M2 * V2 * C + T2 * V2 * C) +
           2.22453286759716e10 * (B * M2 * V2 * C + M1 * T2 * V2 * C) +
           1.49914168166965e10 * (B * T2 * V2 * C + M1 * M2 * V2 * C) + 1.45078237185502e10 * M2 * T2 * V2 * C +
           7.2539118592751e9 * (B * M1 * V2 * C + M2 * T1 * V2 * C) +
           3.62695592963755e9 * (B * T1 * V2 * C + M1 * T1 * V2 * C) +
           5.60763236087724e5 * (B * M2 * T2 * V2 * C + M1 * M2 * T2 * V2 * C) +
           3.18966247383702e5 * (B * M1 * M2 * V2 * C + B * M1 * T2 * V2 * C + B * M2 * T1 * V2 * C) +
           2.41796988704022e5 * M1 * M2 * T1 * V2 * C + 7.716925867968e4 * B * M1 * T1 * V2 * C +
           7.97930304520261e1 * (B * M2 * V2 + M1 * M2 * V2) +
           5.14461568633755 * (B * M1 * M2 * T1 * V2 * C + B * M1 * M2 * T2 * V2 * C) +
           1.69772369095296e-3 * B * M1 * M2 * V2;
    // Every term here holds C, as in a[6], so the highest nonzero numerator row rests on the fixed
    // part of the capacitance.
    b[5] = 3.75027322917553e6 * (B * M2 * V2 * C + B * T2 * V2 * C + M1 * M2 * V2 * C + M1 * T2 * V2 * C) +
           1.59586060904052e2 * (B * M2 * T2 * V2 * C + M1 * M2 * T2 * V2 * C) +
           7.97930304520261e1 *
               (B * M1 * M2 * V2 * C + B * M1 * T2 * V2 * C + B * M2 * T1 * V2 * C + M1 * M2 * T1 * V2 * C) +
           1.69772369095296e-3 * (B * M1 * M2 * T1 * V2 * C + B * M1 * M2 * T2 * V2 * C);
    // A zero here against a positive a[6] makes the analog response fall towards zero at high
    // frequencies.
    b[6] = 0.0;

    // Neither T1 nor C takes part in this row, and V1 and V2 enter only through their sum, so the
    // row sees the volume pot just as its total loaded resistance.
    a[0] =
        5.82074064126104e20 * (B + M1 + M2 + T2 + V1 + V2) +
        1.29666259791689e16 * (M1 * V1 + M1 * V2 + M2 * V1 + M2 * V2) +
        1.23845519208635e16 *
            (Rs * B + Rs * M1 + Rs * M2 + Rs * T2 + Rs * V1 + Rs * V2 + B * M1 + B * M2 + M1 * T2 + M2 * T2) +
        5.82074058305363e14 * (B * V1 + B * V2 + T2 * V1 + T2 * V2) +
        2.75885600432188e11 * (Rs * M1 * V1 + Rs * M1 * V2 + Rs * M2 * V1 + Rs * M2 * V2) +
        2.6350104863517e11 * (Rs * B * M1 + Rs * B * M2 + Rs * M1 * T2 + Rs * M2 * T2) +
        1.2384551797018e10 * (Rs * B * V1 + Rs * B * V2 + Rs * T2 * V1 + Rs * T2 * V2 + B * M1 * V1 + B * M1 * V2 +
                              B * M2 * V1 + B * M2 * V2 + M1 * T2 * V1 + M1 * T2 * V2 + M2 * T2 * V1 + M2 * T2 * V2) +
        2.6350104600016e5 * (Rs * B * M1 * V1 + Rs * B * M1 * V2 + Rs * B * M2 * V1 + Rs * B * M2 * V2 +
                             Rs * M1 * T2 * V1 + Rs * M1 * T2 * V2 + Rs * M2 * T2 * V1 + Rs * M2 * T2 * V2);

    // Fills a[1] to a[5] from the same q. It has to run before updateCoefficients, while a[0] and
    // a[6] are set in this function.
    computeMiddleDenominator (q, a);

    // Each term is a positive constant times V2 * C and further positive quantities, so nothing
    // cancels and a[6] stays above zero. That keeps the function at sixth order, and it depends on
    // the knob clamp holding V2 off zero.
    a[6] =
        9.00065575002127e-6 *
            (Rs * B * M2 * V2 * C + Rs * B * T2 * V2 * C + Rs * B * V1 * V2 * C + Rs * M1 * M2 * V2 * C +
             Rs * M1 * T2 * V2 * C + Rs * M1 * V1 * V2 * C + B * M2 * T1 * V2 * C + B * M2 * V1 * V2 * C +
             B * T1 * T2 * V2 * C + B * T1 * V1 * V2 * C + B * T2 * V1 * V2 * C + M1 * M2 * T1 * V2 * C +
             M1 * M2 * V1 * V2 * C + M1 * T1 * T2 * V2 * C + M1 * T1 * V1 * V2 * C + M1 * T2 * V1 * V2 * C) +
        6.64754263119154e-10 * (Rs * B * M2 * V1 * V2 * C + Rs * B * T2 * V1 * V2 * C + Rs * M1 * M2 * V1 * V2 * C +
                                Rs * M1 * T2 * V1 * V2 * C) +
        6.55753607459139e-10 * (Rs * B * M2 * T1 * V2 * C + Rs * B * T1 * T2 * V2 * C + Rs * B * T1 * V1 * V2 * C +
                                Rs * M1 * M2 * T1 * V2 * C + Rs * M1 * T1 * T2 * V2 * C + Rs * M1 * T1 * V1 * V2 * C) +
        3.9200720182974e-10 * (B * M2 * T1 * V1 * V2 * C + M1 * M2 * T1 * V1 * V2 * C) +
        3.83006546169725e-10 * (Rs * B * M2 * T2 * V2 * C + Rs * M1 * M2 * T2 * V2 * C + B * M2 * T1 * T2 * V2 * C +
                                B * M2 * T2 * V1 * V2 * C + M1 * M2 * T1 * T2 * V2 * C + M1 * M2 * T2 * V1 * V2 * C) +
        1.91503273084863e-10 * (Rs * B * M1 * M2 * V2 * C + Rs * B * M1 * T2 * V2 * C + Rs * B * M1 * V1 * V2 * C +
                                B * M1 * M2 * T1 * V2 * C + B * M1 * M2 * V1 * V2 * C + B * M1 * T1 * T2 * V2 * C +
                                B * M1 * T1 * V1 * V2 * C + B * M1 * T2 * V1 * V2 * C) +
        9.00065566001471e-12 * (B * T1 * T2 * V1 * V2 * C + M1 * T1 * T2 * V1 * V2 * C) +
        2.4485619633556e-14 * (Rs * B * M2 * T1 * V1 * V2 * C + Rs * M1 * M2 * T1 * V1 * V2 * C) +
        2.4212872574994e-14 * (Rs * B * M2 * T2 * V1 * V2 * C + Rs * M1 * M2 * T2 * V1 * V2 * C) +
        2.38298660326544e-14 * (Rs * B * M2 * T1 * T2 * V2 * C + Rs * M1 * M2 * T1 * T2 * V2 * C) +
        1.41437047166406e-14 * Rs * B * M1 * T2 * V1 * V2 * C +
        1.39522014454707e-14 *
            (Rs * B * M1 * M2 * T1 * V2 * C + Rs * B * M1 * T1 * T2 * V2 * C + Rs * B * M1 * T1 * V1 * V2 * C) +
        1.00691678583535e-14 * Rs * B * M1 * M2 * V1 * V2 * C + 4.26604012945694e-15 * B * M1 * M2 * T1 * V1 * V2 * C +
        4.07453685828711e-15 *
            (Rs * B * M1 * M2 * T2 * V2 * C + B * M1 * M2 * T1 * T2 * V2 * C + B * M1 * M2 * T2 * V1 * V2 * C) +
        6.55753600901603e-16 * (Rs * B * T1 * T2 * V1 * V2 * C + Rs * M1 * T1 * T2 * V1 * V2 * C) +
        3.8300654233966e-16 * (B * M2 * T1 * T2 * V1 * V2 * C + M1 * M2 * T1 * T2 * V1 * V2 * C) +
        1.9150327116983e-16 * B * M1 * T1 * T2 * V1 * V2 * C +
        2.24115232913466e-19 * Rs * B * M1 * M2 * T1 * V1 * V2 * C +
        2.14237568425059e-19 * Rs * B * M1 * M2 * T2 * V1 * V2 * C +
        2.10163031607517e-19 * Rs * B * M1 * M2 * T1 * T2 * V2 * C +
        2.38298657943557e-20 * (Rs * B * M2 * T1 * T2 * V1 * V2 * C + Rs * M1 * M2 * T1 * T2 * V1 * V2 * C) +
        1.39522013059487e-20 * Rs * B * M1 * T1 * T2 * V1 * V2 * C +
        4.07453681754174e-21 * B * M1 * M2 * T1 * T2 * V1 * V2 * C +
        2.10163029505887e-25 * Rs * B * M1 * M2 * T1 * T2 * V1 * V2 * C;

    updateCoefficients();
}

} // namespace VantorLib
