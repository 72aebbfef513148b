#pragma once

#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"

#include <cstdint>
#include <iterator>

namespace VantorLib
{

/** The generated curve tables of one side (push or pull) of one pentode type: grid current on its own grid, screen
    current and plate voltage on the main grid. */
struct PentodeCurveSide
{
    const double *gridX, *gridY, *screenX, *screenY, *plateX, *plateY;
    std::int32_t gridCount, mainCount;
};

/** The side of a type from a model's generated namespace, e.g. VANTOR_PENTODE_CURVE_SIDE (curves, el34, push). */
#define VANTOR_PENTODE_CURVE_SIDE(curves, type, side)                                                                  \
    ::VantorLib::PentodeCurveSide                                                                                      \
    {                                                                                                                  \
        curves::type##_grid_current_##side##_x, curves::type##_grid_current_##side##_y,                                \
            curves::type##_screen_current_##side##_x, curves::type##_screen_current_##side##_y,                        \
            curves::type##_plate_voltage_##side##_x, curves::type##_plate_voltage_##side##_y,                          \
            static_cast<std::int32_t> (std::size (curves::type##_grid_current_##side##_x)),                            \
            static_cast<std::int32_t> (std::size (curves::type##_plate_voltage_##side##_x))                            \
    }

/** Loads the EL34, 6L6 and KT88 pairs of a power stage (sides[type][0] push, [1] pull), per type in the order grid
    current push, pull; screen current push, pull; plate voltage push, pull. The other types get no curves. */
inline void loadPentodeCurves (ParametricPushPullPentodeCoupledStages& powerStage,
                               const PentodeCurveSide (&sides)[3][2])
{
    const int types[3] = { PentodeType::EL34, PentodeType::GC6L6, PentodeType::KT88 };
    for (int t = 0; t < 3; ++t)
    {
        PushPullPentodeCoupledStages& pair = *powerStage.getPair (types[t]);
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
