#include "vantor_dsp/tuner/Tuner.h"

#include "vantor_dsp/tuner/Note.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace TunerTestFile
{

namespace
{
using Tuner = Vantor::Tuner<double>;
using Detector = Vantor::PitchDetector<double>;

Tuner makeTuner (float rate = 44100.0f)
{
    return Tuner (Detector::firstStrongPeak, 4096, rate, 1024, 220.0);
}

std::string nameOf (const Tuner::TunerRange& band)
{
    return band.name.toStdString();
}
} // namespace

TEST (Tuner, BandsForTheReferenceOf220Hz)
{
    const Tuner tuner = makeTuner();
    const auto& bands = tuner.getRanges();
    ASSERT_EQ (bands.getSize(), 88);

    struct Case
    {
        int index;
        const char* name;
        double nominal, lower, upper, tolerance;
    };
    for (const Case c :
         { Case{ 0, "A0", 13.75, 13.3586, 14.1529, 5e-5 }, Case{ 48, "A4", 220.0, 213.737, 226.446, 5e-4 },
           Case{ 60, "A5", 440.0, 427.474, 452.893, 5e-4 }, Case{ 87, "C8", 2093.0044, 2033.42, 2154.334, 5e-3 } })
    {
        SCOPED_TRACE (c.name);
        const auto& band = bands[c.index];
        EXPECT_EQ (nameOf (band), c.name);
        EXPECT_EQ (band.baseFrequency, 13.75);
        EXPECT_EQ (band.nominalFrequency, static_cast<double> (static_cast<float> (c.nominal)));
        EXPECT_NEAR (band.frequencyRange.minimum, c.lower, c.tolerance);
        EXPECT_NEAR (band.frequencyRange.maximum, c.upper, c.tolerance);
    }
    // The last nominal frequency is the single-precision product, below the exact 2093.00452 Hz.
    EXPECT_EQ (static_cast<float> (bands[87].nominalFrequency), 2093.0044f);
    EXPECT_NEAR (bands[87].frequencyRange.maximum, 2154.334, 5e-4);

    for (int i = 0; i < 88; ++i)
    {
        SCOPED_TRACE (i);
        const auto& band = bands[i];
        EXPECT_EQ (band.name, Vantor::Note::getNames()[static_cast<std::size_t> (i)]);
        EXPECT_TRUE (band.frequencyRange.minimumIncluded);
        EXPECT_FALSE (band.frequencyRange.maximumIncluded);
        EXPECT_EQ (band.exponentRange.minimum, (i - 0.5) / 12.0);
        EXPECT_EQ (band.exponentRange.maximum, (i + 0.5) / 12.0);
        EXPECT_NEAR (band.nominalFrequency, 13.75 * std::pow (2.0, i / 12.0), 2e-7 * band.nominalFrequency);
        // The bands tile: each upper edge is the next lower edge.
        if (i < 87)
        {
            EXPECT_EQ (band.frequencyRange.maximum, bands[i + 1].frequencyRange.minimum);
        }
    }
}

TEST (Tuner, PositionAndNoteOfAPitch)
{
    const Tuner tuner = makeTuner();
    const auto& bands = tuner.getRanges();

    // 441 Hz: 0.5 + (441 − 440)/(452.893 − 427.474) by the in-band scaling, 0.53936.
    EXPECT_NEAR (tuner.getPosition (441.0), 0.53936, 1e-5);
    EXPECT_EQ (tuner.getNote (441.0), 60);
    EXPECT_EQ (tuner.getPosition (440.0), 0.5);

    struct Case
    {
        double pitch, position;
        int note;
    };
    const double lowest = bands[0].frequencyRange.minimum;
    const double highest = bands[87].frequencyRange.maximum;
    for (const Case c : { Case{ 0.0, 0.0, 0 }, Case{ 5.0, 0.0, 0 }, Case{ std::nextafter (lowest, 0.0), 0.0, 0 },
                          Case{ highest, 1.0, 87 }, Case{ 2154.4, 1.0, 87 }, Case{ 20000.0, 1.0, 87 } })
    {
        EXPECT_EQ (tuner.getPosition (c.pitch), c.position) << c.pitch;
        EXPECT_EQ (tuner.getNote (c.pitch), c.note) << c.pitch;
    }

    // A lower edge belongs to its band (the bottom of it), an upper edge to the next.
    for (const int i : { 0, 1, 30, 59, 60, 86 })
    {
        SCOPED_TRACE (i);
        const double lower = bands[i].frequencyRange.minimum;
        const double upper = bands[i].frequencyRange.maximum;
        EXPECT_LT (tuner.getPosition (lower), 0.01);
        EXPECT_GT (tuner.getPosition (std::nextafter (upper, 0.0)), 0.99);
        EXPECT_LT (tuner.getPosition (upper), 0.01);
        EXPECT_EQ (tuner.getNote (lower * (1.0 + 1e-6)), i);
        EXPECT_EQ (tuner.getNote (upper * (1.0 - 1e-6)), i);
        EXPECT_EQ (tuner.getNote (upper * (1.0 + 1e-6)), i + 1);
    }
}

// The position search uses the pitch itself, the note search the pitch in single precision: just
// below a lower edge whose nearest float lies at or above it, the two disagree.
TEST (Tuner, NoteSearchUsesTheSinglePrecisionPitch)
{
    const Tuner tuner = makeTuner();
    const auto& bands = tuner.getRanges();
    int found = 0;
    for (int i = 1; i < 88; ++i)
    {
        const double edge = bands[i].frequencyRange.minimum;
        const double below = std::nextafter (edge, 0.0);
        if (static_cast<double> (static_cast<float> (below)) < edge)
            continue;
        ++found;
        EXPECT_EQ (tuner.getNote (below), i) << i;
        EXPECT_GT (tuner.getPosition (below), 0.99) << i; // still the top of band i − 1
    }
    EXPECT_GT (found, 10);
}

TEST (Tuner, ReferenceFrequencyMovesEveryBand)
{
    Tuner tuner = makeTuner();
    tuner.setReferenceFrequency (200.0f);
    const auto& bands = tuner.getRanges();
    EXPECT_EQ (bands[0].baseFrequency, 12.5);
    EXPECT_EQ (bands[60].nominalFrequency, 400.0);
    EXPECT_EQ (bands[48].nominalFrequency, 200.0);
    EXPECT_NEAR (bands[60].frequencyRange.minimum, 400.0 * std::pow (2.0, -0.5 / 12.0), 1e-9);
    EXPECT_EQ (bands[60].exponentRange.minimum, 59.5 / 12.0);
    EXPECT_EQ (nameOf (bands[60]), "A5");
    EXPECT_EQ (tuner.getNote (400.0), 60);
    EXPECT_EQ (tuner.getPosition (400.0), 0.5);

    tuner.setReferenceFrequency (220.0f);
    EXPECT_EQ (bands[60].nominalFrequency, 440.0);
    EXPECT_NEAR (bands[0].frequencyRange.minimum, 13.3586, 5e-5);
}

// The window stays 4096 samples at every rate: a rate change rescales the reported pitch only.
TEST (Tuner, PitchIsTheRateTimesTheDetectedFrequency)
{
    Tuner tuner = makeTuner();
    EXPECT_EQ (tuner.getCurrentPitch(), 0.0);
    std::vector<double> tone (4096);
    for (int i = 0; i < 4096; ++i)
        tone[static_cast<std::size_t> (i)] = std::sin (2.0 * std::numbers::pi * i / 100.0);
    tuner.accumulate (tone.data(), 4096);
    EXPECT_NEAR (tuner.getCurrentPitch(), 441.0, 0.01);
    tuner.setSampleRate (48000.0f);
    EXPECT_NEAR (tuner.getCurrentPitch(), 480.0, 0.01);
    tuner.reset();
    EXPECT_EQ (tuner.getCurrentPitch(), 0.0);
}

} // namespace TunerTestFile
