#include "vantor_dsp/convolution/ConcurrentObject.h"
#include "vantor_dsp/convolution/FFTConvolverHandOver.h"

#include "AllocationCounter.h"
#include "ReferenceFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using Vantor::ConcurrentObject;
using Vantor::FFTConvolver;
using Vantor::FFTConvolverHandOver;

namespace
{
// The shape of the crossfaders' records.
struct ParameterChange
{
    int parameterIndex = 0;
    float value = 0.0f;
};

struct Handler
{
    int id = 0;
};
} // namespace

TEST (ConcurrentObject, StartsUnchangedWithTheInitialValueEverywhere)
{
    ConcurrentObject<ParameterChange> entry (ParameterChange{ 3, -1.0f });
    EXPECT_FALSE (entry.hasNewPublication());
    EXPECT_FALSE (entry.adoptLatest());
    EXPECT_EQ (entry.getCurrent().parameterIndex, 3);
    EXPECT_EQ (entry.getCurrent().value, -1.0f);

    auto writer = entry.write();
    ASSERT_TRUE (writer);
    EXPECT_EQ (writer.getLatest().parameterIndex, 3);
    EXPECT_EQ (writer.getLatest().value, -1.0f);
    EXPECT_EQ (writer.getSpare().value, -1.0f);
}

// The newest publication becomes current at the next adoption; one not adopted is superseded.
TEST (ConcurrentObject, NewestPublicationBecomesCurrentAtTheNextAdoption)
{
    ConcurrentObject<ParameterChange> entry (ParameterChange{ 1, -1.0f });
    {
        auto writer = entry.write();
        writer.getSpare() = { 1, 0.25f };
        writer.publish();
        writer.getSpare() = { 1, 0.5f };
        writer.publish();
        EXPECT_EQ (writer.getLatest().value, 0.5f);
    }
    EXPECT_TRUE (entry.hasNewPublication());
    EXPECT_EQ (entry.getCurrent().value, -1.0f); // until the reader's next block start

    EXPECT_TRUE (entry.adoptLatest());
    EXPECT_EQ (entry.getCurrent().value, 0.5f);
    EXPECT_FALSE (entry.hasNewPublication());
    EXPECT_FALSE (entry.adoptLatest());
    EXPECT_EQ (entry.getCurrent().value, 0.5f);
}

// Whatever the order of publications and adoptions, a writer's spare is never the reader's
// instance, the writers' record is the last publication, and an adoption makes it current.
TEST (ConcurrentObject, WritersNeverTouchTheReadersInstance)
{
    ConcurrentObject<ParameterChange> entry (ParameterChange{ 0, -1.0f });
    std::mt19937 random (5);
    float lastPublished = -1.0f;
    for (int step = 0; step < 2000; ++step)
    {
        if (random() % 3 != 0)
        {
            auto writer = entry.write();
            ASSERT_NE (&writer.getSpare(), &entry.getCurrent()) << step;
            writer.getSpare() = { 0, static_cast<float> (step) };
            writer.publish();
            lastPublished = static_cast<float> (step);
            EXPECT_EQ (writer.getLatest().value, lastPublished);
            ASSERT_NE (&writer.getSpare(), &entry.getCurrent()) << step;
        }
        else
        {
            const bool fresh = entry.hasNewPublication();
            EXPECT_EQ (entry.adoptLatest(), fresh);
            EXPECT_EQ (entry.getCurrent().value, lastPublished) << step;
        }
    }
}

TEST (ConcurrentObject, OneWriterAtATime)
{
    ConcurrentObject<int> object (0);
    {
        auto first = object.write();
        ASSERT_TRUE (first);
        auto second = object.tryWrite();
        EXPECT_FALSE (second);
    }
    auto third = object.tryWrite();
    EXPECT_TRUE (third);
}

// Kernels are built off the audio thread; there the reader only adopts. Light records (a pointer,
// a parameter change) may still be written there.
TEST (ConcurrentObject, TheAudioThreadMayNotWriteAConvolver)
{
    ConcurrentObject<FFTConvolver> convolvers;
    ConcurrentObject<int> record (0);
    bool convolverWriter = true;
    bool recordWriter = false;
    std::thread audio (
        [&]
        {
            const Vantor::AudioThread::Scope audioThread;
            convolverWriter = static_cast<bool> (convolvers.tryWrite());
            recordWriter = static_cast<bool> (record.tryWrite());
        });
    audio.join();
    EXPECT_FALSE (convolverWriter);
    EXPECT_TRUE (recordWriter);

    // The same convolvers are written freely off the audio thread.
    auto writer = convolvers.tryWrite();
    ASSERT_TRUE (writer);
    const auto kernel = tessivar::test::noise (100, 5);
    EXPECT_TRUE (FFTConvolverHandOver::publishKernel (writer, kernel.data(), 100, 0.0f));
}

