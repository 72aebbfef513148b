/*
 * Checks how an audio processor moves between normal, bypass, mute and the two temporary modes,
 * and how routing, sample rate and block size changes are announced. Each test drives a probe
 * whose hooks record their calls in log and hookSizes, then compares those records with output
 * samples, counters and latency. Mode, routing and recorded entries carry over from step to step
 * within a test, so the order of calls matters and log is cleared before a sequence whose exact
 * entries are compared. The last two tests sweep modes and routings together, once comparing
 * in-place with separate buffers and once counting allocations.
 */
#include "ProcessorProbe.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioProcessorTestFile
{

using namespace vantorlib_test;

namespace
{
using Strings = std::vector<std::string>;

// With a positive start no sample is zero, so a muted output can't be mistaken for a copied or
// scaled one. n must not be negative, because it is cast to size_t for the allocation.
std::vector<double> ramp (int n, double start = 1.0)
{
    std::vector<double> v (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t> (i)] = start + i;
    return v;
}
} // namespace

TEST (VantorLibAudioProcessor, TemporaryLengthFollowsTheSampleRate)
{
    ProcessorProbe at44 (1, 1, 44100.0f);
    // Without explicit settings the length is a quarter of a second: 44100 / 4 = 11025 samples,
    // and below 48000 / 4 = 12000 and 96000 / 4 = 24000.
    EXPECT_EQ (at44.getTemporaryLength(), 11025);
    at44.setSampleRate (44100.0f); // the current rate: no hook, no change
    EXPECT_EQ (at44.getTemporaryLength(), 11025);
    EXPECT_TRUE (at44.log.empty());

    ProcessorProbe at48 (1, 1, 48000.0f);
    EXPECT_EQ (at48.getTemporaryLength(), 12000);
    at48.setSampleRate (96000.0f);
    EXPECT_EQ (at48.getTemporaryLength(), 24000);
    EXPECT_EQ (at48.getSampleRate(), 96000.0f);
    // An accepted change leaves three entries in a fixed order: the request, which may refuse,
    // then the new rate alone, then the old and new rate together.
    EXPECT_EQ (at48.log, (Strings{ "request rate 96000", "rate 96000", "rate 48000 to 96000" }));

    // A refused change keeps the rate but has rescaled the temporary length to the refused rate.
    at48.refuseRate = true;
    at48.log.clear();
    at48.setSampleRate (48000.0f);
    EXPECT_EQ (at48.getSampleRate(), 96000.0f);
    EXPECT_EQ (at48.getTemporaryLength(), 12000);
    // The length carries the rate it was computed for, so the two can differ after a refusal:
    // 12000 samples belong to 48000 Hz while the processor stays at 96000 Hz.
    EXPECT_EQ (at48.getTemporaryLengthSampleRate(), 48000.0f);
    EXPECT_EQ (at48.log, Strings{ "request rate 48000" });

    // Lengths that ceil would creep up (3 → 4, 363 → 364 → 365) stay put while the rate does not move.
    for (float ms : { 0.068f, 8.23f })
    {
        ProcessorProbe p (1, 1, 44100.0f);
        p.setTemporaryProcessingModeSettings (ms, Mode::Normal, true);
        const int length = p.getTemporaryLength();
        // The length is rounded up from milliseconds: 0.068 × 44.1 = 2.9988 gives 3, and 8.23 ×
        // 44.1 = 362.943 gives 363.
        EXPECT_EQ (length, ms < 1.0f ? 3 : 363);
        for (int i = 0; i < 3; ++i)
            p.setSampleRate (44100.0f);
        EXPECT_EQ (p.getTemporaryLength(), length);
    }
}

TEST (VantorLibAudioProcessor, BlockSizeProtocolAndMemoryHooks)
{
    ProcessorProbe p;
    EXPECT_EQ (p.getBlockSize(), 0);
    p.setBlockSize (512);
    p.setBlockSize (512);
    // Two calls leave one set of entries, because the second 512 equals the stored size and stops
    // before the request.
    EXPECT_EQ (p.log, (Strings{ "request block 512", "block 512", "block 0 to 512" }));

    p.refuseBlockSize = true;
    p.log.clear();
    p.setBlockSize (256);
    EXPECT_EQ (p.getBlockSize(), 512);
    // A refusal ends the exchange after the request, so neither of the two follow-up entries
    // appears and 512 stays.
    EXPECT_EQ (p.log, Strings{ "request block 256" });

    p.log.clear();
    p.resetMemory();
    // The probe can be its own source here, since only the hook calls are observed.
    p.copyMemory (p);
    p.copyMemoryForCrossfade (p); // by default the plain copy
    p.setBpm (120.0f);
    p.setBpm (90.0f);
    p.setBpm (90.0f);
    // Of the three tempo calls only the step to 90 is logged; 120 and the repeated 90 leave no
    // entry.
    EXPECT_EQ (p.log, (Strings{ "reset", "copy", "copy", "bpm 90" }));
    EXPECT_EQ (p.getBpm(), 90.0f);
}

TEST (VantorLibAudioProcessor, TemporaryPostMuteSilencesWholeBlocksWhileTheHookRuns)
{
    ProcessorProbe p (1, 1, 64000.0f);
    // 1.5625 ms × 64 samples per ms = 100, which deliberately falls inside the second block of 64.
    p.setTemporaryProcessingModeSettings (1.5625f, Mode::Normal, true); // 100 samples
    ASSERT_EQ (p.getTemporaryLength(), 100);
    p.setProcessingMode (Mode::TemporaryPostMute);

    auto in = ramp (64);
    std::vector<double> out (64);
    // The count is 64 after block 1 and 128 after block 2. Sample 100 lies in block 2, yet that
    // block is muted to its end, and the switch to Normal shows only in block 3, where the hook's
    // gain of 2 is heard.
    for (int block = 1; block <= 3; ++block)
    {
        p.processMono (in.data(), out.data(), 64);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (out[static_cast<size_t> (i)], block < 3 ? 0.0 : 2.0 * in[static_cast<size_t> (i)]) << block;
    }
    // The hook runs on the muted blocks too, with their full size, so a processor's internal state
    // keeps moving while its output is silenced.
    EXPECT_EQ (p.hookSizes, (std::vector<int>{ 64, 64, 64 }));
    EXPECT_EQ (p.getProcessingMode(), Mode::Normal);
}

TEST (VantorLibAudioProcessor, TemporaryTailAddsTheResponseToSilenceInChunks)
{
    // A hook that marks each chunk: out = in + 1000 × (call number) + position in the call.
    struct Marker : ProcessorProbe
    {
        // Numbers the hook calls from 1, so each output sample tells which chunk produced it.
        int calls = 0;
        using ProcessorProbe::ProcessorProbe;
        void onProcessMono (double* in, double* out, int n) override
        {
            ++calls;
            // This override replaces the probe's own hook, so it has to record the size itself.
            hookSizes.push_back (n);
            for (int i = 0; i < n; ++i)
                out[i] = in[i] + 1000.0 * calls + i;
        }
    };

    Marker p (1, 1, 44100.0f);
    p.setProcessingMode (Mode::TemporaryTail);
    auto in = ramp (70, 0.5);
    std::vector<double> out (70);
    p.processMono (in.data(), out.data(), 70);

    // The tail is computed in chunks of at most 32 samples: 70 = 32 + 32 + 6.
    EXPECT_EQ (p.hookSizes, (std::vector<int>{ 32, 32, 6 }));
    // The hook is fed zeros and the input is added afterwards. For j = 40 the input is 40.5, the
    // call is 40 / 32 + 1 = 2 and the position is 8, so the output is 40.5 + 2000 + 8 = 2048.5.
    for (int j = 0; j < 70; ++j)
        ASSERT_EQ (out[static_cast<size_t> (j)], in[static_cast<size_t> (j)] + 1000.0 * (j / 32 + 1) + j % 32) << j;
    // The chunks add up to one count of 70, far below the default length of 11025, so the mode is
    // still running here.
    EXPECT_EQ (p.getTemporarySampleCounter(), 70);

    // A hook that returns silence for silence leaves the input exactly.
    ProcessorProbe identity (1, 1, 44100.0f);
    identity.useIdentityHook = true;
    identity.setProcessingMode (Mode::TemporaryTail);
    std::vector<float> fin = { 0.1f, -0.3f, 0.7f }, fout (3);
    identity.processMono (fin.data(), fout.data(), 3);
    // Exact equality is intended: adding a zero response must not change a float sample, even for
    // values such as 0.1f that have no exact binary form.
    EXPECT_EQ (fout, fin);
}

TEST (VantorLibAudioProcessor, TemporaryTailRingsOutThenFollowsUp)
{
    ProcessorProbe p (2, 2, 1000.0f);
    p.setTemporaryProcessingModeSettings (40.0f, Mode::Bypass, true); // 40 samples, then bypass
    // The probe adds its state to the output and halves it from one hook call to the next, so the
    // tail reads 64 and then 32 in the blocks below.
    p.state = 64.0;
    p.setProcessingMode (Mode::TemporaryTail);

    // Opposite signs in the two channels would expose swapped inputs, since both receive the same
    // tail.
    std::vector<double> l (32, 1.0), r (32, -1.0), ol (32), orr (32);
    p.processStereo (l.data(), r.data(), ol.data(), orr.data(), 32);
    for (size_t i = 0; i < 32; ++i)
    {
        EXPECT_EQ (ol[i], 1.0 + 64.0);
        EXPECT_EQ (orr[i], -1.0 + 64.0);
    }
    // 32 of 40 samples are done, so the mode has to survive the first block.
    EXPECT_EQ (p.getProcessingMode(), Mode::TemporaryTail);

    p.processStereo (l.data(), r.data(), ol.data(), orr.data(), 32); // reaches 64 ≥ 40: bypass follows
    EXPECT_EQ (ol[0], 1.0 + 32.0);
    EXPECT_EQ (p.getProcessingMode(), Mode::Bypass);
    p.processStereo (l.data(), r.data(), ol.data(), orr.data(), 32);
    // After the follow-up the output equals the input exactly; what remains of the state is no
    // longer added.
    EXPECT_EQ (ol, l);
    EXPECT_EQ (orr, r);
}

TEST (VantorLibAudioProcessor, AFollowUpEqualToTheOwnModeNeverEnds)
{
    ProcessorProbe p (1, 1, 1000.0f);
    // The length of 10 is already passed in the first block, but the follow-up is the mode itself,
    // so nothing changes.
    p.setTemporaryProcessingModeSettings (10.0f, Mode::TemporaryPostMute, true);
    p.setProcessingMode (Mode::TemporaryPostMute);
    std::vector<float> in (64, 1.0f), out (64);
    for (int i = 0; i < 5; ++i)
        p.processMono (in.data(), out.data(), 64);
    EXPECT_EQ (p.getProcessingMode(), Mode::TemporaryPostMute);
    EXPECT_EQ (out, std::vector<float> (64, 0.0f));
    // The count isn't restarted when the length is reached: 5 blocks × 64 = 320.
    EXPECT_EQ (p.getTemporarySampleCounter(), 320);
}

TEST (VantorLibAudioProcessor, RoutingNotifications)
{
    ProcessorProbe p;
    p.setRoutingMode (Routing::Stereo);
    p.setRoutingMode (Routing::Stereo); // no equality test
    EXPECT_EQ (p.log, (Strings{ "routing 3", "routing 3" }));

    // In bypass the routing is only stored: the multichannel entry stays the bypass entry.
    p.setProcessingMode (Mode::Bypass);
    p.log.clear();
    p.setRoutingMode (Routing::Mono);
    EXPECT_TRUE (p.log.empty());
    // Every input sample has its own value, so the checks below can tell which channel an output
    // came from.
    float a[4] = { 1, 2, 3, 4 }, b[4] = { 5, 6, 7, 8 }, o1[4] = {}, o2[4] = {};
    float* ins[] = { a, b };
    float* outs[] = { o1, o2 };
    p.processMultichannel (ins, outs, 2, 2, 4);
    EXPECT_EQ (o2[3], 8.0f); // both channels copied: not the mono entry

    // The next refresh in Normal applies and announces it.
    p.setProcessingMode (Mode::Normal);
    // The routing is announced between the entry before the mode change and the one after it. Both
    // Routing::Mono and the switch to the routed entry take effect here.
    EXPECT_EQ (p.log, (Strings{ "about 10", "routing 0", "mode 10" }));

    // Every refresh into 10, 13 or 14 announces the routing; a master 13 over an own 11 does not.
    p.log.clear();
    p.refreshProcessingMode();
    p.setProcessingMode (Mode::TemporaryTail);
    p.setProcessingMode (Mode::TemporaryPostMute);
    // The bare refresh keeps the mode and so logs only the routing, while the two mode changes
    // wrap it in their own entries.
    EXPECT_EQ (p.log, (Strings{ "routing 0", "about 14", "routing 0", "mode 14", "about 13", "routing 0", "mode 13" }));

    p.setProcessingMode (Mode::Bypass);
    p.setRoutingMode (Routing::Stereo);
    p.log.clear();
    p.setMasterProcessingMode (Mode::TemporaryPostMute, true);
    EXPECT_EQ (p.log, (Strings{ "master about 13 refresh", "master 13" }));
    // Clearing the outputs proves that the next call writes them, as they still hold samples from
    // the earlier bypass.
    std::fill (o1, o1 + 4, 0.0f);
    std::fill (o2, o2 + 4, 0.0f);
    p.processMultichannel (ins, outs, 2, 2, 4); // still the bypass entry, reaching no hook
    EXPECT_EQ (o1[0], 1.0f);
    EXPECT_EQ (o2[0], 5.0f);
    EXPECT_TRUE (p.hookSizes.empty());

    // The routed entries of a master temporary mode post-mute through the hook.
    p.processStereo (a, b, o1, o2, 4);
    // Unlike processMultichannel, processStereo follows the master mode here: the hook runs once
    // with 4 samples and its output is then silenced.
    EXPECT_EQ (p.hookSizes, std::vector<int>{ 4 });
    EXPECT_EQ (o1[0], 0.0f);
}

TEST (VantorLibAudioProcessor, MasterModeOverridesTheOwnMode)
{
    ProcessorProbe p (1, 1, 44100.0f);
    EXPECT_EQ (p.getLatency(), 7.5f);
    p.setMasterProcessingMode (Mode::Bypass, true);
    EXPECT_EQ (p.getEffectiveProcessingMode(), Mode::Bypass);
    // The probe reports 7.5 when it processes, and bypass replaces that with 1.
    EXPECT_EQ (p.getLatency(), 1.0f);
    float in[3] = { 1, 2, 3 }, out[3] = {};
    p.processMono (in, out, 3);
    EXPECT_EQ (out[2], 3.0f);

    p.setMasterProcessingMode (Mode::Normal, true);
    p.setProcessingMode (Mode::Bypass);
    // A master in Normal doesn't override: the own bypass decides the latency again. Mute, in
    // contrast, keeps 7.5 although the output is zero.
    EXPECT_EQ (p.getLatency(), 1.0f);
    p.setProcessingMode (Mode::Mute);
    EXPECT_EQ (p.getLatency(), 7.5f);
    p.processMono (in, out, 3);
    EXPECT_EQ (out[2], 0.0f);

    // A master change without refresh during an own temporary mode waits for its end.
    ProcessorProbe t (1, 1, 1000.0f);
    // 8 ms at 1000 Hz are 8 samples, so the tail ends with the second block of 4.
    t.setTemporaryProcessingModeSettings (8.0f, Mode::Normal, true);
    t.state = 16.0;
    t.setProcessingMode (Mode::TemporaryTail);
    t.log.clear();
    t.setMasterProcessingMode (Mode::Mute, false);
    EXPECT_EQ (t.log, (Strings{ "master about 12 keep", "master 12" }));
    float tin[4] = { 1, 1, 1, 1 }, tout[4] = {};
    t.processMono (tin, tout, 4);
    // Input 1 plus state 16; the next block gives 1 + 8 = 9 because the state halves per hook
    // call, whatever the block size.
    EXPECT_EQ (tout[0], 17.0f); // still the tail
    t.processMono (tin, tout, 4);
    EXPECT_EQ (tout[0], 9.0f); // the tail ends here; the refresh applies the master mute
    t.processMono (tin, tout, 4);
    EXPECT_EQ (tout[0], 0.0f);
    // The own mode moved on to its follow-up, so the mute heard in the last block comes from the
    // master alone.
    EXPECT_EQ (t.getProcessingMode(), Mode::Normal);
}

TEST (VantorLibAudioProcessor, MasterTemporaryModeKeepsItsVariantsAndRestartsItsCounter)
{
    ProcessorProbe p (1, 1, 1000.0f);
    p.setTemporaryProcessingModeSettings (8.0f, Mode::Bypass, true);
    // The own mode is not temporary here; the follow-up set above still replaces it once the
    // master's 8 samples are over.
    p.setMasterProcessingMode (Mode::TemporaryPostMute, true);
    double in[8] = { 1, 1, 1, 1, 1, 1, 1, 1 }, out[8];
    p.processMono (in, out, 8);
    EXPECT_EQ (p.getProcessingMode(), Mode::Bypass); // the own mode followed up
    EXPECT_EQ (p.getTemporarySampleCounter(), 0);    // the refresh restarted the master's count
    p.processMono (in, out, 8);
    EXPECT_EQ (out[0], 0.0);
    // The second block is muted by the restarted post-mute and not by a plain mute, since the hook
    // ran for it as well.
    EXPECT_EQ (p.hookSizes.size(), 2u);
}

TEST (VantorLibAudioProcessor, RoutingSupportAndMultichannelEntries)
{
    // The channel counts are what the processor is built with. Routings 1 and 2 need two outputs,
    // 3 and 4 need two inputs as well, and no routing works with zero channels on a side.
    struct Case
    {
        int ins, outs, routing;
        bool supported;
    };
    const Case cases[] = { { 1, 1, 0, true },  { 1, 1, 2, false }, { 1, 2, 2, true },  { 1, 2, 1, true },
                           { 1, 2, 3, false }, { 2, 2, 3, true },  { 2, 2, 4, true },  { 2, 2, 7, false },
                           { 0, 2, 0, false }, { 2, 0, 0, false }, { 2, 2, -1, false } };
    for (const auto& c : cases)
        EXPECT_EQ (ProcessorProbe (c.ins, c.outs).isRoutingModeSupported (static_cast<Routing::Value> (c.routing)),
                   c.supported)
            << c.ins << " " << c.outs << " " << c.routing;

    // Bypass copies only the channels that exist on both sides.
    ProcessorProbe p;
    p.setProcessingMode (Mode::Bypass);
    float a[2] = { 1, 2 }, b[2] = { 3, 4 }, o1[2] = { 9, 9 }, o2[2] = { 9, 9 };
    float* two[] = { a, b };
    float* outs[] = { o1, o2 };
    // Two inputs and one output share one channel, so o2 has to keep its 9; the call with 1 and 2
    // below is the mirrored case.
    p.processMultichannel (two, outs, 2, 1, 2);
    EXPECT_EQ (o1[1], 2.0f);
    EXPECT_EQ (o2[1], 9.0f);
    o1[0] = o1[1] = 9;
    p.processMultichannel (two, outs, 1, 2, 2);
    EXPECT_EQ (o1[1], 2.0f);
    EXPECT_EQ (o2[1], 9.0f);

    // An unknown routing selects the mute entry; so does a routing the call has too few channels for.
    p.setProcessingMode (Mode::Normal);
    p.setRoutingMode (static_cast<Routing::Value> (7));
    p.processMultichannel (two, outs, 2, 2, 2);
    EXPECT_EQ (o1[0], 0.0f);
    EXPECT_EQ (o2[0], 0.0f);
    EXPECT_TRUE (p.hookSizes.empty());

    for (int routing = 1; routing <= 4; ++routing)
    {
        p.setRoutingMode (static_cast<Routing::Value> (routing));
        // Refilled each time, because a zero left by the previous routing would satisfy the check
        // without any write.
        o1[0] = 9;
        p.processMultichannel (two, outs, 1, 1, 2);
        EXPECT_EQ (o1[0], 0.0f) << routing;
    }
    EXPECT_TRUE (p.hookSizes.empty());

    // The routed entries reach the routing's entry point.
    double da[2] = { 1, 2 }, db[2] = { 3, 4 }, d1[2] = {}, d2[2] = {};
    double* dins[] = { da, db };
    double* douts[] = { d1, d2 };
    p.setRoutingMode (Routing::Stereo);
    p.processMultichannel (dins, douts, 2, 2, 2);
    EXPECT_EQ (d1[1], 4.0);
    EXPECT_EQ (d2[1], 8.0);
    p.setRoutingMode (Routing::MonoToStereo);
    p.processMultichannel (dins, douts, 1, 2, 2);
    // The second output now takes the first input, 2 × 1 = 2; the stereo call before left 2 × 3 =
    // 6 there.
    EXPECT_EQ (d2[0], 2.0);
    p.setRoutingMode (Routing::Mono);
    // The stereo and mono results are both 2 at this sample, so it is cleared to show that the
    // mono entry wrote it.
    d1[0] = 0;
    p.processMultichannel (dins, douts, 1, 1, 2);
    EXPECT_EQ (d1[0], 2.0);

    // An unused input slot exists but holds -1 and null markers, while an index outside the slots
    // gives a null pointer.
    EXPECT_EQ (p.getSidechainInput (0)->numSamples, -1);
    EXPECT_EQ (p.getSidechainInput (0)->sampleRate, -1.0f);
    EXPECT_EQ (p.getSidechainInput (0)->samples, nullptr);
    EXPECT_FALSE (p.getSidechainInput (0)->isActive);
    EXPECT_EQ (p.getSidechainInput (1), nullptr);
    EXPECT_EQ (p.getSidechainInput (-1), nullptr);
}

namespace
{
/** Runs two blocks of one routing on a fresh processor in the given mode, in place or out of place, and returns
    the outputs. The temporary modes end during the second block. */
template <typename T>
std::vector<T> runRouting (int routing, Mode::Value mode, bool inPlace)
{
    constexpr int n = 45;
    ProcessorProbe p (2, 2, 1000.0f);
    // 30 samples are fewer than one block of 45, so the result covers the temporary mode and its
    // follow-up.
    p.setTemporaryProcessingModeSettings (30.0f, Mode::Normal, true);
    p.state = 3.0;
    p.setProcessingMode (mode);

    std::vector<T> a (n), b (n), o1 (n), o2 (n), result;
    T* out1 = inPlace ? a.data() : o1.data();
    // b is an input only for routings 3 and 4. With a mono input, in place means that the first
    // output shares a, and the second keeps its own buffer.
    T* out2 = inPlace && routing >= 3 ? b.data() : o2.data();
    for (int block = 0; block < 2; ++block)
    {
        // The inputs are refilled before each block because an in-place run has overwritten them
        // with output.
        for (int i = 0; i < n; ++i)
        {
            a[static_cast<size_t> (i)] = static_cast<T> (i + 1);
            b[static_cast<size_t> (i)] = static_cast<T> (-i);
        }
        switch (routing)
        {
        case 0:
            p.processMono (a.data(), out1, n);
            break;
        case 1:
            p.processMonoToDualMono (a.data(), out1, out2, n);
            break;
        case 2:
            p.processMonoToStereo (a.data(), out1, out2, n);
            break;
        case 3:
            p.processStereo (a.data(), b.data(), out1, out2, n);
            break;
        default:
            p.processStereoToDualMono (a.data(), b.data(), out1, out2, n);
            break;
        }
        result.insert (result.end(), out1, out1 + n);
        if (routing > 0)
            result.insert (result.end(), out2, out2 + n);
    }
    return result;
}
} // namespace

TEST (VantorLibAudioProcessor, InPlaceMatchesSeparateBuffersInEveryModeAndRouting)
{
    for (Mode::Value mode : { Mode::Normal, Mode::Bypass, Mode::Mute, Mode::TemporaryPostMute, Mode::TemporaryTail })
        for (int routing = 0; routing <= 4; ++routing)
        {
            EXPECT_EQ (runRouting<float> (routing, mode, false), runRouting<float> (routing, mode, true))
                << "float mode " << mode << " routing " << routing;
            const auto separate = runRouting<double> (routing, mode, false);
            EXPECT_EQ (separate, runRouting<double> (routing, mode, true))
                << "double mode " << mode << " routing " << routing;
            // Guards the comparison against equal but incomplete results: 2 blocks × 45 samples ×
            // 1 or 2 outputs.
            EXPECT_EQ (separate.size(), routing == 0 ? 90u : 180u);
        }
}

TEST (VantorLibAudioProcessor, NoProcessingPathAllocates)
{
    ProcessorProbe p (2, 2, 1000.0f);
    p.quiet = true;
    // Hook calls append to hookSizes, so its storage is reserved before counting starts; growth
    // inside the scope would be counted as an allocation by the processing path.
    p.hookSizes.reserve (4096);
    p.setTemporaryProcessingModeSettings (100.0f, Mode::Normal, true);
    float fa[70] = {}, fb[70] = {}, fo1[70], fo2[70];
    double da[70] = {}, db[70] = {}, do1[70], do2[70];
    float* fins[] = { fa, fb };
    float* fouts[] = { fo1, fo2 };
    double* dins[] = { da, db };
    double* douts[] = { do1, do2 };

    tessivar::test::AllocationScope scope;
    // Blocks of 70 against a length of 100 make each temporary mode end during the sweep, so the
    // follow-up is covered too.
    for (Mode::Value mode :
         { Mode::Normal, Mode::Bypass, Mode::Mute, Mode::TemporaryPostMute, Mode::TemporaryTail, Mode::Normal })
    {
        p.setProcessingMode (mode);
        // Routing 5 is no known value and covers the mute entry.
        for (int routing = 0; routing <= 5; ++routing)
        {
            p.setRoutingMode (static_cast<Routing::Value> (routing));
            p.processMultichannel (fins, fouts, 2, 2, 70);
            p.processMultichannel (dins, douts, 2, 2, 70);
        }
        p.processMono (fa, fo1, 70);
        p.processMonoToDualMono (fa, fo1, fo2, 70);
        p.processMonoToStereo (fa, fo1, fo2, 70);
        p.processStereo (fa, fb, fo1, fo2, 70);
        p.processStereoToDualMono (fa, fb, fo1, fo2, 70);
        p.processMono (da, do1, 70);
        p.processMonoToDualMono (da, do1, do2, 70);
        p.processMonoToStereo (da, do1, do2, 70);
        p.processStereo (da, db, do1, do2, 70);
        p.processStereoToDualMono (da, db, do1, do2, 70);
        p.setMasterProcessingMode (mode, true);
        p.setMasterProcessingMode (Mode::Normal, true);
    }
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace AudioProcessorTestFile
