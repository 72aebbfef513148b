/*
 * Feeds synthesised tones to a tuner block by block and compares the pitch, note and position it
 * reports with values worked out by hand. Each test builds its own tuner, so only the sample rate
 * and a few helpers are shared. A new tuner starts in bypass and analyses nothing, so tests that
 * expect a pitch first switch Status on. They then need at least 4096 samples, one analysis
 * window, before a reading appears. Modes, parameter mapping, smoothing, reset, odd input and heap
 * use are checked in the same way.
 */
#include "models/NamespacedVantorGuitarTuner.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace GuitarTunerTestFile
{

using Vantor::GuitarTuner;

namespace
{
constexpr double rate = 44100.0;

// Starts at phase zero on every call, so two signals fed one after the other generally don't join
// smoothly. At the default rate 441 Hz has a period of exactly 100 samples.
std::vector<double> sine (double hz, int n, double amplitude = 0.5, double sampleRate = rate)
{
    std::vector<double> x (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t> (i)] = amplitude * std::sin (2.0 * std::numbers::pi * hz / sampleRate * i);
    return x;
}

// Returns a copy, so a reading taken earlier can be compared with a later one after more audio has
// gone in.
GuitarTuner::State stateOf (const GuitarTuner& tuner)
{
    GuitarTuner::State state;
    tuner.getCurrentState (state);
    return state;
}

// Needed before any reading is expected, because Status defaults to 0 and the tuner then stays in
// bypass.
void switchOn (GuitarTuner& tuner, bool mute = false)
{
    tuner.setParameterValue (GuitarTuner::Parameters::Status, 1.0f);
    tuner.setParameterValue (GuitarTuner::Parameters::Mute, mute ? 1.0f : 0.0f);
}

// The tuner keeps its window between calls, so repeated feeds continue one stream. The last block
// may be shorter: 4095 samples make seven blocks of 512 and one of 511. The block size must be
// above zero, or the loop would not advance. The output is discarded.
void feedMono (GuitarTuner& tuner, std::vector<double> signal, int blockSize = 512)
{
    std::vector<double> out (static_cast<std::size_t> (blockSize));
    for (std::size_t position = 0; position < signal.size(); position += static_cast<std::size_t> (blockSize))
    {
        const int n =
            static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (blockSize), signal.size() - position));
        tuner.processMono (signal.data() + position, out.data(), n);
    }
}
} // namespace

TEST (GuitarTuner, ParametersAndDefaults)
{
    GuitarTuner tuner ("Guitar Tuner", static_cast<float> (rate));
    struct Case
    {
        int index;
        const char* name;
        // The range is in plain units but the default is normalised to 0..1. With a linear scale,
        // 0.6 of 200..600 is 200 + 0.6 * 400 = 440 Hz, and 0.5 of 200..800 is 500.
        float minimum, maximum, normalisedDefault;
    };
    for (const Case c :
         { Case{ 0, "Status", 0.0f, 1.0f, 0.0f }, Case{ 1, "Mute", 0.0f, 1.0f, 0.0f },
           Case{ 2, "Sensitivity", 200.0f, 800.0f, 0.5f }, Case{ 3, "CalibrationFrequency", 200.0f, 600.0f, 0.6f } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tuner.getParameterName (c.index).toStdString(), c.name);
        EXPECT_EQ (tuner.getParameterRange (c.index).minimum, c.minimum);
        EXPECT_EQ (tuner.getParameterRange (c.index).maximum, c.maximum);
        EXPECT_EQ (tuner.getParameterRange (c.index).scaleType, Vantor::linearScale);
        EXPECT_EQ (tuner.getParameterDefaultValue (c.index), c.normalisedDefault);
        EXPECT_EQ (tuner.getParameterValue (c.index), c.normalisedDefault);
    }
    EXPECT_EQ (tuner.getNumParameters(), 4);
    EXPECT_EQ (tuner.getNumInputChannels(), 2);
    EXPECT_EQ (tuner.getNumOutputChannels(), 2);
    EXPECT_EQ (tuner.getProcessingMode(), Vantor::AudioProcessor::ProcessingMode::Bypass);
    EXPECT_EQ (tuner.getCalibrationFrequency(), 440.0);
    // The default sensitivity of 500 acts as a cutoff in Hz for a one-pole smoother: w is about
    // 0.0712, which gives a coefficient of about 0.0665.
    const double w = 500.0 * 2.0 * std::numbers::pi / rate;
    EXPECT_NEAR (tuner.getSmoothingCoefficient(), w / (1.0 + w), 1e-15);
}

