#include "VantorLib/core/HeapAlignedAVX.h"

#include "AllocationCounter.h"
#include "VantorLib/audio/AudioProcessorLite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace HeapAlignedAVXTestFile
{

namespace
{
using VantorLib::HeapAlignedAVX;

bool isAligned (const void* p, std::uintptr_t alignment)
{
    return reinterpret_cast<std::uintptr_t> (p) % alignment == 0;
}

/** A model on aligned storage that notes, first thing in its constructor, whether bytes it has not written read
    zero. Deleted through the lite base, as its owner does. */
template <std::size_t Alignment>
class alignas (Alignment) AlignedModel : public VantorLib::AudioProcessorLite<double>, public HeapAlignedAVX
{
public:
    explicit AlignedModel (bool fail = false) : VantorLib::AudioProcessorLite<double> (44100.0f, 8)
    {
        const volatile unsigned char* bytes = untouched;
        for (unsigned i = 0; i < sizeof (untouched); ++i)
            storageWasZero = storageWasZero && bytes[i] == 0;
        if (fail)
            throw std::runtime_error ("model construction failed");
        ++alive;
    }
    ~AlignedModel() override { --alive; }

    static inline int alive = 0;
    bool storageWasZero = true;

private:
    unsigned char untouched[200];
};
} // namespace

TEST (HeapAlignedAVX, StorageIsAlignedAndZeroFilled)
{
    for (std::size_t size : { 1u, 31u, 33u, 1000u, 65536u })
    {
        SCOPED_TRACE (size);
        // Dirty a block of the same size first, so that reused memory would show.
        void* dirty = HeapAlignedAVX::operator new (size);
        std::memset (dirty, 0xAB, size);
        HeapAlignedAVX::operator delete (dirty);

        auto* bytes = static_cast<unsigned char*> (HeapAlignedAVX::operator new (size));
        EXPECT_TRUE (isAligned (bytes, 32));
        EXPECT_EQ (std::vector<unsigned char> (bytes, bytes + size), std::vector<unsigned char> (size, 0));
        HeapAlignedAVX::operator delete (bytes);
    }
}

TEST (HeapAlignedAVX, ModelsAreBuiltOnZeroedAlignedStorageAndReleasedThroughTheirBase)
{
    {
        std::unique_ptr<VantorLib::AudioProcessorLite<double>> model (new AlignedModel<16>);
        auto& fresh = static_cast<AlignedModel<16>&> (*model);
        EXPECT_TRUE (isAligned (&fresh, 32));
        EXPECT_TRUE (fresh.storageWasZero);
        EXPECT_EQ (AlignedModel<16>::alive, 1);
    }
    EXPECT_EQ (AlignedModel<16>::alive, 0);

    // A class that asks for more than 32 bytes gets its own alignment.
    std::unique_ptr<VantorLib::AudioProcessorLite<double>> wide (new AlignedModel<128>);
    EXPECT_TRUE (isAligned (wide.get(), 128));
    EXPECT_TRUE (static_cast<AlignedModel<128>&> (*wide).storageWasZero);
}

TEST (HeapAlignedAVX, FailedConstructionReleasesTheStorage)
{
    // The sanitizer build's leak checker reports the storage if it stays allocated.
    EXPECT_THROW (static_cast<void> (new AlignedModel<16> (true)), std::runtime_error);
    EXPECT_THROW (static_cast<void> (new AlignedModel<64> (true)), std::runtime_error);

    tessivar::test::AllocationFailureScope failFirst (1);
    EXPECT_THROW (static_cast<void> (new AlignedModel<16>), std::bad_alloc);
    EXPECT_TRUE (failFirst.hasFailed());
    EXPECT_EQ (AlignedModel<16>::alive, 0);
}

} // namespace HeapAlignedAVXTestFile
