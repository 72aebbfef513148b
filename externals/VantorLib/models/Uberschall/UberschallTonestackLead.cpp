/*
 * Turns five knob values and a source impedance into the coefficients of a fourth-order analog
 * transfer function, which the base filter then carries over to the sample rate. Control enters
 * through onParameterValueChange(), which takes the resistances and the capacitance from
 * getQuantities(), fills the numerator and denominator arrays in place and ends with
 * updateCoefficients(). A knob change recomputes the full set, since no partial results are kept
 * between calls. The constructor runs the same path once, so coefficients exist before the first
 * sample.
 */
#include "VantorLib/models/Uberschall/UberschallTonestackLead.h"

#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{

UberschallTonestackLead::UberschallTonestackLead (float sampleRate, double sourceImpedanceOhms)
    : ParametricIIRFilter (sampleRate), zs (sourceImpedanceOhms)
{
    // The initialiser list has already set zs, which the coefficients need, and inside a
    // constructor this virtual call resolves to the class's own override.
    onParameterValueChange();
}

UberschallTonestackLead::~UberschallTonestackLead() = default;

// Depends on the present knob values alone, so it can be called at any time without touching the
// filter; Zs is not part of the result and is joined in by onParameterValueChange().
UberschallTonestackLead::Quantities UberschallTonestackLead::getQuantities() const noexcept
{
    const double t0 = StageFilterKnobLaw::audio (parameters[bass]);
    const double t1 = StageFilterKnobLaw::linear (parameters[mids]);
    const double t2 = StageFilterKnobLaw::audio (parameters[treble]);
    const double t3 = StageFilterKnobLaw::audio (parameters[volume]);
    const double t4 = StageFilterKnobLaw::linear (parameters[shape]);

    Quantities q;
    q.Bb = t0 * 1000000.0;
    // The two mids legs share one 25 kOhm track, so Ma + Mb stays 25000: a law value of 0.3 gives
    // 17500 and 7500.
    q.Ma = (1.0 - t1) * 25000.0;
    q.Mb = 25000.0 * t1;
    q.Bs = q.Bb + q.Ma;
    q.Gt = t2 * 500000.0;
    // The fixed 270 kOhm keeps the divisor above zero, so a leg of 0 gives Tp = 0 instead of 0 /
    // 0. A full leg of 500 kOhm gives about 175.3 kOhm.
    q.Tp = (q.Gt * 270000.0) / (q.Gt + 270000.0);
    q.Ta = 500000.0 * (1.0 - t2);
    q.Gv = t3 * 500000.0;
    // A full leg of 500 kOhm gives about 333.3 kOhm here, and a leg of 0 gives 0, which silences
    // the numerator.
    q.Vp = (q.Gv * 1000000.0) / (q.Gv + 1000000.0);
    q.Va = (1.0 - t3) * 500000.0;
    // Law values of 0, 0.5 and 1 give 270 pF, 675 pF and 1.08 nF. The fixed part keeps Cs above
    // zero, which a[4] needs because it is proportional to Cs.
    q.Cs = t4 * 8.1e-10 + 2.7e-10; // farads
    return q;
}

