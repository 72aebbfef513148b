/*
 * Runs one set of typed tests against three instances of the lite processor base: the library's in
 * double and the wrappers' in double and float. LiteProbe derives from the base under test, counts
 * the hook calls and adds a fixed offset in the processing hooks, so the output alone shows
 * whether a block was copied or processed. The fixture owns one probe, and its runAll sends a
 * short block through the three routings and reports the result as flags. The tests drive the
 * probe through the base's public calls and compare counters, records and flags with the expected
 * state.
 */
#include "models/AudioProcessorLite.h"

#include "AllocationCounter.h"
#include "VantorLib/audio/AudioProcessorLite.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioProcessorLiteTestFile
{

namespace
{
// LibraryDouble and WrapperDouble would otherwise be able to name one type, and the suite would
// run it twice while appearing to cover both.
static_assert (!std::is_same_v<VantorLib::AudioProcessorLite<double>, AudioProcessorLite<double>>,
               "the models' base and the wrappers' base are distinct types");

/** A lite processor whose hooks count their calls and whose processing hooks leave a mark: mono out = in + 1;
    mono to stereo out = in + 1, in + 2; stereo out = left + 1, right + 2. */
template <typename Base>
class LiteProbe : public Base
{
public:
    using T = typename Base::SampleType;

    LiteProbe (float rate, int numParameters) : Base (rate, numParameters) {}

    using Base::applyAllParameters;
    using Base::setParameterRecord;

    int rateCalls = 0, blockSizeCalls = 0, parameterCalls = 0, resetCalls = 0;
    float lastRate = 0.0f;
    // lastIndex starts at -2, a value no test passes as an index, so it can't be mistaken for a
    // recorded call with -1 or a valid index.
    int lastBlockSize = 0, lastIndex = -2;
    float lastValue = 0.0f;
    std::vector<int> appliedIndices;

protected:
    void onSampleRateChange (float rate) override
    {
        ++rateCalls;
        lastRate = rate;
    }
    void onBlockSizeChange (int size) override
    {
        ++blockSizeCalls;
        lastBlockSize = size;
    }
    void onParameterValueChange (int index, float value) override
    {
        ++parameterCalls;
        lastIndex = index;
        lastValue = value;
        // Recording is opt-in because push_back may allocate, and the allocation test calls
        // setParameterValue inside its counting scope.
        if (recordApplied)
            appliedIndices.push_back (index);
    }
    void onMemoryReset() override { ++resetCalls; }

    void onProcessMono (T* in, T* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i] + T (1);
    }
    void onProcessMonoToStereo (T* in, T* outLeft, T* outRight, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            // The input is read before either output is written, so the hook also works with
            // outLeft equal to in. Otherwise the right channel would get in + 3 instead of in + 2.
            const T x = in[i];
            outLeft[i] = x + T (1);
            outRight[i] = x + T (2);
        }
    }
    void onProcessStereo (T* inLeft, T* inRight, T* outLeft, T* outRight, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            outLeft[i] = inLeft[i] + T (1);
            outRight[i] = inRight[i] + T (2);
        }
    }

public:
    bool recordApplied = false;
};

// The type list holds small tag types instead of the bases themselves: the fixture takes the base
// from L::Base, and LiteNames picks the test name from the tag.
struct LibraryDouble
{
    using Base = VantorLib::AudioProcessorLite<double>;
};
struct WrapperDouble
{
    using Base = AudioProcessorLite<double>;
};
struct WrapperFloat
{
    using Base = AudioProcessorLite<float>;
};

// GoogleTest calls GetName for the suffix of a typed suite. A further instance needs its own
// branch here, as the last one labels anything unknown as WrapperFloat.
struct LiteNames
{
    template <typename L>
    static std::string GetName (int)
    {
        if constexpr (std::is_same_v<L, LibraryDouble>)
            return "VantorLibDouble";
        else if constexpr (std::is_same_v<L, WrapperDouble>)
            return "WrapperDouble";
        else
            return "WrapperFloat";
    }
};

