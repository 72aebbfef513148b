#include "models/DiezelVH4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace DiezelVH4WrapperTestFile
{

TEST (DiezelVH4Wrapper, KeepsBlankRecordsAndForwardsToTheModel)
{
    Vantor::DiezelVH4 wrapper (176400.0f);
    const auto& model = wrapper.getModel();
    ASSERT_EQ (wrapper.getNumParameters(), 20);
    ASSERT_EQ (model.getNumParameters(), 20);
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
    EXPECT_EQ (model.getTonestackChannel2().getCrossfadeLength(), 1920);

    // Indices -1 and 20 change nothing: the next render equals that of a wrapper that never got them.
    Vantor::DiezelVH4 other (176400.0f);
    other.setParameterValue (10, 0.25f);
    other.setSampleRate (192000.0f);
    wrapper.setParameterValue (-1, 0.9f);
    wrapper.setParameterValue (20, 0.9f);
    std::vector<double> a (4096), b (4096);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = b[i] = 0.3 * std::sin (0.01 * static_cast<double> (i));
    wrapper.processMono (a.data(), a.data(), 4096);
    other.processMono (b.data(), b.data(), 4096);
    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (double)), 0);
}

} // namespace DiezelVH4WrapperTestFile
