/*
 * Checks a crossfader that holds two copies of an object, a current and a spare one, and fades
 * between them when a crossfaded parameter changes. Such a change waits in a queue until process
 * finds no fade running; the spare copy then gets the new value, both outputs are mixed, and at
 * the end the copies swap and the old one is brought up to date. Other parameters go to both
 * copies at once. Fixture feeds constant input in blocks, so expected samples follow from the fade
 * position: input times gain, plus level and offset.
 */
#include "vantor_dsp/crossfade/ProcessorCrossfader.h"

#include "CrossfadeTestObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ProcessorCrossfaderTestFile
{

using tessivar::test::LevelObject;
using Vantor::ProcessorCrossfader;
using Vantor::ScaleType;

namespace
{
using Object = LevelObject<double>;
using Crossfader = ProcessorCrossfader<Object, double>;
// Cast to float where a parameter takes it; the conversion keeps it a NaN.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

/** A crossfader over two level objects at a rate, with parameters 0 and 1 crossfaded, that
    processes constant input in place one block at a time. */
struct Fixture
{
    // The defaults give a fade of 8 ms at 1000 Hz, which is 8 samples or two blocks of 4, short
    // enough to write out each expected sample.
    explicit Fixture (float milliseconds = 8.0f, float rate = 1000.0f, ScaleType curve = Vantor::linearScale,
                      int blockSize = 4)
        : crossfader (make (rate), make (rate), milliseconds, curve), block (blockSize)
    {
        // Parameters 0 and 1 are registered before a test sets them. Parameter 2 is left out on
        // purpose of the tests: it stands for one that bypasses the fade.
        crossfader.addCrossfadedParameter (0);
        crossfader.addCrossfadedParameter (1);
        // This also sizes the scratch buffer; without it the incoming copy could not run and a
        // fade would turn into a switch.
        crossfader.setBlockSize (blockSize);
    }

    // The crossfader's constructor takes no rate, so the copies must carry theirs before they are
    // handed over: the fade length is worked out from it. Static, so that a test can build a
    // crossfader without the fixture.
    static Object* make (float rate)
    {
        auto* object = new Object();
        object->sampleRate = rate;
        return object;
    }

    /** One block of the given length (the fixture's block size by default) of constant input. */
    std::vector<double> run (double input = 0.0, int length = 0)
    {
        // A length of 0 or less falls back to the fixture's block size. The same buffer serves as
        // input and output.
        std::vector<double> buffer (static_cast<size_t> (length > 0 ? length : block), input);
        crossfader.process (buffer.data(), buffer.data(), static_cast<int> (buffer.size()));
        ++blocksRun;
        return buffer;
    }

    /** Blocks until the running crossfade has ended; the number of blocks it took. */
    int runUntilIdle()
    {
        int blocks = 0;
        // A change that is still waiting does not count as a running fade, so this returns 0 right
        // after setParameter. Tests run one block first to start the fade.
        while (crossfader.isCrossfading())
        {
            run();
            ++blocks;
        }
        return blocks;
    }

    // The two accessors follow the roles, not the objects: after a swap each returns the other
    // object. A test that wants to follow one object keeps its address.
    Object& current() { return crossfader.getCurrentCopy(); }
    Object& spare() { return crossfader.getSpareCopy(); }

    Crossfader crossfader;
    int block;
    int blocksRun = 0;
};

void expectSamples (const std::vector<double>& actual, const std::vector<double>& expected)
{
    // The size check ends this helper on failure, which keeps the loop from reading past the
    // shorter vector. The calling test goes on.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_DOUBLE_EQ (actual[i], expected[i]) << "sample " << i;
}
} // namespace

// The behaviours of a crossfade, each on a fresh crossfader: a linear fade of 8 samples at 1000 Hz
// in blocks of 4 unless the case says otherwise.
TEST (ProcessorCrossfader, CrossfadeBehaviours)
{
    // The name becomes the trace of a failure, and each function builds its own Fixture, so no
    // state passes from one case to the next.
    struct Case
    {
        const char* name;
        std::function<void()> run;
    };

    const std::vector<Case> cases{
        { "a value equal to the current one starts no crossfade and leaves the output untouched",
          []
          {
              Fixture f;
              // The queue entry still holds its placeholder of -1 at this point, so 0 counts as
              // unchanged because the copy's own value is 0.
              f.crossfader.setParameter (0, 0.0f);
              f.crossfader.setParameter (2, 2.0f);
              // The gain of 2 applies at once and turns the input of 0.5 into 1.0.
              expectSamples (f.run (0.5), { 1.0, 1.0, 1.0, 1.0 });
              EXPECT_FALSE (f.crossfader.isCrossfading());
              EXPECT_TRUE (f.spare().received.empty());
              EXPECT_EQ (f.spare().processCalls, 0);
          } },
        { "two crossfaded parameters changed between two blocks travel in one crossfade",
          []
          {
              Fixture f;
              Object* const before = &f.current();
              f.crossfader.setParameter (0, 1.0f);
              f.crossfader.setParameter (1, 2.0f);
              // The target is level 1 plus offset 2, so sample n is 3 * n / 8. Two separate fades
              // would not give one straight line. The first sample is still wholly the old copy.
              expectSamples (f.run(), { 0.0, 3.0 / 8, 6.0 / 8, 9.0 / 8 });
              EXPECT_TRUE (f.crossfader.isCrossfading());
              // The fade stops at 21 / 8, one step short of 3; the full value comes with the first
              // sample after the swap.
              expectSamples (f.run(), { 12.0 / 8, 15.0 / 8, 18.0 / 8, 21.0 / 8 });
              EXPECT_FALSE (f.crossfader.isCrossfading());
              EXPECT_EQ (&f.spare(), before); // one swap
              expectSamples (f.run(), { 3.0, 3.0, 3.0, 3.0 });
          } },
        { "changes made during a crossfade wait for its end, and only the later one is faded to",
          []
          {
              Fixture f;
              f.crossfader.setParameter (0, 1.0f);
              f.run();
              f.crossfader.setParameter (0, 5.0f);
              f.crossfader.setParameter (0, 7.0f);
              // The running fade still heads for 1, untouched by the 5 and the 7 that arrived
              // after its first block.
              expectSamples (f.run(), { 4.0 / 8, 5.0 / 8, 6.0 / 8, 7.0 / 8 });
              EXPECT_FALSE (f.crossfader.isCrossfading());
              EXPECT_EQ (f.current().level, 1.0);

              // The waiting 7 starts its own fade in the next block, from 1 upwards in steps of 6
              // / 8.
              expectSamples (f.run(), { 1.0, 1.0 + 6.0 / 8, 1.0 + 12.0 / 8, 1.0 + 18.0 / 8 });
              EXPECT_EQ (f.runUntilIdle(), 1);
              EXPECT_EQ (f.current().level, 7.0);
              // The waiting 5 never reached a copy.
              EXPECT_EQ (f.current().received, (std::vector<double>{ 1.0, 7.0 }));
              // The faded-out copy is given the value after the swap, so both copies have seen the
              // same list.
              EXPECT_EQ (f.spare().received, (std::vector<double>{ 1.0, 7.0 }));
              f.run();
              EXPECT_FALSE (f.crossfader.isCrossfading());
          } },
        { "a change of a parameter that is not crossfaded reaches both copies from the next sample, also mid-fade",
          []
          {
              Fixture f;
              f.crossfader.setParameter (0, 1.0f);
              f.run (1.0);
              f.crossfader.setParameter (2, 3.0f);
              EXPECT_EQ (f.current().gain, 3.0);
              EXPECT_EQ (f.spare().gain, 3.0);
              // Both copies already have gain 3, so the input contributes a steady 3 and just the
              // level is still fading, at positions 4 to 7.
              expectSamples (f.run (1.0), { 3.0 + 4.0 / 8, 3.0 + 5.0 / 8, 3.0 + 6.0 / 8, 3.0 + 7.0 / 8 });
          } },
        { "500 ms at 44100 Hz is 22050 samples; blocks of 512 end it after block 44, its last 478 samples new",
          []
          {
              Fixture f (500.0f, 44100.0f, Vantor::bentScale, 512);
              EXPECT_EQ (f.crossfader.getLength(), 22050);
              f.crossfader.setParameter (0, 1.0f);
              std::vector<double> last;
              int blocks = 0;
              // The body has to run before the check, because the fade starts inside the first
              // block and not in setParameter.
              do
              {
                  last = f.run();
                  ++blocks;
              } while (f.crossfader.isCrossfading());
              EXPECT_EQ (blocks, 44);
              // 43 blocks cover 22016 samples, which leaves 34 for block 44. Index 33 is therefore
              // the last sample of the fade and still a little below 1; from index 34 on the new
              // copy runs alone.
              EXPECT_LT (last[33], 1.0);
              for (int i = 34; i < 512; ++i)
                  ASSERT_NEAR (last[static_cast<size_t> (i)], 1.0, 1e-12) << i;
          } },
        { "a block longer than the crossfade fades within it and swaps at its end",
          []
          {
              Fixture f (8.0f, 1000.0f, Vantor::linearScale, 16);
              f.crossfader.setParameter (0, 1.0f);
              const auto out = f.run();
              // The fade takes samples 0 to 7, and the other 8 of the same block come from the new
              // copy alone.
              for (int i = 0; i < 16; ++i)
                  EXPECT_DOUBLE_EQ (out[static_cast<size_t> (i)], std::min (i / 8.0, 1.0)) << i;
              EXPECT_FALSE (f.crossfader.isCrossfading());
              EXPECT_EQ (f.current().level, 1.0);
          } },
        { "after the swap the faded-out copy is cleared and holds every crossfaded value of the new one",
          []
          {
              Fixture f;
              f.crossfader.setParameter (0, 1.0f);
              f.crossfader.setParameter (1, 0.5f);
              f.run();
              f.runUntilIdle();
              // One more block runs before the checks, so they also hold once the crossfader is
              // idle again.
              f.run (1.0);
              EXPECT_EQ (f.spare().memory, 0.0);
              EXPECT_EQ (f.spare().resets, 1);
              // The spare copy is the incoming one of the next fade. If it kept its old level or
              // offset, a later change of one parameter would bring back the old value of the
              // other.
              EXPECT_EQ (f.spare().level, 1.0);
              EXPECT_EQ (f.spare().offset, 0.5);
              // The incoming copy is neither reset nor given the other copy's memory when a fade
              // starts.
              EXPECT_EQ (f.current().resets, 0);
              EXPECT_EQ (f.current().memoryCopies + f.spare().memoryCopies, 0); // no memory copy at the start
          } },
        { "a NaN value counts as different, every time",
          []
          {
              Fixture f;
              f.crossfader.setParameter (0, static_cast<float> (notANumber));
              f.run();
              EXPECT_TRUE (f.crossfader.isCrossfading());
              f.runUntilIdle();
              EXPECT_TRUE (std::isnan (f.current().level));
              // The current value is already NaN, but NaN compares unequal even to itself, so
              // setting it again starts another fade.
              f.crossfader.setParameter (0, static_cast<float> (notANumber));
              f.run();
              EXPECT_TRUE (f.crossfader.isCrossfading());
          } },
        { "44100 to 48000 Hz turns 22050 samples into 24000 and restarts a running fade",
          []
          {
              Fixture f (500.0f, 44100.0f, Vantor::bentScale, 512);
              f.crossfader.setParameter (0, 1.0f);
              f.run();
              f.run();
              EXPECT_EQ (f.crossfader.getPosition(), 1024);
              f.crossfader.setSampleRate (48000.0f);
              EXPECT_EQ (f.crossfader.getLength(), 24000);
              EXPECT_FLOAT_EQ (static_cast<float> (f.crossfader.getStep()), 1.0f / 24000);
              // Going back to position 0 starts the fade over at the new length instead of
              // rescaling the 1024 samples already done.
              EXPECT_EQ (f.crossfader.getPosition(), 0);
              EXPECT_TRUE (f.crossfader.isCrossfading());
              EXPECT_EQ (f.current().sampleRate, 48000.0f);
              EXPECT_EQ (f.spare().sampleRate, 48000.0f);
              // 46 blocks cover 23552 samples, and the remaining 448 need a 47th.
              EXPECT_EQ (f.runUntilIdle(), 47); // ceil (24000 / 512)
          } },
        { "resetMemory clears both copies and restarts a running fade, which keeps running",
          []
          {
              Fixture f;
              f.crossfader.setParameter (0, 1.0f);
              // The NaN input gets into the memories of both copies while they run together, which
              // gives the reset something to clear.
              f.run (notANumber);
              f.crossfader.resetMemory();
              EXPECT_EQ (f.current().memory, 0.0);
              EXPECT_EQ (f.spare().memory, 0.0);
              EXPECT_EQ (f.crossfader.getPosition(), 0);
              EXPECT_TRUE (f.crossfader.isCrossfading());
              // The incoming copy keeps its level of 1 through the reset, so the ramp runs again
              // from the start, with no NaN left in it.
              expectSamples (f.run(), { 0.0, 1.0 / 8, 2.0 / 8, 3.0 / 8 });
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.run();
    }
}

// Processing in place feeds the incoming copy the dry input, as separate buffers do: every form,
// through a whole crossfade along a curve.
TEST (ProcessorCrossfader, InPlaceProcessingEqualsSeparateBuffers)
{
    // A fixed seed gives the same input in each run.
    std::mt19937 random (9);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    std::vector<double> left (200), right (200);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise (random);
        right[i] = noise (random);
    }

    // The forms are mono, mono input with stereo output, and stereo.
    for (int form = 0; form < 3; ++form)
    {
        SCOPED_TRACE (form);
        Fixture separate (100.0f, 1000.0f, Vantor::sShapedScale, 50);
        Fixture inPlace (100.0f, 1000.0f, Vantor::sShapedScale, 50);
        for (Fixture* f : { &separate, &inPlace })
        {
            f->crossfader.setParameter (0, 0.25f);
            // This must come before the gain is overridden below, since it writes the gain of both
            // copies. With gains of 2 and 0.5, the incoming copy makes 0.5 * x from the dry input
            // but x from the other copy's output, so a mix-up shows.
            f->crossfader.setParameter (2, 2.0f);
        }
        // A change of gain in the incoming copy only, so that dry and wet input give different results.
        separate.crossfader.getSpareCopy().gain = inPlace.crossfader.getSpareCopy().gain = 0.5;

        for (int offset = 0; offset < 200; offset += 50)
        {
            // Both runs get their own copy of each block, because processing in place destroys its
            // input.
            std::vector<double> inL (left.begin() + offset, left.begin() + offset + 50);
            std::vector<double> inR (right.begin() + offset, right.begin() + offset + 50);
            std::vector<double> outL (50), outR (50), bufL = inL, bufR = inR;
            switch (form)
            {
            case 0:
                separate.crossfader.process (inL.data(), outL.data(), 50);
                inPlace.crossfader.process (bufL.data(), bufL.data(), 50);
                break;
            case 1:
                separate.crossfader.process (inL.data(), outL.data(), outR.data(), 50);
                // The right buffer is output alone here but starts with noise in it, so the
                // comparison also shows that it is fully overwritten.
                inPlace.crossfader.process (bufL.data(), bufL.data(), bufR.data(), 50);
                break;
            default:
                separate.crossfader.process (inL.data(), inR.data(), outL.data(), outR.data(), 50);
                inPlace.crossfader.process (bufL.data(), bufR.data(), bufL.data(), bufR.data(), 50);
                break;
            }
            EXPECT_EQ (bufL, outL) << offset;
            if (form > 0)
            {
                EXPECT_EQ (bufR, outR) << offset;
            }
        }
        // The fade lasts 100 samples, so the first two blocks of 50 cover it and the last two run
        // after the swap.
        EXPECT_FALSE (separate.crossfader.isCrossfading());
        EXPECT_EQ (separate.current().level, 0.25);
    }
}

// Lengths that come out below one sample, or not below 2^31, are one sample, never a division by 0.
TEST (ProcessorCrossfader, UnusableDurationsAndRatesGiveOneSample)
{
    struct Row
    {
        float milliseconds;
        float rate;
        int length;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    // A fraction of a sample is rounded up: 0.03 ms at 44100 Hz is 1.323 samples and gives 2. At
    // the other end, 1e9 ms would be about 4.4e10 samples, beyond the limit, and gives 1.
    for (const Row& row : { Row{ 10.0f, 44100.0f, 441 }, Row{ 200.0f, 48000.0f, 9600 }, Row{ 0.0f, 44100.0f, 1 },
                            Row{ -5.0f, 44100.0f, 1 }, Row{ fnan, 44100.0f, 1 }, Row{ 10.0f, 0.0f, 1 },
                            Row{ 10.0f, -44100.0f, 1 }, Row{ 10.0f, fnan, 1 }, Row{ 1e-6f, 44100.0f, 1 },
                            Row{ 1e9f, 44100.0f, 1 }, Row{ inf, 44100.0f, 1 }, Row{ 0.03f, 44100.0f, 2 } })
    {
        SCOPED_TRACE (testing::Message() << row.milliseconds << " ms at " << row.rate << " Hz");
        Fixture f (row.milliseconds, row.rate);
        EXPECT_EQ (f.crossfader.getLength(), row.length);
        EXPECT_EQ (f.crossfader.getStep(), 1.0 / row.length);
    }

    // A rate change that gives no usable length: one sample, and a change from an unusable rate too.
    Fixture f (10.0f, 44100.0f);
    f.crossfader.setSampleRate (0.0f);
    EXPECT_EQ (f.crossfader.getLength(), 1);
    f.crossfader.setSampleRate (44100.0f);
    // Coming back from a rate of 0 does not restore the 441 samples; the length stays at 1.
    EXPECT_EQ (f.crossfader.getLength(), 1);
    f.crossfader.setParameter (0, 1.0f);
    // Even a fade of one sample starts with the old copy, so the new level appears from the second
    // sample on.
    expectSamples (f.run(), { 0.0, 1.0, 1.0, 1.0 });
    EXPECT_FALSE (f.crossfader.isCrossfading());

    // The same rate again keeps the length; a rate change back and forth restores it.
    Fixture g (10.0f, 44100.0f);
    g.crossfader.setSampleRate (44100.0f);
    EXPECT_EQ (g.crossfader.getLength(), 441);
    // 441 samples become exactly 960 at 96000 Hz, so nothing is lost to rounding on the way back.
    g.crossfader.setSampleRate (96000.0f);
    g.crossfader.setSampleRate (44100.0f);
    EXPECT_EQ (g.crossfader.getLength(), 441);
}

TEST (ProcessorCrossfader, ScratchGrowsToPowersOfTwoAndNeverShrinks)
{
    Fixture f (8.0f, 1000.0f, Vantor::linearScale, 100);
    EXPECT_EQ (f.crossfader.getScratchCapacity(), 128);
    // The rows run on one crossfader and build on each other, so their order matters. Sizes of 0
    // and below leave the capacity alone, and 256, already a power of two, is not raised further.
    for (const auto& [size, capacity] : { std::pair{ 64, 128 }, std::pair{ 0, 128 }, std::pair{ -3, 128 },
                                          std::pair{ 129, 256 }, std::pair{ 256, 256 }, std::pair{ 1, 256 } })
    {
        f.crossfader.setBlockSize (size);
        EXPECT_EQ (f.crossfader.getScratchCapacity(), capacity) << size;
    }
}

// A block longer than the scratch runs in pieces of its capacity, with the same result as one
// piece (the fade positions are exact here: a length of 256 samples).
TEST (ProcessorCrossfader, BlocksLongerThanTheScratchRunInPieces)
{
    Fixture small (256.0f, 1000.0f, Vantor::inverseBentScale, 16);
    Fixture large (256.0f, 1000.0f, Vantor::inverseBentScale, 128);
    for (Fixture* f : { &small, &large })
        f->crossfader.setParameter (0, 1.0f);

    const auto a = small.run (0.25, 100);
    const auto b = large.run (0.25, 100);
    // The fade is at sample 100 of 256, so the spare is still the incoming copy's partner in the
    // mix, and its call count shows the pieces: six of 16 samples and one of 4.
    EXPECT_EQ (small.spare().processCalls, 7); // ceil (100 / 16) pieces
    EXPECT_EQ (large.spare().processCalls, 1);
    // The step is 1 / 256, a power of two, so adding it up gives the same positions however the
    // block is cut.
    expectSamples (a, b);
    EXPECT_EQ (small.crossfader.getScratchCapacity(), 16);
    EXPECT_TRUE (small.crossfader.isCrossfading());
}

// Without scratch (no block size announced) the incoming copy is not run: the crossfade ends with
// the block, as a switch.
TEST (ProcessorCrossfader, WithoutScratchACrossfadeEndsWithTheBlock)
{
    // Built without Fixture, whose constructor would announce a block size.
    Crossfader crossfader (Fixture::make (1000.0f), Fixture::make (1000.0f), 8.0f, Vantor::linearScale);
    crossfader.addCrossfadedParameter (0);
    crossfader.setParameter (0, 1.0f);
    std::vector<double> buffer (4, 0.0);
    crossfader.process (buffer.data(), buffer.data(), 4);
    // The whole block comes from the old copy, and the switch follows after it, although just 4 of
    // the 8 samples of the fade have passed.
    expectSamples (buffer, { 0.0, 0.0, 0.0, 0.0 });
    EXPECT_FALSE (crossfader.isCrossfading());
    EXPECT_EQ (crossfader.getCurrentCopy().level, 1.0);
    // The old copy gets the new value here as well, just as after a full fade.
    EXPECT_EQ (crossfader.getSpareCopy().level, 1.0);
    EXPECT_EQ (crossfader.getCurrentCopy().processCalls, 0); // the incoming copy never ran
}

TEST (ProcessorCrossfader, EachParameterHasOneEntryAndEntriesStartUnchanged)
{
    Fixture f;
    // Fixture has already registered both parameters. Adding them again, in reverse order, must
    // neither add entries nor reorder them.
    f.crossfader.addCrossfadedParameter (1);
    f.crossfader.addCrossfadedParameter (0);
    ASSERT_EQ (f.crossfader.getQueue().getSize(), 2);
    for (int i = 0; i < 2; ++i)
    {
        auto& entry = f.crossfader.getQueue()[i];
        EXPECT_EQ (entry.getParameterIndex(), i);
        EXPECT_EQ (entry.getCurrent().parameterIndex, i);
        // The -1 is a placeholder and not a value of the object. The missing publication is what
        // keeps it from being faded to.
        EXPECT_EQ (entry.getCurrent().value, -1.0f);
        EXPECT_FALSE (entry.hasNewPublication());
    }
    // The placeholder never reaches a copy.
    f.run();
    EXPECT_TRUE (f.spare().received.empty());
    EXPECT_FALSE (f.crossfader.isCrossfading());
}

namespace
{
/** An object with a per-sample step instead of a block process (as a delay mixer runs). */
struct PerSampleObject
{
    float level = 0.0f;
    // The index is ignored, so whichever parameter is set becomes the level.
    void setParameter (int, float value) { level = value; }
    float getParameter (int) const { return level; }
    // The fixed 1000 Hz turns the 4 ms of the test below into 4 samples.
    float getSampleRate() const { return 1000.0f; }
    void setSampleRate (float) {}
    void resetMemory() {}
    void copyMemory (const PerSampleObject&) {}
    float processSample (float input) { return input + level; }
};
} // namespace

TEST (ProcessorCrossfader, RunsAnObjectSampleBySample)
{
    ProcessorCrossfader<PerSampleObject, float> crossfader (new PerSampleObject(), new PerSampleObject(), 4.0f,
                                                            Vantor::linearScale);
    crossfader.addCrossfadedParameter (0);
    crossfader.setBlockSize (4);
    crossfader.setParameter (0, 1.0f);
    std::vector<float> buffer (4, 1.0f);
    crossfader.process (buffer.data(), buffer.data(), 4);
    // The input of 1 passes through both copies, and the level adds n / 4 on top. The fade is
    // exactly as long as the block, so it ends with it.
    EXPECT_EQ (buffer, (std::vector<float>{ 1.0f, 1.25f, 1.5f, 1.75f }));
    EXPECT_FALSE (crossfader.isCrossfading());
}

} // namespace ProcessorCrossfaderTestFile