template <typename L>
class AudioProcessorLiteTwins : public ::testing::Test
{
protected:
    using Probe = LiteProbe<typename L::Base>;
    using T = typename Probe::T;

    // GoogleTest builds a new fixture for each test, so counters, modes and records start fresh.
    // Three parameters make 0 to 2 the valid indices and 3 the first one outside.
    Probe probe{ 44100.0f, 3 };

    /** Runs all three routings on the block {0.5, -0.25} and says whether each copied (true) or processed. */
    struct Routings
    {
        bool mono, monoToStereo, stereo;
    };
    Routings runAll()
    {
        // These values and their sums with 1 and 2 are exact in float and double, so == is enough:
        // -0.25 becomes 0.75 on the left and 1.75 on the right. The right input differs from the
        // left one, so a stereo copy that took both outputs from the left input would fail.
        T in[2] = { T (0.5), T (-0.25) }, inRight[2] = { T (0.75), T (-0.5) };
        T out[2], left[2], right[2];
        probe.processMono (in, out, 2);
        const bool mono = out[0] == in[0] && out[1] == in[1];
        // Output that is neither a plain copy nor the marked result fails here, so a false flag
        // really means that the hook ran and not that the buffer held something else.
        EXPECT_TRUE (mono || (out[0] == in[0] + T (1) && out[1] == in[1] + T (1)));
        probe.processMonoToStereo (in, left, right, 2);
        const bool monoToStereo = left[1] == in[1] && right[1] == in[1];
        EXPECT_TRUE (monoToStereo || (left[1] == in[1] + T (1) && right[1] == in[1] + T (2)));
        probe.processStereo (in, inRight, left, right, 2);
        const bool stereo = left[1] == in[1] && right[1] == inRight[1];
        EXPECT_TRUE (stereo || (left[1] == in[1] + T (1) && right[1] == inRight[1] + T (2)));
        return { mono, monoToStereo, stereo };
    }
};
using LiteInstances = ::testing::Types<LibraryDouble, WrapperDouble, WrapperFloat>;
TYPED_TEST_SUITE (AudioProcessorLiteTwins, LiteInstances, LiteNames);

