// The pitch detector against independent references: a numpy port of its window analysis on the
// signals where the analysis was or is inexact, and aubio's YIN-FFT detector on plucked strings.

#include "vantor_dsp/pitch/PitchAccumulator.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PitchReferenceTestFile
{

namespace
{
using Detector = Vantor::PitchDetector<double>;

constexpr double rate = 44100.0;
constexpr int windowSize = 4096;
constexpr int hopSize = 1024;

std::string quoted (const std::string& text)
{
    return "'" + text + "'";
}

double cents (double a, double b)
{
    return 1200.0 * std::log2 (a / b);
}

// Harmonic k + 1 with amplitude amplitudes[k] and phase (k + 1)·phase.
std::vector<double> tone (double hz, double phase, const std::vector<double>& amplitudes)
{
    std::vector<double> x (windowSize, 0.0);
    for (int i = 0; i < windowSize; ++i)
        for (std::size_t k = 0; k < amplitudes.size(); ++k)
            x[static_cast<std::size_t> (i)] +=
                amplitudes[k] *
                std::sin (static_cast<double> (k + 1) * (2.0 * std::numbers::pi * hz / rate * i + phase));
    return x;
}

// A Karplus-Strong string: a delay line of zero-mean noise under a two-point average with a small loss;
// its period is the delay plus half a sample. Half scale, rounded to float as a WAV file holds it.
std::vector<float> pluckedString (double hz, double seconds, unsigned seed)
{
    const int delay = static_cast<int> (std::lround (rate / hz - 0.5));
    std::mt19937 engine (seed);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    std::vector<double> y (static_cast<std::size_t> (seconds * rate), 0.0);
    double mean = 0.0;
    for (int i = 0; i < delay; ++i)
        mean += (y[static_cast<std::size_t> (i)] = uniform (engine));
    mean /= delay;
    for (int i = 0; i < delay; ++i)
        y[static_cast<std::size_t> (i)] -= mean;
    for (std::size_t n = static_cast<std::size_t> (delay); n < y.size(); ++n)
    {
        const double older = n > static_cast<std::size_t> (delay) ? y[n - static_cast<std::size_t> (delay) - 1] : 0.0;
        y[n] = 0.998 * 0.5 * (y[n - static_cast<std::size_t> (delay)] + older);
    }
    return std::vector<float> (y.begin(), y.end());
}
} // namespace

// The detector is the analysis as written, the numpy port of it agrees within 0.1 cent, on the signals where
// reading the autocorrelation's peak alone went wrong (a short lag below about 221 Hz, at some phases or at every
// one) and where the analysis still reads another pitch than the tone's: an octave low near 113 Hz and on some rich
// tones above 1 kHz, and the parabola's error on a period of 22 lags. Each also reads what is expected of it.
TEST (PitchDetectorReference, AgreesWithTheNumpyPortAndReadsTheExpectedPitch)
{
    struct Case
    {
        double hz, phase;
        std::vector<double> amplitudes;
        int algorithm;
        double expectedCents; // from hz; NaN: not asserted here
    };
    const double pi = std::numbers::pi;
    const double any = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> pure{ 1.0 };
    const std::vector<double> lowE{ 1.0, 0.6, 0.4 };
    const std::vector<double> rich{ 1.0, 0.8, 0.64, 0.512, 0.4096, 0.32768 };
    const std::vector<Case> cases{
        { 172.2, pi / 2, pure, 2, 0.0 },       // the peak a lag short: was 7 cents sharp
        { 188.3, pi / 2, pure, 2, 0.0 },       // was 9 cents sharp
        { 220.5, pi / 2, pure, 2, 0.0 },       // was 9 cents sharp
        { 41.2, 0.0, pure, 2, 0.0 },           // was 12 cents sharp
        { 55.0, 0.0, pure, 2, 0.0 },           // was 4 cents sharp
        { 113.25, pi / 2, pure, 2, -1200.0 },  // an exact octave low
        { 113.0, 5 * pi / 16, pure, 2, 0.0 },  // was an octave low
        { 1318.5, pi / 4, rich, 2, -1200.14 }, // an octave low
        { 1975.5, 0.0, rich, 2, 1.8 },         // the parabola on a period of 22 lags
        { 82.41, 0.0, lowE, 2, 0.0 },          // the low E string
        { 441.0, 0.0, pure, 0, any },          // a multiple of the period
        { 300.0, 0.3, pure, 1, any },          // a multiple of the period
        { 150.0, 1.0, rich, 3, 0.0 },          // the difference function's own search
        { 700.0, 2.0, pure, 3, 0.0 },          // the same
    };

    tessivar::test::TemporaryFolder folder;
    const std::string path = folder.file ("windows.txt");
    std::vector<Detector::PitchInfo> results;
    {
        std::ofstream out (path);
        out.precision (17);
        Detector detector (windowSize, static_cast<float> (rate));
        for (const auto& c : cases)
        {
            const auto x = tone (c.hz, c.phase, c.amplitudes);
            out << c.algorithm;
            for (const double v : x)
                out << ' ' << v;
            out << '\n';
            Detector::PitchInfo info;
            detector.detect (x.data(), static_cast<Detector::Algorithm> (c.algorithm), info);
            results.push_back (info);
        }
    }

    const auto result = tessivar::test::runCommand (
        tessivar::test::pythonExecutable() + " -B " +
        quoted (std::string (TESSIVAR_TEST_DATA_DIR) + "/pitch_reference.py") + " " + quoted (path));
    ASSERT_EQ (result.exitCode, 0) << result.output;
    std::istringstream lines (result.output);
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (::testing::Message() << cases[i].hz << " Hz, algorithm " << cases[i].algorithm);
        double frequency = 0, clarity = 0;
        ASSERT_TRUE (lines >> frequency >> clarity);
        EXPECT_LE (std::abs (cents (results[i].frequency, frequency)), 0.1)
            << results[i].frequency * rate << " Hz against " << frequency * rate << " Hz";
        EXPECT_NEAR (results[i].clarity, clarity, 1e-6);
        if (!std::isnan (cases[i].expectedCents))
        {
            EXPECT_NEAR (cents (results[i].frequency * rate, cases[i].hz), cases[i].expectedCents, 0.1)
                << results[i].frequency * rate << " Hz";
        }
    }
}

