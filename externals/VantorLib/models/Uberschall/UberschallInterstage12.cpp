/*
 * Computes the analog transfer functions of two gain-control networks from their knobs and the
 * impedance of the stage that drives them. In both classes a knob change runs the same path:
 * getLegs() turns tapered knob values into pot resistances, the polynomials in s are rebuilt from
 * those resistances, and updateCoefficients() derives the digital filter. Index k of each array
 * belongs to s^k. The source impedance is fixed for the life of the object, so a different driving
 * stage needs a new filter.
 */
#include "VantorLib/models/Uberschall/UberschallInterstage12.h"

#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{

UberschallInterstage12Clean::UberschallInterstage12Clean (float sampleRate, double sourceImpedanceOhms)
    : ParametricIIRFilter (sampleRate), zs (sourceImpedanceOhms)
{
    // Called here because the coefficients need zs, which is set only after the base constructor
    // has finished. During construction the virtual call resolves to this class's own override, so
    // the filter has valid coefficients before its first use.
    onParameterValueChange();
}

UberschallInterstage12Clean::~UberschallInterstage12Clean() = default;

UberschallInterstage12Clean::Legs UberschallInterstage12Clean::getLegs() const noexcept
{
    const double tBass = StageFilterKnobLaw::audio (parameters[bass]);
    const double tGain = StageFilterKnobLaw::audio (parameters[gain]);
    // Ga and Gb are the two sides of one pot, so their sum stays at 1 MOhm while the knob moves. A
    // tapered gain of 0.25 gives Ga = 750 kOhm and Gb = 250 kOhm. B is a single variable
    // resistance with no complementary leg.
    return { 200000.0 * tBass, (1.0 - tGain) * 1000000.0, tGain * 1000000.0 };
}

