#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirPowerAmpReactive.h"

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirPowerAmpTaps.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>

namespace VantorLib
{
namespace
{
namespace Taps = BrannochReravuZoduzirirPowerAmpTaps;

/** t limited from above first, so that a NaN becomes the upper limit (std::min would keep it). */
float limit (float t, float low, float high) noexcept
{
    t = t < high ? t : high;
    return t > low ? t : low;
}

/** The two-slope master taper; a NaN takes the upper branch. */
float masterTaper (float x) noexcept
{
    if (x <= 0.5f)
        return (x + x) * 0.1f;
    return (x - 0.5f) * 1.8f + 0.1f;
}

/** The switch position: the product truncated toward zero; one that no 32-bit integer holds (NaN, infinities,
    magnitudes of 2^31 and more) is the most negative position, as the conversion gives it on x86. Positions from
    3 on step down by one. */
int sharpCapPosition (float x) noexcept
{
    const float product = x * 3.0f;
    int p = INT_MIN;
    if (std::isfinite (product) && product > -2147483648.0f && product < 2147483648.0f)
        p = static_cast<int> (product);
    if (p >= 3)
        p = p - 1;
    return p;
}

/** The last evaluation of a tap on this thread: its symbols and the analog coefficients they gave. The two filters
    of one tap in the two channel instances of an amp chain take the same knob and network values one after the
    other on the same thread; the second finds the first's result here instead of evaluating the tap again. The
    evaluation depends on the symbols alone, so a hit gives the same coefficients to the bit. */
struct TapEvaluation
{
    bool valid = false;
    double symbols[Taps::numSymbols];
    double den[11];
    double num[11];
};

thread_local TapEvaluation lastEvaluations[2];
thread_local int evaluationsOnThisThread = 0;

void evaluateTap (int which, const double* symbols, double* den, double* num) noexcept
{
    TapEvaluation& last = lastEvaluations[which];
    constexpr std::size_t symbolBytes = sizeof (double) * Taps::numSymbols;
    constexpr std::size_t coefficientBytes = sizeof (double) * 11;
    if (!last.valid || std::memcmp (last.symbols, symbols, symbolBytes) != 0)
    {
        ++evaluationsOnThisThread;
        if (which == 0)
            Taps::evaluateTap0 (symbols, last.den, last.num);
        else
            Taps::evaluateTap2 (symbols, last.den, last.num);
        std::memcpy (last.symbols, symbols, symbolBytes);
        last.valid = true;
    }
    std::memcpy (den, last.den, coefficientBytes);
    std::memcpy (num, last.num, coefficientBytes);
}
} // namespace

BrannochReravuZoduzirirPowerAmpReactive::BrannochReravuZoduzirirPowerAmpReactive (float sampleRate,
                                                                                  OutputTap::Value tap)
    : Base (sampleRate, tap), speakerLoad (BrannochReravuZoduzirirLoad::reactiveDefault), loadFactor (1.0)
{
    assert (tap == OutputTap::beforePushPull || tap == OutputTap::afterPushPull);
    onParameterValueChange();
}

BrannochReravuZoduzirirPowerAmpReactive::~BrannochReravuZoduzirirPowerAmpReactive() = default;

BrannochReravuZoduzirirPowerAmpReactive::Mapping
BrannochReravuZoduzirirPowerAmpReactive::mapKnobs (const float* knobs, const SpeakerReactiveLoad& load,
                                                   double loadFactor) noexcept
{
    Mapping mapping{};
    const float master1 = limit (masterTaper (knobs[1]), 0.005f, 0.995f);
    const float master2 = limit (masterTaper (knobs[2]), 0.005f, 0.995f);
    mapping.master = knobs[0] >= 0.5f ? master2 : master1;
    mapping.sharp = limit (knobs[3], 0.005f, 0.995f);
    mapping.rumble = limit (knobs[4], 0.1f, 0.9f);
    mapping.sharpCapPosition = sharpCapPosition (knobs[5]);

    const double m = mapping.master;
    const double s = mapping.sharp;
    const double r = mapping.rumble;
    mapping.trim = s < 0.9 ? 1.0 : 1.0 - (s - 0.9);

    double* y = mapping.symbols;
    y[Taps::Rml] = m * 1000000.0;                                                                           // ohms
    y[Taps::Rmu] = (1.0 - m) * 1000000.0;                                                                   // ohms
    y[Taps::Rsh] = (1.0 - s) * 5000.0;                                                                      // ohms
    y[Taps::Rru] = (1.0 - r) * 1000.0;                                                                      // ohms
    y[Taps::Csh] = mapping.sharpCapPosition == 0 ? 1e-8 : (mapping.sharpCapPosition == 1 ? 1e-12 : 2.2e-8); // farads
    for (int i = 0; i < 10; ++i)
        y[Taps::X0 + i] = load.values[BrannochReravuZoduzirirLoad::seriesResistance + i];
    y[Taps::X10] = loadFactor;
    return mapping;
}

int BrannochReravuZoduzirirPowerAmpReactive::getTapEvaluationsOnThisThread() noexcept
{
    return evaluationsOnThisThread;
}

void BrannochReravuZoduzirirPowerAmpReactive::onParameterValueChange()
{
    const Mapping mapping = currentMapping();

    switch (outputTap)
    {
    case OutputTap::beforePushPull:
        evaluateTap (0, mapping.symbols, analogDenominator, analogNumerator);
        break;
    case OutputTap::afterPushPull:
        evaluateTap (1, mapping.symbols, analogDenominator, analogNumerator);
        break;
    default:
        break; // no transfer function: the arrays keep what they hold
    }

    for (int k = 0; k <= order; ++k)
        analogNumerator[k] *= mapping.trim;

    updateCoefficients();
}

} // namespace VantorLib
