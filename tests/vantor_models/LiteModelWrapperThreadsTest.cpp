#include "models/FloatLiteModelWrapper.h"
#include "models/LiteModelWrapper.h"

#include "FakeLiteModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace LiteModelWrapperThreadsTestFile
{

using tessivar::test::FakeLiteModel;

namespace
{
/** Renders blocks of ones while a second thread flips the pedal-board switch (the master mode), the model's "Status"
    and the sample rate. Each block must be wholly copied (1) or wholly processed (2); returns the blocks that are
    not. */
template <typename T, typename Wrapper>
int renderWhileFlipping (Wrapper& wrapper)
{
    std::atomic<bool> done{ false };
    std::thread flipper (
        [&wrapper, &done]
        {
            for (int turn = 0; !done.load(); ++turn)
            {
                wrapper.setMasterProcessingMode (turn % 3 == 0 ? 11 : 10);
                wrapper.setParameterValue (0, turn % 5 < 2 ? 0.3f : 0.8f);
                if (turn % 7 == 0)
                    wrapper.setSampleRate (turn % 2 == 0 ? 44100.0f : 48000.0f);
            }
        });

    std::vector<T> block (64);
    int bad = 0;
    for (int b = 0; b < 20000; ++b)
    {
        std::fill (block.begin(), block.end(), T (1));
        wrapper.processMono (block.data(), block.data(), 64);
        const T first = block[0];
        const bool whole = std::all_of (block.begin(), block.end(), [first] (T x) { return x == first; });
        if (!whole || (first != T (1) && first != T (2)))
            ++bad;
    }
    done = true;
    flipper.join();
    return bad;
}
} // namespace

TEST (LiteModelWrapperThreads, BypassSwitchesDuringARender)
{
    Vantor::LiteModelWrapper<FakeLiteModel<5>, 5> wrapper (44100.0f);
    EXPECT_EQ (renderWhileFlipping<double> (wrapper), 0);

    // Once the switches rest, the handlers are those of the last modes.
    wrapper.setMasterProcessingMode (10);
    wrapper.setParameterValue (0, 1.0f);
    double x = 1.0;
    wrapper.processMono (&x, &x, 1);
    EXPECT_EQ (x, 2.0);
}

TEST (LiteModelWrapperThreads, FloatWrapperBypassSwitchesDuringARender)
{
    Vantor::FloatLiteModelWrapper<FakeLiteModel<13>, 13> wrapper (44100.0f);
    EXPECT_EQ (renderWhileFlipping<float> (wrapper), 0);
}

} // namespace LiteModelWrapperThreadsTestFile