void UberschallInterstage12Clean::onParameterValueChange()
{
    const Legs legs = getLegs();
    const double Zs = zs, B = legs.B, Ga = legs.Ga, Gb = legs.Gb;

    double* const a = analogDenominator;
    double* const b = analogNumerator;

    // Ga and Gb have equal constants throughout a[0], and their sum is fixed, so the gain knob
    // does not move this coefficient. Since b[0] is linear in Gb, the gain at DC is proportional
    // to the tapered gain value. Every leg enters a product at most once, here and in the higher
    // powers.
    a[0] = 8.60148877704918e16 + 1.72374524590164e11 * Zs + 3.15972e11 * B + 1.43597475409836e11 * Ga +
           1.43597475409836e11 * Gb + 2.877704918032787e5 * Zs * B + 2.877704918032787e5 * Zs * Ga +
           2.877704918032787e5 * Zs * Gb + 2.877704918032787e5 * B * Ga + 2.877704918032787e5 * B * Gb;
    a[1] = 7.563274054168e14 + 1.822501287877344e9 * Zs + 3.08234807790951e9 * B + 1.27062507293895e9 * Ga +
           1.272080826649305e9 * Gb + 3.05045342367213e3 * Zs * B + 3.05855502632787e3 * Zs * Ga +
           3.061472368432787e3 * Zs * Gb + 3.06530410767213e3 * B * Ga + 3.07065175647213e3 * B * Gb +
           1.592846938360656e1 * Ga * Gb + 1.35252131147541e-5 * Zs * B * Ga + 1.839556721311476e-5 * Zs * B * Gb +
           3.192078032786886e-5 * Zs * Ga * Gb + 3.192078032786886e-5 * B * Ga * Gb;
    a[2] = 1.038568541898393e12 + 4.311689347881855e6 * Zs + 6.02083970586817e6 * B + 1.803950089206507e6 * Ga +
           1.85854041251023e6 * Gb + 7.28130975063049 * Zs * B + 7.36696731116072 * Zs * Ga + 7.481559430144 * Zs * Gb +
           7.42618011029223 * B * Ga + 7.63186055006871 * B * Gb + 2.105194871526054e-1 * Ga * Gb +
           1.433713109125902e-7 * Zs * B * Ga + 3.34810388759764e-7 * Zs * B * Gb + 4.78699590076105e-7 * Zs * Ga * Gb +
           4.79131021313954e-7 * B * Ga * Gb + 8.64591659016394e-16 * Zs * B * Ga * Gb;
    a[3] = 4.34156860458136e7 + 4.51165785245401e2 * Zs + 4.894696131743035e2 * B + 1.686756012940958e2 * Ga +
           2.56864905756687e2 * Gb + 9.48918553273213e-4 * Zs * B + 1.15156795262366e-3 * Zs * Ga +
           1.51511271523387e-3 * Zs * Gb + 1.231898019449017e-3 * B * Ga + 1.74089055220095e-3 * B * Gb +
           3.20189358806356e-4 * Ga * Gb + 3.42221558279633e-10 * Zs * B * Ga + 9.54377146582084e-10 * Zs * B * Gb +
           1.306010439798852e-9 * Zs * Ga * Gb + 1.313074592435313e-9 * B * Ga * Gb +
           1.57360882717089e-17 * Zs * B * Ga * Gb;
    a[4] = 3.518611491384406 + 1.14209365094248e-2 * Zs + 9.5726049069811e-3 * B + 3.90168943865881e-3 * Ga +
           7.59492509813265e-3 * Gb + 3.75460960651394e-8 * Zs * B + 5.87508879716732e-8 * Zs * Ga +
           9.70901469794029e-8 * Zs * Gb + 6.05511678843316e-8 * B * Ga + 1.021581223530671e-7 * B * Gb +
           2.78965422168566e-8 * Ga * Gb + 4.4599172003841e-14 * Zs * B * Ga + 1.251260865675162e-13 * Zs * B * Gb +
           1.96336384183508e-13 * Zs * Ga * Gb + 2.06947942520961e-13 * B * Ga * Gb +
           4.48557258893579e-20 * Zs * B * Ga * Gb;
    a[5] = 9.24435200918267e-10 * Zs + 7.7409452810457e-10 * B + 3.157154129087644e-10 * Ga +
           1.503406728136973e-10 * Gb + 4.10357334531588e-13 * Zs * B + 9.47141350474554e-13 * Zs * Ga +
           1.916775851939066e-12 * Zs * Gb + 8.602697651597e-13 * B * Ga + 1.671787373329546e-12 * B * Gb +
           6.01949958221755e-13 * Ga * Gb + 1.76466651506155e-18 * Zs * B * Ga + 4.95413278709124e-18 * Zs * B * Gb +
           9.51736969512318e-18 * Zs * Ga * Gb + 9.7555645376854e-18 * B * Ga * Gb +
           5.88092606867326e-24 * Zs * B * Ga * Gb;
    a[6] = 3.30749480190134e-20 * Zs * B + 7.6523402462172e-20 * Zs * Ga + 3.30749480190134e-20 * Zs * Gb +
           6.94573908399282e-20 * B * Ga + 3.30749480190134e-20 * B * Gb + 7.06601162224378e-21 * Ga * Gb +
           1.928679472298465e-23 * Zs * B * Ga + 5.38974652940945e-23 * Zs * B * Gb +
           1.439859303352306e-22 * Zs * Ga * Gb + 1.324714718405831e-22 * B * Ga * Gb +
           2.328442409932885e-28 * Zs * B * Ga * Gb;
    // The constants are tiny but not negligible, because they multiply s^7. With Zs = 0, B = 100
    // kOhm and Ga = Gb = 500 kOhm, a[7] is about 3.9e-14, yet at s = 1e5 its term reaches 3.9e21,
    // well above a[0] at 2.9e17.
    a[7] = 1.55452255689363e-30 * Zs * B * Ga + 1.55452255689363e-30 * Zs * Ga * Gb +
           1.55452255689363e-30 * B * Ga * Gb + 2.533180868822443e-33 * Zs * B * Ga * Gb;
    // Every numerator term contains Gb, so Gb = 0 silences the filter. B Gb and B Ga Gb reuse the
    // constants of Zs B and Zs B Ga from the same power of the denominator, so the two sets must
    // stay equal. With the legs of the a[7] example and Zs = 0, b[0] / a[0] is 1.44e16 / 2.90e17,
    // about 0.05.
    b[0] = 2.877704918032787e5 * B * Gb;
    b[1] = 3.367791590786885e6 * Gb + 3.05045342367213e3 * B * Gb + 1.35252131147541e-5 * B * Ga * Gb;
    b[2] = 2.962617158280307e4 * Gb + 7.28130975063049 * B * Gb + 1.582862047669836e-4 * Ga * Gb +
           1.433713109125902e-7 * B * Ga * Gb;
    b[3] = 4.07795259479844e1 * Gb + 9.48918553273213e-4 * B * Gb + 1.392430064391744e-6 * Ga * Gb +
           3.42221558279633e-10 * B * Ga * Gb;
    b[4] = 1.854741898474627e-3 * Gb + 3.75460960651394e-8 * B * Gb + 1.91663771955527e-9 * Ga * Gb +
           4.4599172003841e-14 * B * Ga * Gb;
    b[5] = 1.503406728136973e-10 * Gb + 4.10357334531588e-13 * B * Gb + 8.71728692283075e-14 * Ga * Gb +
           1.76466651506155e-18 * B * Ga * Gb;
    b[6] = 3.30749480190134e-20 * B * Gb + 7.06601162224378e-21 * Ga * Gb + 1.928679472298465e-23 * B * Ga * Gb;
    b[7] = 1.55452255689363e-30 * B * Ga * Gb;

    updateCoefficients();
}

