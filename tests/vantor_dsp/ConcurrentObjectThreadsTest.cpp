// Hand-overs between a message thread and an audio thread; ThreadSanitizer watches these runs.

#include "vantor_dsp/convolution/ConcurrentObject.h"
#include "vantor_dsp/convolution/FFTConvolverHandOver.h"

#include "ParameterChange.h"
#include "ReferenceFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ConcurrentObjectThreadsTestFile
{

using tessivar::test::ParameterChange;
using Vantor::ConcurrentObject;
using Vantor::FFTConvolver;
using Vantor::FFTConvolverHandOver;

// The message thread publishes convolvers as fast as it can build them while the audio thread
// processes; the audio thread publishes too, keeping its change when the token is taken. Every
// kernel is a scaled unit impulse, so each block must come out as the input times the current
// kernel's first tap: an instance rewritten while in use would break that (and the sanitizer).
TEST (ConcurrentObjectThreads, ConvolverHandOverUnderRapidPublication)
{
    ConcurrentObject<FFTConvolver> convolvers;
    std::atomic<bool> stop{ false };
    std::atomic<int> messagePublications{ 0 };

    std::thread messageThread (
        [&]
        {
            std::mt19937 random (1);
            while (!stop.load())
            {
                const int length = 64 + static_cast<int> (random() % 1500);
                std::vector<float> kernel (static_cast<std::size_t> (length), 0.0f);
                kernel[0] = 1.0f + static_cast<float> (random() % 1000) / 100.0f;
                const int blockSize = 16 << (random() % 4);
                auto writer = convolvers.write();
                ASSERT_TRUE (FFTConvolverHandOver::publishKernel (writer, kernel.data(), length, 0.0f, blockSize));
                messagePublications.fetch_add (1);
            }
        });

    const auto input = tessivar::test::noise (64, 2);
    std::vector<float> output (64);
    int adoptions = 0, audioPublications = 0, failures = 0;
    bool pending = false;
    float pendingGain = 0.0f;
    // 400 ms or 20000 blocks, and on a loaded machine on until the message thread has published at least once
    // (at most 30 s), so that the two threads really overlap.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds (400);
    const auto lastChance = start + std::chrono::seconds (30);
    const auto running = [&] (int block)
    {
        const auto now = std::chrono::steady_clock::now();
        if (messagePublications.load() == 0)
            return now < lastChance;
        return block < 20000 && now < deadline;
    };
    for (int block = 0; running (block); ++block)
    {
        if (convolvers.adoptLatest())
            ++adoptions;
        FFTConvolver& current = convolvers.getCurrent();
        const float gain = current.getKernel()[0];
        current.process (input.data(), output.data(), 64);
        for (std::size_t i = 0; i < 64; ++i)
            if (!(std::abs (output[i] - gain * input[i]) <= 1e-5f * std::abs (gain)))
                ++failures;

        // The audio thread's own change (a microphone move), every fourth block.
        if (block % 4 == 0 && !pending)
        {
            pending = true;
            pendingGain = -1.0f - static_cast<float> (block % 97);
        }
        if (pending)
        {
            if (auto writer = convolvers.tryWrite())
            {
                std::vector<float> kernel (64, 0.0f);
                kernel[0] = pendingGain;
                ASSERT_TRUE (FFTConvolverHandOver::publishKernel (writer, kernel.data(), 64, 0.0f));
                pending = false;
                ++audioPublications;
            }
        }
    }
    stop.store (true);
    messageThread.join();

    // With the message thread gone the audio thread's change gets through, and it is the newest.
    {
        auto writer = convolvers.tryWrite();
        ASSERT_TRUE (writer);
        std::vector<float> kernel (64, 0.0f);
        kernel[0] = -123.0f;
        ASSERT_TRUE (FFTConvolverHandOver::publishKernel (writer, kernel.data(), 64, 0.0f));
    }
    EXPECT_TRUE (convolvers.adoptLatest());
    EXPECT_EQ (convolvers.getCurrent().getKernel()[0], -123.0f);

    EXPECT_EQ (failures, 0);
    EXPECT_GT (messagePublications.load(), 0);
    EXPECT_GT (adoptions, 0);
    RecordProperty ("audioPublications", audioPublications);
}

// Parameter-change records: the reader only ever sees values a writer published, newer ones
// superseding older ones, and the last one once the writer stops.
TEST (ConcurrentObjectThreads, ParameterRecordsArriveNewestFirst)
{
    ConcurrentObject<ParameterChange> entry (ParameterChange{ 4, -1.0f });
    constexpr int numValues = 20000;
    std::thread messageThread (
        [&]
        {
            for (int i = 1; i <= numValues; ++i)
            {
                auto writer = entry.write();
                writer.getSpare() = { 4, static_cast<float> (i) };
                writer.publish();
            }
        });

    float last = -1.0f;
    int outOfOrder = 0, wrongIndex = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (last < static_cast<float> (numValues) && std::chrono::steady_clock::now() < deadline)
    {
        if (entry.adoptLatest())
        {
            const ParameterChange change = entry.getCurrent();
            if (change.value <= last)
                ++outOfOrder;
            if (change.parameterIndex != 4)
                ++wrongIndex;
            last = change.value;
        }
        else
        {
            std::this_thread::yield();
        }
    }
    messageThread.join();
    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (wrongIndex, 0);
    EXPECT_EQ (last, static_cast<float> (numValues));
}

} // namespace ConcurrentObjectThreadsTestFile
