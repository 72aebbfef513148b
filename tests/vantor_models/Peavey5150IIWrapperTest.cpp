#include "models/Peavey5150II.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace Peavey5150IIWrapperTestFile
{

TEST (Peavey5150IIWrapper, KeepsBlankRecordsAndIgnoresIndicesOutsideTheModel)
{
    Vantor::Peavey5150II wrapper (176400.0f);
    const auto& model = wrapper.getModel();
    ASSERT_EQ (wrapper.getNumParameters(), 13);
    wrapper.setParameterValue (3, 0.25f);
    for (int i = 0; i < 13; ++i)
    {
        const auto* r = wrapper.getParameterRecord (i);
        EXPECT_EQ (r->index, -1);
        EXPECT_EQ (r->name, nullptr);
        EXPECT_EQ (r->value.load(), i == 3 ? 0.25f : 0.5f);
        EXPECT_EQ (r->defaultValue, 0.5f);
    }
    EXPECT_EQ (model.getParameterValue (3), 0.25f);
    EXPECT_EQ (model.getTonestack().getFilter()->getParameter (1), 0.25f);

    // Indices -1 and 13 change nothing: the next render equals that of a wrapper that never got them.
    Vantor::Peavey5150II other (176400.0f);
    other.setParameterValue (3, 0.25f);
    wrapper.setParameterValue (-1, 0.9f);
    wrapper.setParameterValue (13, 0.9f);
    std::vector<double> a (4096), b (4096);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = b[i] = 0.3 * std::sin (0.01 * static_cast<double> (i));
    wrapper.processMono (a.data(), a.data(), 4096);
    other.processMono (b.data(), b.data(), 4096);
    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (double)), 0);
}

} // namespace Peavey5150IIWrapperTestFile
