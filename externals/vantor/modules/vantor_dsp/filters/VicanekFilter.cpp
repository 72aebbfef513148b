#include "vantor_dsp/filters/VicanekFilter.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

namespace
{
constexpr double vicanekTwoPi = 6.283185307179586;
constexpr double twoOverPiSquared = 0.20264236728467555;

// Lower limits of the design inputs: the design divides by the frequency (through sin^2 (w/2) and
// w^2) and by Q and the gain (through the pole damping).
constexpr float minimumFrequency = 0.01f; // Hz
constexpr float minimumQ = 1.0e-3f;
constexpr float minimumGain = 1.0e-6f; // -120 dB

float atLeast (float value, float minimum) noexcept
{
    return value < minimum ? minimum : value;
}

// The first-order shelves map u to v = (2/pi^2)(1 + u) - 1/2 and then to the pole or zero
// r = -v / (sqrt (2v + 1) + v + 1).
double shelfRoot (double u) noexcept
{
    const double v = twoOverPiSquared * (1.0 + u) - 0.5;
    return -v / (std::sqrt (2.0 * v + 1.0) + v + 1.0);
}

// The radicands of the numerator are squared magnitudes, never negative in exact arithmetic; near
// the lowest frequencies rounding can push them below zero, where the root would be NaN.
double root (double radicand) noexcept
{
    return std::sqrt (std::max (radicand, 0.0));
}

bool isFinite (const VicanekCoefficients& c) noexcept
{
    return std::isfinite (c.a1) && std::isfinite (c.a2) && std::isfinite (c.b0) && std::isfinite (c.b1) &&
           std::isfinite (c.b2);
}
} // namespace

VicanekCoefficients designVicanekCoefficients (const VicanekDesign& design) noexcept
{
    const std::int32_t kind = design.kind;
    VicanekCoefficients c;
    if (kind < 0 || kind > 6 || !(design.sampleRate > 0.0f))
    {
        c.b0 = 1.0;
        return c;
    }

    const float f = atLeast (design.frequency, minimumFrequency);
    const float q = atLeast (design.q, minimumQ);
    const float g = atLeast (design.gain, minimumGain);

    // 1. Normalised frequency in single precision, at most 0.7 of the sample rate.
    const float x = std::min (f / design.sampleRate, 0.7f);
    const double w = vicanekTwoPi * static_cast<double> (x);

    // 2. Effective Q and pole damping.
    float qEffective = q;
    double zeta = 0.0;
    if (kind == VicanekFilter<double>::peakingGainQ)
    {
        const float rootGain = std::sqrt (g);
        qEffective = g >= 1.0f ? q / rootGain : q * rootGain;
        zeta = 1.0 / (2.0 * static_cast<double> (qEffective) * static_cast<double> (rootGain));
    }
    else if (kind == VicanekFilter<double>::peaking)
    {
        zeta = 1.0 / (2.0 * static_cast<double> (q) * std::sqrt (static_cast<double> (g)));
    }
    else
    {
        zeta = 1.0 / (2.0 * static_cast<double> (q));
    }

    // 3. Matched poles. For heavy damping cosh overflows while e^(-zeta w) underflows; their
    // product is then formed from the two exponentials it consists of, the two real poles
    // e^(-w / (beta + zeta)) and e^(-(beta + zeta) w) (beta - zeta = -1 / (beta + zeta)).
    c.a0 = 1.0;
    if (zeta <= 1.0)
    {
        c.a1 = -2.0 * std::exp (-zeta * w) * std::cos (std::sqrt (1.0 - zeta * zeta) * w);
    }
    else
    {
        const double beta = std::sqrt (zeta * zeta - 1.0);
        c.a1 = -2.0 * std::exp (-zeta * w) * std::cosh (beta * w);
        if (!std::isfinite (c.a1))
            c.a1 = -(std::exp (-w / (beta + zeta)) + std::exp (-(beta + zeta) * w));
    }
    c.a2 = std::exp (-2.0 * zeta * w);

    // 4. Intermediate terms.
    const double sinHalf = std::sin (w / 2.0);
    const double phi1 = sinHalf * sinHalf;
    const double phi0 = 1.0 - phi1;
    const double phi2 = 4.0 * phi0 * phi1;
    const double sum = 1.0 + c.a1 + c.a2;
    const double difference = 1.0 - c.a1 + c.a2;
    const double A0 = sum * sum;
    const double A1 = difference * difference;
    const double A2 = -4.0 * c.a2;
    const double R1 = A0 * phi0 + A1 * phi1 + A2 * phi2;
    const double R2 = A1 - A0 + 4.0 * (phi0 - phi1) * A2;

    // 5. Numerator.
    const double qe = static_cast<double> (qEffective);
    switch (kind)
    {
    case VicanekFilter<double>::lowPass:
    {
        const double B1 = (R1 * qe * qe - A0 * phi0) / phi1;
        c.b0 = (root (A0) + root (B1)) / 2.0;
        c.b1 = root (A0) - c.b0;
        c.b2 = 0.0;
        break;
    }
    case VicanekFilter<double>::highPass:
        c.b0 = qe * root (R1) / (4.0 * phi1);
        c.b1 = -2.0 * c.b0;
        c.b2 = c.b0;
        break;
    case VicanekFilter<double>::bandPass:
    {
        const double B2 = (R1 - R2 * phi1) / (4.0 * phi1 * phi1);
        const double B1 = R2 + 4.0 * (phi1 - phi0) * B2;
        c.b1 = -root (B1) / 2.0;
        c.b0 = (root (c.b1 * c.b1 + B2) - c.b1) / 2.0;
        c.b2 = -c.b0 - c.b1;
        break;
    }
    case VicanekFilter<double>::peaking:
    case VicanekFilter<double>::peakingGainQ:
    {
        const double gainSquared = static_cast<double> (g) * static_cast<double> (g);
        const double R1g = R1 * gainSquared;
        const double R2g = R2 * gainSquared;
        const double B2 = (R1g - R2g * phi1 - A0) / (4.0 * phi1 * phi1);
        const double B1 = R2g + A0 + 4.0 * (phi1 - phi0) * B2;
        const double W = (root (A0) + root (B1)) / 2.0;
        c.b0 = (W + root (W * W + B2)) / 2.0;
        c.b1 = (root (A0) - root (B1)) / 2.0;
        c.b2 = -B2 / (4.0 * c.b0);
        break;
    }
    default: // the first-order shelves
    {
        const double gd = static_cast<double> (g);
        const double wSquared = w * w;
        const bool high = kind == VicanekFilter<double>::highShelf;
        const double up = high ? 1.0 / (wSquared * gd) : gd / wSquared;
        const double uz = high ? gd / wSquared : 1.0 / (wSquared * gd);
        const double p = shelfRoot (up);
        const double z = shelfRoot (uz);
        c.a1 = p;
        c.a2 = 0.0;
        c.b0 = high ? (1.0 + p) / (1.0 + z) : gd * (1.0 + p) / (1.0 + z);
        c.b1 = z * c.b0;
        c.b2 = 0.0;
        break;
    }
    }

    // 6. Output gain.
    const double outputGain = static_cast<double> (design.outputGain);
    c.b0 *= outputGain;
    c.b1 *= outputGain;
    c.b2 *= outputGain;

    if (!isFinite (c))
    {
        c = VicanekCoefficients{};
        c.b0 = 1.0;
    }
    return c;
}

} // namespace Vantor
