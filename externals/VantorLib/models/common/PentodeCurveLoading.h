#pragma once

#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"

#include <cstdint>
#include <iterator>

namespace VantorLib
{

/** The curve tables of one side of a push-pull pair: grid current, screen current and plate voltage (x and y arrays;
    the screen-current and plate-voltage tables share their grid and count). */
struct PentodeCurveSide
{
    const double *gridX, *gridY, *screenX, *screenY, *plateX, *plateY;
    std::int32_t gridCount, mainCount;
};

/** The side of a model's generated curve namespace (VantorLib::<Model>Curves), by type and side name:
    VANTORLIB_PENTODE_CURVE_SIDE (Peavey5150IICurves, el34, push). */
#define VANTORLIB_PENTODE_CURVE_SIDE(curves, type, side)                                                               \
    ::VantorLib::PentodeCurveSide                                                                                      \
    {                                                                                                                  \
        curves::type##_grid_current_##side##_x, curves::type##_grid_current_##side##_y,                                \
            curves::type##_screen_current_##side##_x, curves::type##_screen_current_##side##_y,                        \
            curves::type##_plate_voltage_##side##_x, curves::type##_plate_voltage_##side##_y,                          \
            static_cast<std::int32_t> (std::size (curves::type##_grid_current_##side##_x)),                            \
            static_cast<std::int32_t> (std::size (curves::type##_plate_voltage_##side##_x))                            \
    }

/** Loads the tables of pentode types 0 .. numTypes - 1 (push side, then pull side of each) into the power stage's
    pairs, per type in the order grid current push, pull; screen current push, pull; plate voltage push, pull. Each
    stage copies its tables (construction only). */
inline void loadPentodeCurveTables (ParametricPushPullPentodeCoupledStages& power, const PentodeCurveSide (*sides)[2],
                                    int numTypes)
{
    for (int t = 0; t < numTypes; ++t)
    {
        PushPullPentodeCoupledStages& pair = *power.getPair (t);
        PushPullPentodeStage* stages[2] = { &pair.getPushStage(), &pair.getPullStage() };
        for (int s = 0; s < 2; ++s)
            stages[s]->initGridCurrentInterpolator (sides[t][s].gridX, sides[t][s].gridY, sides[t][s].gridCount);
        for (int s = 0; s < 2; ++s)
            stages[s]->initScreenCurrentInterpolator (sides[t][s].screenX, sides[t][s].screenY, sides[t][s].mainCount);
        for (int s = 0; s < 2; ++s)
            stages[s]->initPlateVoltageInterpolator (sides[t][s].plateX, sides[t][s].plateY, sides[t][s].mainCount);
    }
}

} // namespace VantorLib
