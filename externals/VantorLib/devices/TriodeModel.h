#pragma once

#include "VantorLib/devices/TriodeGridCurrentModel.h"
#include "VantorLib/devices/TriodePlateCurrentModel.h"

namespace VantorLib
{

/** The device set a triode stage receives by reference: its two current laws (not owned) and four tube
    constants. */
struct TriodeModel
{
    const TriodeGridCurrentModel* gridCurrentModel = nullptr;
    const TriodePlateCurrentModel* plateCurrentModel = nullptr;
    double plateResistance = 0.0;         // rp, ohms
    double gridCathodeCapacitance = 0.0;  // Cgk, farads
    double gridPlateCapacitance = 0.0;    // Cgp, farads
    double plateCathodeCapacitance = 0.0; // Cpk, farads
};

} // namespace VantorLib
