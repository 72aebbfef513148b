#include "models/BrannochReravuZoduzirir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace BrannochReravuZoduzirirWrapperTestFile
{

TEST (BrannochReravuZoduzirirWrapper, AlignedModelBlankRecordsAndForwarding)
{
    Vantor::BrannochReravuZoduzirir wrapper (44100.0f);
    auto& model = wrapper.getModel();
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (&model) % 32, 0u);
    ASSERT_EQ (wrapper.getNumParameters(), 26);

    wrapper.setParameterValue (23, 0.25f);
    for (int i = 0; i < 26; ++i)
    {
        const auto* r = wrapper.getParameterRecord (i);
        EXPECT_EQ (r->index, -1);
        EXPECT_EQ (r->name, nullptr);
        EXPECT_EQ (r->value.load(), i == 23 ? 0.25f : 0.5f);
    }
    EXPECT_EQ (model.getParameterValue (23), 0.25f);
    EXPECT_EQ (model.getReactiveB().getFilter()->getParameter (4), 0.25f);

    // The rate reaches the model (and with it the boost and the blockers, which start at 44.1 kHz).
    wrapper.setSampleRate (176400.0f);
    EXPECT_EQ (model.getSampleRate(), 176400.0f);
    EXPECT_EQ (model.getBoost().getSampleRate(), 176400.0f);
    EXPECT_EQ (model.getLeadDcBlocker().sampleRate, 176400.0);

    // Indices -1 and 26 change nothing: the next render equals that of a wrapper that never got them.
    Vantor::BrannochReravuZoduzirir other (44100.0f);
    other.setSampleRate (176400.0f);
    other.setParameterValue (23, 0.25f);
    wrapper.setParameterValue (-1, 0.9f);
    wrapper.setParameterValue (26, 0.9f);
    std::vector<double> a (4096), b (4096);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = b[i] = 0.3 * std::sin (0.01 * static_cast<double> (i));
    wrapper.processMono (a.data(), a.data(), 4096);
    other.processMono (b.data(), b.data(), 4096);
    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (double)), 0);

    // A memory reset reaches the model.
    wrapper.resetMemory();
    EXPECT_EQ (model.getLeadDcBlocker().lastInput, model.getLeadDcBlocker().idleInput);
}

} // namespace BrannochReravuZoduzirirWrapperTestFile
