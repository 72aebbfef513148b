/*
 * Drives a NativeProcessor through the AudioProcessor entry points and checks three things: the
 * samples written, the handler calls recorded in calls, and the hook notifications recorded in
 * events. The usual path is to set an own or master mode, push a block through Buffers::process or
 * a direct entry, then compare the outputs with the inputs. Normal processing is recognised by
 * doubled samples, bypass by identical bits, mute by positive zeros, and the tail by the input
 * plus a constant offset. Records accumulate in the processor, so tests call clearRecords after
 * their setup when only later events matter. Transition tests depend on sample counts, so block
 * sizes and durations must be changed together.
 */
#include "TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioProcessorTestFile
{

using tessivar::test::NativeProcessor;
using Mode = Vantor::AudioProcessor::ProcessingMode;
using Routing = Vantor::AudioProcessor::RoutingMode;

namespace
{
/** Two input and two output channels of one sample type, the inputs filled with a fixed pattern
    that includes values a sloppy copy would change (negative zero, a subnormal, a NaN). */
template <typename T>
struct Buffers
{
    // Outputs start at -7, which the input pattern never produces, so a channel that was left
    // alone can be told from one that was written with silence or a copy.
    explicit Buffers (int n) : numSamples (n), inL (n), inR (n), outL (n, T (-7)), outR (n, T (-7))
    {
        for (int i = 0; i < n; ++i)
        {
            inL[i] = static_cast<T> (std::sin (0.1 * i) * 0.9);
            inR[i] = static_cast<T> (std::cos (0.3 * i) * 0.5);
        }
        // The special values use indices 1 to 3, so blocks of three samples or fewer carry only
        // the plain pattern. The NaN is in the right input only; the left input can be compared
        // with ordinary floating-point equality.
        if (n > 3)
        {
            inL[1] = T (-0.0);
            inL[2] = std::numeric_limits<T>::denorm_min();
            inR[3] = std::numeric_limits<T>::quiet_NaN();
        }
    }

    int numSamples;
    std::vector<T> inL, inR, outL, outR;

    // Calls the entry for the given routing directly and never sets the processor's routing mode,
    // so the two can differ. Mono touches only outL, and the three mono-input routings ignore inR.
    // The parameter is an int so that callers can loop over the routings; any number not listed
    // ends up in the stereo to dual mono entry.
    void process (Vantor::AudioProcessor& p, int routing)
    {
        switch (routing)
        {
        case Routing::Mono:
            p.processMono (inL.data(), outL.data(), numSamples);
            break;
        case Routing::MonoToDualMono:
            p.processMonoToDualMono (inL.data(), outL.data(), outR.data(), numSamples);
            break;
        case Routing::MonoToStereo:
            p.processMonoToStereo (inL.data(), outL.data(), outR.data(), numSamples);
            break;
        case Routing::Stereo:
            p.processStereo (inL.data(), inR.data(), outL.data(), outR.data(), numSamples);
            break;
        default:
            p.processStereoToDualMono (inL.data(), inR.data(), outL.data(), outR.data(), numSamples);
            break;
        }
    }
};

// Compares bytes because == would report a copied NaN as different and would accept 0.0 in place
// of -0.0. The size test comes first, so memcmp never reads past the shorter vector.
template <typename T>
bool sameBits (const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (T)) == 0;
}

// Accepts positive zero only: -0.0 equals 0 and is caught by signbit, while a NaN fails because it
// compares unequal to 0. An empty vector counts as zero.
template <typename T>
bool allZero (const std::vector<T>& v)
{
    for (T x : v)
        if (x != T (0) || std::signbit (x))
            return false;
    return true;
}

// Runs each routing with a fresh processor, first in bypass and then in mute. The block of 67
// samples is long enough to include the special values of the input pattern, so a copy that
// altered a NaN or the sign of a zero would show.
template <typename T>
void expectBypassAndMute()
{
    // Counting from Mono to StereoToDualMono relies on the routing values being consecutive, and
    // the comparisons below rely on their order: 0 has one output, and 3 and 4 read the right
    // input.
    for (int routing = Routing::Mono; routing <= Routing::StereoToDualMono; ++routing)
    {
        NativeProcessor p (2, 2, 48000.0f);
        const bool twoOutputs = routing != Routing::Mono;
        const bool twoInputs = routing >= Routing::Stereo;

        p.setProcessingMode (Mode::Bypass);
        Buffers<T> b (67);
        b.process (p, routing);
        EXPECT_TRUE (sameBits (b.outL, b.inL)) << "routing " << routing;
        if (twoOutputs)
        {
            // With a single input the right output must repeat the left input; with two inputs
            // each side keeps its own signal.
            EXPECT_TRUE (sameBits (b.outR, twoInputs ? b.inR : b.inL)) << "routing " << routing;
        }
        // The reported latency follows the mode: 1.5 in bypass, but 7 in mute, the same value as
        // in normal mode.
        EXPECT_EQ (p.getLatency(), 1.5f);

        p.setProcessingMode (Mode::Mute);
        Buffers<T> m (67);
        m.process (p, routing);
        EXPECT_TRUE (allZero (m.outL)) << "routing " << routing;
        if (twoOutputs)
        {
            EXPECT_TRUE (allZero (m.outR)) << "routing " << routing;
        }
        EXPECT_EQ (p.getLatency(), 7.0f);
        // The records are not cleared between the two passes, so this one check covers both the
        // bypass and the mute block.
        EXPECT_TRUE (p.calls.empty()) << "the processor does not run in bypass or mute";
    }
}
} // namespace

