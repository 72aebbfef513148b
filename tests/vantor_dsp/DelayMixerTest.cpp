#include "vantor_dsp/delay/DelayMixer.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace DelayMixerTestFile
{

using Mixer = Vantor::DelayMixer<float>;

namespace
{
// Lets a test place the stored milliseconds anywhere, for the interpolation of the fractional path.
struct MillisecondsMixer : Mixer
{
    using Mixer::Mixer;
    void setStoredMilliseconds (float ms) { delayInMillis = ms; }
};

// The mixer's output for 1, 2, 3, ... (the value tells how many samples old a read is).
std::vector<float> rampThrough (Mixer& mixer, int count, bool fractional)
{
    mixer.setFractionalDelay (fractional);
    std::vector<float> out (static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
        out[static_cast<std::size_t> (i)] = mixer.processSample (static_cast<float> (i + 1));
    return out;
}
} // namespace

// 10 ms at 44100 Hz: a = 441 in a ring of 882, written at 441, read at 0, mix 1, integer delay.
TEST (DelayMixer, ConstructionHoldsTenMilliseconds)
{
    const Mixer mixer (44100.0f, 441, 20.0f);
    EXPECT_EQ (mixer.getCapacity(), 882);
    EXPECT_EQ (mixer.getDelay(), 441);
    EXPECT_EQ (mixer.getWriteIndex(), 441);
    EXPECT_EQ (mixer.getReadIndex(), 0);
    EXPECT_EQ (mixer.getMix(), 1.0f);
    EXPECT_FALSE (mixer.isFractionalDelay());
    EXPECT_FLOAT_EQ (mixer.getParameter (0), 10.0f);
    EXPECT_EQ (mixer.getParameter (1), 441.0f);
    EXPECT_EQ (mixer.getParameter (2), 1.0f);
    EXPECT_EQ (mixer.getParameter (3), 0.0f);
    // Room for 20 ms: 882 samples do not fit a ring of 882, which doubles.
    EXPECT_EQ (mixer.getStorageSize(), 1764);
}

TEST (DelayMixer, ParametersSetTheDelay)
{
    struct Case
    {
        int index;
        float value;
        int delay;
        float milliseconds; // stored back
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 0, 1.0f, 48, 1.0f },           // ceil (1 * 48000 / 1000)
        { 0, 1.01f, 49, 49.0f / 48.0f }, // rounded up
        { 0, 0.0f, 0, 1.0f / 48.0f },    // stored as one sample
        { 0, -3.0f, 0, 1.0f / 48.0f },   // not in 1 .. 2^31 - 1
        { 0, nan, 0, 1.0f / 48.0f },
        { 0, 1.0e30f, 0, 1.0f / 48.0f },
        { 1, 100.9f, 100, 100.0f / 48.0f }, // truncated
        { 1, -5.0f, 0, 1.0f / 48.0f },
        { 1, nan, 0, 1.0f / 48.0f },
        { 7, 5.0f, 480, 10.0f }, // ignored
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "index " << c.index << " value " << c.value);
        Mixer mixer (48000.0f, 480);
        mixer.setParameter (c.index, c.value);
        EXPECT_EQ (mixer.getDelay(), c.delay);
        EXPECT_FLOAT_EQ (mixer.getDelayInMillis(), c.milliseconds);
        EXPECT_EQ (mixer.getCapacity(), 960);
        EXPECT_EQ (mixer.getMix(), 1.0f);
    }

    Mixer mixer (48000.0f, 480);
    mixer.setParameter (2, 0.25f);
    EXPECT_EQ (mixer.getMix(), 0.25f);
    EXPECT_EQ (mixer.getDelay(), 480);
}

// 20 ms at 44100 Hz is 882 samples: the ring of 882 doubles to 1764 inside the reserved storage
// (no allocation), the write index takes the old delay and the ring restarts from silence.
TEST (DelayMixer, GrowthDoublesTheRingInsideTheReservedStorage)
{
    Mixer mixer (44100.0f, 441, 20.0f);
    for (int i = 0; i < 1000; ++i)
        mixer.processSample (1.0f);

    tessivar::test::AllocationScope scope;
    mixer.setParameter (0, 20.0f);
    EXPECT_EQ (scope.count(), 0u);

    EXPECT_EQ (mixer.getCapacity(), 1764);
    EXPECT_EQ (mixer.getDelay(), 882);
    EXPECT_EQ (mixer.getWriteIndex(), 441);
    EXPECT_EQ (mixer.getReadIndex(), (441 - 882 + 1764) % 1764);
    for (int i = 0; i < 1764; ++i)
        ASSERT_EQ (mixer.getBuffer()[i], 0.0f) << i;

    // Beyond the reserved storage the ring grows by allocating.
    mixer.setParameter (1, 5000.0f);
    EXPECT_EQ (mixer.getCapacity(), 7056);
    EXPECT_EQ (mixer.getStorageSize(), 7056);
}

