#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"

#include <cmath>

namespace VantorLib
{

/** The pieces of the law at one operating point; only cutOff is set when E <= 0. */
struct VantorTriodePlateCurrentModel::Terms
{
    bool cutOff;
    double vgk, e;
    double s;   // E^0.5
    double m;   // k0 + k1 Vgk
    double r;   // 1 / (Vknee + Vpk)
    double w;   // Vpk / (Vknee + Vpk)
    double ms;  // m E^0.5
    double mse; // m E^1.5
    double ip;  // m E^1.5 Vpk / (Vknee + Vpk), negative when m is
};

inline VantorTriodePlateCurrentModel::Terms VantorTriodePlateCurrentModel::evaluate (double vg, double vk,
                                                                                     double vp) const noexcept
{
    const Parameters& p = parameters;
    Terms t{};
    t.vgk = vg - vk;
    const double vpk = vp - vk;
    t.e = vpk + p.mu * t.vgk + p.q * t.vgk * t.vgk + p.offset;
    t.cutOff = t.e <= 0.0;
    if (t.cutOff)
        return t;
    t.s = std::sqrt (t.e);
    t.m = p.k0 + p.k1 * t.vgk;
    t.r = 1.0 / (p.kneeVoltage + vpk);
    t.w = vpk * t.r;
    t.ms = t.m * t.s;
    t.mse = t.ms * t.e;
    t.ip = t.mse * t.w;
    return t;
}

inline double VantorTriodePlateCurrentModel::byVg (const Terms& t) const noexcept
{
    const Parameters& p = parameters;
    return t.w * t.s * (1.5 * (p.mu + 2.0 * p.q * t.vgk) * t.m + p.k1 * t.e);
}

inline double VantorTriodePlateCurrentModel::byVp (const Terms& t) noexcept
{
    return t.r * (t.mse - t.ip) + 1.5 * t.ms * t.w;
}

double VantorTriodePlateCurrentModel::calculatePlateCurrent (double vg, double vk, double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    return t.cutOff ? 0.0 : t.ip;
}

double VantorTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVp (double vg, double vk,
                                                                              double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    return t.cutOff ? 0.0 : byVp (t);
}

double VantorTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVg (double vg, double vk,
                                                                              double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    return t.cutOff ? 0.0 : byVg (t);
}

double VantorTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVk (double vg, double vk,
                                                                              double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    return t.cutOff ? 0.0 : -(byVg (t) + byVp (t));
}

void VantorTriodePlateCurrentModel::calculatePlateCurrentAndDerivatives (double vg, double vk, double vp,
                                                                         double& current, double& dVg, double& dVk,
                                                                         double& dVp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    if (t.cutOff || t.ip < 0.0)
    {
        current = dVg = dVk = dVp = 0.0;
        return;
    }
    current = t.ip;
    dVg = byVg (t);
    dVp = byVp (t);
    dVk = -(dVg + dVp);
}

} // namespace VantorLib
