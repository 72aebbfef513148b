/*
 * Evaluates the triode grid current and its derivatives by handing vg - vk to the shared grid law.
 * The law object is rebuilt from the record and the stored cPower on every call, so new parameters
 * apply from the next call. The plate voltage never enters.
 */
#include "VantorLib/devices/ZoelzerTriodeGridCurrentModel.h"

#include <cmath>

namespace VantorLib
{

double ZoelzerTriodeGridCurrentModel::calculateGridCurrent (double vg, double vk, double) const noexcept
{
    return law().current (vg - vk);
}

double ZoelzerTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVp (double, double, double) const noexcept
{
    return 0.0;
}

double ZoelzerTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVg (double vg, double vk,
                                                                             double) const noexcept
{
    return law().slope (vg - vk);
}

double ZoelzerTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVk (double vg, double vk,
                                                                             double) const noexcept
{
    // Raising vk lowers vg - vk by the same amount, hence the negated slope.
    return -law().slope (vg - vk);
}

void ZoelzerTriodeGridCurrentModel::calculateGridCurrentAndDerivatives (double vg, double vk, double, double& current,
                                                                        double& byVg, double& byVk,
                                                                        double& byVp) const noexcept
{
    // Writes byVg, which the next line reads.
    law().currentAndSlope (vg - vk, current, byVg);
    byVk = -byVg;
    byVp = 0.0;
}

} // namespace VantorLib
