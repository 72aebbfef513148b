/*
 * Computes the plate current of Koren's triode law and its slopes along two separate paths. The
 * single current, grid-slope and plate-slope functions take their terms from evaluate and return
 * zero at cut-off; the cathode slope is built from the other two slopes. The combined function
 * repeats the arithmetic with guardedExp and the reciprocals cached by setParameters, so a change
 * to the law has to be made in both paths.
 */
#include "VantorLib/devices/KorenTriodePlateCurrentModel.h"

#include <cmath>

namespace VantorLib
{

/** The pieces of the single functions at one operating point (plain exponential, divisions by the parameters). */
struct KorenTriodePlateCurrentModel::Terms
{
    bool cutOff; // E1 <= 0
    double e1;   // E1
    double e;    // exp (x)
    double l;    // ln (1 + e)
    double root; // sqrt (Kvb + Vpk^2)
    double g;    // Vgk + offset
    double vpk;
};

KorenTriodePlateCurrentModel::Terms KorenTriodePlateCurrentModel::evaluate (double vg, double vk,
                                                                            double vp) const noexcept
{
    const Parameters& p = parameters;
    Terms t;
    t.vpk = vp - vk;
    t.g = vg - vk + p.gridOffset;
    t.root = std::sqrt (p.kvb + t.vpk * t.vpk);
    // With mu = 100, Kp = 100, Kvb = 900, Vpk = 40 and g = -1, root is 50, the exponent is 100
    // (0.01 - 0.02) = -1, l is about 0.313 and E1 about 0.125.
    t.e = std::exp (p.kp * (1.0 / p.mu + t.g / t.root));
    t.l = std::log (1.0 + t.e);
    t.e1 = t.vpk / p.kp * t.l;
    // For positive Kp this holds when Vpk <= 0, and also when e is so small that 1 + e rounds to 1
    // and l becomes 0. Callers test it before dividing by vpk.
    t.cutOff = t.e1 <= 0.0;
    return t;
}

double KorenTriodePlateCurrentModel::guardedExp (double x) noexcept
{
    // Value and slope both equal e^400 at the joint; x = 401 gives 2 e^400. Above 400 the combined
    // function therefore departs from the single ones.
    if (x > 400.0)
        return expOf400 * (x - 399.0);
    // x = -401 gives e^-401 and x = -402 half of that. Such values vanish in 1 + e, so the
    // combined function ends in its cut-off branch.
    if (x < -400.0)
        return lowerContinuation / (-400.0 - x);
    return std::exp (x);
}

double KorenTriodePlateCurrentModel::calculatePlateCurrent (double vg, double vk, double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    if (t.cutOff)
        return 0.0;
    return 2.0 * std::pow (t.e1, parameters.ex) / parameters.kg1;
}

double KorenTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVp (double vg, double vk,
                                                                             double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    if (t.cutOff)
        return 0.0;
    const Parameters& p = parameters;
    const double ip = 2.0 * std::pow (t.e1, p.ex) / p.kg1;
    // Vpk acts twice: as the factor in front of the logarithm (first term) and inside root, where
    // the slope of g / root is -g Vpk / root^3 (second term).
    return p.ex * ip / t.vpk - 2.0 * p.ex * std::pow (t.vpk / p.kp, p.ex) * p.kp * t.vpk * t.g * t.e *
                                   std::pow (t.l, p.ex - 1.0) / (t.root * t.root * t.root) / (p.kg1 * (1.0 + t.e));
}

double KorenTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVg (double vg, double vk,
                                                                             double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    if (t.cutOff)
        return 0.0;
    const Parameters& p = parameters;
    return 2.0 * p.ex * std::pow (t.vpk / p.kp, p.ex) * p.kp * std::pow (t.l, p.ex - 1.0) * t.e / t.root /
           (p.kg1 * (1.0 + t.e));
}

double KorenTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVk (double vg, double vk,
                                                                             double vp) const noexcept
{
    return -(calculatePlateCurrent1stDerivativeByVg (vg, vk, vp) + calculatePlateCurrent1stDerivativeByVp (vg, vk, vp));
}

void KorenTriodePlateCurrentModel::calculatePlateCurrentAndDerivatives (double vg, double vk, double vp,
                                                                        double& current, double& byVg, double& byVk,
                                                                        double& byVp) const noexcept
{
    const Parameters& p = parameters;
    const double vpk = vp - vk;
    const double g = vg - vk + p.gridOffset;
    const double r = 1.0 / std::sqrt (p.kvb + vpk * vpk);
    // A plain exponential overflows above x of about 709, and e / (1 + e) below would then be
    // infinity over infinity, a NaN.
    const double e = guardedExp (p.kp * (inverseMu + g * r));
    const double l = std::log (1.0 + e);
    const double e1 = vpk * inverseKp * l;
    if (e1 <= 0.0)
    {
        current = byVg = byVk = byVp = 0.0;
        return;
    }

    // Ip = 2 E1^Ex / Kg1; both derivatives share 2 Ex (Vpk / Kp)^Ex Kp ln (1 + e)^(Ex - 1) e / (Kg1 (1 + e)), which
    // is Ex Ip Kp e / (ln (1 + e) (1 + e)) since E1 = (Vpk / Kp) ln (1 + e): one power for all three (l > 0 here,
    // as E1 > 0).
    const double ip = 2.0 * std::pow (e1, p.ex) * inverseKg1;
    const double common = p.ex * ip * p.kp * e / (l * (1.0 + e));
    current = ip;
    byVg = common * r;
    // r^3 comes from differentiating r by Vpk. For negative g the second term raises the plate
    // slope, given positive parameters.
    byVp = p.ex * ip / vpk - common * vpk * g * r * r * r;
    byVk = -(byVg + byVp);
}

} // namespace VantorLib