TEST (AudioProcessor, NewProcessorRunsTheNormalHandlersAndTheirDefaults)
{
    NativeProcessor p (2, 2, 44100.0f);
    EXPECT_EQ (p.getProcessingMode(), Mode::Normal);
    EXPECT_EQ (p.getMasterProcessingMode(), Mode::Normal);
    EXPECT_EQ (p.getRoutingMode(), Routing::Mono);
    EXPECT_EQ (p.getBlockSize(), 0);
    EXPECT_EQ (p.getBpm(), 120.0f);
    // The default transition lasts 250 ms, and 0.25 * 44100 = 11025 samples.
    EXPECT_EQ (p.getTemporaryLength(), 11025);
    EXPECT_EQ (p.getTemporaryNextMode(), Mode::Normal);
    EXPECT_EQ (p.getLatency(), 7.0f);
    EXPECT_TRUE (p.events.empty()) << "during construction only the default hooks run";

    Buffers<float> mono (8);
    mono.process (p, Routing::Mono);
    // The test processor's normal handler doubles its input, and later tests use this factor of 2
    // to tell that it ran.
    EXPECT_FLOAT_EQ (mono.outL[5], 2.0f * mono.inL[5]);

    // Mono to stereo without an override: onProcessMono into the left output, copied to the right.
    Buffers<double> wide (8);
    // The processor's own routing is still Mono here; the per-routing entry decides the routing by
    // itself.
    wide.process (p, Routing::MonoToStereo);
    EXPECT_DOUBLE_EQ (wide.outL[5], 2.0 * wide.inL[5]);
    EXPECT_TRUE (sameBits (wide.outL, wide.outR));

    // Stereo to dual mono is not overridden: the outputs stay as they were.
    Buffers<float> untouched (8);
    untouched.process (p, Routing::StereoToDualMono);
    EXPECT_EQ (untouched.outL, std::vector<float> (8, -7.0f));
    EXPECT_EQ (untouched.outR, std::vector<float> (8, -7.0f));
}

TEST (AudioProcessor, BypassIsBitExactAndMuteGivesZerosForEveryRouting)
{
    expectBypassAndMute<float>();
    expectBypassAndMute<double>();
}

