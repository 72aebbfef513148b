/*
 * Supplies the separate grid-current and slope functions, which reduce the voltages to Vg - Vk and
 * leave the choice of region to currentAt and slopeAt in the header; the plate voltage has no
 * influence.
 */
#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"

#include <cmath>

namespace VantorLib
{

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent (double vg, double vk, double) const noexcept
{
    return currentAt (vg - vk);
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVp (double, double,
                                                                                       double) const noexcept
{
    return 0.0;
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVg (double vg, double vk,
                                                                                       double) const noexcept
{
    return slopeAt (vg - vk);
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVk (double vg, double vk,
                                                                                       double vp) const noexcept
{
    // Vk enters only through Vg - Vk, so raising it by 1 mV acts exactly like lowering Vg by 1 mV.
    return -calculateGridCurrent1stDerivativeByVg (vg, vk, vp);
}

} // namespace VantorLib
