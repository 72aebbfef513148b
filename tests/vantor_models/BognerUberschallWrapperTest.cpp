#include "models/BognerUberschall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace BognerUberschallWrapperTestFile
{

TEST (BognerUberschallWrapper, KeepsBlankRecordsAndIgnoresIndicesOutsideTheModel)
{
    Vantor::BognerUberschall wrapper (176400.0f);
    const auto& model = wrapper.getModel();
    ASSERT_EQ (wrapper.getNumParameters(), 19);
    wrapper.setParameterValue (9, 0.25f);
    for (int i = 0; i < 19; ++i)
    {
        const auto* r = wrapper.getParameterRecord (i);
        EXPECT_EQ (r->index, -1);
        EXPECT_EQ (r->name, nullptr);
        EXPECT_EQ (r->value.load(), i == 9 ? 0.25f : 0.5f);
        EXPECT_EQ (r->defaultValue, 0.5f);
    }
    EXPECT_EQ (model.getParameterValue (9), 0.25f);
    EXPECT_EQ (model.getParameterValue (1), 0.0f);
    EXPECT_EQ (model.getTonestackLead().getFilter()->getParameter (0), 0.25f);

    // Indices -1 and 19 change nothing: the next render equals that of a wrapper that never got them.
    Vantor::BognerUberschall other (176400.0f);
    other.setParameterValue (9, 0.25f);
    for (auto* w : { &wrapper, &other })
        w->setParameterValue (1, 1.0f);
    wrapper.setParameterValue (-1, 0.9f);
    wrapper.setParameterValue (19, 0.9f);
    std::vector<double> a (4096), b (4096);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = b[i] = 0.3 * std::sin (0.01 * static_cast<double> (i));
    wrapper.processMono (a.data(), a.data(), 4096);
    other.processMono (b.data(), b.data(), 4096);
    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (double)), 0);
}

} // namespace BognerUberschallWrapperTestFile