TEST (AudioProcessor, BypassAndMuteWorkInPlace)
{
    NativeProcessor p (2, 2, 48000.0f);
    Buffers<double> b (40);
    // The input buffer also serves as the output below, so the expected values have to be copied
    // first.
    auto original = b.inL;
    p.setProcessingMode (Mode::Bypass);
    // The left output is the input itself and the right one is separate, so the right copy must
    // still see the original samples after the left output is handled.
    p.processMonoToStereo (b.inL.data(), b.inL.data(), b.outR.data(), 40);
    EXPECT_TRUE (sameBits (b.inL, original));
    EXPECT_TRUE (sameBits (b.outR, original));

    p.setProcessingMode (Mode::Normal);
    p.processMono (b.inL.data(), b.inL.data(), 40);
    EXPECT_DOUBLE_EQ (b.inL[10], 2.0 * original[10]);
}

TEST (AudioProcessor, RoutingNotificationWaitsWhileBypassedOrMuted)
{
    NativeProcessor p (2, 2, 48000.0f);
    p.setProcessingMode (Mode::Bypass);
    p.clearRecords();
    // The new routing is stored and readable at once; only its notification is held back, so a
    // processor must not expect the hook while its own mode is bypass or mute.
    p.setRoutingMode (Routing::Stereo);
    EXPECT_EQ (p.getRoutingMode(), Routing::Stereo);
    EXPECT_TRUE (p.events.empty());

    p.setProcessingMode (Mode::Normal);
    // Leaving bypass sends the pending routing between the announcement and the final mode
    // notification. The processor therefore knows the routing, here 3, before it is told that mode
    // 10 is active. The announcement names the new mode first and the old one second.
    EXPECT_EQ (p.events, (std::vector<std::string>{ "about 10 from 11", "routing 3", "mode 10" }));

    // No equality test: every call outside bypass and mute notifies.
    p.clearRecords();
    p.setRoutingMode (Routing::Stereo);
    p.setRoutingMode (Routing::Stereo);
    EXPECT_EQ (p.count ("routing 3"), 2);

    // A master bypass does not defer: the test is on the own mode.
    p.setMasterProcessingMode (Mode::Bypass, true);
    // The records are cleared after the master change, so the single notification counted below
    // can only come from setRoutingMode.
    p.clearRecords();
    p.setRoutingMode (Routing::MonoToStereo);
    EXPECT_EQ (p.count ("routing 2"), 1);

    // Setting the current mode again changes nothing.
    p.clearRecords();
    p.setProcessingMode (Mode::Normal);
    p.setMasterProcessingMode (Mode::Bypass, true);
    EXPECT_TRUE (p.events.empty());
}

TEST (AudioProcessor, MultichannelEntryFollowsTheRouting)
{
    NativeProcessor p (2, 2, 48000.0f);
    Buffers<float> b (16);
    float* in[] = { b.inL.data(), b.inR.data() };
    float* out[] = { b.outL.data(), b.outR.data() };

    // Two channels are passed on each side, but the routing decides which are used, so the right
    // output keeps its -7.
    p.processMultichannel (in, out, 2, 2, 16); // routing 0: mono, channel 0 only
    EXPECT_FLOAT_EQ (b.outL[4], 2.0f * b.inL[4]);
    EXPECT_EQ (b.outR[4], -7.0f);

    p.setRoutingMode (Routing::Stereo);
    p.processMultichannel (in, out, 2, 2, 16);
    EXPECT_FLOAT_EQ (b.outR[4], 2.0f * b.inR[4]);

    // 9 is not a routing. The multichannel entry has to pick a handler from the stored routing and
    // answers with silence, overwriting both outputs, whereas processMono names its routing and
    // still doubles the input.
    p.setRoutingMode (static_cast<Routing::Value> (9));
    p.processMultichannel (in, out, 2, 2, 16);
    EXPECT_TRUE (allZero (b.outL));
    EXPECT_TRUE (allZero (b.outR));
    p.processMono (b.inL.data(), b.outL.data(), 16); // the per-routing entries are unaffected
    EXPECT_FLOAT_EQ (b.outL[4], 2.0f * b.inL[4]);

    // Bypass copies the channels both sides have; the others stay untouched.
    p.setProcessingMode (Mode::Bypass);
    // One input against three outputs: bypass copies only the one channel pair that exists, so o1
    // keeps its 1.0. Mute needs no input and clears all three outputs.
    std::vector<double> i0 (16, 0.25), o0 (16, 1.0), o1 (16, 1.0), o2 (16, 1.0);
    double* dIn[] = { i0.data() };
    double* dOut[] = { o0.data(), o1.data(), o2.data() };
    p.processMultichannel (dIn, dOut, 1, 3, 16);
    EXPECT_EQ (o0, i0);
    EXPECT_EQ (o1, std::vector<double> (16, 1.0));

    p.setProcessingMode (Mode::Mute);
    p.processMultichannel (dIn, dOut, 1, 3, 16);
    EXPECT_TRUE (allZero (o0) && allZero (o1) && allZero (o2));
}

