/*
 * Checks a float equaliser built around an inner model: its output must not depend on how the
 * signal is cut into blocks, and parameters, sample rate and bypass must reach the model and its
 * stages. The first test compares whole renders byte for byte, each from a new equaliser so that
 * no filter state carries over.
 */
#include "models/FocusriteIsa110.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FocusriteIsa110TestFile
{

namespace
{
std::vector<float> noise (int length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> x (static_cast<size_t> (length));
    for (float& v : x)
        v = uniform (generator);
    return x;
}

// Renders the input in consecutive pieces, the last one shorter if needed: 6000 samples at 512
// give 11 full blocks and one of 368. The block size must be positive, or the loop would not
// advance.
std::vector<float> render (const std::vector<float>& input, int block, bool announce)
{
    Vantor::FocusriteIsa110 equaliser (44100.0f);
    if (announce)
        equaliser.setBlockSize (block);
    equaliser.setParameterValue (3, 0.9f);
    equaliser.setParameterValue (4, 0.8f);
    equaliser.setParameterValue (8, 0.2f);
    std::vector<float> in (input), out (input.size());
    for (size_t done = 0; done < in.size(); done += static_cast<size_t> (block))
    {
        const int count = static_cast<int> (std::min (in.size() - done, static_cast<size_t> (block)));
        equaliser.processMono (in.data() + done, out.data() + done, count);
    }
    return out;
}
} // namespace

TEST (FocusriteIsa110, BlockSizesGiveIdenticalOutput)
{
    const std::vector<float> x = noise (6000, 3);
    // One sample per call, the finest possible split, serves as the reference.
    const std::vector<float> reference = render (x, 1, false);
    for (const int block : { 17, 512 })
    {
        const std::vector<float> y = render (x, block, false);
        EXPECT_EQ (std::memcmp (y.data(), reference.data(), y.size() * sizeof (float)), 0) << block;
    }
    const std::vector<float> y = render (x, 1024, true);
    EXPECT_EQ (std::memcmp (y.data(), reference.data(), y.size() * sizeof (float)), 0);

    // Silence or NaN throughout could also match byte for byte, so at least one finite, non-zero
    // sample is required.
    bool moving = false;
    for (const float v : reference)
        moving = moving || (v != 0.0f && std::isfinite (v));
    EXPECT_TRUE (moving);
}

TEST (FocusriteIsa110, ForwardsParametersRateAndReset)
{
    Vantor::FocusriteIsa110 equaliser (44100.0f);
    EXPECT_EQ (equaliser.getNumParameters(), 13);
    EXPECT_EQ (equaliser.getParameterRecord (12)->value.load(), 0.5f);
    auto& model = equaliser.getModel();

    equaliser.setParameterValue (1, 0.4f);
    EXPECT_EQ (model.getParameterValue (1), 0.4f);
    // The value must also arrive at the filter inside the high-pass stage, not just in the model's
    // parameter.
    EXPECT_EQ (model.getHiPassStage().getFilter()->getParameter (0), 0.4f);
    equaliser.setParameterValue (13, 0.9f); // not the model's
    // A value below 0.5 puts the model in mode 11, and the block processed at the end relies on
    // that still being set.
    equaliser.setParameterValue (0, 0.2f);
    EXPECT_EQ (model.getProcessingMode(), 11);

    equaliser.setSampleRate (96000.0f);
    EXPECT_EQ (model.getSampleRate(), 96000.0f);
    // 960 samples are 10 ms at 96000 Hz, so the stage has recomputed its length for the new rate.
    EXPECT_EQ (model.getLoShelvStage().getCrossfadeLength(), 960);
    EXPECT_EQ (model.getLmfBand().sampleRate, 96000.0f);

    // Bypassed model: the wrapper's block comes back unchanged.
    std::vector<float> x = noise (300, 9), y (300);
    equaliser.processMono (x.data(), y.data(), 300);
    EXPECT_EQ (std::memcmp (x.data(), y.data(), x.size() * sizeof (float)), 0);
    equaliser.resetMemory();
}

} // namespace FocusriteIsa110TestFile