// aubiopitch (YIN-FFT, 4096-sample windows every 1024 samples) on the six open strings E2 .. E4 as
// plucked strings. Its window labelled t ends at t + 1024; the accumulator's update j ends at
// 4096 + 1024·j. Past the attack (the first two updates) the two agree within a cent on every hop.
TEST (PitchDetectorReference, AgreesWithAubioOnPluckedStrings)
{
    ASSERT_TRUE (tessivar::test::hasProgram ("aubiopitch")) << "aubio-tools is missing: run scripts/install-deps";
    ASSERT_TRUE (tessivar::test::hasProgram ("sox")) << "sox is missing: run scripts/install-deps";

    tessivar::test::TemporaryFolder folder;
    const std::string raw = folder.file ("string.f32");
    const std::string wav = folder.file ("string.wav");
    unsigned seed = 1;
    for (const double hz : { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63 })
    {
        SCOPED_TRACE (::testing::Message() << hz << " Hz");
        const auto samples = pluckedString (hz, 1.5, seed++);
        {
            std::ofstream out (raw, std::ios::binary);
            out.write (reinterpret_cast<const char*> (samples.data()),
                       static_cast<std::streamsize> (samples.size() * sizeof (float)));
        }
        ASSERT_EQ (tessivar::test::runCommand ("sox -t f32 -r 44100 -c 1 " + quoted (raw) +
                                               " -e floating-point -b 32 " + quoted (wav) + " 2>&1")
                       .exitCode,
                   0);
        const auto aubio = tessivar::test::runCommand ("aubiopitch -i " + quoted (wav) +
                                                       " -p yinfft -B 4096 -H 1024 -T samples 2>/dev/null");
        ASSERT_EQ (aubio.exitCode, 0);
        std::map<long, double> reference;
        {
            std::istringstream lines (aubio.output);
            double label = 0, hzFound = 0;
            while (lines >> label >> hzFound)
                reference[std::lround (label)] = hzFound;
        }

        Vantor::PitchAccumulator<double> accumulator (Detector::firstStrongPeak, windowSize, static_cast<float> (rate),
                                                      hopSize);
        const std::vector<double> x (samples.begin(), samples.end());
        int compared = 0;
        for (std::size_t position = 0; position + 256 <= x.size(); position += 256)
        {
            const auto before = accumulator.getNumUpdates();
            accumulator.accumulate (x.data() + position, 256);
            if (accumulator.getNumUpdates() == before || before < 2)
                continue;
            const long end = windowSize + hopSize * static_cast<long> (before);
            const auto found = reference.find (end - hopSize);
            ASSERT_NE (found, reference.end()) << end;
            const double pitch = accumulator.getCurrentValue() * rate;
            ASSERT_LE (std::abs (cents (pitch, found->second)), 1.0)
                << "window ending at " << end << ": " << pitch << " Hz against " << found->second << " Hz";
            ++compared;
        }
        EXPECT_GT (compared, 50);
    }
}

} // namespace PitchReferenceTestFile
