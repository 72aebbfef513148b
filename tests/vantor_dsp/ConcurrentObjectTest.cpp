/*
 * Pins down how a ConcurrentObject hands values from a writer to a reader, first with small
 * records and then with FFTConvolver instances. A writer obtained from write() or tryWrite() fills
 * getSpare() and calls publish(); the reader keeps seeing its old getCurrent() until adoptLatest()
 * switches it to the last publication. Most tests play both roles in turn on one thread, which
 * makes each order of steps repeatable. The last group goes through FFTConvolverHandOver, which
 * prepares and publishes convolvers by way of the same writer.
 */
#include "vantor_dsp/convolution/ConcurrentObject.h"
#include "vantor_dsp/convolution/FFTConvolverHandOver.h"

#include "AllocationCounter.h"
#include "ParameterChange.h"
#include "ReferenceFiles.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ConcurrentObjectTestFile
{

using tessivar::test::ParameterChange;
using Vantor::ConcurrentObject;
using Vantor::FFTConvolver;
using Vantor::FFTConvolverHandOver;

namespace
{
// A minimal target for the pointer test, which compares addresses and does not read the id.
struct Handler
{
    int id = 0;
};
} // namespace

// Before the first publication, the reader's value and the writer's latest and spare values all
// equal the constructor argument, and there is nothing to adopt.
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
        // getSpare() is called again for each publication, because publishing gives the instance
        // away and makes another one the spare. The 0.25 is replaced before the reader adopts, so
        // it is not seen there.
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
    // The fixed seed makes a failure repeatable. About two steps in three publish, so the run
    // contains several publications in a row as well as adoptions with nothing new.
    std::mt19937 random (5);
    float lastPublished = -1.0f;
    for (int step = 0; step < 2000; ++step)
    {
        if (random() % 3 != 0)
        {
            auto writer = entry.write();
            // Compared by address, here and once more after publish(), since publishing changes
            // which instance is the spare. Sharing an instance would let a writer alter data while
            // the reader uses it.
            ASSERT_NE (&writer.getSpare(), &entry.getCurrent()) << step;
            writer.getSpare() = { 0, static_cast<float> (step) };
            writer.publish();
            lastPublished = static_cast<float> (step);
            EXPECT_EQ (writer.getLatest().value, lastPublished);
            ASSERT_NE (&writer.getSpare(), &entry.getCurrent()) << step;
        }
        else
        {
            // Asked before adopting, because the adoption resets the answer. The current value
            // must equal the last publication in either case: if nothing is new, it was adopted
            // earlier.
            const bool fresh = entry.hasNewPublication();
            EXPECT_EQ (entry.adoptLatest(), fresh);
            EXPECT_EQ (entry.getCurrent().value, lastPublished) << step;
        }
    }
}

// A writer holds the right to write for as long as it lives. While first exists, tryWrite()
// returns a writer that tests false; the end of the block releases it and third succeeds.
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
    // Both flags start with the opposite of the expected result, so they pass only if the thread
    // has really set them.
    bool convolverWriter = true;
    bool recordWriter = false;
    std::thread audio (
        [&]
        {
            // Marks the thread for the lifetime of this object. Using a separate thread leaves the
            // test's own thread unmarked, which the last part of the test needs.
            const Vantor::AudioThread::Scope audioThread;
            // The writer is a temporary that ends with the statement, so nothing is still held
            // when the test asks for one itself.
            convolverWriter = static_cast<bool> (convolvers.tryWrite());
            recordWriter = static_cast<bool> (record.tryWrite());
        });
    // Joining comes before the checks because the flags are plain bools: it orders the thread's
    // writes before these reads.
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
    // Declared before the hand-over, so both handlers outlive the object that stores pointers to
    // them.
    const Handler a{ 1 }, b{ 2 };
    ConcurrentObject<const Handler*> handOver (&a);
    EXPECT_EQ (handOver.getCurrent(), &a);
    {
        auto writer = handOver.tryWrite();
        ASSERT_TRUE (writer);
        writer.getSpare() = &b;
        writer.publish();
    }
    // Publishing alone does not move the reader; the pointer changes at the adoption.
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
    // The kernel and this buffer are prepared before the counting scope begins, since building
    // them may allocate.
    auto buffer = tessivar::test::noise (512, 4);
    tessivar::test::AllocationScope scope;
    // The first round adopts the published convolver and the other three find nothing new, so both
    // cases are measured. Processing runs in place on the first 128 samples, one block of the size
    // published above.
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
    // Checks the reader's instance, the latest and the spare, so a convolver is usable before
    // anything has been published.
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
    // The last 300 values lie below the threshold of 1e-6 passed to publishKernel(), so the kernel
    // is trimmed from 1000 to 700.
    std::fill (kernel.begin() + 700, kernel.end(), 5e-7f);
    {
        auto writer = convolvers.write();
        ASSERT_TRUE (FFTConvolverHandOver::publishKernel (writer, kernel.data(), 1000, 1e-6f));
        EXPECT_EQ (writer.getLatest().getKernelLength(), 700);
        EXPECT_EQ (writer.getLatest().getBlockSize(), 64); // the latest convolver's block size

        // A block size of 100 is rounded up to the power of two 128. The 700 kernel values then
        // need 6 segments, as five cover just 640.
        ASSERT_TRUE (FFTConvolverHandOver::publishBlockSize (writer, 100));
        EXPECT_EQ (writer.getLatest().getKernelLength(), 700);
        EXPECT_EQ (writer.getLatest().getBlockSize(), 128);
        EXPECT_EQ (writer.getLatest().getSegmentCount(), 6);

        // Refused kernels and block sizes publish nothing.
        EXPECT_FALSE (FFTConvolverHandOver::publishKernel (writer, nullptr, 100, 0.0f));
        EXPECT_FALSE (FFTConvolverHandOver::publishKernel (writer, kernel.data(), 0, 0.0f));
        EXPECT_FALSE (FFTConvolverHandOver::publishBlockSize (writer, 0));
        EXPECT_EQ (writer.getLatest().getBlockSize(), 128);

        // No block size is given, so the new kernel takes over the 128 of the latest convolver
        // rather than the initial 64.
        ASSERT_TRUE (FFTConvolverHandOver::publishKernel (writer, FFTConvolver::dirac, 64, 0.0f));
        EXPECT_EQ (writer.getLatest().getBlockSize(), 128);
    }

    // Three publications before the next block: the reader takes the last one, with a clean state.
    EXPECT_EQ (convolvers.getCurrent().getKernelLength(), 64);
    // The reader still has its initial convolver, whose block size of 64 tells it apart from the
    // published ones.
    EXPECT_EQ (convolvers.getCurrent().getBlockSize(), 64);
    ASSERT_TRUE (convolvers.adoptLatest());
    FFTConvolver& current = convolvers.getCurrent();
    EXPECT_EQ (current.getBlockSize(), 128);
    EXPECT_EQ (current.getKernelLength(), 64);
    // 300 samples are two blocks of 128 and a rest of 44, so a partial block is covered too. The
    // Dirac must return the input without delay; remains of the 700-value kernel would show up as
    // a difference. The tolerance allows for rounding in the transforms.
    const auto input = tessivar::test::noise (300, 9);
    std::vector<float> output (300);
    current.process (input.data(), output.data(), 300);
    for (std::size_t i = 0; i < input.size(); ++i)
        EXPECT_NEAR (output[i], input[i], 1e-6) << i;
}

} // namespace ConcurrentObjectTestFile
