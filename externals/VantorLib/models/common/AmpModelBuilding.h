#pragma once

#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

namespace VantorLib
{

/** The factorizer of a knob-driven stage filter of an amp model: it takes the filter over and factorizes it with
    the settings every amp model uses (first-free pairing, ascending magnitudes, memory copied, linear crossfade of
    10 ms, threshold 1000). Allocates: construction only. */
template <typename Factorizer, typename Base>
std::unique_ptr<Factorizer> makeAmpFactorizer (Base* filter)
{
    return std::make_unique<Factorizer> (
        AutoPointer<Base, ObjectAllocator> (filter), Factorizer::RootsAssociationPolicy::FirstFreeAssociation,
        Factorizer::RootsSortingPolicy::AscendingMagnitude, Factorizer::FilterMemoryResetPolicy::CopyMemory,
        Factorizer::CrossfadePolicy::LinearCrossfade, 1000.0, false);
}

/** The six curves of one side (push or pull) of a populated push-pull pair: grid current on its own grid, screen
    current and plate voltage on the main grid. */
struct PentodeCurveSide
{
    const double *gridX, *gridY, *screenX, *screenY, *plateX, *plateY;
    std::int32_t gridCount, mainCount;
};

/** The side of a curve namespace (ns::type_quantity_side_axis arrays) as a PentodeCurveSide. */
#define VANTOR_PENTODE_CURVE_SIDE(ns, type, side)                                                                      \
    ::VantorLib::PentodeCurveSide                                                                                      \
    {                                                                                                                  \
        ns::type##_grid_current_##side##_x, ns::type##_grid_current_##side##_y, ns::type##_screen_current_##side##_x,  \
            ns::type##_screen_current_##side##_y, ns::type##_plate_voltage_##side##_x,                                 \
            ns::type##_plate_voltage_##side##_y,                                                                       \
            static_cast<std::int32_t> (std::size (ns::type##_grid_current_##side##_x)),                                \
            static_cast<std::int32_t> (std::size (ns::type##_plate_voltage_##side##_x))                                \
    }

/** Loads the curves of the pairs of types 0 .. N - 1 in PentodeType order (EL34, 6L6, KT88, KT77, ...),
    sides[type][0 push, 1 pull]: per type the grid current of push then pull, then the screen current, then the plate
    voltage. The arrays are compiled-in data: every stage shares the process-wide table of its arrays
    (SplineTable::sharedFromStaticArrays), built by the first model that loads it. Allocates: construction only. */
template <std::size_t N>
void loadPentodeCurveTables (ParametricPushPullPentodeCoupledStages& power, const PentodeCurveSide (&sides)[N][2])
{
    static_assert (N <= static_cast<std::size_t> (PentodeType::count));
    for (int t = 0; t < static_cast<int> (N); ++t)
    {
        PushPullPentodeCoupledStages& pair = *power.getPair (t);
        PushPullPentodeStage* stages[2] = { &pair.getPushStage(), &pair.getPullStage() };
        for (int s = 0; s < 2; ++s)
        {
            const PentodeCurveSide& side = sides[t][s];
            stages[s]->setGridCurrentTable (
                SplineTable::sharedFromStaticArrays (side.gridX, side.gridY, side.gridCount));
            stages[s]->setScreenCurrentTable (
                SplineTable::sharedFromStaticArrays (side.screenX, side.screenY, side.mainCount));
            stages[s]->setPlateVoltageTable (
                SplineTable::sharedFromStaticArrays (side.plateX, side.plateY, side.mainCount));
        }
    }
}

/** The idle states of the populated pairs: each pair's grid voltages at rest under the default main bias (-45 V)
    plus its type's bias offset (0 V for EL34 and 6L6, -12 V for KT88). */
inline void setDefaultPowerIdleStates (ParametricPushPullPentodeCoupledStages& power) noexcept
{
    power.getPair (PentodeType::EL34)->setIdleState (-45.0, -45.0);
    power.getPair (PentodeType::GC6L6)->setIdleState (-45.0, -45.0);
    power.getPair (PentodeType::KT88)->setIdleState (-57.0, -57.0);
}

} // namespace VantorLib
