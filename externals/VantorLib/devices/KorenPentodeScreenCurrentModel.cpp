#include "VantorLib/devices/KorenPentodeScreenCurrentModel.h"

#include <cmath>

namespace VantorLib
{

double KorenPentodeScreenCurrentModel::calculateScreenCurrent (double vg, double vk, double vs, double) const noexcept
{
    const double x = drive (vg, vk, vs);
    if (x <= 0.0)
        return 0.0;
    return std::pow (x, parameters.ex) / parameters.kg2;
}

double KorenPentodeScreenCurrentModel::calculateScreenCurrent1stDerivativeByVp (double, double, double,
                                                                                double) const noexcept
{
    return 0.0;
}

double KorenPentodeScreenCurrentModel::calculateScreenCurrent1stDerivativeByVs (double vg, double vk, double vs,
                                                                                double) const noexcept
{
    const double x = drive (vg, vk, vs);
    if (x <= 0.0)
        return 0.0;
    return parameters.ex * std::pow (x, parameters.ex) / (parameters.kg2 * parameters.mu * x);
}

double KorenPentodeScreenCurrentModel::calculateScreenCurrent1stDerivativeByVk (double vg, double vk, double vs,
                                                                                double) const noexcept
{
    const double x = drive (vg, vk, vs);
    if (x <= 0.0)
        return 0.0;
    return parameters.ex * std::pow (x, parameters.ex) * (-1.0 / parameters.mu - 1.0) / (parameters.kg2 * x);
}

double KorenPentodeScreenCurrentModel::calculateScreenCurrent1stDerivativeByVg (double vg, double vk, double vs,
                                                                                double) const noexcept
{
    const double x = drive (vg, vk, vs);
    if (x <= 0.0)
        return 0.0;
    return parameters.ex * std::pow (x, parameters.ex) / (parameters.kg2 * x);
}

void KorenPentodeScreenCurrentModel::calculateScreenCurrentAndDerivatives (double vg, double vk, double vs, double vp,
                                                                           double& current, double& byVg, double& byVk,
                                                                           double& byVs, double& byVp) const noexcept
{
    current = calculateScreenCurrent (vg, vk, vs, vp);
    byVg = calculateScreenCurrent1stDerivativeByVg (vg, vk, vs, vp);
    byVk = calculateScreenCurrent1stDerivativeByVk (vg, vk, vs, vp);
    byVs = calculateScreenCurrent1stDerivativeByVs (vg, vk, vs, vp);
    byVp = calculateScreenCurrent1stDerivativeByVp (vg, vk, vs, vp);
}

} // namespace VantorLib
