/*
 * Models two linearised power amplifiers with one shared calculation and a separate constant table
 * for each channel. A knob change goes through powerAmpLegs(), which yields the resistances, then
 * powerAmpCoefficients(), which combines them with R2 and one table row per power of s, and ends
 * in updateCoefficients(). Both classes therefore respond to the knobs by the same laws and differ
 * only in their tables. A change to either helper alters both channels.
 */
#include "VantorLib/models/Uberschall/UberschallLinearizedPowerAmp.h"

#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{
namespace
{
// Row k: alpha_k, beta_k, gamma_k, delta_k (denominator) and epsilon_k, zeta_k (numerator).
struct PowerAmpRow
{
    double alpha, beta, gamma, delta, epsilon, zeta;
};

// For positive legs the numerator changes sign once, between rows 4 and 5, so it has exactly one
// positive real root. That zero lies in the right half-plane, and the filter has no stable causal
// inverse. The lead table has the same pattern with the signs reversed.
constexpr PowerAmpRow cleanRows[8] = {
    { 7.964762922698407e28, 3.519272273448526e24, 4.551037526105012e22, 7.14096228892e16, -2.145872302133083e30,
      -1.834805586487016e24 },
    { 3.456537709053699e24, 2.566286016761802e23, 7.252245453628188e18, 1.465594942775645e17, -7.161014826365213e25,
      -6.909773778712331e24 },
    { 1.008625404077556e23, 1.50088488268901e19, 5.781050635234033e16, 23112808612529.98, -2.716700584386664e24,
      -2.173286521269959e20 },
    { 4.376020046559344e18, 2.247633089764669e16, 9181497884746.857, 13280046442.11307, -9.065844670949006e19,
      -5.978293433251654e17 },
    { 36260526894476.51, 232867564744.9502, 246074131.7182448, 1602801.37416186, -33232355896662.2,
      -221981847966.9378 },
    { 54826532.06296196, 369115.6012638347, 196.407814208831, 1.289235257879439, 1256243.708585082, 8459.043291739521 },
    { 0, 0.0001256243708585081, 0.0001285686920505045, 8.656420531903464e-07, 0, 2.944321191996285e-06 },
    { 0, 0, 0, 2.944321191996286e-16, 0, 0 },
};

// Only the ratio of numerator to denominator matters, so a common factor, even a negative one,
// could be taken out of all the rows unchanged. The negative denominator columns share one sign
// and do not by themselves indicate instability.
constexpr PowerAmpRow leadRows[8] = {
    { -9.791972183287735e33, -4.577891735699408e30, -5.595098472262002e27, -5.941804735580315e23, 2.63816036902903e35,
      2.641924121125124e31 },
    { -4.249507665957262e29, -3.171541336936512e28, -8.915994918809614e23, -1.811548863380431e22, 8.803834924457852e30,
      8.503688700572278e29 },
    { -1.240015804103647e28, -7.094017651402232e24, -7.107290896137709e21, -3.585304842090598e18, 3.339943299106155e29,
      5.98801128638261e25 },
    { -5.379929947105233e23, -2.972403117664474e21, -1.128784029869117e18, -1755841744119709.0, 1.114565489236992e25,
      7.460336207623507e22 },
    { -4.457911354651825e18, -2.983586101527067e16, -30252639986870.95, -200432045589.733, 4.085624489812031e18,
      2.766010975107697e16 },
    { -6740437626042.642, -46048461785.66184, -24146605.1404032, -162643.2714044002, -154444062796.132,
      -1055346741.118761 },
    { 0, -15.44440627961318, -15.80638455179162, -0.1079916288342458, 0, -0.3619782721784335 },
    { 0, 0, 0, -3.619782721784334e-11, 0, 0 },
};

UberschallPowerAmpLegs powerAmpLegs (float x0, float x1) noexcept
{
    const double t1 = StageFilterKnobLaw::audio (x1);
    const double t0 = StageFilterKnobLaw::linear (x0);
    const double h = (1.0 - t0) * 2500.0;
    // The 4.7 kOhm in parallel limits Rp and keeps the divisor above zero. A linear value of 0.5
    // gives h = 1250 and Rp = 1250 * 4700 / 5950, about 987.4 ohms; a value of 0 gives about 1632
    // ohms.
    return { 220000.0 * t1, h, h * 4700.0 / (h + 4700.0) };
}

void powerAmpCoefficients (const PowerAmpRow (&rows)[8], const UberschallPowerAmpLegs& legs, double R2, double* a,
                           double* b) noexcept
{
    const double R1 = legs.R1, Rp = legs.Rp;
    for (int k = 0; k < 8; ++k)
    {
        const PowerAmpRow& row = rows[k];
        // Doubles are needed for range as well as precision. With R1 = 110 kOhm, R2 = 100 kOhm and
        // Rp = 987.4 ohms, the lead a[0] is about -3.1e39, beyond the range of a float. The same
        // legs give the clean filter a DC gain of about -13.2.
        a[k] = row.alpha * (R1 + R2) + row.beta * Rp * (R1 + R2) + row.gamma * R1 * R2 + row.delta * R1 * R2 * Rp;
        b[k] = R1 * (row.epsilon + row.zeta * Rp);
    }
    // Keeps the top numerator cell exactly zero even if a non-finite leg has turned the product in
    // the loop into NaN.
    b[7] = 0.0;
}
} // namespace

UberschallLinearizedPowerAmpClean::UberschallLinearizedPowerAmpClean (float sampleRate, double r2Ohms)
    : ParametricIIRFilter (sampleRate), r2 (r2Ohms)
{
    // r2 must be set before this call, because every denominator coefficient depends on it.
    onParameterValueChange();
}

UberschallLinearizedPowerAmpClean::~UberschallLinearizedPowerAmpClean() = default;

UberschallPowerAmpLegs UberschallLinearizedPowerAmpClean::getLegs() const noexcept
{
    return powerAmpLegs (parameters[0], parameters[1]);
}

void UberschallLinearizedPowerAmpClean::onParameterValueChange()
{
    powerAmpCoefficients (cleanRows, getLegs(), r2, analogDenominator, analogNumerator);
    updateCoefficients();
}

UberschallLinearizedPowerAmpLead::UberschallLinearizedPowerAmpLead (float sampleRate, double r2Ohms)
    : ParametricIIRFilter (sampleRate), r2 (r2Ohms)
{
    onParameterValueChange();
}

UberschallLinearizedPowerAmpLead::~UberschallLinearizedPowerAmpLead() = default;

UberschallPowerAmpLegs UberschallLinearizedPowerAmpLead::getLegs() const noexcept
{
    return powerAmpLegs (parameters[0], parameters[1]);
}

void UberschallLinearizedPowerAmpLead::onParameterValueChange()
{
    powerAmpCoefficients (leadRows, getLegs(), r2, analogDenominator, analogNumerator);
    updateCoefficients();
}

} // namespace VantorLib
