#include "models/WayHugeSwollenPickleMKII.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace WayHugeSwollenPickleMKIIWrapperTestFile
{

// The wrapper holds nine blank records of its own and forwards rate, knobs, resets and mono blocks to its model.
TEST (FuzzPedalWrapper, ForwardsToTheModel)
{
    Vantor::WayHugeSwollenPickleMKII wrapper (44100.0f);
    auto& model = wrapper.getModel();
    EXPECT_EQ (wrapper.getNumParameters(), 9);
    EXPECT_EQ (wrapper.getParameterValue (4), 0.5f);

    wrapper.setParameterValue (4, 1.0f);
    EXPECT_EQ (model.getParameterValue (4), 1.0f);
    wrapper.setParameterValue (9, 0.3f); // outside the model's table: ignored
    wrapper.setParameterValue (-1, 0.3f);

    std::vector<double> block (64, 0.1), reference (64, 0.1);
    wrapper.processMono (block.data(), block.data(), 64);
    EXPECT_EQ (model.getComponents()[27], 1.0 / 470100.0);

    wrapper.setSampleRate (88200.0f);
    EXPECT_EQ (model.getSampleRate(), 88200.0f);
    EXPECT_EQ (model.getSolverSampleRate(), 88200.0f);

    // The model's own Status bypass applies through the wrapper.
    wrapper.setParameterValue (0, 0.2f);
    std::vector<double> in (64, 0.25), out (64, 0.0);
    wrapper.processMono (in.data(), out.data(), 64);
    EXPECT_EQ (in, out);

    wrapper.setParameterValue (0, 1.0f);
    wrapper.resetMemory();
    for (int node = 0; node < 20; ++node)
        EXPECT_EQ (model.getNodeHistory (node, 0), model.getReferenceNodeVoltages()[node]);
}

TEST (FuzzPedalWrapper, ProcessingAllocatesNothing)
{
    Vantor::WayHugeSwollenPickleMKII wrapper (176400.0f);
    std::vector<double> block (256);
    tessivar::test::AllocationScope scope;
    for (int b = 0; b < 32; ++b)
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 2.0 * std::sin (0.01 * static_cast<double> (b * 256 + static_cast<int> (i)));
        for (int knob = 1; knob < 9; ++knob)
            wrapper.setParameterValue (knob, static_cast<float> ((b + knob) % 5) / 4.0f);
        wrapper.processMono (block.data(), block.data(), 256);
    }
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace WayHugeSwollenPickleMKIIWrapperTestFile