// A multichannel call with fewer channels than the routing addresses outputs silence instead of
// reading or writing channel pointers that the caller did not pass.
TEST (AudioProcessor, MultichannelRoutingWithTooFewChannelsGivesSilence)
{
    NativeProcessor p (2, 2, 48000.0f);
    p.setRoutingMode (Routing::Stereo);
    // The output starts at 1.0, so zeros prove that the block was actively silenced and not just
    // skipped. Stereo would need a second pointer in both arrays, which hold one each.
    std::vector<float> in (8, 0.5f), out (8, 1.0f);
    float* ins[] = { in.data() };
    float* outs[] = { out.data() };
    p.processMultichannel (ins, outs, 1, 1, 8);
    EXPECT_TRUE (allZero (out));
    EXPECT_TRUE (p.calls.empty());
}

TEST (AudioProcessor, MasterModeOverridesTheOwnMode)
{
    NativeProcessor p (1, 1, 48000.0f);
    // The master mode takes effect without being written into the own mode, which is why
    // getProcessingMode still reports Normal below while the output is a bypass copy.
    p.setMasterProcessingMode (Mode::Bypass, true);
    Buffers<float> b (16);
    b.process (p, Routing::Mono);
    EXPECT_TRUE (sameBits (b.outL, b.inL));
    EXPECT_EQ (p.getLatency(), 1.5f);
    EXPECT_EQ (p.getProcessingMode(), Mode::Normal);

    p.setMasterProcessingMode (Mode::Normal, true);
    b.process (p, Routing::Mono);
    EXPECT_FLOAT_EQ (b.outL[6], 2.0f * b.inL[6]);
    // Entering the master bypass sends two notifications, leaving it sends three: the routing is
    // repeated before the mode is confirmed, even though setRoutingMode was never called.
    EXPECT_EQ (p.events, (std::vector<std::string>{ "master about 11 now", "master 11", "master about 10 now",
                                                    "routing 0", "master 10" }));
}

TEST (AudioProcessor, NonImmediateMasterChangeWaitsForTheRunningTail)
{
    NativeProcessor p (1, 1, 48000.0f);
    p.offset = 0.25; // the response to silence
    // 10 ms at 48 kHz is 480 samples. The counter reaches 256 after the first block and 512 after
    // the second, so the tail ends there.
    p.setTemporaryProcessingModeSettings (10.0f, Mode::Normal, true);
    p.setProcessingMode (Mode::TemporaryTail);
    // With false the master change waits for the running transition. The tail gives 0.5 + 0.25 =
    // 0.75 for both blocks, and only the third block shows the bypassed 0.5.
    p.setMasterProcessingMode (Mode::Bypass, false);

    std::vector<float> in (256, 0.5f), out (256);
    p.processMono (in.data(), out.data(), 256);
    EXPECT_FLOAT_EQ (out[100], 0.75f) << "still the tail";
    p.processMono (in.data(), out.data(), 256);
    EXPECT_FLOAT_EQ (out[100], 0.75f) << "the tail ends with this block";
    EXPECT_EQ (p.getProcessingMode(), Mode::Normal);
    p.processMono (in.data(), out.data(), 256);
    EXPECT_FLOAT_EQ (out[100], 0.5f) << "then the master bypass applies";
}

