/*
 * Turns three knob readings and a fixed source resistance into the analog numerator and
 * denominator of a sixth-order filter. The knobs become two pot legs, a bridging capacitance and a
 * table row; the row's polynomials in s are then evaluated at those resistances and the
 * capacitance is worked in afterwards. Because the tables already hold the fixed network, a knob
 * change costs a few dozen multiply-adds and no circuit solving. The inherited parameters must
 * hold their new values before the coefficient function runs, since it reads them afresh each
 * time, and the base class turns the finished analog arrays into the running filter.
 */
#include "VantorLib/models/AmpegSVT/AmpegSVTInterstage23Channel1.h"

#include "VantorLib/models/StageFilterKnobLaw.h"
#include "VantorLib/models/common/PositionReading.h"

namespace VantorLib
{
namespace
{
/** The coefficients of one Ultra Low row: rows[k] multiplies (1, Rlow, Rup, Rlow Rup, Rs, Rlow Rs, Rup Rs,
    Rlow Rup Rs) for s^k, k = 0 .. 5; numerator[k] is n_k (n_0 = 0). Every fixed component of the network, the
    switch's R1, R2 and C1 included, is folded into the entries. */
struct SvtInterstageTable
{
    // The column order must match columns[] in onParameterValueChange(). That method also picks
    // columns 0, 1, 4 and 5 by index as the ones free of Rup, so a reordering has to change both
    // places.
    double rows[6][8];
    // Stored without the common factor Rlow, which is multiplied in when the coefficients are
    // built.
    double numerator[6];
};

// Position 0: R1 = 888 kOhm, R2 = 1 GOhm, C1 = 2 nF.
constexpr SvtInterstageTable svtUltraLowPosition0 = {
    { { 2.5806552026e14, 258001.02, 258001.02, 0.0, 0.0, 0.0, 0.0, 0.0 },
      { 3.67767726123e12, 530990.093579, 519808.093929, 1.1179204848e-5, 25806552.026, 0.025800102, 0.025800102, 0.0 },
      { 10505242723.9, 6608.37943552, 6449.02636485, 2.25233253382e-5, 109727.980164, 0.0528410083121, 0.0517228083471,
        1.1179204848e-12 },
      { 2777672.05484, 11.6612688037, 11.2060897534, 2.79434855758e-7, 56.5441739341, 0.000132583726154,
        0.000127829301934, 2.24115332786e-12 },
      { 0.243217879609, 0.00287055771103, 0.00275024082805, 4.85536290077e-10, 0.00275421123406, 5.13805902439e-8,
        4.8930943105e-8, 5.53865758037e-15 },
      { 0.0, 2.40809781791e-10, 2.40809781791e-10, 1.19125626715e-13, 2.40809781791e-10, 1.23410545726e-13,
        4.28491901183e-15, 2.119696546e-18 } },
    { 0.0, 2580.010458, 9.16442313196, 9.16557257918, 0.00275006214695, 2.40809781791e-10 },
};

// Position 1: R1 = 888 kOhm, R2 = 1 GOhm, C1 = 100 nF.
constexpr SvtInterstageTable svtUltraLowPosition1 = {
    { { 2.5806552026e14, 258001.02, 258001.02, 0.0, 0.0, 0.0, 0.0, 0.0 },
      { 5.11222544419e13, 25868844.0509, 25857662.0512, 1.1179204848e-5, 25806552.026, 0.025800102, 0.025800102, 0.0 },
      { 711880859859.0, 2823072.32258, 2820857.19218, 0.00112041456545, 4854185.69823, 2.58662640404, 2.58550820407,
        1.1179204848e-12 },
      { 206256803.361, 24245.5536354, 24214.7079748, 0.000122227869792, 25282.8041827, 0.25644617837, 0.256235846214,
        1.12030277339e-10 },
      { 18.0607336343, 6.88420370396, 6.87526928196, 1.04921452875e-6, 6.87536282174, 0.000123417298467,
        0.000122321810962, 1.11027099137e-11 },
      { 0.0, 6.02024454477e-7, 6.02024454477e-7, 2.97814066786e-10, 6.02024454477e-7, 3.08526364316e-10,
        1.07122975296e-11, 5.299241365e-15 } },
    { 0.0, 2580.010458, 458.210083326, 22913.9294813, 6.87515536738, 6.02024454477e-7 },
};

// Position 2: R1 = 68 kOhm, R2 = 150 kOhm, C1 = 2 nF.
constexpr SvtInterstageTable svtUltraLowPosition2 = {
    { { 103200413160.0, 258001.02, 258001.02, 0.0, 0.0, 0.0, 0.0, 0.0 },
      { 836912856.297, 3041.68257192, 3037.21088975, 1.1179204848e-5, 10320.041316, 0.025800102, 0.025800102, 0.0 },
      { 336393.163203, 3.20158287092, 3.16531976155, 1.31601611768e-7, 6.29096930967, 4.61672113915e-5,
        4.57200431752e-5, 1.1179204848e-12 },
      { 31.9245819326, 0.000680121209449, 0.000665548443076, 1.37142031544e-10, 0.000969602891758, 1.44046906789e-8,
        1.4132141643e-8, 1.98095521086e-15 },
      { 2.7937188874e-6, 3.30196199893e-8, 3.16376017388e-8, 2.88262549334e-14, 3.1664210131e-8, 1.24447949646e-12,
        1.20249039834e-12, 6.12173315161e-19 },
      { 0.0, 2.76605830435e-15, 2.76605830435e-15, 1.36833490145e-18, 2.76605830435e-15, 1.4735535859e-18,
        1.05218684445e-19, 5.20503844709e-23 } },
    { 0.0, 2580.010458, 0.701988829717, 0.000210590328349, 3.15977704993e-8, 2.76605830435e-15 },
};

// Outside positions 0 .. 2: R1, R2 and C1 are 0; rows 4 and 5 are zero.
constexpr SvtInterstageTable svtUltraLowOutside = {
    { { 64500260160.0, 258001.02, 258001.02, 0.0, 0.0, 0.0, 0.0, 0.0 },
      { 387007244.129, 2711.82837827, 2709.03357683, 1.1179204848e-5, 6450.026016, 0.025800102, 0.025800102, 0.0 },
      { 33.8977733377, 0.791009283465, 0.774240473398, 1.1738166253e-7, 0.000564962839998, 1.31817920267e-5,
        1.29023118832e-5, 1.1179204848e-12 },
      { 0.0, 6.77955466753e-8, 6.77955466753e-8, 3.35376201336e-11, 0.0, 1.12992568e-12, 1.12992568e-12,
        5.58960287117e-16 },
      { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 },
      { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 } },
    { 0.0, 2580.010458, 0.000225985140519, 0.0, 0.0, 0.0 },
};

// Indexed by Components::row, so the order is fixed: the three switch positions, then outsideRow
// (3).
constexpr const SvtInterstageTable* svtInterstageTables[4] = { &svtUltraLowPosition0, &svtUltraLowPosition1,
                                                               &svtUltraLowPosition2, &svtUltraLowOutside };
} // namespace

AmpegSVTInterstage23Channel1::AmpegSVTInterstage23Channel1 (float sampleRate, double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    // Has to follow the initialisation of sourceResistance, which the coefficients depend on.
    onParameterValueChange();
}

AmpegSVTInterstage23Channel1::~AmpegSVTInterstage23Channel1() = default;

AmpegSVTInterstage23Channel1::Components AmpegSVTInterstage23Channel1::getComponents() const noexcept
{
    Components c;
    const double g = StageFilterKnobLaw::linear (parameters[gain]);
    // The legs always sum to 1 MOhm, and the clamp keeps each at 5 kOhm or more: a knob at 0 gives
    // Rlow = 5 kOhm and Rup = 995 kOhm, so the numerator never collapses to zero.
    c.low = 1000000.0 * g;
    c.up = 1000000.0 * (1.0 - g);

    // A reading that is not a position 0 .. 2 (a NaN, an infinity, a product beyond the int range) takes the last
    // table.
    const std::optional<int> p = readPosition (parameters[ultraLow], 3);
    // has_value() is tested first because an empty optional must not be dereferenced. A knob at
    // 0.5 gives trunc(1.5) = 1, while -0.5 gives -1 and lands in outsideRow.
    c.row = p.has_value() && *p >= 0 && *p <= 2 ? *p : outsideRow;

    // The switch value 0 or 1 goes through the pot clamp, then times 500 pF: 2.5 pF or 497.5 pF.
    const float q = parameters[ultraHigh] >= 0.5f ? 1.0f : 0.0f;
    const float picofarads = StageFilterKnobLaw::clamp (q) * 500.0f;
    c.capacitance = static_cast<double> (picofarads) * 1e-12;
    return c;
}

// The bridged upper leg is Rup / (1 + s Rup Cu). Clearing that fraction multiplies every term
// without Rup by (1 + s Rup Cu) and leaves the terms with Rup alone, which is why e[k - 1] joins
// r[k] one power of s higher.
void AmpegSVTInterstage23Channel1::onParameterValueChange()
{
    const Components c = getComponents();
    const SvtInterstageTable& table = *svtInterstageTables[c.row];
    const double Rlow = c.low, Rup = c.up, Rs = sourceResistance;
    // A time constant in seconds: with the gain knob at 0.5 and the bridge on, 500 kOhm times
    // 497.5 pF is about 249 microseconds.
    const double bridge = Rup * c.capacitance;
    const double columns[8] = { 1.0, Rlow, Rup, Rlow * Rup, Rs, Rlow * Rs, Rup * Rs, Rlow * Rup * Rs };

    // One entry more than the table has rows: r[6] stays zero, so the top power comes from the
    // bridge term alone.
    double r[7] = {};
    double e[7] = {};
    for (int k = 0; k < 6; ++k)
    {
        const double* row = table.rows[k];
        for (int j = 0; j < 8; ++j)
            r[k] += row[j] * columns[j];
        e[k] = row[0] + row[1] * Rlow + row[4] * Rs + row[5] * Rlow * Rs;
    }

    analogDenominator[0] = r[0];
    // Zero at DC, so the network passes no constant voltage.
    analogNumerator[0] = 0.0;
    for (int k = 1; k <= 6; ++k)
    {
        // The table's numerator ends at index 5, so k = 6 must not read it; only the bridge term
        // remains there.
        const double n = k <= 5 ? table.numerator[k] : 0.0;
        analogDenominator[k] = r[k] + bridge * e[k - 1];
        analogNumerator[k] = Rlow * (n + bridge * table.numerator[k - 1]);
    }

    // Comes last, once both analog arrays are complete for the new knob values.
    updateCoefficients();
}

} // namespace VantorLib
