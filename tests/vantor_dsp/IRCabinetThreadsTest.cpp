// Impulse responses installed from other threads while the audio thread processes; ThreadSanitizer
// watches these runs.

#include "vantor_dsp/cabinet/Daziv.h"
#include "vantor_dsp/cabinet/IRCabinetProcessor.h"

#include "ReferenceFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace IRCabinetThreadsTestFile
{

using Vantor::Daziv;
using Vantor::IRCabinetProcessor;

namespace
{
// A mono 32-bit float WAV file.
void writeFloatWav (const std::string& path, int rate, const std::vector<float>& samples)
{
    auto u32 = [] (std::ofstream& f, std::uint32_t v) { f.write (reinterpret_cast<const char*> (&v), 4); };
    auto u16 = [] (std::ofstream& f, std::uint16_t v) { f.write (reinterpret_cast<const char*> (&v), 2); };
    const auto bytes = static_cast<std::uint32_t> (samples.size() * sizeof (float));
    std::ofstream f (path, std::ios::binary);
    f.write ("RIFF", 4);
    u32 (f, 36 + bytes);
    f.write ("WAVEfmt ", 8);
    u32 (f, 16);
    u16 (f, 3); // IEEE float
    u16 (f, 1);
    u32 (f, static_cast<std::uint32_t> (rate));
    u32 (f, static_cast<std::uint32_t> (rate) * 4);
    u16 (f, 4);
    u16 (f, 32);
    f.write ("data", 4);
    u32 (f, bytes);
    f.write (reinterpret_cast<const char*> (samples.data()), bytes);
}

// Stops and joins its threads when the test ends, also when an assertion ends it early.
struct Workers
{
    std::atomic<bool> stop{ false };
    std::vector<std::thread> threads;

    ~Workers()
    {
        stop = true;
        for (auto& thread : threads)
            thread.join();
    }
};
} // namespace

// Two writers publish scaled unit impulses as fast as they can while the audio thread processes
// blocks of ones. Every block must come out constant at the gain of one kernel (a block never mixes
// two), and a kernel once in use is never followed by an older one of the same writer (each writer's
// gains grow).
TEST (IRCabinetThreads, KernelsPublishedWhileProcessing)
{
    IRCabinetProcessor processor (44100.0f);
    processor.setBlockSize (64);
    processor.setHighPass (IRCabinetProcessor::initialHighPassFrequency, 0.0f);
    processor.setLowPass (IRCabinetProcessor::initialLowPassFrequency, 0.0f);

    Workers workers;
    auto writer = [&] (float base, unsigned seed)
    {
        std::mt19937 random (seed);
        for (int n = 1; !workers.stop.load() && n < 30000; ++n)
        {
            std::vector<float> kernel (64 + random() % 2000, 0.0f);
            kernel[0] = base + static_cast<float> (n) * 1.0e-5f;
            processor.setKernel (kernel.data(), static_cast<int> (kernel.size()));
            if (n % 16 == 0)
                processor.setDelayInMillis (0.0f);
        }
    };
    workers.threads.emplace_back (writer, 1.0f, 1u);
    workers.threads.emplace_back (writer, -1.0f, 2u);

    float lastPositive = 0.0f, lastNegative = -2.0f;
    std::vector<float> block (64);
    for (int i = 0; i < 3000; ++i)
    {
        block.assign (64, 1.0f);
        processor.processMono (block.data(), block.data(), 64);
        const float gain = block[0];
        for (float v : block)
            ASSERT_NEAR (v, gain, 1e-5f * std::abs (gain) + 1e-6f) << "block " << i;
        if (gain > 0.5f)
        {
            ASSERT_GE (gain, lastPositive - 1e-5f);
            lastPositive = gain;
        }
        else if (gain < -0.5f)
        {
            ASSERT_GE (gain, lastNegative - 1e-5f);
            lastNegative = gain;
        }
    }
}

// The message thread switches the convolver's file back and forth (reading and normalising it)
// while the audio thread processes blocks of ones: every block uses one kernel, the dirac before the
// first load, then 4 δ[n] or -4 δ[n - 2] (all 4; all -4, or 0, 0 and -4 when that kernel is new).
TEST (IRCabinetThreads, UserFilesLoadedWhileProcessing)
{
    tessivar::test::TemporaryFolder folder;
    const std::string a = folder.file ("a.wav"), b = folder.file ("b.wav");
    writeFloatWav (a, 44100, { 1.0f });
    writeFloatWav (b, 44100, { 0.0f, 0.0f, 1.0f }); // the smallest sample first: inverted

    Daziv daziv ("Convolver", 44100.0f);
    daziv.setBlockSize (64);
    daziv.reloadProgram();
    daziv.setParameterValue (Daziv::outputLevel, 1.0f);

    Workers workers;
    workers.threads.emplace_back (
        [&]
        {
            for (int n = 0; !workers.stop.load(); ++n)
            {
                const std::string& path = n % 2 == 0 ? a : b;
                EXPECT_TRUE (
                    daziv.setMetadataValue ("IRPath0", Vantor::Variant (Vantor::String (path.c_str()))).isOk());
            }
        });

    std::vector<float> block (64);
    for (int i = 0; i < 3000; ++i)
    {
        block.assign (64, 1.0f);
        daziv.processMono (block.data(), block.data(), 64);
        const float level = block.back();
        ASSERT_TRUE (std::abs (level - 1.0f) < 1e-5f || std::abs (level - 4.0f) < 1e-5f ||
                     std::abs (level + 4.0f) < 1e-5f)
            << "block " << i << ": " << level;
        const bool freshInverse = level < 0.0f && std::abs (block[0]) < 1e-5f;
        for (std::size_t n = 0; n < block.size(); ++n)
            ASSERT_NEAR (block[n], freshInverse && n < 2 ? 0.0f : level, 1e-5f) << "block " << i << ", sample " << n;
    }
}

// The message thread moves the user convolver's cut filters ("HPF Frequency", "LPF Frequency", the open ends
// included) while the audio thread processes stereo blocks: the filters are redesigned on the audio thread alone, at
// block starts, and the output stays finite. Once the moves stop, the next block runs the newest settings.
TEST (IRCabinetThreads, CutFiltersMovedWhileProcessing)
{
    Daziv daziv ("Convolver", 44100.0f);
    daziv.setBlockSize (64);
    daziv.reloadProgram();

    std::vector<float> left (64), right (64);
    {
        Workers workers;
        workers.threads.emplace_back (
            [&]
            {
                for (int n = 0; !workers.stop.load(); ++n)
                {
                    daziv.setParameterValue (Daziv::hpfFrequency, static_cast<float> (n % 11) / 10.0f);
                    daziv.setParameterValue (Daziv::lpfFrequency, static_cast<float> ((n + 5) % 11) / 10.0f);
                }
            });
        for (int i = 0; i < 2000; ++i)
        {
            for (std::size_t n = 0; n < left.size(); ++n)
            {
                left[n] = 0.5f * std::sin (0.05f * static_cast<float> (i * 64 + static_cast<int> (n)));
                right[n] = -left[n];
            }
            daziv.processStereo (left.data(), right.data(), left.data(), right.data(), 64);
            for (std::size_t n = 0; n < left.size(); ++n)
                ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n])) << "block " << i;
        }
    }

    daziv.setParameterValue (Daziv::hpfFrequency, 0.5f); // 205 Hz
    daziv.setParameterValue (Daziv::lpfFrequency, 1.0f); // open
    daziv.processStereo (left.data(), right.data(), left.data(), right.data(), 64);
    for (const IRCabinetProcessor* channel : { &daziv.getSlot().getChannel1(), &daziv.getSlot().getChannel2() })
    {
        EXPECT_FLOAT_EQ (channel->getHighPass().frequency, 205.0f);
        EXPECT_EQ (channel->getHighPass().wet, 1.0f);
        EXPECT_FLOAT_EQ (channel->getLowPass().frequency, 22000.0f);
        EXPECT_EQ (channel->getLowPass().wet, 0.0f);
    }
}

} // namespace IRCabinetThreadsTestFile
