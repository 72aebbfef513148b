/*
 * Turns a knob value and a source resistance R into the analog coefficients of three coupling
 * networks. On a parameter change the knob gives a control value x, evaluate() combines x with R
 * through a denominator and a numerator table, and updateCoefficients() then works from the filled
 * arrays. R is fixed at construction, so afterwards only the knob moves the coefficients. The
 * tables are constant and shared, while the results go to each filter's own arrays.
 */
#include "VantorLib/models/DiezelVH4/DiezelVH4Interstages.h"

#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{
namespace
{
/** The taper constant of the VH4's gain pots. */
constexpr float gainTaper = 12.0f;

/** One coefficient: constant + perX x + perR R + perXR x R, x being the control value (t or B). */
struct Row
{
    double constant, perX, perR, perXR;
};

// N is deduced from the table, so the table's length decides how many coefficients are written:
// five for the fourth-order networks, four for the third-order one. The target array must hold at
// least N values, and row k yields the s^k coefficient.
template <int N>
void evaluate (const Row (&rows)[N], double x, double R, double* coefficients) noexcept
{
    for (int k = 0; k < N; ++k)
        coefficients[k] = rows[k].constant + rows[k].perX * x + rows[k].perR * R + rows[k].perXR * x * R;
}

// Channel 2, stages 1 to 2: columns constant, t, R, t R.
constexpr Row interstage12Channel2Denominator[5] = {
    { 4.456637428571429e11, 1.1916142857142857e11, 0.0, 0.0 },
    { 1.0975898364162285e9, 3.606896348685714e8, 4.456637428571428e3, 1.1916142857142859e3 },
    { 4.501800971053388e5, 2.3610423693085945e5, 2.3247786498765715e0, 9.853449201142858e-1 },
    { 1.4321589306891427e1, 5.1943972099551104e1, 1.0319013681567361e-4, 2.568962956400229e-4 },
    { 0.0, 4.836452487428571e-4, 9.67290497485714e-10, 4.390644059999999e-9 },
};
// Every nonzero entry is in the t column, so t = 0 clears the whole numerator and the network
// passes nothing. R has no part here; it acts through the denominator.
constexpr Row interstage12Channel2Numerator[5] = {
    { 0.0, 0.0, 0.0, 0.0 },
    { 0.0, 2.6215514285714287e8, 0.0, 0.0 },
    { 0.0, 1.5634376937142856e5, 0.0, 0.0 },
    { 0.0, 1.4253563203440002e1, 0.0, 0.0 },
    { 0.0, 1.3488042857142858e-6, 0.0, 0.0 },
};

// Channel 2, stage 2 to the cathode follower: columns constant, B, R, B R.
constexpr Row interstage23Channel2Denominator[5] = {
    { 2.497570750988142e5, 0.0, 0.0, 0.0 },
    { 1.1734027884952722e4, 1.1738582529644269e-4, 1.1738582529644269e-2, 0.0 },
    { 1.4383658243211576e1, 5.489062577119799e-6, 1.633733306629597e-5, 5.517133788932807e-12 },
    { 2.4012683254870906e-3, 6.120590832392049e-9, 4.540694636280758e-9, 6.459811687183849e-15 },
    { 5.398993895666088e-8, 4.472346269020175e-13, 3.323624163559305e-13, 7.071540773530436e-19 },
};
// B changes the s^2 to s^4 terms. For s^2, B = 0 gives 7.663 and B = 1e7 gives 7.663 + 27.586 =
// 35.249.
constexpr Row interstage23Channel2Numerator[5] = {
    { 0.0, 0.0, 0.0, 0.0 },
    { 5.8692912648221345e3, 0.0, 0.0, 0.0 },
    { 7.66334939122925e0, 2.758566894466403e-6, 0.0, 0.0 },
    { 1.407056494186182e-3, 2.992406786890119e-9, 0.0, 0.0 },
    { 1.3812973043478263e-10, 2.9389304347826086e-16, 0.0, 0.0 },
};

// Channel 3, stages 1 to 2: columns constant, t, R, t R.
constexpr Row interstage12Channel3Denominator[4] = {
    { 2.3040505072580647e14, 1.7209818548387098e13, 0.0, 0.0 },
    { 4.6396258112374835e11, 1.500109129806452e11, 4.60810101451613e5, 3.4419637096774204e4 },
    { 1.6206005135135248e8, 2.0652264101851937e8, 7.251687176087871e2, 5.447213491290323e1 },
    { 1.110090730064516e3, 7.089967190322582e3, 5.0458669548387085e-3, 2.6493183870967742e-2 },
};
constexpr Row interstage12Channel3Numerator[4] = {
    { 0.0, 0.0, 0.0, 0.0 },
    { 0.0, 1.1358480241935487e11, 0.0, 0.0 },
    { 0.0, 1.7873198906129032e8, 0.0, 0.0 },
    { 0.0, 1.628709677419355e1, 0.0, 0.0 },
};

// At 0 the B and B R columns drop out, which leaves the constant and R columns.
constexpr double brightOnResistance = 0.0;         // ohms
constexpr double brightOffResistance = 10000000.0; // ohms
} // namespace