void UberschallTonestackLead::onParameterValueChange()
{
    const Quantities q = getQuantities();
    // Bb, Ma, Gt and Gv are left out on purpose: they reach the formulas only through Bs, Tp and
    // Vp.
    const double Zs = zs, Bs = q.Bs, Mb = q.Mb, Ta = q.Ta, Tp = q.Tp, Va = q.Va, Vp = q.Vp, Cs = q.Cs;

    double* const a = analogDenominator;
    double* const b = analogNumerator;

    // Index k holds the factor of s to the power k. Va and the volume leg behind Vp share one
    // track, so they are not both zero and a[0] stays positive.
    a[0] = 2.43658934e12 * (Bs + Mb + Tp + Va + Vp) + 2.3197e5 * Vp * (Bs + Mb + Tp + Va);
    // The two constants of a[0] return here multiplied by Cs and one more resistance, so a change
    // to such a constant has to be made in each place it occurs. No term in a[0] to a[4] is
    // subtracted; with law values in 0..1 none of them can turn negative.
    a[1] = 2.43658934e12 * Cs *
               (Zs * Bs + Zs * Mb + Zs * Tp + Zs * Va + Zs * Vp + Bs * Ta + Bs * Va + Bs * Vp + Mb * Ta + Mb * Va +
                Mb * Vp + Ta * Tp + Ta * Va + Ta * Vp + Tp * Va + Tp * Vp) +
           5.3074518359616e9 * (Bs + Mb + Tp + Va + Vp) +
           2.3197e5 * Cs * Vp *
               (Zs * Bs + Zs * Mb + Zs * Tp + Zs * Va + Bs * Ta + Bs * Va + Mb * Ta + Mb * Va + Ta * Tp + Ta * Va +
                Tp * Va) +
           1.61349996027216e5 * Mb * Vp +
           1.6081489644e5 * (Zs * Bs + Zs * Mb + Zs * Tp + Zs * Va + Zs * Vp + Mb * Tp + Mb * Va) +
           1.07745030547216e5 * Bs * Vp + 1.0720993096e5 * Bs * (Tp + Va) + 5.360496548e4 * Bs * Mb +
           5.35099587216e2 * Vp * (Tp + Va) +
           1.531002e-2 * Vp * (Zs * Bs + Zs * Mb + Zs * Tp + Zs * Va + Mb * Tp + Mb * Va) +
           1.020668e-2 * Bs * Vp * (Tp + Va) + 5.10334e-3 * Bs * Mb * Vp;
    a[2] = 5.3074518359616e9 * Cs *
               (Zs * Bs + Zs * Mb + Zs * Tp + Zs * Va + Zs * Vp + Bs * Ta + Bs * Va + Bs * Vp + Mb * Ta + Mb * Va +
                Mb * Vp + Ta * Tp + Ta * Va + Ta * Vp + Tp * Va + Tp * Vp) +
           1.61349996027216e5 * Cs * Vp * (Zs * Tp + Mb * Ta) +
           1.6081489644e5 * Cs *
               (Zs * Bs * Ta + Zs * Mb * Ta + Zs * Mb * Tp + Zs * Ta * Tp + Zs * Ta * Va + Zs * Ta * Vp + Zs * Tp * Va +
                Mb * Ta * Tp + Mb * Ta * Va + Mb * Tp * Va + Mb * Tp * Vp) +
           1.07745030547216e5 * Cs * Bs * Ta * Vp +
           1.0720993096e5 * Cs * Bs * (Zs * Tp + Ta * Tp + Ta * Va + Tp * Va + Tp * Vp) +
           5.4140065067216e4 * Zs * Cs * Bs * Vp +
           5.360496548e4 * Cs * Bs * (Zs * Mb + Zs * Va + Mb * Ta + Mb * Va + Mb * Vp) +
           1.2202319958048e3 * (Bs + Mb + Tp + Va + Vp) +
           5.35099587216e2 * Cs * Vp * (Zs * Mb + Zs * Va + Bs * Va + Mb * Va + Ta * Tp + Ta * Va + Tp * Va) +
           7.79241155518669e1 * Bs * Vp + 7.78590610283904e1 * Bs * (Tp + Va) + 7.78467354526752e1 * Bs * Mb +
           1.02031250622048e-1 * Mb * Vp + 6.5054523476448e-2 * Vp * (Tp + Va) +
           3.69767271456e-2 * (Zs * Bs + Zs * Mb + Zs * Tp + Zs * Va + Zs * Vp + Mb * Tp + Mb * Va) +
           1.531002e-2 * Cs * Vp *
               (Zs * Bs * Ta + Zs * Mb * Ta + Zs * Mb * Tp + Zs * Ta * Tp + Zs * Ta * Va + Zs * Tp * Va + Mb * Ta * Tp +
                Mb * Ta * Va + Mb * Tp * Va) +
           1.020668e-2 * Cs * Bs * Vp * (Zs * Tp + Ta * Tp + Ta * Va + Tp * Va) +
           5.10334e-3 * Cs * Bs * Vp * (Zs * Mb + Zs * Va + Mb * Ta + Mb * Va) + 2.366685647198753e-3 * Bs * Mb * Vp +
           2.360589830316257e-3 * Zs * Bs * Vp +
           2.35861848112e-3 * Bs * (Zs * Mb + Zs * Tp + Zs * Va + Mb * Tp + Mb * Va) +
           8.724282477504e-6 * Bs * Vp * (Tp + Va) +
           1.971349196256e-6 * Vp * (Zs * Mb + Zs * Tp + Zs * Va + Mb * Tp + Mb * Va) +
           2.2454696e-10 * Bs * Vp * (Zs * Mb + Zs * Tp + Zs * Va + Mb * Tp + Mb * Va);
    // The terms without Cs at 1.78967359384704e-5, 1.496458342456705e-9, 9.54133010987904e-10,
    // 5.423253314688e-10 and 2.8913121545088e-14 come back in a[4], each with Cs and one more
    // resistance.
    a[3] = 1.2202319958048e3 * Cs *
               (Zs * Bs + Zs * Mb + Zs * Tp + Zs * Va + Zs * Vp + Bs * Ta + Bs * Va + Bs * Vp + Mb * Ta + Mb * Va +
                Mb * Vp + Ta * Tp + Ta * Va + Ta * Vp + Tp * Va + Tp * Vp) +
           7.79241155518669e1 * Cs * Bs * Ta * Vp + 7.79117899761517e1 * Zs * Cs * Bs * Vp +
           7.78590610283904e1 * Cs * Bs * (Zs * Tp + Ta * Tp + Ta * Va + Tp * Va + Tp * Vp) +
           7.78467354526752e1 * Cs * Bs * (Zs * Mb + Zs * Va + Mb * Ta + Mb * Va + Mb * Vp) +
           1.02031250622048e-1 * Cs * Vp * (Zs * Tp + Mb * Ta) +
           6.5054523476448e-2 * Cs * Vp * (Zs * Mb + Zs * Va + Bs * Va + Mb * Va + Ta * Tp + Ta * Va + Tp * Va) +
           3.69767271456e-2 * Cs *
               (Zs * Bs * Ta + Zs * Mb * Ta + Zs * Mb * Tp + Zs * Ta * Tp + Zs * Ta * Va + Zs * Ta * Vp + Zs * Tp * Va +
                Mb * Ta * Tp + Mb * Ta * Va + Mb * Tp * Va + Mb * Tp * Vp) +
           2.367342763597504e-3 * Zs * Cs * Bs * Tp * Vp + 2.366685647198753e-3 * Cs * Bs * Mb * Ta * Vp +
           2.360589830316257e-3 * Zs * Cs * Bs * Ta * Vp +
           2.35861848112e-3 * Cs * Bs *
               (Zs * Mb * Ta + Zs * Mb * Tp + Zs * Ta * Tp + Zs * Ta * Va + Zs * Tp * Va + Mb * Ta * Tp + Mb * Ta * Va +
                Mb * Tp * Va + Mb * Tp * Vp) +
           1.78967359384704e-5 * Bs * (Mb + Tp + Va + Vp) +
           8.724282477504e-6 * Cs * Bs * Vp * (Ta * Tp + Ta * Va + Tp * Va) +
           8.067166078752e-6 * Cs * Bs * Vp * (Zs * Mb + Zs * Va + Mb * Va) +
           1.971349196256e-6 * Cs * Vp *
               (Zs * Mb * Ta + Zs * Mb * Tp + Zs * Ta * Tp + Zs * Ta * Va + Zs * Tp * Va + Mb * Ta * Tp + Mb * Ta * Va +
                Mb * Tp * Va) +
           1.496458342456705e-9 * Bs * Mb * Vp + 9.54133010987904e-10 * Bs * Vp * (Tp + Va) +
           5.423253314688e-10 * Bs * (Zs * Mb + Zs * Tp + Zs * Va + Zs * Vp + Mb * Tp + Mb * Va) +
           2.2454696e-10 * Cs * Bs * Vp *
               (Zs * Mb * Ta + Zs * Mb * Tp + Zs * Ta * Tp + Zs * Ta * Va + Zs * Tp * Va + Mb * Ta * Tp + Mb * Ta * Va +
                Mb * Tp * Va) +
           2.8913121545088e-14 * Bs * Vp * (Zs * Mb + Zs * Tp + Zs * Va + Mb * Tp + Mb * Va);
    // Each term carries Cs Bs, as in b[4], so both leading coefficients shrink together when Bs
    // becomes small.
    a[4] = 1.78967359384704e-5 * Cs * Bs *
               (Zs * Mb + Zs * Tp + Zs * Va + Zs * Vp + Mb * Ta + Mb * Va + Mb * Vp + Ta * Tp + Ta * Va + Ta * Vp +
                Tp * Va + Tp * Vp) +
           1.496458342456705e-9 * Cs * Bs * Vp * (Zs * Tp + Mb * Ta) +
           9.54133010987904e-10 * Cs * Bs * Vp * (Zs * Mb + Zs * Va + Mb * Va + Ta * Tp + Ta * Va + Tp * Va) +
           5.423253314688e-10 * Cs * Bs *
               (Zs * Mb * Ta + Zs * Mb * Tp + Zs * Ta * Tp + Zs * Ta * Va + Zs * Ta * Vp + Zs * Tp * Va + Mb * Ta * Tp +
                Mb * Ta * Va + Mb * Tp * Va + Mb * Tp * Vp) +
           2.8913121545088e-14 * Cs * Bs * Vp *
               (Zs * Mb * Ta + Zs * Mb * Tp + Zs * Ta * Tp + Zs * Ta * Va + Zs * Tp * Va + Mb * Ta * Tp + Mb * Ta * Va +
                Mb * Tp * Va);
    // Each numerator term from b[1] to b[4] carries Vp, so the output falls to zero with the
    // volume leg while the denominator stays non-zero.
    b[1] = 2.43658934e12 * Cs * Vp * (Bs + Mb + Tp) + 1.6081489644e5 * Mb * Vp + 1.0720993096e5 * Bs * Vp;
    b[2] = 5.3074518359616e9 * Cs * Vp * (Bs + Mb + Tp) + 1.6081489644e5 * Cs * Mb * Vp * (Ta + Tp) +
           1.0720993096e5 * Cs * Bs * Vp * (Ta + Tp) + 5.360496548e4 * Cs * Bs * Mb * Vp + 3.69767271456e-2 * Mb * Vp +
           2.46511514304e-2 * Bs * Vp + 2.35861848112e-3 * Bs * Mb * Vp;
    b[3] = 1.2202319958048e3 * Cs * Vp * (Bs + Mb + Tp) + 7.78590610283904e1 * Cs * Bs * Tp * Vp +
           7.78467354526752e1 * Cs * Bs * Mb * Vp + 3.69767271456e-2 * Cs * Mb * Vp * (Ta + Tp) +
           2.46511514304e-2 * Cs * Bs * Ta * Vp + 2.35861848112e-3 * Cs * Bs * Mb * Vp * (Ta + Tp) +
           5.423253314688e-10 * Bs * Mb * Vp;
    b[4] = 1.78967359384704e-5 * Cs * Bs * Vp * (Mb + Tp) + 5.423253314688e-10 * Cs * Bs * Mb * Vp * (Ta + Tp);
    // With no constant term the gain at DC, b[0] / a[0], is zero.
    b[0] = 0.0;

    // Has to come last: it derives the digital coefficients from the arrays written above.
    updateCoefficients();
}

} // namespace VantorLib
