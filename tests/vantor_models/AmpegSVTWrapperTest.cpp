#include "models/AmpegSVT.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace AmpegSVTWrapperTestFile
{

TEST (AmpegSVTWrapper, KeepsBlankRecordsAndForwardsToTheModel)
{
    Vantor::AmpegSVT wrapper (176400.0f);
    const auto& model = wrapper.getModel();
    ASSERT_EQ (wrapper.getNumParameters(), 17);
    ASSERT_EQ (model.getNumParameters(), 17);
    wrapper.setParameterValue (9, 0.25f);
    wrapper.setParameterValue (17, 0.25f); // outside the model: nothing
    for (int i = 0; i < 17; ++i)
    {
        const auto* r = wrapper.getParameterRecord (i);
        EXPECT_EQ (r->index, -1);
        EXPECT_EQ (r->name, nullptr);
        EXPECT_EQ (r->value.load(), i == 9 ? 0.25f : 0.5f);
        EXPECT_EQ (r->defaultValue, 0.5f);
        EXPECT_EQ (model.getParameterRecord (i)->index, i);
    }
    EXPECT_STREQ (model.getParameterRecord (16)->name, "Pentodes Type");
    EXPECT_EQ (model.getParameterValue (9), 0.25f);
    EXPECT_EQ (model.getTonestackFilter().getFilter()->getParameter (1), 0.25f);

    // The rate reaches the model's members, the voicing filters included.
    wrapper.setSampleRate (192000.0f);
    EXPECT_EQ (model.getTriodeStage().getSampleRate(), 192000.0);
    EXPECT_EQ (model.getTonestackFilter().getCrossfadeLength(), 1920);
    EXPECT_EQ (model.getBlockFilter (1).sampleRate, 192000.0f);

    // Mono blocks go through the model's chain, times its output gain.
    std::vector<double> x (64, 0.0);
    x[0] = 1.0;
    wrapper.processMono (x.data(), x.data(), 64);
    double energy = 0.0;
    for (double v : x)
        energy += v * v;
    EXPECT_GT (energy, 0.0);
}

} // namespace AmpegSVTWrapperTestFile
