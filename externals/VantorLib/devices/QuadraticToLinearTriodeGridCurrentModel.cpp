#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"

#include <cmath>

namespace VantorLib
{

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent (double vg, double vk, double) const noexcept
{
    const Parameters& p = parameters;
    const double x = vg - vk;
    if (x <= 0.0)
        return p.c;
    if (x < p.kneeVoltage)
        return p.a * x * x + p.b * x + p.c;
    return kneeValue + kneeSlope * (x - p.kneeVoltage);
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVp (double, double,
                                                                                       double) const noexcept
{
    return 0.0;
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVg (double vg, double vk,
                                                                                       double) const noexcept
{
    const Parameters& p = parameters;
    const double x = vg - vk;
    if (x <= 0.0)
        return 0.0;
    if (x < p.kneeVoltage)
        return 2.0 * p.a * x + p.b;
    return kneeSlope;
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVk (double vg, double vk,
                                                                                       double vp) const noexcept
{
    return -calculateGridCurrent1stDerivativeByVg (vg, vk, vp);
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrentDirect (double& v, double vk, double r,
                                                                            double g) const noexcept
{
    const Parameters& p = parameters;
    const double x0 = v - vk;
    double grid;
    if (x0 <= r * p.c)
        grid = v - r * p.c;
    else if (x0 >= p.kneeVoltage + r * kneeValue)
        grid = (v + r * (kneeSlope * (vk + p.kneeVoltage) - kneeValue)) / (1.0 + r * kneeSlope);
    else
        grid = vk + (std::sqrt (1.0 + 2.0 * p.b * r + r * r * (p.b * p.b - 4.0 * p.a * p.c) + 4.0 * p.a * r * x0) -
                     1.0 - p.b * r) /
                        (2.0 * p.a * r);

    const double current = (v - grid) * g;
    v = grid;
    return current;
}

} // namespace VantorLib