TYPED_TEST (AudioProcessorLiteTwins, ConstructionLeavesBlankRecordsAndNormalMode)
{
    auto& p = this->probe;
    EXPECT_EQ (p.getSampleRate(), 44100.0f);
    EXPECT_EQ (p.getBlockSize(), 0);
    EXPECT_EQ (p.getProcessingMode(), 10);
    EXPECT_EQ (p.getMasterProcessingMode(), 10);
    ASSERT_EQ (p.getNumParameters(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto* record = p.getParameterRecord (i);
        ASSERT_NE (record, nullptr);
        EXPECT_EQ (record->index, -1);
        EXPECT_EQ (record->name, nullptr);
        EXPECT_EQ (record->value.load(), 0.5f);
        EXPECT_EQ (record->defaultValue, 0.5f);
    }
    EXPECT_EQ (p.getParameterRecord (-1), nullptr);
    EXPECT_EQ (p.getParameterRecord (3), nullptr);
    const auto routings = this->runAll();
    EXPECT_FALSE (routings.mono || routings.monoToStereo || routings.stereo);
    // The counters only go up, so a zero sum means that each of them is zero. The runAll call
    // before doesn't disturb this, since the processing hooks count nothing.
    EXPECT_EQ (p.parameterCalls + p.rateCalls + p.blockSizeCalls + p.resetCalls, 0);

    // A negative parameter count is expected to act as zero: no records, and setting or applying
    // parameters reaches no hook.
    typename TestFixture::Probe none (48000.0f, -5);
    EXPECT_EQ (none.getNumParameters(), 0);
    EXPECT_EQ (none.getParameterRecord (0), nullptr);
    none.setParameterValue (0, 1.0f);
    none.applyAllParameters();
    EXPECT_EQ (none.parameterCalls, 0);
}

TYPED_TEST (AudioProcessorLiteTwins, RateAndBlockSizeAreStoredAndAnnouncedEveryTime)
{
    auto& p = this->probe;
    // This repeats the construction rate on purpose. The hook must run even when nothing changes,
    // hence three calls for two distinct rates; the block size below does the same with its
    // initial 0.
    p.setSampleRate (44100.0f);
    p.setSampleRate (96000.0f);
    p.setSampleRate (96000.0f);
    EXPECT_EQ (p.rateCalls, 3);
    EXPECT_EQ (p.lastRate, 96000.0f);
    EXPECT_EQ (p.getSampleRate(), 96000.0f);

    p.setBlockSize (0);
    p.setBlockSize (256);
    p.setBlockSize (256);
    EXPECT_EQ (p.blockSizeCalls, 3);
    EXPECT_EQ (p.lastBlockSize, 256);
    EXPECT_EQ (p.getBlockSize(), 256);

    p.resetMemory();
    EXPECT_EQ (p.resetCalls, 1);
}

TYPED_TEST (AudioProcessorLiteTwins, ParameterValuesOfValidIndicesOnly)
{
    auto& p = this->probe;
    // The two nearest indices outside the range and the two extremes of int, the latter to catch
    // index arithmetic that overflows or wraps.
    for (int index : { -1, 3, INT_MIN, INT_MAX })
    {
        p.setParameterValue (index, 0.9f);
        EXPECT_EQ (p.parameterCalls, 0) << index;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (p.getParameterValue (i), 0.5f);
    // Reading outside the range gives 0, which differs from the 0.5 of a blank record.
    EXPECT_EQ (p.getParameterValue (-1), 0.0f);

    p.setParameterValue (2, 0.125f);
    EXPECT_EQ (p.parameterCalls, 1);
    EXPECT_EQ (p.lastIndex, 2);
    EXPECT_EQ (p.lastValue, 0.125f);
    EXPECT_EQ (p.getParameterValue (2), 0.125f);
    EXPECT_EQ (p.getParameterRecord (2)->index, -1) << "only the value of a record changes";
    EXPECT_EQ (p.getParameterRecord (2)->defaultValue, 0.5f);

    // NaN is stored and passed on; the processor's hooks deal with it.
    p.setParameterValue (1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (p.parameterCalls, 2);
    EXPECT_TRUE (std::isnan (p.lastValue));
    EXPECT_TRUE (std::isnan (p.getParameterValue (1)));

    // A model fills its records, then applies them in index order.
    p.setParameterRecord (0, "Status", 1.0f, 1.0f);
    // Value and default differ here so that swapping them would show, and a null name is accepted
    // as it stands. The call for index 3 below must leave no trace in the order checked at the
    // end.
    p.setParameterRecord (1, nullptr, 0.2f, 0.3f);
    p.setParameterRecord (2, "Gain", 0.7f, 0.7f);
    p.setParameterRecord (3, "Outside", 0.1f, 0.1f);
    EXPECT_EQ (p.getParameterRecord (1)->index, 1);
    EXPECT_EQ (p.getParameterRecord (1)->name, nullptr);
    EXPECT_EQ (p.getParameterRecord (1)->value.load(), 0.2f);
    EXPECT_EQ (p.getParameterRecord (1)->defaultValue, 0.3f);
    EXPECT_STREQ (p.getParameterRecord (2)->name, "Gain");
    // Switched on only now, so appliedIndices holds nothing from the earlier setParameterValue
    // calls.
    p.recordApplied = true;
    p.applyAllParameters();
    EXPECT_EQ (p.appliedIndices, (std::vector<int>{ 0, 1, 2 }));
    EXPECT_EQ (p.lastValue, 0.7f);
}

// The effective mode is the master mode unless that is 10; 10 selects the processing hooks, 11 the copies, any other
// effective mode keeps the handlers there are. No hook runs on a mode change.
TYPED_TEST (AudioProcessorLiteTwins, ModesSelectTheHandlers)
{
    struct Step
    {
        bool master;
        int mode;
        bool copies;
    };
    // Each row depends on the state left by the rows before it, so the order matters. For example,
    // master 12 arrives while copying and keeps the copies; mode 10 then changes nothing, because
    // the effective mode is still 12; master 10 makes mode 10 effective and processing returns. In
    // the last row master 10 uncovers the mode 11 that was set while the master was -1.
    const Step steps[] = {
        { false, 11, true }, { false, 11, true }, { false, 10, false }, { true, 11, true },   { false, 11, true },
        { false, 10, true }, { true, 10, false }, { false, 11, true },  { true, 12, true },   { false, 10, true },
        { true, 10, false }, { true, 13, false }, { false, 11, false }, { false, 14, false }, { true, 11, true },
        { true, 10, true },  { false, 9, true },  { false, 10, false }, { true, -1, false },  { false, 11, false },
        { true, 10, true },
    };
    auto& p = this->probe;
    int number = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE ("step " + std::to_string (number++));
        if (step.master)
            p.setMasterProcessingMode (step.mode);
        else
            p.setProcessingMode (step.mode);
        EXPECT_EQ (step.master ? p.getMasterProcessingMode() : p.getProcessingMode(), step.mode);
        const auto routings = this->runAll();
        EXPECT_EQ (routings.mono, step.copies);
        EXPECT_EQ (routings.monoToStereo, step.copies);
        EXPECT_EQ (routings.stereo, step.copies);
    }
    EXPECT_EQ (p.parameterCalls + p.rateCalls + p.blockSizeCalls + p.resetCalls, 0);
}

TYPED_TEST (AudioProcessorLiteTwins, BypassCopiesInPlaceAndIgnoresEmptyBlocks)
{
    using T = typename TestFixture::T;
    auto& p = this->probe;
    p.setMasterProcessingMode (11);

    std::vector<T> a{ T (1), T (-2), T (3) }, b{ T (4), T (5), T (-6) };
    const auto a0 = a, b0 = b;
    p.processMono (a.data(), a.data(), 3);
    EXPECT_EQ (a, a0);
    p.processStereo (a.data(), b.data(), a.data(), b.data(), 3);
    EXPECT_EQ (a, a0);
    EXPECT_EQ (b, b0);
    // The left output is the input itself and the right one is another buffer, so b must end up
    // with a's samples while a stays as it was.
    p.processMonoToStereo (a.data(), a.data(), b.data(), 3);
    EXPECT_EQ (a, a0);
    EXPECT_EQ (b, a0);

    std::vector<T> in{ T (7), T (8) }, out{ T (-1), T (-1) }, other{ T (-1), T (-1) };
    // The outputs are filled with -1, which occurs nowhere in the input, so even one copied sample
    // would show. INT_MIN catches a count that is converted to an unsigned size.
    for (int n : { 0, -1, INT_MIN })
    {
        p.processMono (in.data(), out.data(), n);
        p.processMonoToStereo (in.data(), out.data(), other.data(), n);
        p.processStereo (in.data(), in.data(), out.data(), other.data(), n);
        EXPECT_EQ (out, (std::vector<T>{ T (-1), T (-1) })) << n;
        EXPECT_EQ (other, (std::vector<T>{ T (-1), T (-1) })) << n;
    }
}

TYPED_TEST (AudioProcessorLiteTwins, ProcessingAndModeChangesDoNotAllocate)
{
    using T = typename TestFixture::T;
    auto& p = this->probe;
    std::vector<T> in (512, T (0.25)), left (512), right (512);
    // The scope opens after the buffers are built, so their own allocations stay out of the count.
    tessivar::test::AllocationScope scope;
    for (int round = 0; round < 4; ++round)
    {
        // Rounds 0 and 2 copy, the latter through the master mode as well, and rounds 1 and 3
        // process, so both sets of handlers and the switches between them run inside the scope.
        p.setProcessingMode (round % 2 == 0 ? 11 : 10);
        p.setMasterProcessingMode (round == 2 ? 11 : 10);
        p.setParameterValue (round % 3, 0.1f * static_cast<float> (round));
        p.processMono (in.data(), left.data(), 512);
        p.processMonoToStereo (in.data(), left.data(), right.data(), 512);
        p.processStereo (in.data(), in.data(), left.data(), right.data(), 512);
    }
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace

} // namespace AudioProcessorLiteTestFile
