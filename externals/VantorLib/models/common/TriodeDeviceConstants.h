#pragma once

#include "VantorLib/devices/KorenTriodePlateCurrentModel.h"
#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/TriodeModel.h"
#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"
#include "VantorLib/devices/ZoelzerTriodeGridCurrentModel.h"

namespace VantorLib::AmpTriodeConstants
{

/** The four tube constants of a triode device set. */
struct TubeConstants
{
    double plateResistance;         // rp, ohms
    double gridCathodeCapacitance;  // Cgk, farads
    double gridPlateCapacitance;    // Cgp, farads
    double plateCathodeCapacitance; // Cpk, farads
};

/** The 12AX7 of the amp heads, with its interelectrode capacitances. */
inline constexpr TubeConstants components{ 62500.0, 2.3e-12, 2.4e-12, 9e-13 };

/** The same tube with the capacitances made negligible, for the stages solved in full each sample. */
inline constexpr TubeConstants componentsNoCi{ 62500.0, 1e-15, 1e-15, 1e-15 };

/** The laws' constants, the same in every amp unit that uses the law. */
inline constexpr KorenTriodePlateCurrentModel::Parameters koren{ 94.08, 1.4, 1770.0, 630.0, 216.0, 0.424 };
inline constexpr VantorTriodePlateCurrentModel::Parameters vantor{
    89.5544, 4.171717e-08, 4.2, 1.09433e-06, 50.5, 0.16
};
inline constexpr QuadraticToLinearTriodeGridCurrentModel::Parameters quadraticToLinear{ 0.0002152147111422227, 0.0, 0.0,
                                                                                        5.0 };
inline constexpr ZoelzerTriodeGridCurrentModel::Parameters zoelzer{ 1.156, 0.0003263, 11.99, 0.0 };

/** The one object of type T of a unit's device sets: built on first use (thread-safe static initialisation) and never
    destroyed, so that it outlives every model, also one kept in a static. */
template <typename T>
const T& builtOnce() noexcept
{
    static const T* const object = new T();
    return *object;
}

/** A device set: the two laws (not owned) and a copy of the tube constants. */
inline TriodeModel makeTriodeModel (const TriodeGridCurrentModel& grid, const TriodePlateCurrentModel& plate,
                                    const TubeConstants& tube) noexcept
{
    return TriodeModel{ &grid,
                        &plate,
                        tube.plateResistance,
                        tube.gridCathodeCapacitance,
                        tube.gridPlateCapacitance,
                        tube.plateCathodeCapacitance };
}

} // namespace VantorLib::AmpTriodeConstants
