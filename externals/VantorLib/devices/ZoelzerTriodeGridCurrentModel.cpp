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
    return -law().slope (vg - vk);
}

void ZoelzerTriodeGridCurrentModel::calculateGridCurrentAndDerivatives (double vg, double vk, double, double& current,
                                                                        double& byVg, double& byVk,
                                                                        double& byVp) const noexcept
{
    law().currentAndSlope (vg - vk, current, byVg);
    byVk = -byVg;
    byVp = 0.0;
}

double ZoelzerTriodeGridCurrentModel::calculateGridCurrentDirect (double& v, double vk, double r,
                                                                  double g) const noexcept
{
    if (vk > v)
        return 0.0;

    // Vg - Vk = (sqrt ((1 + b R)^2 + 4 a R (v - Vk)) - 1 - b R) / (2 a R) for a = 7.693e-6, b = 3.88e-4, scaled by
    // 5e8 to integer coefficients. The difference to Vk is formed first: with v = Vk the radicand is the square
    // (250000 + 97 R)^2, exact in doubles for whole-ohm resistances of the circuits, and the grid sits exactly at Vk.
    const double root = std::sqrt (1923250.0 * r * (v - vk) + 9409.0 * r * r + 48500000.0 * r + 62500000000.0);
    const double grid = vk + (2000.0 * root - 194000.0 * r - 500000000.0) * g / 7693.0;
    const double current = (v - grid) * g;
    v = grid;
    return current;
}

} // namespace VantorLib
