// The Purple Nightmare head's own property renders, on top of its row in the amp-model property suite: every voicing
// in head mode with the tone controls at 0 and at 1 (60 s of the hot DI), the preamp alone in each voicing and the
// power amp alone (10 s), each within its bound; and the clean channel distorting less than the lead one.

#include "models/BrannochReravuZoduzirir.h"

#include "SyntheticGuitarDI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace BrannochReravuZoduzirirPropertiesTestFile
{

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double headSeconds = 2.0; // the sanitizer builds run short renders of the same
constexpr double shortSeconds = 2.0;
#else
constexpr double headSeconds = 60.0;
constexpr double shortSeconds = 10.0;
#endif

constexpr float rate = 176400.0f;
constexpr double headBound = 4.0 * 504.0 * 0.05;          // head and power amp alone
constexpr double preampBound = 2.0 * 7.0 * 381.0 * 0.125; // preamp alone

struct Voicing
{
    const char* name;
    float channel, leadMode;
};
constexpr Voicing voicings[] = { { "clean", 0.0f, 1.0f }, { "crunch", 1.0f, 0.0f }, { "lead", 1.0f, 1.0f } };

/** The head on the amp simulator's route, every parameter but "Status", "Channel", "Lead Mode" and "Circuit Mode" at
    value, in the given voicing and circuit mode. */
std::unique_ptr<Vantor::BrannochReravuZoduzirir> head (const Voicing& v, float circuit, float value)
{
    auto w = std::make_unique<Vantor::BrannochReravuZoduzirir> (44100.0f);
    w->setSampleRate (rate);
    for (int i = 2; i <= 24; ++i)
        if (i != 12)
            w->setParameterValue (i, value);
    w->setParameterValue (1, v.channel);
    w->setParameterValue (12, v.leadMode);
    w->setParameterValue (25, circuit);
    return w;
}

/** Renders in 512-sample blocks; false at the first sample that is not finite or beyond the bound. */
bool staysWithin (Vantor::BrannochReravuZoduzirir& w, std::vector<double> x, double bound, double& peak)
{
    peak = 0.0;
    for (size_t p = 0; p < x.size(); p += 512)
    {
        const int n = static_cast<int> (std::min<size_t> (512, x.size() - p));
        w.processMono (x.data() + p, x.data() + p, n);
        for (int i = 0; i < n; ++i)
        {
            const double y = x[p + static_cast<size_t> (i)];
            if (!(std::abs (y) <= bound))
                return false;
            peak = std::max (peak, std::abs (y));
        }
    }
    return true;
}

double thd1kHz (const Voicing& v, double amplitude)
{
    auto w = head (v, 0.0f, 0.5f);
    w->setParameterValue (2, 0.0f); // boost off, the defaults otherwise
    w->setParameterValue (6, 0.0f);
    w->setParameterValue (19, 0.0f);
    const size_t settle = static_cast<size_t> (0.3 * rate), window = 882 * 40;
    std::vector<double> y (settle + window);
    for (size_t n = 0; n < y.size(); ++n)
        y[n] = amplitude * std::sin (2.0 * 3.14159265358979323846 * 1000.0 * static_cast<double> (n) / rate);
    for (size_t p = 0; p < y.size(); p += 512)
        w->processMono (y.data() + p, y.data() + p, static_cast<int> (std::min<size_t> (512, y.size() - p)));
    double fundamental = 0.0, harmonics = 0.0;
    for (int h = 1; h * 1000.0 < rate / 2.0; ++h)
    {
        double re = 0.0, im = 0.0;
        for (size_t n = 0; n < window; ++n)
        {
            const double phase = 2.0 * 3.14159265358979323846 * h * 1000.0 * static_cast<double> (n) / rate;
            re += y[settle + n] * std::cos (phase);
            im += y[settle + n] * std::sin (phase);
        }
        (h == 1 ? fundamental : harmonics) += re * re + im * im;
    }
    return std::sqrt (harmonics / fundamental);
}
} // namespace

TEST (BrannochReravuZoduzirirProperties, EveryVoicingAndCircuitStaysFiniteAndBounded)
{
    const std::vector<double> hot = tessivar::test::syntheticGuitarDI ({ rate, headSeconds, 1, 3.981 });
    const std::vector<double> shorter (hot.begin(), hot.begin() + static_cast<long> (shortSeconds * rate));
    for (const float value : { 0.0f, 1.0f })
    {
        for (const Voicing& v : voicings)
        {
            double peak = 0.0;
            auto w = head (v, 0.0f, value);
            EXPECT_TRUE (staysWithin (*w, hot, headBound, peak)) << "head, " << v.name << ", " << value;
            auto p = head (v, 0.34f, value);
            EXPECT_TRUE (staysWithin (*p, shorter, preampBound, peak)) << "preamp, " << v.name << ", " << value;
        }
        double peak = 0.0;
        auto power = head (voicings[2], 1.0f, value);
        EXPECT_TRUE (staysWithin (*power, shorter, headBound, peak)) << "power amp, " << value;
    }
}

TEST (BrannochReravuZoduzirirProperties, TheCleanChannelDistortsLessThanTheLeadOne)
{
    const double clean = thd1kHz (voicings[0], 0.05), lead = thd1kHz (voicings[2], 0.05);
    EXPECT_LT (clean, lead) << "THD clean " << clean << ", lead " << lead;
}

} // namespace BrannochReravuZoduzirirPropertiesTestFile