TEST (GuitarTuner, A441HzSineReadsA5SlightlySharp)
{
    GuitarTuner tuner ("Guitar Tuner", static_cast<float> (rate));
    switchOn (tuner);
    feedMono (tuner, sine (441.0, 8192));
    const auto state = stateOf (tuner);
    EXPECT_NEAR (state.pitch, 441.0, 441.0 * 1e-4);
    // Notes are counted in semitones with the calibration frequency at 60, and the class is the
    // note modulo 12, so A is class 0.
    EXPECT_EQ (state.note, 60);
    EXPECT_EQ (state.noteClass, 0);
    // Position 0.5 is dead on the note and a semitone spans 1.0: 12 * log2 (441 / 440) is 0.0393,
    // hence 0.5393.
    EXPECT_NEAR (state.position, 0.5393, 1e-4);

    // The low E string: E is class 7.
    GuitarTuner low ("Guitar Tuner", static_cast<float> (rate));
    switchOn (low);
    std::vector<double> string (8192);
    for (int i = 0; i < 8192; ++i)
    {
        const double w = 2.0 * std::numbers::pi * 82.41 / rate * i;
        // The second and third harmonics make the wave less like a pure sine, yet the fundamental
        // must be reported and not an octave above it. A period is about 535 samples, so a window
        // holds between seven and eight of them.
        string[static_cast<std::size_t> (i)] = 0.3 * (std::sin (w) + 0.6 * std::sin (2 * w) + 0.4 * std::sin (3 * w));
    }
    feedMono (low, string);
    EXPECT_NEAR (stateOf (low).pitch, 82.41, 0.01);
    EXPECT_EQ (stateOf (low).noteClass, 7);
    // 82.41 Hz lies 29 semitones below 440 Hz: 60 - 29 = 31, and 31 modulo 12 is 7.
    EXPECT_EQ (stateOf (low).note, 31);
}

TEST (GuitarTuner, CalibrationFrequencyMovesTheBands)
{
    GuitarTuner tuner ("Guitar Tuner", static_cast<float> (rate));
    tuner.setParameterValue (GuitarTuner::Parameters::CalibrationFrequency, 0.5f);
    EXPECT_EQ (tuner.getCalibrationFrequency(), 400.0);
    // Entry 60 of the band table is the calibration note itself, so it must follow the parameter
    // at once, before any audio is processed.
    EXPECT_EQ (tuner.getTuner().getRanges()[60].nominalFrequency, 400.0);

    switchOn (tuner);
    feedMono (tuner, sine (400.0, 8192));
    EXPECT_EQ (stateOf (tuner).note, 60);
    EXPECT_NEAR (stateOf (tuner).position, 0.5, 0.001);

    // This setter takes Hz. 466 is stored as a normalised float near 0.665, so reading it back may
    // be off by a rounding error, while 440 has to come back exactly.
    tuner.setParameterValueInRange (GuitarTuner::Parameters::CalibrationFrequency, 466.0f);
    EXPECT_NEAR (tuner.getCalibrationFrequency(), 466.0, 1e-3);
    tuner.setParameterValueInRange (GuitarTuner::Parameters::CalibrationFrequency, 440.0f);
    EXPECT_EQ (tuner.getCalibrationFrequency(), 440.0);
}

