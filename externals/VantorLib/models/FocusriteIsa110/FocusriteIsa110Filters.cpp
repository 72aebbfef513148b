/*
 * Turns knob values into the analog coefficients of four equaliser sections. A switch knob becomes
 * a position, the position picks capacitor values from a table, and a gain knob becomes the two
 * resistances of a pot; the section's polynomials are then evaluated and updateCoefficients()
 * derives the digital filter from them. Each constructor runs this once, and each later knob
 * change runs it again in full. Apart from the hi-pass in position 0, the sections invert the
 * signal, which is why their numerators carry minus signs.
 */
#include "VantorLib/models/FocusriteIsa110/FocusriteIsa110Filters.h"

#include <cmath>

namespace VantorLib
{

namespace FocusriteIsa110Controls
{
// Each position covers a sixth of the knob's travel: 0.5 gives trunc (3.0) = 3, 0.99 gives trunc
// (5.94) = 5, and 1.0 gives 6, which is folded to 5.
int position (float knob) noexcept
{
    // Truncation goes towards zero, so a slightly negative knob still selects the first position:
    // -0.1 gives -0.6, then -0.0, which passes the test below and converts to 0.
    const float truncated = std::trunc (6.0f * knob);
    // Only values strictly between -1 and 7 are switch positions; this also keeps NaN and huge values away from
    // the conversion to int.
    if (!(truncated > -1.0f && truncated < 7.0f))
        return -1;
    const int p = static_cast<int> (truncated);
    // After the range test 6 is the only value that can reach the first branch, so the result
    // stays within the six table entries.
    return p >= 6 ? p - 1 : p;
}

float wiper (float knob) noexcept
{
    // The limits keep both legs of the pot away from zero: at either end the shorter leg is still
    // about 100 ohms of the 20000.
    constexpr float lowest = 0.005f;
    constexpr float highest = 0.995f;
    // Infinity has to be caught here, before the upper limit is applied; otherwise positive
    // infinity would come out as the highest setting.
    if (!std::isfinite (knob) || knob < lowest) // a knob that is not finite takes the lowest setting
        return lowest;
    return knob > highest ? highest : knob;
}

// The legs add up to the whole pot whatever the wiper: 0.5 gives 10000 and 10000 ohms, 0.995 gives
// about 100 and 19900.
PotLegs legs (float wiper) noexcept
{
    constexpr double pot = 20000.0; // ohms
    const double t = static_cast<double> (wiper);
    return { pot * (1.0 - t), pot * t };
}
} // namespace FocusriteIsa110Controls

namespace
{
/** Capacitor values in farads per switch position 0 .. 5. */
constexpr double hiPassC1[6] = { 0.0, 1.5e-7, 8e-8, 4.7e-8, 2.67e-8, 1.5e-8 }; // position 0 passes through
// Capacitance falls as the position rises, which moves the corner upwards. The zeros in the first
// column only fill the place, since position 0 returns before the tables are read.
constexpr double hiPassC2[6] = { 0.0, 3e-6, 1.8e-6, 1e-6, 5.7e-7, 3.3e-7 };
// The last column is tiny but not zero, so the filter keeps its third order while its poles move
// far above the audio band.
constexpr double loPassC1[6] = { 6.8e-8, 4.7e-8, 3.3e-8, 2.5e-8, 1.83e-8, 1e-12 };
constexpr double loPassC2[6] = { 3.3e-9, 2.2e-9, 1.47e-9, 1.042e-9, 8e-10, 1e-12 };
constexpr double hiShelvC1[6] = { 6.8e-8, 4.7e-8, 3.3e-8, 2.2e-8, 1.5e-8, 1e-8 };
constexpr double hiShelvC2[6] = { 1.5e-7, 1e-7, 6.8e-8, 4.7e-8, 3.3e-8, 2.5e-8 };
constexpr double loShelvC[6] = { 1.47e-6, 6.8e-7, 3.3e-7, 1.5e-7, 6.8e-8, 3e-8 };

/** The capacitor of a position, 0 for the position -1 (every capacitor 0). */
double capacitor (const double (&table)[6], int position) noexcept
{
    return position >= 0 && position < 6 ? table[position] : 0.0;
}
} // namespace

//======================================================================================================================
FocusriteIsa110HiPassFilter::FocusriteIsa110HiPassFilter (float sampleRate) : ParametricIIRFilter (sampleRate)
{
    // A virtual call made in a constructor runs this class's own version, so the coefficients are
    // ready before the object is handed on.
    onParameterValueChange();
}

FocusriteIsa110HiPassFilter::~FocusriteIsa110HiPassFilter() = default;

void FocusriteIsa110HiPassFilter::onParameterValueChange()
{
    const int p = FocusriteIsa110Controls::position (parameters[0]);
    // Index k in both arrays is the coefficient of s to the power k, so a[0] and b[0] set the gain
    // at DC and the highest entries set it at high frequencies.
    double* const a = analogDenominator;
    double* const b = analogNumerator;

    // This branch writes the digital coefficients itself and returns without updateCoefficients().
    // Position -1 does not come here: its zero capacitors make the whole numerator below zero, so
    // that setting passes no signal.
    if (p == 0)
    {
        // The switch's first position takes the filter out: an exact pass-through of positive polarity.
        for (int k = 0; k <= 4; ++k)
        {
            a[k] = k == 0 ? 1.0 : 0.0;
            b[k] = k == 0 ? 1.0 : 0.0;
            digitalDenominator[k] = 0.0;
            digitalNumerator[k] = k == 0 ? 1.0 : 0.0;
        }
        return;
    }

    const double C1 = capacitor (hiPassC1, p); // farads
    const double C2 = capacitor (hiPassC2, p); // farads
    const double C1C1 = C1 * C1;

    // Terms with the same capacitor product are left unmerged in places; adding their constants
    // together can change the rounding of the result.
    a[0] = 19806101010.6099;
    a[1] = 6000.030600003 + 110914363720426.0 * C1 + 129928363294486.0 * C1 + 28520959748755.9 * C2;
    a[2] = 33600231.3603228 * C1 + 39360303.93653 * C1 + 8838157.8743157 * C2 + 1.5971765980263e17 * C1 * C2 +
           1.76830378256683e17 * C1 * C2 + 1.96273912225051e19 * C1C1;
    a[3] = 54868013792.4974 * C1 * C2 + 49493772477.7467 * C1 * C2 + 5945892524236.63 * C1C1 +
           1.76647747713475e22 * C1C1 * C2;
    a[4] = 5547614345835330.0 * C1C1 * C2;

    // With the three lowest entries zero, the numerator has a triple zero at DC, which gives the
    // steep low cut and blocks DC completely.
    b[0] = 0.0;
    b[1] = 0.0;
    b[2] = 0.0;
    b[3] = -1.75689433768776e22 * C1C1 * C2;
    // The capacitors cancel in b[4] / a[4], so the analog gain far above the corner is the same
    // for positions 1 to 5: -5.322e15 / 5.548e15, about -0.96 or 0.36 dB down.
    b[4] = -5322309414382810.0 * C1C1 * C2;

    updateCoefficients();
}

//======================================================================================================================
FocusriteIsa110LoPassFilter::FocusriteIsa110LoPassFilter (float sampleRate) : ParametricIIRFilter (sampleRate)
{
    onParameterValueChange();
}

FocusriteIsa110LoPassFilter::~FocusriteIsa110LoPassFilter() = default;

void FocusriteIsa110LoPassFilter::onParameterValueChange()
{
    const int p = FocusriteIsa110Controls::position (parameters[0]);
    const double C1 = capacitor (loPassC1, p); // farads
    const double C2 = capacitor (loPassC2, p); // farads
    double* const a = analogDenominator;
    double* const b = analogNumerator;

    // At DC the gain is -2400.01 / 2400.02, practically -1 in every position. Position -1 clears
    // a[1] to a[3] and leaves just this flat, inverting gain.
    a[0] = 2400.02;
    a[1] = 1440024.0001 * C1 + 12960165.0005 * C2;
    a[2] = 8640165601.02 * C1 * C2 + 9936205201.38 * C1 * C2;
    a[3] = 5184142561440.01 * C1 * C1 * C2;

    b[0] = -2400.01;
    b[1] = 0.0;
    b[2] = 0.0;
    b[3] = 0.0;

    updateCoefficients();
}

//======================================================================================================================
FocusriteIsa110HiShelvFilter::FocusriteIsa110HiShelvFilter (float sampleRate) : ParametricIIRFilter (sampleRate)
{
    onParameterValueChange();
}

FocusriteIsa110HiShelvFilter::~FocusriteIsa110HiShelvFilter() = default;

void FocusriteIsa110HiShelvFilter::onParameterValueChange()
{
    const int p = FocusriteIsa110Controls::position (parameters[0]);
    const double C1 = capacitor (hiShelvC1, p); // farads
    const double C2 = capacitor (hiShelvC2, p); // farads
    const FocusriteIsa110Controls::PotLegs pot =
        FocusriteIsa110Controls::legs (FocusriteIsa110Controls::wiper (parameters[1]));
    const double R1 = pot.r1; // ohms
    const double R2 = pot.r2; // ohms
    double* const a = analogDenominator;
    double* const b = analogNumerator;

    // R1 and R2 swap roles between denominator and numerator in the dominant terms, so the centred
    // pot is nearly flat and the two ends mirror each other as boost and cut.
    a[0] = 188600746600.958 + 115000315.0002 * R1 + 115000315.0002 * R2;
    a[1] = 414922.05744375 + 632306534992346.0 * C1 + 358178680982263.0 * C2 + 253.000946001133 * R1 +
           253.000946001133 * R2 + 552703221704.869 * C1 * R1 + 312701741702.629 * C1 * R2 + 218401368402.15 * C2 * R1 +
           218401368402.15 * C2 * R2 + 115000315.0002 * C1 * R1 * R2;
    // The C1 * C2 terms here and in b[2] set the shelf's height. Taken alone at wiper 0.995 (R1 =
    // 100, R2 = 19900) they give about 4.94e19 / 6.17e18 = 8, or 18 dB of boost.
    a[2] = 958112137.167042 * C1 + 787993886.154076 * C2 + 1.93774863409679e18 * C1 * C2 + 687944.519689616 * C1 * R1 +
           687944.519689616 * C1 * R2 + 480483.490967741 * C2 * R1 + 480483.490967741 * C2 * R2 +
           2363105208526320.0 * C1 * C2 * R1 + 179089340491131.0 * C1 * C2 * R2 + 253.000946001133 * C1 * R1 * R2 +
           218401368402.15 * C1 * C2 * R1 * R2;
    a[3] = 323077887320.114 * C1 * C2 + 393996943.077038 * C1 * C2 * R1 + 393996943.077038 * C1 * C2 * R2 +
           480483.490967741 * C1 * C2 * R1 * R2;

    // This is exactly the negative of a[0], so the gain at DC is -1 and does not move with the
    // pot.
    b[0] = -188600746600.958 - 115000315.0002 * R1 - 115000315.0002 * R2;
    b[1] = -632306534992346.0 * C1 - 358178680982263.0 * C2 - 312701741702.629 * C1 * R1 - 552703221704.869 * C1 * R2 -
           218401368402.15 * C2 * R1 - 218401368402.15 * C2 * R2 - 115000315.0002 * C1 * R1 * R2;
    b[2] = -1.93774863409679e18 * C1 * C2 - 179089340491131.0 * C1 * C2 * R1 - 2363105208526320.0 * C1 * C2 * R2 -
           218401368402.15 * C1 * C2 * R1 * R2;
    // With no cubic term against a non-zero a[3], the analog response falls off again far above
    // the shelf.
    b[3] = 0.0;

    updateCoefficients();
}

//======================================================================================================================
FocusriteIsa110LoShelvFilter::FocusriteIsa110LoShelvFilter (float sampleRate) : ParametricIIRFilter (sampleRate)
{
    onParameterValueChange();
}

FocusriteIsa110LoShelvFilter::~FocusriteIsa110LoShelvFilter() = default;

void FocusriteIsa110LoShelvFilter::onParameterValueChange()
{
    const int p = FocusriteIsa110Controls::position (parameters[0]);
    const double C = capacitor (loShelvC, p); // farads
    const FocusriteIsa110Controls::PotLegs pot =
        FocusriteIsa110Controls::legs (FocusriteIsa110Controls::wiper (parameters[1]));
    const double R1 = pot.r1; // ohms
    const double R2 = pot.r2; // ohms
    const double CC = C * C;
    double* const a = analogDenominator;
    double* const b = analogNumerator;

    // The gain at DC is b[0] / a[0], which depends on the pot but not on the capacitor. Centred it
    // is -1; at wiper 0.995 it is about -233.0 / 35.0 = -6.66, or 16.5 dB of boost.
    a[0] = 34000206800040.3 + 10000002000.0001 * R1;
    a[1] = 1019600663.13458 + 1.46201229242241e17 * C + 1.7020157404331e17 * C + 639882.851976551 * R1 +
           347482.113496412 * R2 + 43000108600020.4 * C * R1 + 53000210600040.5 * C * R1 + 2.20000044000002 * R1 * R2;
    // The CC terms of a[2] and b[2] are equal and opposite for any pot setting, which brings the
    // gain back towards -1 above the shelf. A change to one of them needs the same change in the
    // other.
    a[2] = 743.642306758516 + 2513325529188.29 * C + 829083240278.003 * C + 10.4147236702922 * R1 +
           10.4147236702922 * R2 + 2201221335.07166 * C * R1 + 2034063793.65038 * C * R1 + 2495825041.99941 * C * R2 +
           1739460086.72263 * C * R2 + 2.06403445296083e20 * CC + 0.000213929072385808 * R1 * R2 +
           304060.784812148 * C * R1 * R2 + 11660.0463320089 * C * R1 * R2 + 4.30005386011064e16 * CC * R1 +
           4.30005386011064e16 * CC * R2;
    a[3] = 2.0 * 524928.32987254 * C + 7.43642306758516e-6 * R1 + 7.43642306758516e-6 * R2 + 25287.6450689644 * C * R1 +
           8509.55162889681 * C * R1 + 25351.9745179997 * C * R2 + 8445.2221798615 * C * R2 + 1851322178167880.0 * CC +
           4.37434077892786e-9 * R1 * R2 + 17.7945467280097 * C * R1 * R2 + 3.75925280081534 * C * R1 * R2 +
           2825955266683.07 * CC * R1 + 2825955266683.07 * CC * R2 + 313523943.912239 * CC * R1 * R2;
    a[4] = 2.0 * 0.0052492832987254 * C * R1 + 2.0 * 0.0052492832987254 * C * R2 + 370540714.263388 * CC +
           2.0 * 3.73109003198253e-6 * C * R1 * R2 + 18667613.102658 * CC * R1 + 18667613.102658 * CC * R2 +
           15113.5414616116 * CC * R1 * R2;
    a[5] = 3.70540714263388 * CC * R1 + 3.70540714263388 * CC * R2 + 0.00308782641958482 * CC * R1 * R2;

    b[0] = -34000206800040.3 - 10000002000.0001 * R2;
    b[1] = -994168358.847242 - 1.46201229242241e17 * C - 1.7020157404331e17 * C - 340002.068000403 * R1 -
           632402.806480542 * R2 - 43000108600020.4 * C * R2 - 53000210600040.5 * C * R2;
    b[2] = -2386014002916.97 * C - 701771714006.682 * C - 9.94168358847242 * R1 - 9.94168358847242 * R2 -
           2456180651.26966 * C * R1 - 1702015740.4331 * C * R1 - 2163776988.78213 * C * R2 -
           1994419402.92062 * C * R2 - 2.06403445296083e20 * CC - 292400.738480139 * C * R1 * R2 -
           4.30005386011064e16 * CC * R1 - 4.30005386011064e16 * CC * R2;
    b[3] = -23860.1400291697 * C * R1 - 7017.71714006682 * C * R1 - 23860.1400291697 * C * R2 -
           7017.71714006682 * C * R2 - 1684259131333180.0 * CC - 16.9593305520696 * C * R1 * R2 -
           2.92403662487524 * C * R1 * R2 - 2765806166967.51 * CC * R1 - 2765806166967.51 * CC * R2 -
           292403662.487524 * CC * R1 * R2;
    b[4] = -16842591.3133318 * CC * R1 - 16842591.3133318 * CC * R2 - 14035.4342801336 * CC * R1 * R2;
    // The missing fifth-order term makes the analog response fall at very high frequencies, as
    // b[3] does in the high shelf.
    b[5] = 0.0;

    updateCoefficients();
}

} // namespace VantorLib
