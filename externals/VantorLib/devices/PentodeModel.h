#pragma once

#include "VantorLib/devices/PentodeGridCurrentModel.h"
#include "VantorLib/devices/PentodePlateCurrentModel.h"
#include "VantorLib/devices/PentodeScreenCurrentModel.h"

namespace VantorLib
{

/** The device set a pentode stage receives by reference: its three current laws (not owned) and four tube
    constants. The amplification factor mu is the plate law's first parameter. */
struct PentodeModel
{
    const PentodeGridCurrentModel* gridCurrentModel = nullptr;
    const PentodeScreenCurrentModel* screenCurrentModel = nullptr;
    const PentodePlateCurrentModel* plateCurrentModel = nullptr;
    double plateResistance = 0.0;         // rp, ohms
    double gridCathodeCapacitance = 0.0;  // Cgk, farads
    double gridPlateCapacitance = 0.0;    // Cgp, farads
    double plateCathodeCapacitance = 0.0; // Cpk, farads
};

} // namespace VantorLib