// Status and Mute choose the mode; in every variant that processes, the first input is analysed
// before the outputs are written (also in place) and the second input never is.
TEST (GuitarTuner, StatusAndMuteInEveryVariant)
{
    using Mode = Vantor::AudioProcessor::ProcessingMode;
    struct Case
    {
        float status, mute;
        Mode::Value mode;
        bool analysed, silent;
    };
    enum Variant
    {
        mono,
        monoToStereo,
        stereo
    };
    const auto left = sine (441.0, 8192);
    const auto right = sine (300.0, 8192);
    // The last two rows pin the switching point: 0.49 still counts as off and 0.5 as on. Status is
    // decided first, so Mute has no effect while Status is off.
    for (const Case c :
         { Case{ 0.0f, 0.0f, Mode::Bypass, false, false }, Case{ 0.0f, 1.0f, Mode::Bypass, false, false },
           Case{ 1.0f, 0.0f, Mode::Normal, true, false }, Case{ 1.0f, 1.0f, Mode::Mute, true, true },
           Case{ 0.49f, 0.9f, Mode::Bypass, false, false }, Case{ 0.5f, 0.5f, Mode::Mute, true, true } })
        for (const Variant variant : { mono, monoToStereo, stereo })
            for (const bool inPlace : { false, true })
            {
                SCOPED_TRACE (::testing::Message() << "status " << c.status << ", mute " << c.mute << ", variant "
                                                   << variant << (inPlace ? ", in place" : ""));
                GuitarTuner tuner ("Guitar Tuner", static_cast<float> (rate));
                tuner.setParameterValue (GuitarTuner::Parameters::Status, c.status);
                tuner.setParameterValue (GuitarTuner::Parameters::Mute, c.mute);
                EXPECT_EQ (tuner.getProcessingMode(), c.mode);

                // The 7.0 fill occurs in neither the inputs nor silence, so an output sample that
                // was never written fails the comparison below.
                std::vector<double> inL = left, inR = right, outL (8192, 7.0), outR (8192, 7.0);
                double* writeL = inPlace ? inL.data() : outL.data();
                double* writeR = inPlace ? inR.data() : outR.data();
                for (int position = 0; position < 8192; position += 256)
                {
                    if (variant == mono)
                        tuner.processMono (inL.data() + position, writeL + position, 256);
                    else if (variant == monoToStereo)
                        tuner.processMonoToStereo (inL.data() + position, writeL + position, writeR + position, 256);
                    else
                        tuner.processStereo (inL.data() + position, inR.data() + position, writeL + position,
                                             writeR + position, 256);
                }

                const auto state = stateOf (tuner);
                // The right channel carries 300 Hz, so analysing it, or a mix of both, would miss
                // 441. In bypass the pitch keeps its initial 0.
                if (c.analysed)
                    EXPECT_NEAR (state.pitch, 441.0, 0.05);
                else
                    EXPECT_EQ (state.pitch, 0.0);

                const std::vector<double> silence (8192, 0.0);
                // The comparison is exact: unless muted, samples must pass through unchanged, with
                // no gain or rounding.
                const std::vector<double> expectedLeft = c.silent ? silence : left;
                EXPECT_EQ (std::vector<double> (writeL, writeL + 8192), expectedLeft);
                if (variant != mono)
                {
                    // Mono to stereo copies the left input to both outputs. In place, that
                    // replaces the 300 Hz signal held in the right buffer.
                    const std::vector<double> expectedRight = c.silent ? silence : variant == stereo ? right : left;
                    EXPECT_EQ (std::vector<double> (writeR, writeR + 8192), expectedRight);
                }
            }
}

TEST (GuitarTuner, SensitivityAndRateChange)
{
    GuitarTuner tuner ("Guitar Tuner", static_cast<float> (rate));
    tuner.setParameterValue (GuitarTuner::Parameters::Sensitivity, 1.0f);
    // At full sensitivity the cutoff is 800 Hz: w = 800 * 2 * pi / 44100 = 0.11398, and w / (1 +
    // w) = 0.10232.
    EXPECT_NEAR (tuner.getSmoothingCoefficient(), 0.1023184, 5e-8);

    tuner.setSampleRate (48000.0f);
    const double w = 800.0 * 2.0 * std::numbers::pi / 48000.0;
    EXPECT_NEAR (tuner.getSmoothingCoefficient(), w / (1.0 + w), 1e-9);
    tuner.setSampleRate (44100.0f);
    EXPECT_NEAR (tuner.getSmoothingCoefficient(), 0.1023184, 5e-8);

    // The window stays 4096 samples: at 48 kHz a 480 Hz tone is again a period of 100 samples.
    switchOn (tuner);
    tuner.setSampleRate (48000.0f);
    feedMono (tuner, sine (480.0, 4096, 0.5, 48000.0));
    // A lag of 100 samples still converted at 44100 Hz would read 441, so this shows that the new
    // rate reaches the pitch calculation.
    EXPECT_NEAR (stateOf (tuner).pitch, 480.0, 0.05);
}

TEST (GuitarTuner, SmoothedPositionStepsTowardsThePosition)
{
    GuitarTuner tuner ("Guitar Tuner", static_cast<float> (rate));
    tuner.setParameterValue (GuitarTuner::Parameters::Sensitivity, 1.0f);
    switchOn (tuner);
    feedMono (tuner, sine (441.0, 4096));
    const double a = tuner.getSmoothingCoefficient();
    const double position = stateOf (tuner).position;
    double expected = 0.0;
    for (int step = 0; step < 5; ++step)
    {
        // Each call to getCurrentPitchSmoothed moves the filter one step, so the number of calls
        // matters. From 0 towards 0.5393 with a = 0.1023, the first values are about 0.055 and
        // 0.105.
        expected = a * position + (1.0 - a) * expected;
        EXPECT_NEAR (tuner.getCurrentPitchSmoothed(), expected, 1e-15) << step;
    }
    EXPECT_EQ (stateOf (tuner).position, position); // getCurrentState changes nothing

    tuner.resetMemory();
    const auto state = stateOf (tuner);
    EXPECT_EQ (state.pitch, 0.0);
    EXPECT_EQ (state.position, 0.0);
    EXPECT_EQ (state.note, 0);
    // The smoother's own memory has to be cleared too; otherwise this call would return a decayed
    // remainder of the earlier value.
    EXPECT_EQ (tuner.getCurrentPitchSmoothed(), 0.0);

    // Until the next update: 4095 samples of the tone are not yet a window.
    feedMono (tuner, sine (441.0, 4095));
    EXPECT_EQ (stateOf (tuner).pitch, 0.0);
    // This single sample completes the window of 4096, and it also shows that Status survived the
    // reset. The new sine restarts at phase zero, so the sample is 0 and not the tone's next
    // value, hence the loose bound below.
    feedMono (tuner, sine (441.0, 1));
    EXPECT_GT (stateOf (tuner).pitch, 400.0);
}