// 480 samples at 48 kHz: after the second block of 256 the own mode becomes bypass.
TEST (AudioProcessor, TemporaryTailEndsAfterItsLength)
{
    NativeProcessor p (1, 1, 48000.0f);
    p.setTemporaryProcessingModeSettings (10.0f, Mode::Bypass, true);
    EXPECT_EQ (p.getTemporaryLength(), 480);
    p.setProcessingMode (Mode::TemporaryTail);
    // Cleared after the tail has been entered, so the events checked below come only from the
    // automatic change at its end.
    p.clearRecords();

    std::vector<float> in (256, 0.5f), out (256);
    p.processMono (in.data(), out.data(), 256);
    EXPECT_EQ (p.getTemporarySampleCounter(), 256);
    EXPECT_EQ (p.getProcessingMode(), Mode::TemporaryTail);
    EXPECT_TRUE (p.events.empty());

    p.processMono (in.data(), out.data(), 256);
    // The end is tested per block, not per sample: the counter runs on to 512 instead of stopping
    // at 480, and the mode changes after the whole block has been processed.
    EXPECT_EQ (p.getTemporarySampleCounter(), 512);
    EXPECT_EQ (p.getProcessingMode(), Mode::Bypass);
    EXPECT_EQ (p.events, (std::vector<std::string>{ "about 11 from 14", "mode 11" }));
}

TEST (AudioProcessor, TailFeedsSilenceInChunksOf32AndAddsTheResponse)
{
    // The expected handler call sizes for one block. 100 samples split into three chunks of 32 and
    // a rest of 4, a block shorter than 32 goes through in one call, and 64 leaves no empty last
    // chunk.
    struct Case
    {
        int numSamples;
        std::vector<int> chunks;
    };
    for (const Case& c : { Case{ 100, { 32, 32, 32, 4 } }, Case{ 20, { 20 } }, Case{ 64, { 32, 32 } } })
    {
        // The default transition of 250 ms is 12000 samples at 48 kHz, so none of these blocks
        // reaches the end of the tail.
        NativeProcessor p (2, 2, 48000.0f);
        p.offset = 0.125;
        p.setProcessingMode (Mode::TemporaryTail);
        Buffers<double> b (c.numSamples);
        b.process (p, Routing::MonoToStereo);

        std::vector<int> sizes;
        for (const auto& call : p.calls)
        {
            sizes.push_back (call.numSamples);
            EXPECT_TRUE (call.silentInput);
        }
        // There is one handler call per chunk although two outputs are filled, because mono to
        // stereo runs the mono handler and copies its result to the right.
        EXPECT_EQ (sizes, c.chunks);
        for (int i = 0; i < c.numSamples; ++i)
        {
            if (std::isnan (b.inL[i]))
                continue;
            ASSERT_EQ (b.outL[i], b.inL[i] + 0.125) << i; // dry plus the response to silence
            ASSERT_EQ (b.outR[i], b.inL[i] + 0.125) << i;
        }
    }
}

