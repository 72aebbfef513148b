#pragma once

#include "VantorLib/devices/TriodeModel.h"

namespace VantorLib
{

/** A triode's plate and grid currents at one set of node voltages, with their derivatives by each node voltage:
    what every Newton solve of the stages needs from the device laws. */
struct TriodeTerms
{
    double ip, ipByVg, ipByVk, ipByVp;
    double ig, igByVg, igByVk, igByVp;
};

/** The currents of the triode at (Vg, Vk, Vp) from its two combined law calls. */
inline TriodeTerms evaluateTriode (const TriodeModel& model, double vg, double vk, double vp) noexcept
{
    TriodeTerms t;
    model.plateCurrentModel->calculatePlateCurrentAndDerivatives (vg, vk, vp, t.ip, t.ipByVg, t.ipByVk, t.ipByVp);
    model.gridCurrentModel->calculateGridCurrentAndDerivatives (vg, vk, vp, t.ig, t.igByVg, t.igByVk, t.igByVp);
    return t;
}

} // namespace VantorLib