//======================================================================================================================
DiezelVH4Interstage12Channel2::DiezelVH4Interstage12Channel2 (float sampleRate, double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    // R is already stored by the initialiser list, which this call relies on. The class is final,
    // so the virtual call reaches the function below.
    onParameterValueChange();
}

DiezelVH4Interstage12Channel2::~DiezelVH4Interstage12Channel2() = default;

void DiezelVH4Interstage12Channel2::onParameterValueChange()
{
    const double t = StageFilterKnobLaw::audio (parameters[0], gainTaper);
    evaluate (interstage12Channel2Denominator, t, sourceResistance, analogDenominator);
    evaluate (interstage12Channel2Numerator, t, sourceResistance, analogNumerator);
    // The table row is all zeros, but zero times an infinite or NaN factor gives NaN; the plain
    // write keeps this coefficient at exactly zero.
    analogNumerator[0] = 0.0;
    updateCoefficients();
}

//======================================================================================================================
DiezelVH4Interstage23Channel2::DiezelVH4Interstage23Channel2 (float sampleRate, double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    // The starting knob value of 0.5 reads as on, so the first coefficients are those for B = 0.
    onParameterValueChange();
}

DiezelVH4Interstage23Channel2::~DiezelVH4Interstage23Channel2() = default;

void DiezelVH4Interstage23Channel2::onParameterValueChange()
{
    // The knob is reduced to two states, so a gliding value does not blend them: 0.49 gives the
    // same coefficients as 0, and 0.5 the same as 1.
    const double B = isBright (parameters[0]) ? brightOnResistance : brightOffResistance;
    evaluate (interstage23Channel2Denominator, B, sourceResistance, analogDenominator);
    evaluate (interstage23Channel2Numerator, B, sourceResistance, analogNumerator);
    analogNumerator[0] = 0.0;
    updateCoefficients();
}

//======================================================================================================================
DiezelVH4Interstage12Channel3::DiezelVH4Interstage12Channel3 (float sampleRate, double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    onParameterValueChange();
}

DiezelVH4Interstage12Channel3::~DiezelVH4Interstage12Channel3() = default;

void DiezelVH4Interstage12Channel3::onParameterValueChange()
{
    // For t = 0.5 the s^0 denominator term is 2.30405e14 + 0.5 * 1.72098e13 = 2.39010e14, and the
    // s^1 numerator term is 0.5 * 1.13585e11 = 5.67924e10.
    const double t = StageFilterKnobLaw::audio (parameters[0], gainTaper);
    evaluate (interstage12Channel3Denominator, t, sourceResistance, analogDenominator);
    evaluate (interstage12Channel3Numerator, t, sourceResistance, analogNumerator);
    analogNumerator[0] = 0.0;
    updateCoefficients();
}

} // namespace VantorLib