// Below 100 Hz the line has no ring: the integer delay passes the input, and a delay grows the
// ring from one sample.
TEST (DelayMixer, LineWithoutRingGrowsFromOneSample)
{
    Mixer mixer (50.0f, 50 / 100, 20.0f);
    EXPECT_EQ (mixer.getCapacity(), 0);
    EXPECT_EQ (mixer.processSample (0.5f), 0.5f);
    mixer.setFractionalDelay (true);
    EXPECT_EQ (mixer.processSample (0.25f), 0.25f);

    mixer.setParameter (1, 5.0f);
    EXPECT_EQ (mixer.getCapacity(), 8);
    EXPECT_EQ (mixer.getDelay(), 5);
    const auto out = rampThrough (mixer, 12, false);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (out[static_cast<std::size_t> (i)], i >= 5 ? static_cast<float> (i + 1 - 5) : 0.0f) << i;
}

// The integer path delays by exactly D samples (D = 0 returns the input); the fractional path reads
// the stored milliseconds, so D = 0 (stored as one sample) delays by one, and m = 2.5 gives the mean
// of the samples 2 and 3 old.
TEST (DelayMixer, IntegerAndFractionalDelays)
{
    for (int d : { 0, 1, 7, 300 })
    {
        SCOPED_TRACE (d);
        Mixer mixer (44100.0f, 441);
        mixer.setParameter (1, static_cast<float> (d));
        const auto out = rampThrough (mixer, 400, false);
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ (out[static_cast<std::size_t> (i)], i >= d ? static_cast<float> (i + 1 - d) : 0.0f) << i;
    }

    Mixer zero (44100.0f, 441);
    zero.setParameter (1, 0.0f);
    const auto oneOld = rampThrough (zero, 10, true);
    for (int i = 1; i < 10; ++i)
        EXPECT_FLOAT_EQ (oneOld[static_cast<std::size_t> (i)], static_cast<float> (i)) << i;

    MillisecondsMixer half (1000.0f, 10);
    half.setStoredMilliseconds (2.5f); // m = 2.5 samples at 1000 Hz
    const auto out = rampThrough (half, 12, true);
    for (int i = 3; i < 12; ++i)
        EXPECT_FLOAT_EQ (out[static_cast<std::size_t> (i)], 0.5f * ((i + 1 - 2) + (i + 1 - 3))) << i;
}

TEST (DelayMixer, MixBlendsDryAndDelayed)
{
    Mixer mixer (1000.0f, 10);
    mixer.setParameter (1, 2.0f);
    mixer.setParameter (2, 0.25f);
    const auto out = rampThrough (mixer, 6, false);
    for (int i = 2; i < 6; ++i)
        EXPECT_FLOAT_EQ (out[static_cast<std::size_t> (i)], 0.75f * (i + 1) + 0.25f * (i + 1 - 2)) << i;
}

// A rate change keeps the time in milliseconds (10 ms: 441 samples at 44100 Hz, 480 at 48000 Hz)
// and reserves for 20 ms at the new rate; a delay of 0 stays 0.
TEST (DelayMixer, RateChangeKeepsTheTime)
{
    Mixer mixer (44100.0f, 441, 20.0f);
    mixer.setSampleRate (48000.0f);
    EXPECT_EQ (mixer.getSampleRate(), 48000.0f);
    EXPECT_EQ (mixer.getDelay(), 480);
    EXPECT_FLOAT_EQ (mixer.getDelayInMillis(), 10.0f);
    mixer.setSampleRate (96000.0f);
    EXPECT_EQ (mixer.getDelay(), 960);
    EXPECT_EQ (mixer.getCapacity(), 1764);
    EXPECT_EQ (mixer.getStorageSize(), 3528);

    tessivar::test::AllocationScope scope;
    mixer.setParameter (0, 20.0f);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_EQ (mixer.getDelay(), 1920);

    Mixer none (44100.0f, 441);
    none.setParameter (1, 0.0f);
    none.setSampleRate (48000.0f);
    EXPECT_EQ (none.getDelay(), 0);
}

TEST (DelayMixer, ResetAndCopyMemory)
{
    Mixer a (1000.0f, 10);
    Mixer b (1000.0f, 10);
    rampThrough (a, 13, false);
    b.copyMemory (a);
    EXPECT_EQ (b.getReadIndex(), a.getReadIndex());
    EXPECT_EQ (b.getWriteIndex(), a.getWriteIndex());
    EXPECT_EQ (rampThrough (b, 30, false), rampThrough (a, 30, false));

    a.resetMemory();
    EXPECT_EQ (a.getReadIndex(), 0);
    EXPECT_EQ (a.getWriteIndex(), 10);
    for (int i = 0; i < a.getCapacity(); ++i)
        EXPECT_EQ (a.getBuffer()[i], 0.0f) << i;
}

} // namespace DelayMixerTestFile