TEST (ConcurrentObject, HandsOverHandlerPointers)
{
    const Handler a{ 1 }, b{ 2 };
    ConcurrentObject<const Handler*> handOver (&a);
    EXPECT_EQ (handOver.getCurrent(), &a);
    {
        auto writer = handOver.tryWrite();
        ASSERT_TRUE (writer);
        writer.getSpare() = &b;
        writer.publish();
    }
    EXPECT_EQ (handOver.getCurrent(), &a);
    EXPECT_TRUE (handOver.adoptLatest());
    EXPECT_EQ (handOver.getCurrent(), &b);
}

TEST (ConcurrentObject, ReaderAllocatesNothing)
{
    ConcurrentObject<FFTConvolver> convolvers;
    {
        auto writer = convolvers.write();
        const auto kernel = tessivar::test::noise (1000, 3);
        ASSERT_TRUE (FFTConvolverHandOver::publishKernel (writer, kernel.data(), 1000, 1e-6f, 128));
    }
    auto buffer = tessivar::test::noise (512, 4);
    tessivar::test::AllocationScope scope;
    for (int block = 0; block < 4; ++block)
    {
        convolvers.adoptLatest();
        convolvers.getCurrent().process (buffer.data(), buffer.data(), 128);
    }
    EXPECT_EQ (scope.count(), 0u);
}

//==================================================================================================
// The convolver hand-over.

TEST (FFTConvolverHandOver, AllInstancesStartAsDiracWithBlockSize64)
{
    ConcurrentObject<FFTConvolver> convolvers;
    auto writer = convolvers.write();
    for (const FFTConvolver* c : std::initializer_list<const FFTConvolver*>{ &convolvers.getCurrent(),
                                                                             &writer.getLatest(), &writer.getSpare() })
    {
        EXPECT_EQ (c->getKernelLength(), 64);
        EXPECT_EQ (c->getBlockSize(), 64);
        EXPECT_EQ (c->getKernel()[0], 1.0f);
    }
}

TEST (FFTConvolverHandOver, PublishesTrimmedKernelsAtTheLatestOrANewBlockSize)
{
    ConcurrentObject<FFTConvolver> convolvers;
    std::vector<float> kernel (1000, 0.25f);
    std::fill (kernel.begin() + 700, kernel.end(), 5e-7f);
    {
        auto writer = convolvers.write();
        ASSERT_TRUE (FFTConvolverHandOver::publishKernel (writer, kernel.data(), 1000, 1e-6f));
        EXPECT_EQ (writer.getLatest().getKernelLength(), 700);
        EXPECT_EQ (writer.getLatest().getBlockSize(), 64); // the latest convolver's block size

        ASSERT_TRUE (FFTConvolverHandOver::publishBlockSize (writer, 100));
        EXPECT_EQ (writer.getLatest().getKernelLength(), 700);
        EXPECT_EQ (writer.getLatest().getBlockSize(), 128);
        EXPECT_EQ (writer.getLatest().getSegmentCount(), 6);

        // Refused kernels and block sizes publish nothing.
        EXPECT_FALSE (FFTConvolverHandOver::publishKernel (writer, nullptr, 100, 0.0f));
        EXPECT_FALSE (FFTConvolverHandOver::publishKernel (writer, kernel.data(), 0, 0.0f));
        EXPECT_FALSE (FFTConvolverHandOver::publishBlockSize (writer, 0));
        EXPECT_EQ (writer.getLatest().getBlockSize(), 128);

        ASSERT_TRUE (FFTConvolverHandOver::publishKernel (writer, FFTConvolver::dirac, 64, 0.0f));
        EXPECT_EQ (writer.getLatest().getBlockSize(), 128);
    }

    // Three publications before the next block: the reader takes the last one, with a clean state.
    EXPECT_EQ (convolvers.getCurrent().getKernelLength(), 64);
    EXPECT_EQ (convolvers.getCurrent().getBlockSize(), 64);
    ASSERT_TRUE (convolvers.adoptLatest());
    FFTConvolver& current = convolvers.getCurrent();
    EXPECT_EQ (current.getBlockSize(), 128);
    EXPECT_EQ (current.getKernelLength(), 64);
    const auto input = tessivar::test::noise (300, 9);
    std::vector<float> output (300);
    current.process (input.data(), output.data(), 300);
    for (std::size_t i = 0; i < input.size(); ++i)
        EXPECT_NEAR (output[i], input[i], 1e-6) << i;
}

//==================================================================================================
// Under ThreadSanitizer as well.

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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (400);
    for (int block = 0; block < 20000 && std::chrono::steady_clock::now() < deadline; ++block)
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