TEST (AudioProcessor, PostMuteRunsOnTheInputAndOutputsSilenceUntilItEnds)
{
    NativeProcessor p (2, 2, 48000.0f);
    p.setTemporaryProcessingModeSettings (10.0f, Mode::Normal, true);
    p.setProcessingMode (Mode::TemporaryPostMute);
    p.clearRecords();

    for (int block = 0; block < 2; ++block)
    {
        // The right input contains a NaN, which multiplying by zero would keep, so the silence has
        // to be written over the processor's output.
        Buffers<float> b (256);
        b.process (p, Routing::Stereo);
        EXPECT_TRUE (allZero (b.outL) && allZero (b.outR)) << "block " << block;
        // Unlike the tail, this mode hands over the block whole: 256 samples make one call, not
        // eight chunks of 32.
        ASSERT_EQ (p.calls.size(), static_cast<size_t> (block + 1));
        EXPECT_FALSE (p.calls.back().silentInput) << "the processor hears the real input";
    }
    // The two blocks bring the count to 512, past the 480 samples of the 10 ms transition, so the
    // next block is audible again.
    EXPECT_EQ (p.getProcessingMode(), Mode::Normal);

    Buffers<float> after (256);
    after.process (p, Routing::Stereo);
    EXPECT_FLOAT_EQ (after.outL[9], 2.0f * after.inL[9]);
}

TEST (AudioProcessor, TransitionToTheCurrentOwnModeNeverEnds)
{
    NativeProcessor p (1, 1, 48000.0f);
    // The mode to follow is the transition itself. 1 ms is 48 samples, so each block of 256 passes
    // the end, yet the mode stays and the counter keeps adding up to 4 * 256 = 1024 without a
    // restart.
    p.setTemporaryProcessingModeSettings (1.0f, Mode::TemporaryTail, true);
    p.setProcessingMode (Mode::TemporaryTail);
    std::vector<float> in (256, 0.5f), out (256);
    for (int i = 0; i < 4; ++i)
        p.processMono (in.data(), out.data(), 256);
    EXPECT_EQ (p.getProcessingMode(), Mode::TemporaryTail);
    EXPECT_EQ (p.getTemporarySampleCounter(), 1024);
}

TEST (AudioProcessor, RefreshLandingOnATransitionRestartsTheCount)
{
    NativeProcessor p (1, 1, 48000.0f);
    p.setProcessingMode (Mode::TemporaryTail);
    std::vector<float> in (100, 0.5f), out (100);
    p.processMono (in.data(), out.data(), 100);
    EXPECT_EQ (p.getTemporarySampleCounter(), 100);

    // The effective mode moves from one transition to another, and the 100 samples already counted
    // for the tail must not shorten the new one.
    p.setMasterProcessingMode (Mode::TemporaryPostMute, true);
    EXPECT_EQ (p.getTemporarySampleCounter(), 0);
    p.processMono (in.data(), out.data(), 100);
    // A refresh applies the same effective mode again, and that is enough to set the count from
    // 100 back to 0.
    p.refreshProcessingMode();
    EXPECT_EQ (p.getTemporarySampleCounter(), 0);

    // The transition came from the master mode: its end changes only the own mode.
    p.setTemporaryProcessingModeSettings (1.0f, Mode::Bypass, false);
    // The length is now 48 samples, so this block of 100 completes the transition. The own mode
    // goes from the tail to bypass, but the master mode still decides the output, which is why the
    // next block is silent.
    p.processMono (in.data(), out.data(), 100);
    EXPECT_EQ (p.getProcessingMode(), Mode::Bypass);
    EXPECT_EQ (p.getMasterProcessingMode(), Mode::TemporaryPostMute);
    p.processMono (in.data(), out.data(), 100);
    EXPECT_TRUE (allZero (out));
}

