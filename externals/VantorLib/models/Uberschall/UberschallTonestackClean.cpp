/*
 * Derives a sixth-order tone and volume network from four knobs and a stored source impedance.
 * getLegs() maps the knobs to resistances, and onParameterValueChange() writes the numerator and
 * a[0] from them, passes the same legs to computeDenominator(), and then updates the digital
 * coefficients. All knobs share these polynomials, so moving any one of them recomputes the whole
 * filter.
 */
#include "VantorLib/models/Uberschall/UberschallTonestackClean.h"

#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{

UberschallTonestackClean::UberschallTonestackClean (float sampleRate, double sourceImpedanceOhms)
    : ParametricIIRFilter (sampleRate), zs (sourceImpedanceOhms)
{
    onParameterValueChange();
}

UberschallTonestackClean::~UberschallTonestackClean() = default;

UberschallTonestackClean::Legs UberschallTonestackClean::getLegs() const noexcept
{
    const double t0 = StageFilterKnobLaw::linear (parameters[mids]);
    const double t1 = StageFilterKnobLaw::audio (parameters[treble]);
    const double t2 = StageFilterKnobLaw::audio (parameters[presence]);
    const double t3 = StageFilterKnobLaw::audio (parameters[volume]);

    Legs q;
    q.Zs = zs;
    q.Rm = 25000.0 * t0;
    q.Rt1 = 220000.0 * (1.0 - t1);
    q.Rt2 = 220000.0 * t1;
    // The fixed 22 kOhm in series keeps this leg from reaching zero, so it runs from 22 kOhm to
    // 242 kOhm as t2 goes from 0 to 1.
    q.Rpr = 220000.0 * t2 + 22000.0;
    q.Rv1 = 1000000.0 * (1.0 - t3);
    q.Rv2 = 1000000.0 * t3;
    // The lower volume leg is loaded by 1 MOhm in parallel. At t3 = 0.5, Rv2 = 500 kOhm becomes Rq
    // = 333.3 kOhm; at t3 = 1 it is 500 kOhm. The divisor stays positive even when Rv2 is zero.
    q.Rq = q.Rv2 * 1000000.0 / (q.Rv2 + 1000000.0);
    return q;
}

void UberschallTonestackClean::onParameterValueChange()
{
    const Legs q = getLegs();
    const double Rm = q.Rm, Rpr = q.Rpr, Rt1 = q.Rt1, Rt2 = q.Rt2, Rv1 = q.Rv1, Rq = q.Rq;

    double* const a = analogDenominator;
    double* const b = analogNumerator;

    // DC is blocked, and every other numerator term carries Rq, so a volume leg of zero makes the
    // whole numerator zero.
    b[0] = 0.0;
    // Treble hardly affects this term: Rt2 = 110 kOhm adds about 0.53 to 482.87.
    b[1] = 482.87400483080006 * Rq + 4.81814014e-06 * Rt2 * Rq;
    b[2] = 0.0357179482228742 * Rq + 1.0623228106277602e-05 * Rm * Rq + 1.0623228106277602e-06 * Rpr * Rq +
           1.0599908308e-07 * Rt1 * Rq + 1.6500775319597353e-07 * Rt2 * Rq + 1.0599908308000001e-13 * Rm * Rt2 * Rq +
           1.0599908307999999e-14 * Rpr * Rt2 * Rq;
    b[3] = 6.145114824242722e-07 * Rq + 7.344913046925123e-10 * Rm * Rq + 7.857948609032324e-11 * Rpr * Rq +
           5.001928975419201e-12 * Rt1 * Rq + 2.409737513963026e-10 * Rt2 * Rq +
           2.3371101833810733e-14 * Rm * Rpr * Rq + 2.33197982776e-15 * Rm * Rt1 * Rq +
           3.3969725875354194e-15 * Rm * Rt2 * Rq + 2.3319798277600004e-16 * Rpr * Rt1 * Rq +
           3.630170570311419e-16 * Rpr * Rt2 * Rq + 2.3319798277600005e-22 * Rm * Rpr * Rt2 * Rq;
    b[4] = 1.1451985315985285e-13 * Rq + 1.1098318989231097e-14 * Rm * Rq + 1.351925261333399e-15 * Rpr * Rq +
           9.386873209824e-19 * Rt1 * Rq + 1.1005702978030315e-14 * Rt2 * Rq + 1.6158808703235275e-18 * Rm * Rpr * Rq +
           1.100424374592224e-19 * Rm * Rt1 * Rq + 1.6006266590073543e-19 * Rm * Rt2 * Rq +
           1.1004243745922241e-20 * Rpr * Rt1 * Rq + 5.301422530718658e-19 * Rpr * Rt2 * Rq +
           5.130355621072002e-24 * Rm * Rpr * Rt1 * Rq + 7.473339692577924e-24 * Rm * Rpr * Rt2 * Rq;
    b[5] = 2.0651121061612807e-21 * Rm * Rq + 2.5194367695167626e-22 * Rpr * Rq + 2.0651121061612807e-21 * Rt2 * Rq +
           2.4416301776308422e-23 * Rm * Rpr * Rq + 2.0651121061612806e-26 * Rm * Rt1 * Rq +
           3.003799427143681e-26 * Rm * Rt2 * Rq + 2.0651121061612806e-27 * Rpr * Rt1 * Rq +
           2.42125465516667e-23 * Rpr * Rt2 * Rq + 2.4209336241028943e-28 * Rm * Rpr * Rt1 * Rq +
           3.5213786498161802e-28 * Rm * Rpr * Rt2 * Rq;
    b[6] = 4.543246633554818e-30 * Rm * Rpr * Rq + 4.543246633554818e-30 * Rpr * Rt2 * Rq +
           4.543246633554819e-35 * Rm * Rpr * Rt1 * Rq + 6.6083587397161e-35 * Rm * Rpr * Rt2 * Rq;

    // The constants outside the bracket keep a[0] positive when Rq is zero, so silence at zero
    // volume comes from the numerator and not from a degenerate denominator. With Rt2 = 110 kOhm,
    // Rv1 = 500 kOhm and Rq = 333.3 kOhm, a[0] is about 1.52e11.
    a[0] = Rq * (0.053388910000000005 * (Rt2 + Rv1) + 78771.91 + 25092.7877 + 11745.560200000002 + 38.07450000000001 +
                 5.412000000000001 + 24.6 + 0.054119999999999994 + 11.562000000000001) +
           78851.61262000001 * (Rt2 + Rv1) + 54352617900.00001 + 37460231.4 + 17534576.4;
    computeDenominator (q, a);

    // Must come last, since the digital coefficients depend on both complete polynomials.
    updateCoefficients();
}

} // namespace VantorLib
