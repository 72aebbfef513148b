#include "VantorLib/models/placeholders/PlaceholderAmpModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PlaceholderAmpModelTestFile
{

using Mode = VantorLib::AudioProcessorLite<double>::ProcessingMode;

// The model contract and nothing else: "Status" first and on, the other records unnamed at 0.5, the status switching
// the own mode, the output equal to the input whatever the mode and the records.
TEST (PlaceholderAmpModel, KeepsTheModelContractAndPassesItsInput)
{
    VantorLib::PlaceholderAmpModel<23> model (88200.0f);
    ASSERT_EQ (model.getNumParameters(), 23);
    EXPECT_STREQ (model.getParameterRecord (0)->name, "Status");
    EXPECT_EQ (model.getParameterValue (0), 1.0f);
    for (int i = 1; i < 23; ++i)
    {
        EXPECT_EQ (model.getParameterRecord (i)->name, nullptr) << i;
        EXPECT_EQ (model.getParameterRecord (i)->index, i);
        EXPECT_EQ (model.getParameterValue (i), 0.5f) << i;
        EXPECT_EQ (model.getParameterRecord (i)->defaultValue, 0.5f) << i;
    }
    EXPECT_EQ (model.getProcessingMode(), Mode::Normal);

    const std::vector<double> x{ 0.5, -1.0, 1e-300, 3.0, -0.0 };
    const struct
    {
        float status;
        int mode;
    } cases[] = { { 1.0f, Mode::Normal },
                  { 0.49f, Mode::Bypass },
                  { 0.5f, Mode::Normal },
                  { std::numeric_limits<float>::quiet_NaN(), Mode::Bypass } };
    for (const auto& c : cases)
    {
        model.setParameterValue (0, c.status);
        model.setParameterValue (7, 0.9f);
        EXPECT_EQ (model.getProcessingMode(), c.mode) << c.status;
        std::vector<double> out (x.size(), 7.0), inPlace = x;
        model.processMono (const_cast<double*> (x.data()), out.data(), static_cast<int> (x.size()));
        model.processMono (inPlace.data(), inPlace.data(), static_cast<int> (x.size()));
        EXPECT_EQ (out, x) << c.status;
        EXPECT_EQ (inPlace, x) << c.status;
    }
}

} // namespace PlaceholderAmpModelTestFile