TEST (AudioProcessor, ModesOutsideTheTableLeaveTheHandlers)
{
    NativeProcessor p (1, 1, 48000.0f);
    p.setProcessingMode (Mode::Bypass);
    // The value is stored and reported as it is, but no handlers belong to it, so those of the
    // previous mode, bypass, stay in use.
    p.setProcessingMode (static_cast<Mode::Value> (99));
    EXPECT_EQ (p.getProcessingMode(), 99);
    std::vector<float> in (8, 0.5f), out (8);
    p.processMono (in.data(), out.data(), 8);
    EXPECT_EQ (out, in) << "still bypass";

    p.setMasterProcessingMode (static_cast<Mode::Value> (-3), true);
    // The master mode of -3 still outranks the own mode, so choosing mute installs nothing and the
    // bypass handlers continue. If mute had been applied, the output would be zeros.
    p.setProcessingMode (Mode::Mute);
    p.processMono (in.data(), out.data(), 8);
    EXPECT_EQ (out, in) << "the invalid master mode is the effective mode";

    // Values beyond 16 bits are kept as an invalid value.
    p.setRoutingMode (static_cast<Routing::Value> (1 << 20));
    EXPECT_FALSE (p.getRoutingMode() >= Routing::Mono && p.getRoutingMode() <= Routing::StereoToDualMono);
}

TEST (AudioProcessor, EmptyBlocksDoNothing)
{
    NativeProcessor p (2, 2, 48000.0f);
    // A length of 0 is the strictest case: the transition has nothing left to wait for, yet blocks
    // of zero or negative size must neither end it nor send notifications.
    p.setTemporaryProcessingModeSettings (0.0f, Mode::Bypass, true);
    p.setProcessingMode (Mode::TemporaryTail);
    p.clearRecords();
    float sample = 3.0f;
    // Inputs and outputs all point to the same sample, so any write at all would show in the final
    // check of its value.
    float* channels[] = { &sample, &sample };
    p.processMono (&sample, &sample, 0);
    p.processStereo (&sample, &sample, &sample, &sample, -4);
    p.processMultichannel (channels, channels, 2, 2, 0);
    EXPECT_TRUE (p.calls.empty());
    EXPECT_TRUE (p.events.empty());
    EXPECT_EQ (p.getProcessingMode(), Mode::TemporaryTail);
    EXPECT_EQ (sample, 3.0f);
}