// Digital silence after a tone reads as no pitch at all, as after a reset; a constant still reads
// the fallback lag of half the window, about 21.5 Hz.
TEST (GuitarTuner, SilenceReadsAsNoPitch)
{
    GuitarTuner tuner ("Guitar Tuner", static_cast<float> (rate));
    switchOn (tuner);
    feedMono (tuner, sine (441.0, 8192));
    EXPECT_EQ (stateOf (tuner).note, 60);

    // A full window of zeros, so nothing of the tone is left in the analysis.
    feedMono (tuner, std::vector<double> (4096, 0.0));
    const auto quiet = stateOf (tuner);
    EXPECT_EQ (quiet.pitch, 0.0);
    EXPECT_EQ (quiet.position, 0.0);
    EXPECT_EQ (quiet.note, 0);
    EXPECT_EQ (quiet.noteClass, 0);

    // The lag is N/2; rounding noise in the flat differences may move the refinement by under a lag.
    feedMono (tuner, std::vector<double> (4096, 0.2));
    // 44100 / 2048 is 21.53 Hz. One lag either way changes that by only about 0.01, which stays
    // within the tolerance.
    EXPECT_NEAR (stateOf (tuner).pitch, 21.5, 0.05);
}

TEST (GuitarTuner, NonFiniteInputNeverReachesTheState)
{
    GuitarTuner tuner ("Guitar Tuner", static_cast<float> (rate));
    switchOn (tuner);
    feedMono (tuner, sine (441.0, 8192));
    const auto before = stateOf (tuner);

    auto burst = sine (441.0, 1024);
    burst[10] = std::numeric_limits<double>::quiet_NaN();
    burst[11] = std::numeric_limits<double>::infinity();
    feedMono (tuner, burst);
    const auto during = stateOf (tuner);
    // Exact equality: the last good result must be held, not recomputed from a window containing
    // the bad samples.
    EXPECT_EQ (during.pitch, before.pitch);
    EXPECT_EQ (during.note, 60);
    EXPECT_FALSE (std::isnan (tuner.getCurrentPitchSmoothed()));

    // Two windows' worth of clean input push the bad samples out, so the tuner must recover
    // without a reset.
    feedMono (tuner, sine (300.0, 8192));
    EXPECT_NEAR (stateOf (tuner).pitch, 300.0, 0.05);
}

TEST (GuitarTuner, NoProcessVariantAllocates)
{
    GuitarTuner tuner ("Guitar Tuner", static_cast<float> (rate));
    tuner.setBlockSize (512);
    auto left = sine (441.0, 512);
    auto right = sine (300.0, 512);
    std::vector<double> outL (512), outR (512);
    std::vector<float> floatL (512, 0.1f), floatR (512, 0.1f);

    // Created after the tuner and all buffers, so their own allocations are not counted. The
    // parameter changes and the final reset fall inside the scope and must not allocate either.
    tessivar::test::AllocationScope scope;
    for (const float status : { 1.0f, 0.0f })
        for (const float mute : { 0.0f, 1.0f })
        {
            tuner.setParameterValue (GuitarTuner::Parameters::Status, status);
            tuner.setParameterValue (GuitarTuner::Parameters::Mute, mute);
            for (int block = 0; block < 12; ++block) // several updates in every variant
            {
                tuner.processMono (left.data(), outL.data(), 512);
                tuner.processMonoToStereo (left.data(), outL.data(), outR.data(), 512);
                tuner.processStereo (left.data(), right.data(), outL.data(), outR.data(), 512);
                // Covers the float overload, in place, alongside the double calls above.
                tuner.processStereo (floatL.data(), floatR.data(), floatL.data(), floatR.data(), 512);
            }
        }
    tuner.resetMemory();
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace GuitarTunerTestFile
