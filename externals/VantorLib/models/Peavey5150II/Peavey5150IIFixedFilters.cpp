/*
 * Tabulates the analog polynomials of six coupling filters and turns them into running filters.
 * Each constructor hands its denominator and numerator tables to setTables, which evaluates the
 * cells at the driving impedance, stores the results and runs the coefficient update. Array types
 * tie a table to its filter's order, so passing a table of another order does not compile. Nothing
 * here changes the analog coefficients after construction.
 */
#include "VantorLib/models/Peavey5150II/Peavey5150IIFixedFilters.h"

namespace VantorLib
{
namespace
{
// Analog coefficients, row k the coefficient of s^k: {constant, per ohm of Zs}.

using Cells4 = Peavey5150IIFixedFilter<4>::Cell[5];
using Cells3 = Peavey5150IIFixedFilter<3>::Cell[4];
using Cells2 = Peavey5150IIFixedFilter<2>::Cell[3];
using Cells5 = Peavey5150IIFixedFilter<5>::Cell[6];

constexpr Cells4 inputDenominator{
    { 3.942073239437e5, 0.0 },  { 4.00542573681e5, 0.0 },   { 3.920997203249e2, 0.0 },
    { 5.771187205795e-3, 0.0 }, { 2.629850988169e-9, 0.0 },
};
// Without an s^0 term the gain at DC is zero; s^4 appears only in the denominator, so the gain
// also falls to zero at very high frequency.
constexpr Cells4 inputNumerator{
    { 0.0, 0.0 }, { 3.942073239437e5, 0.0 }, { 3.82992355831e2, 0.0 }, { 4.037323943662e-5, 0.0 }, { 0.0, 0.0 },
};

// The source impedance loads every term but s^0. For Zs = 10000 the s^1 cell gives 132226.45 +
// 0.08972137 * 10000 = 133123.67.
constexpr Cells3 interstage23Denominator{
    { 4.078244186047e6, 0.0 },
    { 1.322264522484e5, 8.972137209302e-2 },
    { 1.024757710956e1, 7.392775975814e-6 },
    { 7.620791609302e-6, 1.621445023256e-11 },
};
constexpr Cells3 interstage23Numerator{
    { 0.0, 0.0 },
    { 8.972137209302e4, 0.0 },
    { 6.772235380465, 0.0 },
    { 0.0, 0.0 },
};

// The s^4 cell has no constant part: the fourth order comes from Zs alone, and at Zs = 0 the
// polynomial would be a cubic.
constexpr Cells4 interstage34Denominator{
    { 3.379866666667e5, 0.0 },
    { 2.858502466133e3, 7.435706666667e-3 },
    { 2.190546288462, 8.903823854933e-6 },
    { 6.817317507e-5, 2.567045109834e-9 },
    { 0.0, 6.520912398e-14 },
};
constexpr Cells4 interstage34Numerator{
    { 0.0, 0.0 }, { 2.4537832e3, 0.0 }, { 2.037428422304, 0.0 }, { 1.816815e-7, 0.0 }, { 0.0, 0.0 },
};

constexpr Cells2 interstage45Denominator{
    { 4.828981981982e5, 0.0 },
    { 1.169114447359e4, 1.062376036036e-2 },
    { 1.104756328649e-1, 1.101776981622e-7 },
};
// The s^2 term leaves a small gain at high frequency: at Zs = 0 it tends to 2.979e-4 / 0.11048,
// about 0.0027, and a larger Zs lowers it.
constexpr Cells2 interstage45Numerator{
    { 0.0, 0.0 },
    { 1.062376036036e3, 0.0 },
    { 2.979347027027e-4, 0.0 },
};

constexpr Cells2 interstage56Denominator{
    { 2.11585e4, 0.0 },
    { 7.4519231314e2, 4.65487e-4 },
    { 9.113292144e-3, 9.08848908e-9 },
};
constexpr Cells2 interstage56Numerator{
    { 0.0, 0.0 },
    { 2.792922e2, 0.0 },
    { 2.4803064e-5, 0.0 },
};

constexpr Cells5 fxLoopDenominator{
    { 4.59470411985e5, 0.0 },
    { 6.38474563077e4, 1.516252359551e-1 },
    { 2.358990281498e3, 1.606602779502e-2 },
    { 1.619412062394e1, 4.134077576138e-4 },
    { 7.12216362989e-5, 2.394647053038e-9 },
    { 5.212417054424e-12, 8.638285131916e-15 },
};
// The s^5 term equals the denominator's constant part, so the high-frequency gain would be 1 at Zs
// = 0; at Zs = 1000 it is 5.212e-12 / 1.385e-11, about 0.376.
constexpr Cells5 fxLoopNumerator{
    { 0.0, 0.0 },
    { 0.0, 0.0 },
    { 0.0, 0.0 },
    { 1.616798844143e1, 0.0 },
    { 7.098836985907e-5, 0.0 },
    { 5.212417054424e-12, 0.0 },
};
} // namespace

Peavey5150IIInputFilter::Peavey5150IIInputFilter (float sampleRate) : Peavey5150IIFixedFilter (sampleRate)
{
    // Every perZs in these two tables is 0, so the impedance passed here has no effect on the
    // result.
    setTables (inputDenominator, inputNumerator, 0.0);
}
Peavey5150IIInputFilter::~Peavey5150IIInputFilter() = default;

Peavey5150IIInterstage23Lead::Peavey5150IIInterstage23Lead (float sampleRate, double sourceImpedance)
    : Peavey5150IIDrivenFilter (sampleRate, sourceImpedance)
{
    // The base constructor has already set zs, so the coefficients and getSourceImpedance() rest
    // on the same value.
    setTables (interstage23Denominator, interstage23Numerator, zs);
}
Peavey5150IIInterstage23Lead::~Peavey5150IIInterstage23Lead() = default;

Peavey5150IIInterstage34Lead::Peavey5150IIInterstage34Lead (float sampleRate, double sourceImpedance)
    : Peavey5150IIDrivenFilter (sampleRate, sourceImpedance)
{
    setTables (interstage34Denominator, interstage34Numerator, zs);
}
Peavey5150IIInterstage34Lead::~Peavey5150IIInterstage34Lead() = default;

Peavey5150IIInterstage45Lead::Peavey5150IIInterstage45Lead (float sampleRate, double sourceImpedance)
    : Peavey5150IIDrivenFilter (sampleRate, sourceImpedance)
{
    setTables (interstage45Denominator, interstage45Numerator, zs);
}
Peavey5150IIInterstage45Lead::~Peavey5150IIInterstage45Lead() = default;

Peavey5150IIInterstage56Lead::Peavey5150IIInterstage56Lead (float sampleRate, double sourceImpedance)
    : Peavey5150IIDrivenFilter (sampleRate, sourceImpedance)
{
    setTables (interstage56Denominator, interstage56Numerator, zs);
}
Peavey5150IIInterstage56Lead::~Peavey5150IIInterstage56Lead() = default;

Peavey5150IIFXLoop::Peavey5150IIFXLoop (float sampleRate, double sourceImpedance)
    : Peavey5150IIDrivenFilter (sampleRate, sourceImpedance)
{
    setTables (fxLoopDenominator, fxLoopNumerator, zs);
}
Peavey5150IIFXLoop::~Peavey5150IIFXLoop() = default;

} // namespace VantorLib
