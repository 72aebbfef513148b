#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"

#include <cmath>

namespace VantorLib
{

double VantorTriodePlateCurrentModel::calculatePlateCurrent (double vg, double vk, double vp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    const double e = drive (vgk, vpk);
    if (e <= 0.0)
        return 0.0;
    const Parameters& p = parameters;
    return (p.k0 + p.k1 * vgk) * (e * std::sqrt (e)) * vpk / (p.kneeVoltage + vpk);
}

double VantorTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVp (double vg, double vk,
                                                                              double vp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    const double e = drive (vgk, vpk);
    if (e <= 0.0)
        return 0.0;
    const Parameters& p = parameters;
    const double root = std::sqrt (e);
    const double m = p.k0 + p.k1 * vgk;
    const double r = 1.0 / (p.kneeVoltage + vpk);
    const double ip = m * (e * root) * vpk * r;
    return r * (m * (e * root) - ip) + 1.5 * vpk * r * m * root;
}

double VantorTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVg (double vg, double vk,
                                                                              double vp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    const double e = drive (vgk, vpk);
    if (e <= 0.0)
        return 0.0;
    const Parameters& p = parameters;
    const double root = std::sqrt (e);
    const double m = p.k0 + p.k1 * vgk;
    const double r = 1.0 / (p.kneeVoltage + vpk);
    return vpk * r * (1.5 * m * root * (p.mu + 2.0 * p.q * vgk) + p.k1 * (e * root));
}

double VantorTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVk (double vg, double vk,
                                                                              double vp) const noexcept
{
    return -(calculatePlateCurrent1stDerivativeByVg (vg, vk, vp) + calculatePlateCurrent1stDerivativeByVp (vg, vk, vp));
}

void VantorTriodePlateCurrentModel::calculatePlateCurrentAndDerivatives (double vg, double vk, double vp,
                                                                         double& current, double& byVg, double& byVk,
                                                                         double& byVp) const noexcept
{
    const Parameters& p = parameters;
    const double vgk = vg - vk, vpk = vp - vk;
    const double e = drive (vgk, vpk);
    if (e <= 0.0)
    {
        current = byVg = byVk = byVp = 0.0;
        return;
    }

    const double s = std::sqrt (e);
    const double m = p.k0 + p.k1 * vgk;
    const double r = 1.0 / (p.kneeVoltage + vpk);
    const double w = vpk * r;  // Vpk / (Vknee + Vpk)
    const double ms = m * s;   // m E^0.5
    const double mse = ms * e; // m E^1.5
    const double ip = mse * w;
    if (ip < 0.0)
    {
        current = byVg = byVk = byVp = 0.0;
        return;
    }

    current = ip;
    byVg = w * s * (1.5 * (p.mu + 2.0 * p.q * vgk) * m + p.k1 * e);
    byVp = r * (mse - ip) + 1.5 * ms * w;
    byVk = -(byVg + byVp);
}

} // namespace VantorLib
