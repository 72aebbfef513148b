#pragma once

#include "VantorLib/devices/VectorizedTriodeGridCurrentModel.h"
#include "VantorLib/devices/VectorizedTriodePlateCurrentModel.h"

namespace VantorLib
{

/** The four-lane twin of TriodeModel: the two vectorised current laws (not owned) and the four tube constants of
    each lane. */
template <typename T, int Set>
struct VectorizedTriodeModel
{
    struct TubeConstants
    {
        T plateResistance = 0;         // rp, ohms
        T gridCathodeCapacitance = 0;  // Cgk, farads
        T gridPlateCapacitance = 0;    // Cgp, farads
        T plateCathodeCapacitance = 0; // Cpk, farads
    };

    const VectorizedTriodeGridCurrentModel<T, Set>* gridCurrentModel = nullptr;
    const VectorizedTriodePlateCurrentModel<T, Set>* plateCurrentModel = nullptr;
    TubeConstants lanes[4];
};

} // namespace VantorLib