TEST (AudioProcessor, TempoChangesCallTheHookOnlyWhenTheTempoDiffers)
{
    NativeProcessor p (1, 1, 48000.0f);
    // 120 is the tempo a new processor starts with, so this call is no change.
    p.setBpm (120.0f);
    EXPECT_EQ (p.count ("bpm"), 0);
    p.setBpm (90.0f);
    p.setBpm (90.0f);
    EXPECT_EQ (p.count ("bpm"), 1);
    // NaN compares unequal to everything, itself included, so both calls count as changes and
    // raise the count from 1 to 3.
    p.setBpm (std::numeric_limits<float>::quiet_NaN());
    p.setBpm (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (p.count ("bpm"), 3);
    EXPECT_TRUE (std::isnan (p.getBpm()));
}

TEST (AudioProcessor, SampleRateAndBlockSizeChanges)
{
    NativeProcessor p (1, 1, 44100.0f);
    // Passing the values already in effect, 44100 and 0, must not reach the hooks.
    p.setSampleRate (44100.0f);
    p.setBlockSize (0);
    EXPECT_TRUE (p.events.empty());

    p.setSampleRate (48000.0f);
    p.setBlockSize (256);
    // Each accepted change is recorded twice, first with the new value alone and then as old>new,
    // and the rate and block size hooks keep the order of the calls.
    EXPECT_EQ (p.events, (std::vector<std::string>{ "rate 48000", "rate 44100>48000", "block 256", "block 0>256" }));
    EXPECT_EQ (p.getTemporaryLength(), 12000);

    // A refused change keeps the old value and calls nothing; the length follows the request.
    p.clearRecords();
    // These make the processor turn down exactly the two values requested next.
    p.refusedRate = 96000.0f;
    p.refusedBlockSize = 512;
    p.setSampleRate (96000.0f);
    p.setBlockSize (512);
    EXPECT_TRUE (p.events.empty());
    EXPECT_EQ (p.getSampleRate(), 48000.0f);
    EXPECT_EQ (p.getBlockSize(), 256);
    // 24000 is 250 ms at the refused 96000, although the rate in effect is still 48000.
    EXPECT_EQ (p.getTemporaryLength(), 24000);
}

// Rescaling the rounded length at an unchanged rate used to add a sample now and then; the length
// is rescaled from the one computed from a duration, so repeated calls and round trips keep it.
TEST (AudioProcessor, TransitionLengthDoesNotCreepAcrossRateChanges)
{
    NativeProcessor p (1, 1, 44100.0f);
    p.setTemporaryProcessingModeSettings (1.08f, Mode::Bypass, true); // ceil (47.628) = 48 samples
    ASSERT_EQ (p.getTemporaryLength(), 48);
    for (int i = 0; i < 10; ++i)
        p.setSampleRate (44100.0f);
    EXPECT_EQ (p.getTemporaryLength(), 48);

    // 48 samples at 44100 correspond to about 104.5 at 96000. If that were rounded up to 105 and
    // scaled back, the result would be 48.2 and so 49, one sample more per round trip.
    for (int i = 0; i < 5; ++i)
    {
        p.setSampleRate (96000.0f);
        p.setSampleRate (44100.0f);
    }
    EXPECT_EQ (p.getTemporaryLength(), 48);

    // Default 250 ms, and a length set at another rate.
    NativeProcessor q (1, 1, 44100.0f);
    // The rate changes before the duration is set, so the 10 ms must be converted at 48000, giving
    // 480 samples, and then double with the rate to 960.
    q.setSampleRate (48000.0f);
    q.setTemporaryProcessingModeSettings (10.0f, Mode::Bypass, true);
    EXPECT_EQ (q.getTemporaryLength(), 480);
    q.setSampleRate (96000.0f);
    EXPECT_EQ (q.getTemporaryLength(), 960);

    // Lengths from NaN or negative durations are empty transitions, not undefined conversions.
    q.setTemporaryProcessingModeSettings (std::numeric_limits<float>::quiet_NaN(), Mode::Bypass, true);
    EXPECT_EQ (q.getTemporaryLength(), 0);
    q.setTemporaryProcessingModeSettings (-5.0f, Mode::Bypass, true);
    EXPECT_EQ (q.getTemporaryLength(), 0);
    // An infinite duration saturates at the largest int instead of becoming empty like the two
    // cases above.
    q.setTemporaryProcessingModeSettings (std::numeric_limits<float>::infinity(), Mode::Bypass, true);
    EXPECT_EQ (q.getTemporaryLength(), std::numeric_limits<int>::max());
}

TEST (AudioProcessor, SupportedRoutingsFollowTheChannelCounts)
{
    const struct
    {
        int inputs, outputs;
        // Indexed by routing value. The first routing needs one input and one output, the next two
        // need a second output, and the last two need two of each; with no inputs or no outputs
        // nothing is supported.
        bool expected[5];
    } cases[] = {
        { 1, 2, { true, true, true, false, false } },    { 2, 2, { true, true, true, true, true } },
        { 1, 1, { true, false, false, false, false } },  { 2, 0, { false, false, false, false, false } },
        { 0, 2, { false, false, false, false, false } },
    };
    for (const auto& c : cases)
    {
        NativeProcessor p (c.inputs, c.outputs, 48000.0f);
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ (p.isRoutingModeSupported (static_cast<Routing::Value> (r)), c.expected[r])
                << c.inputs << "x" << c.outputs << " routing " << r;
        // 5 and -1 lie just outside the valid values on either side and must be refused for all
        // channel counts, even 2x2, where each real routing is supported.
        EXPECT_FALSE (p.isRoutingModeSupported (static_cast<Routing::Value> (5)));
        EXPECT_FALSE (p.isRoutingModeSupported (static_cast<Routing::Value> (-1)));
    }
}

} // namespace AudioProcessorTestFile
