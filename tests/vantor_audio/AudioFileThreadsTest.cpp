// The hold protocol: a reader thread keeps the samples while the loading thread replaces them.

#include "AudioFileBuilders.h"
#include "vantor_audio/files/AudioFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioFileThreadsTestFile
{

using namespace tessivar::test;
using Vantor::AudioFile;

namespace
{

/** A stereo 16-bit WAV whose every sample is value / 32768. */
Bytes constantWave (unsigned frames, int16_t value)
{
    WaveLayout s;
    s.channels = 2;
    for (unsigned i = 0; i < 2 * frames; ++i)
        putLE16 (s.data, static_cast<uint16_t> (value));
    return makeWave (s);
}

int load (AudioFile& file, const Bytes& bytes, bool headerOnly = false)
{
    return file.LoadFromMemory (const_cast<unsigned char*> (bytes.data()), static_cast<unsigned> (bytes.size()), 0, 0,
                                headerOnly);
}

} // namespace

TEST (AudioFileThreads, LoadWaitsForTheHolderToLetGo)
{
    const Bytes first = constantWave (256, 8192);    // 0.25
    const Bytes second = constantWave (512, -16384); // -0.5
    AudioFile file;
    ASSERT_EQ (load (file, first), AudioFile::success);

    const float* held = file.GetSafePt (1, true);
    ASSERT_NE (held, nullptr);

    std::atomic<bool> loaded{ false };
    std::thread loader (
        [&]
        {
            EXPECT_EQ (load (file, second), AudioFile::success);
            loaded = true;
        });

    // While held, the load cannot release the block: the samples stay readable and unchanged.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (loaded.load());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (held[i], 0.25f);
    // Asking again while holding gives the same samples.
    EXPECT_EQ (file.GetSafePt (1, true), held);

    file.GetSafePt (1, false); // let go
    loader.join();
    EXPECT_TRUE (loaded.load());
    EXPECT_EQ (file.GetSize(), 512u);
    EXPECT_EQ (file.GetSafePt (0, false)[511], -0.5f);
}

TEST (AudioFileThreads, HeldSamplesAreAlwaysOneCompleteLoad)
{
    // Each image has its own length and value, so a reader can tell a torn or freed block.
    const Bytes images[] = { constantWave (64, 8192), constantWave (1024, -16384), constantWave (300, 4096) };
    const float values[] = { 0.25f, -0.5f, 0.125f };
    const unsigned lengths[] = { 64, 1024, 300 };

    AudioFile file;
    std::atomic<bool> done{ false };
    std::atomic<int> holds{ 0 };

    std::thread reader (
        [&]
        {
            while (!done.load())
            {
                const float* p = file.GetSafePt (1, true);
                if (p == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                const unsigned frames = file.GetSize();
                int which = -1;
                for (int k = 0; k < 3; ++k)
                    if (lengths[k] == frames)
                        which = k;
                ASSERT_GE (which, 0) << frames;
                const float* left = file.GetSafePt (0, true);
                ASSERT_EQ (left + frames, p);
                for (unsigned i = 0; i < frames; ++i)
                {
                    ASSERT_EQ (p[i], values[which]);
                    ASSERT_EQ (left[i], values[which]);
                }
                holds.fetch_add (1);
                file.GetSafePt (0, false);
            }
        });

    for (int round = 0; round < 600; ++round)
    {
        const int k = round % 4;
        if (k == 3)
            ASSERT_EQ (load (file, images[0], true), AudioFile::success); // header only: releases
        else
            ASSERT_EQ (load (file, images[k]), AudioFile::success);
        if (round % 50 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    // Leave a complete load in place until the reader has seen it at least once more.
    ASSERT_EQ (load (file, images[1]), AudioFile::success);
    const int before = holds.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (holds.load() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GT (holds.load(), before);
    done = true;
    reader.join();
    EXPECT_GT (holds.load(), 0);
}

} // namespace AudioFileThreadsTestFile
