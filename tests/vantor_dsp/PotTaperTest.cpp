#include "vantor_dsp/overdrive/PotTaper.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace PotTaperTestFile
{

using Vantor::PotTaper;

// Every taper type at a few positions, in single precision: the values were computed from the curve definitions
// with numpy's float32 arithmetic (nine significant digits identify a float exactly).
TEST (PotTaper, EveryTypeMapsThePositionsOfItsDefinition)
{
    struct Case
    {
        int type;
        float position, expected;
    };
    const Case cases[] = {
        { 0, 0.25f, 0.25f },
        { 0, 0.75f, 0.75f },
        { 1, 0.25f, 0.0571428575f }, // v / (5.5 - 4.5 v)
        { 1, 0.5f, 0.15384616f },
        { 1, 0.75f, 0.352941185f },
        { 2, 0.25f, 0.647058845f }, // 5.5 v / (4.5 v + 1)
        { 2, 0.5f, 0.846153855f },
        { 2, 0.75f, 0.942857146f },
        { 3, 0.25f, 0.0769230798f },
        { 3, 0.5f, 0.5f },
        { 3, 0.75f, 0.923076928f },
        { 4, 0.25f, 0.423076928f },
        { 4, 0.5f, 0.5f },
        { 4, 0.75f, 0.576923072f },
        { 5, 0.25f, 0.0500000007f },
        { 5, 0.5f, 0.100000001f },
        { 5, 0.75f, 0.550000012f },
        { 6, 0.25f, 0.449999988f },
        { 6, 0.5f, 0.899999976f },
        { 6, 0.75f, 0.949999988f },
        // The upper segment of type 6 uses the factor 0.20000005, which 0.2 would miss here (0.921799958).
        { 6, 0.609f, 0.921800017f },
        { 7, 0.3f, 0.3f },
        { -1, 0.3f, 0.3f },
        { 99, 0.3f, 0.3f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PotTaper::apply (c.type, c.position), c.expected) << "type " << c.type << " at " << c.position;

    // Both ends stay put for every type.
    for (int type = -1; type <= 8; ++type)
    {
        EXPECT_EQ (PotTaper::apply (type, 0.0f), 0.0f) << type;
        EXPECT_FLOAT_EQ (PotTaper::apply (type, 1.0f), 1.0f) << type;
    }
}

} // namespace PotTaperTestFile
