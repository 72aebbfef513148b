#include "vantor_dsp/delay/DelayLine.h"
#include "vantor_dsp/delay/FractionalTappedDelayLine.h"
#include "vantor_dsp/delay/ModulationOscillator.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace DelayLineTestFile
{

using Line = Vantor::DelayLine<double>;
using Vantor::ModulationOscillator;

namespace
{
/** One step of the echo loops: the line written with the input plus feedback times the delayed
    sample, both indices on, the sample at the read index returned (the tap D - 1 samples after
    it was written). */
double stepLine (Line& line, double input, double feedback = 0.0)
{
    line.write (line.read() * feedback + input);
    line.advance();
    return line.read();
}
} // namespace

TEST (DelayLine, ConstructionHoldsTwiceTheDelayOfZeros)
{
    Line line (44100.0f, 100);
    EXPECT_EQ (line.getCapacity(), 200);
    EXPECT_EQ (line.getStorageSize(), 200);
    EXPECT_EQ (line.getReadIndex(), 0);
    EXPECT_EQ (line.getWriteIndex(), 100);
    EXPECT_EQ (line.getDelay(), 100);
    EXPECT_EQ (line.getSampleRate(), 44100.0f);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (line.getBuffer()[i], 0.0);

    // No delay, no ring: delay changes are ignored until storage is reserved.
    Line empty (44100.0f, 0);
    EXPECT_EQ (empty.getCapacity(), 0);
    EXPECT_EQ (empty.getBuffer(), nullptr);
    empty.setDelay (10);
    EXPECT_EQ (empty.getDelay(), 0);
    empty.reserve (10);
    empty.setDelay (10);
    EXPECT_EQ (empty.getDelay(), 10);
    EXPECT_GT (empty.getCapacity(), 10);
}

TEST (DelayLine, DelaySamplesAreCeiledAndZeroOutsideOneTo2Pow31)
{
    const struct
    {
        double samples;
        int expected;
    } cases[] = { { 22050.0, 22050 },
                  { 22050.2205, 22051 },
                  { 0.4, 1 },
                  { 1.0, 1 },
                  { 0.0, 0 },
                  { -3.0, 0 },
                  { 2147483647.0, 2147483647 },
                  { 2147483647.5, 0 },
                  { 1e300, 0 },
                  { std::numeric_limits<double>::infinity(), 0 },
                  { std::nan (""), 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (Line::toDelaySamples (c.samples), c.expected) << c.samples;
}

// The delay-change rule: shorter or longer within the capacity keeps the ring (the echo jumps), a
// delay at or beyond the capacity doubles it, moves the write index to the old delay and sounds as
// a fresh ring; every delay is clamped to 0 .. storage - 1 (the owners whose loops read before they
// write keep it at 1 or more).
TEST (DelayLine, DelayChangeRule)
{
    const struct
    {
        int from, to;
        int capacity, read, write, delay;
    } cases[] = {
        { 100, 150, 200, 50 - 150 + 200, 50, 150 }, // write index 50 after 150 steps: within the ring
        { 100, 40, 200, 10, 50, 40 },
        { 100, 200, 400, 300, 100, 200 },  // doubled once, write index at the old delay
        { 100, 799, 800, 101, 100, 799 },  // doubled three times
        { 100, 5000, 800, 101, 100, 799 }, // clamped to the storage
        { 100, 0, 200, 50, 50, 0 },        // read at the write index
        { 100, -7, 200, 50, 50, 0 },       // clamped to 0
    };
    for (const auto& c : cases)
    {
        Line line (44100.0f, c.from);
        line.reserve (799);
        ASSERT_EQ (line.getStorageSize(), 800);
        for (int i = 0; i < 150; ++i)
            stepLine (line, 1.0);
        line.setDelay (c.to);
        EXPECT_EQ (line.getCapacity(), c.capacity) << c.to;
        EXPECT_EQ (line.getReadIndex(), c.read) << c.to;
        EXPECT_EQ (line.getWriteIndex(), c.write) << c.to;
        EXPECT_EQ (line.getDelay(), c.delay) << c.to;
        EXPECT_EQ ((line.getWriteIndex() - line.getReadIndex() + line.getCapacity()) % line.getCapacity(),
                   line.getDelay());
    }
}

// A longer delay within the ring plays what it holds at once; an enlarged ring reads as a fresh,
// zero-filled one (no leftover of its earlier contents) though it is not reallocated.
TEST (DelayLine, EnlargedRingSoundsFresh)
{
    Line line (44100.0f, 100);
    line.reserve (100000);
    std::vector<double> input (3000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.01 * double (i)) + 0.5;
    for (double x : input)
        stepLine (line, x, 0.5);

    const double* storage = line.getBuffer();
    tessivar::test::AllocationScope scope;
    line.setDelay (1500); // beyond the capacity of 200
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_EQ (line.getBuffer(), storage);
    EXPECT_EQ (line.getCapacity(), 1600);

    Line fresh (44100.0f, 1500);
    for (int i = 0; i < 4000; ++i)
    {
        const double x = i % 7 == 0 ? 1.0 : -0.25;
        ASSERT_EQ (stepLine (line, x, 0.5), stepLine (fresh, x, 0.5)) << i;
    }

    // Shorter within the ring: the stored signal stays and the echo jumps to the new time.
    Line jump (44100.0f, 10);
    for (int i = 0; i < 10; ++i)
        stepLine (jump, double (i + 1));
    jump.setDelay (5);
    EXPECT_EQ (jump.read(), 6.0); // written 5 samples before the write index
}

TEST (DelayLine, ReserveDoublesFromTheCapacityAndNeverDropsTheRing)
{
    const struct
    {
        float rate;
        double milliseconds;
        int storage;
    } cases[] = { { 44100.0f, 6000.0, 352800 },
                  { 192000.0f, 6000.0, 1411200 },
                  { 44100.0f, 1000.0, 88200 },
                  { 44100.0f, 2.0, 88200 } };
    for (const auto& c : cases)
    {
        Line line (44100.0f, 44100);
        line.reserve (Line::toDelaySamples (c.rate * c.milliseconds / 1000.0));
        EXPECT_EQ (line.getStorageSize(), c.storage) << c.rate << " " << c.milliseconds;
    }

    // The ring's contents survive a change of storage.
    Line line (44100.0f, 4);
    for (int i = 0; i < 3; ++i)
        stepLine (line, double (i + 1));
    line.reserve (100);
    EXPECT_EQ (line.getStorageSize(), 128);
    EXPECT_EQ (line.getCapacity(), 8);
    line.reserve (1);
    EXPECT_EQ (line.getStorageSize(), 8);
    EXPECT_EQ (line.getBuffer()[4], 1.0);
    EXPECT_EQ (line.getBuffer()[6], 3.0);
}

// A rate change keeps the delay in milliseconds (single precision), growing the storage when the
// new delay needs it.
TEST (DelayLine, RateChangeKeepsMilliseconds)
{
    const struct
    {
        int delay;
        float from, to;
        int expected;
    } cases[] = { { 22050, 44100.0f, 48000.0f, 24000 },
                  { 22051, 44100.0f, 48000.0f, 24002 },
                  { 45, 44100.0f, 96000.0f, 98 },
                  { 24000, 48000.0f, 44100.0f, 22050 },
                  { 22050, 44100.0f, 192000.0f, 96000 } };
    for (const auto& c : cases)
    {
        Line line (c.from, c.delay);
        line.setSampleRate (c.to);
        EXPECT_EQ (line.getDelay(), c.expected) << c.delay << " at " << c.to;
        EXPECT_GT (line.getCapacity(), line.getDelay());
        EXPECT_GE (line.getStorageSize(), line.getCapacity());
        EXPECT_EQ (line.getSampleRate(), c.to);
    }
}

TEST (DelayLine, ResetAndCopy)
{
    Line a (44100.0f, 8), b (44100.0f, 8);
    for (int i = 0; i < 13; ++i)
        stepLine (a, double (i));
    b.copyMemory (a);
    EXPECT_EQ (b.getReadIndex(), a.getReadIndex());
    EXPECT_EQ (b.getWriteIndex(), a.getWriteIndex());
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ (stepLine (a, 0.1 * i, 0.5), stepLine (b, 0.1 * i, 0.5));

    a.resetMemory();
    EXPECT_EQ (a.getReadIndex(), 0);
    EXPECT_EQ (a.getWriteIndex(), 8);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ (a.getBuffer()[i], 0.0);

    // A ring larger than the storage is not taken.
    Line small (44100.0f, 2);
    small.copyMemory (a);
    EXPECT_EQ (small.getCapacity(), 4);
    EXPECT_EQ (small.getDelay(), 2);
}

TEST (DelayLine, FractionalReadBehindTheWriteIndex)
{
    const double ring[] = { 10.0, 20.0, 30.0, 40.0, 50.0 };
    const struct
    {
        int write;
        double distance;
        double expected;
    } cases[] = {
        { 3, 1.0, 30.0 },  { 3, 1.5, 25.0 }, { 3, 2.25, 17.5 }, { 0, 1.0, 50.0 }, // wraps to the end
        { 0, 0.5, 30.0 },                                                         // a = ring[0], b = ring[4]
        { 1, 4.75, 22.5 },                                                        // a = ring[2], b = ring[1]
        { 2, 5.0, 30.0 },                                                         // the whole ring behind
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (Line::readBehind (ring, 5, c.write, c.distance), c.expected) << c.write << " " << c.distance;
}

TEST (ModulationOscillator, RawWaveformsAtQuarterPhases)
{
    const double phases[] = { 0.0, 0.25, 0.5, 0.75 };
    const struct
    {
        std::int32_t waveform;
        double values[4];
    } cases[] = {
        { ModulationOscillator::sine, { 0.0, 1.0, 0.0, -1.0 } },
        { ModulationOscillator::square, { 1.0, 1.0, -1.0, -1.0 } },
        { ModulationOscillator::risingSaw, { -1.0, -0.5, 0.0, 0.5 } },
        { ModulationOscillator::fallingSaw, { 1.0, 0.5, 0.0, -0.5 } },
        { ModulationOscillator::triangle, { -1.0, 0.0, 1.0, 0.0 } },
        { 7, { 0.0, 1.0, 0.0, -1.0 } }, // any other value: the sine
    };
    for (const auto& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR (ModulationOscillator::rawValue (c.waveform, phases[i]), c.values[i], 1e-15)
                << "waveform " << c.waveform << " at " << phases[i];
}

TEST (ModulationOscillator, AdvancesWrapsAndResets)
{
    ModulationOscillator oscillator;
    EXPECT_EQ (oscillator.depth, 0.5);
    EXPECT_EQ (oscillator.offset, 0.5);
    oscillator.setSampleRate (8.0f);
    oscillator.setFrequency (2.0);
    EXPECT_EQ (oscillator.increment, 0.25);
    oscillator.waveform = ModulationOscillator::risingSaw;
    const double expected[] = { 0.0, 0.25, 0.5, 0.75, 0.0, 0.25 }; // (2 phase - 1) 0.5 + 0.5
    for (double e : expected)
        EXPECT_DOUBLE_EQ (oscillator.next(), e);
    EXPECT_DOUBLE_EQ (oscillator.phase, 0.5);
    oscillator.setSampleRate (4.0f);
    EXPECT_EQ (oscillator.increment, 0.5);
    oscillator.resetPhase();
    EXPECT_EQ (oscillator.phase, 0.0);
}

TEST (FractionalTappedDelayLine, TapsSumBeforeTheSampleIsWritten)
{
    Vantor::FractionalTappedDelayLine<double> line (100, 1000.0f); // 1 sample per ms
    EXPECT_EQ (line.getTapCapacity(), 16);
    line.addTap (3.0, 0.5);
    line.addTap (5.5, 0.25);
    EXPECT_EQ (line.getNumTaps(), 2);
    EXPECT_EQ (line.getTapDelay (1), 5.5);

    std::vector<double> out;
    for (int i = 0; i < 12; ++i)
        out.push_back (line.processSample (i == 0 ? 1.0 : 0.0));
    // The impulse written at step 0 is 3 behind the write index at step 3, split 5 / 6 at 5.5.
    const double expected[] = { 0, 0, 0, 0.5, 0, 0.125, 0.125, 0, 0, 0, 0, 0 };
    for (int i = 0; i < 12; ++i)
        EXPECT_DOUBLE_EQ (out[size_t (i)], expected[i]) << i;

    // The room for taps doubles when it is full; rate changes keep the taps' milliseconds.
    for (int i = 0; i < 20; ++i)
        line.addTap (1.0 + i, 0.1);
    EXPECT_EQ (line.getTapCapacity(), 32);
    EXPECT_EQ (line.getNumTaps(), 22);
    line.setSampleRate (2000.0f);
    EXPECT_DOUBLE_EQ (line.getTapDelay (1), 11.0);
    EXPECT_EQ (line.getLine().getDelay(), 200);
}

} // namespace DelayLineTestFile
