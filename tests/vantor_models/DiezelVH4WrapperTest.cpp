/*
 * Checks that an amplifier wrapper passes parameter values and the sample rate on to the model
 * inside it, while its own parameter records stay without index or name.
 */
#include "models/DiezelVH4.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace DiezelVH4WrapperTestFile
{

TEST (DiezelVH4Wrapper, KeepsBlankRecordsAndForwardsToTheModel)
{
    Vantor::DiezelVH4 wrapper (176400.0f);
    const auto& model = wrapper.getModel();
    ASSERT_EQ (wrapper.getNumParameters(), 20);
    ASSERT_EQ (model.getNumParameters(), 20);
    // Index 10 is the one value moved off 0.5, so it must show up in the wrapper's record, the
    // model and the channel 3 tone stack.
    wrapper.setParameterValue (10, 0.25f);
    for (int i = 0; i < 20; ++i)
    {
        const auto* r = wrapper.getParameterRecord (i);
        EXPECT_EQ (r->index, -1);
        EXPECT_EQ (r->name, nullptr);
        EXPECT_EQ (r->value.load(), i == 10 ? 0.25f : 0.5f);
        EXPECT_EQ (r->defaultValue, 0.5f);
        EXPECT_EQ (model.getParameterRecord (i)->index, i);
    }
    EXPECT_STREQ (model.getParameterRecord (19)->name, "Pentodes Type");
    EXPECT_EQ (model.getParameterValue (10), 0.25f);
    EXPECT_EQ (model.getTonestackChannel3().getFilter()->getParameter (1), 0.25f);

    // The rate reaches the model's members.
    wrapper.setSampleRate (192000.0f);
    EXPECT_EQ (model.getNewtonStage (0).getSampleRate(), 192000.0);
    // 1920 samples are 10 ms at 192000 Hz.
    EXPECT_EQ (model.getTonestackChannel2().getCrossfadeLength(), 1920);
}

} // namespace DiezelVH4WrapperTestFile