UberschallInterstage12Lead::UberschallInterstage12Lead (float sampleRate, double sourceImpedanceOhms)
    : ParametricIIRFilter (sampleRate), zs (sourceImpedanceOhms)
{
    // The const member zs is already initialised at this point, which the a[k] sums below rely on.
    onParameterValueChange();
}

UberschallInterstage12Lead::~UberschallInterstage12Lead() = default;

UberschallInterstage12Lead::Legs UberschallInterstage12Lead::getLegs() const noexcept
{
    const double t = StageFilterKnobLaw::audio (parameters[0]);
    // The legs always add up to 500 kOhm. A tapered value of 0.2 gives Ga = 400 kOhm and Gb = 100
    // kOhm.
    return { 500000.0 * (1.0 - t), t * 500000.0 };
}

void UberschallInterstage12Lead::onParameterValueChange()
{
    const Legs legs = getLegs();
    const double Zs = zs, Ga = legs.Ga, Gb = legs.Gb;

    double* const a = analogDenominator;
    double* const b = analogNumerator;

    // This term has no leg or Zs in it, so far below the first corner the response is close to
    // b[2] s^2 / a[0]. It rises by 12 dB per octave there, at a level proportional to Gb.
    a[0] = 3.78233333333333e5;
    a[1] = 1.286206323413333e3 + 8.14200913242009e-4 * Zs + 2.06237091324201e-3 * Ga + 9.96744757990868e-3 * Gb;
    a[2] = 4.6186495921408e-1 + 2.76874159638878e-6 * Zs + 7.01322246365278e-6 * Ga + 8.99810368965811e-6 * Gb +
           2.68686301369863e-12 * Zs * Ga + 1.970366210045662e-11 * Zs * Gb + 4.71831057625571e-11 * Ga * Gb;
    a[3] = 2.094118608384e-6 + 9.94229853494106e-10 * Zs + 2.51838421890057e-9 * Ga + 2.040855649653082e-9 * Gb +
           9.13684726808298e-15 * Zs * Ga + 1.340958571936647e-14 * Zs * Gb + 2.46956262658071e-14 * Ga * Gb +
           6.10813525114155e-20 * Zs * Ga * Gb;
    a[4] = 4.50788741530802e-15 * Zs + 1.141847882297523e-14 * Ga + 9.11494835375283e-15 * Gb +
           3.28095851653055e-18 * Zs * Ga + 2.253010520107386e-18 * Zs * Gb + 2.377796405992343e-18 * Ga * Gb +
           3.08509235473877e-23 * Zs * Ga * Gb;
    a[5] = 1.487602847051648e-23 * Zs * Ga + 9.91735231367765e-24 * Zs * Gb + 1.002644318912811e-23 * Ga * Gb +
           2.6228622254429e-27 * Zs * Ga * Gb;
    // The product vanishes when either leg is zero, so at an end of the pot's travel the analog
    // denominator drops to degree 5.
    a[6] = 1.090908754504542e-32 * Zs * Ga * Gb;
    b[0] = 0.0;
    b[1] = 0.0;
    b[2] = 1.218044566210046e-6 * Gb;
    b[3] = 4.93595183650568e-10 * Gb + 1.33984902283105e-15 * Ga * Gb;
    b[4] = 3.995813072407045e-17 * Gb + 5.42954702015624e-19 * Ga * Gb;
    b[5] = 4.39539437964775e-26 * Ga * Gb;
    // With no s^6 term over a nonzero a[6], the analog response falls to zero at infinite
    // frequency, which the bilinear transform maps to half the sample rate.
    b[6] = 0.0;

    updateCoefficients();
}

} // namespace VantorLib
