/*
 * Computes a pentode's plate current and its slopes by the four terminal voltages. For each
 * operating point evaluate derives a set of shared terms, from which the public functions build
 * their results after testing for cut-off. Grid and screen act through E1, the plate through an
 * arctangent factor, and the cathode shifts all the differences at once. The single functions and
 * the combined one carry the same formulas and have to be changed together.
 */
#include "VantorLib/devices/KorenPentodePlateCurrentModel.h"

#include <cmath>

namespace VantorLib
{

/** The pieces every function of the law needs at one operating point. */
struct KorenPentodePlateCurrentModel::Terms
{
    bool cutOff;      // E1 <= 0: the current and every derivative are 0
    double e1;        // E1
    double logistic;  // e / (1 + e) = dE1/dVgk
    double byScreen;  // dE1/dVsk = ln (1 + e) / Kp - logistic (Vgk + offset) / Vsk
    double plateTerm; // atan (Vpk / Kvb)
    double vpk;
};

KorenPentodePlateCurrentModel::Terms KorenPentodePlateCurrentModel::evaluate (double vg, double vk, double vs,
                                                                              double vp) const noexcept
{
    const Parameters& p = parameters;
    const double vsk = vs - vk;
    const double g = vg - vk + p.gridOffset;
    // When g / Vsk equals -1 / mu the exponent is 0: with mu = 10, Vsk = 200 and g = -20, e is 1
    // and the logistic 0.5. For Kp = 100, E1 is then 200 / 100 * ln 2, about 1.386.
    const double e = std::exp (p.kp * (1.0 / p.mu + g / vsk));
    const double l = std::log (1.0 + e);
    Terms t;
    t.e1 = vsk / p.kp * l;
    // Also reached when e is so small that 1 + e rounds to 1 and the logarithm is 0. Returning
    // early keeps pow away from a zero or negative base. The plate voltage plays no part in this
    // test.
    t.cutOff = t.e1 <= 0.0;
    t.logistic = e / (1.0 + e);
    // Vsk appears twice in E1, as the leading factor and under g in the exponent; the two terms
    // are those two contributions.
    t.byScreen = l / p.kp - t.logistic * g / vsk;
    t.vpk = vp - vk;
    // Takes the sign of Vpk, so the current is zero at Vpk = 0 and levels off as the plate rises.
    t.plateTerm = std::atan (t.vpk / p.kvb);
    return t;
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent (double vg, double vk, double vs, double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vs, vp);
    if (t.cutOff)
        return 0.0;
    return 2.0 * std::pow (t.e1, parameters.ex) / parameters.kg1 * t.plateTerm;
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vs,
                                                                              double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vs, vp);
    if (t.cutOff)
        return 0.0;
    const double kvb = parameters.kvb;
    // The slope of atan (Vpk / Kvb): with Kvb = 10 it is 0.1 at Vpk = 0 and 0.05 at Vpk = 10.
    return 2.0 * std::pow (t.e1, parameters.ex) / parameters.kg1 * kvb / (kvb * kvb + t.vpk * t.vpk);
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVs (double vg, double vk, double vs,
                                                                              double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vs, vp);
    if (t.cutOff)
        return 0.0;
    const double ex = parameters.ex;
    return 2.0 * ex * std::pow (t.e1, ex - 1.0) * t.byScreen * t.plateTerm / parameters.kg1;
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vs,
                                                                              double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vs, vp);
    if (t.cutOff)
        return 0.0;
    const double ex = parameters.ex;
    return 2.0 * ex * std::pow (t.e1, ex - 1.0) * t.logistic * t.plateTerm / parameters.kg1;
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vs,
                                                                              double vp) const noexcept
{
    // The law depends on differences from Vk, so the four slopes sum to zero.
    return -(calculatePlateCurrent1stDerivativeByVg (vg, vk, vs, vp) +
             calculatePlateCurrent1stDerivativeByVs (vg, vk, vs, vp) +
             calculatePlateCurrent1stDerivativeByVp (vg, vk, vs, vp));
}

// Takes vp before vs, the reverse of the single functions; all are doubles, so a swapped call
// still compiles.
void KorenPentodePlateCurrentModel::calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double vs,
                                                                         double& current, double& byVg, double& byVk,
                                                                         double& byVp, double& byVs) const noexcept
{
    // The single functions' expressions, evaluated in the same order from one set of terms, so the results are
    // the same bits at a seventh of the exponentials and logarithms (the stages' Newton solves call this).
    const Terms t = evaluate (vg, vk, vs, vp);
    if (t.cutOff)
    {
        current = byVg = byVk = byVp = byVs = 0.0;
        return;
    }
    const double ex = parameters.ex;
    const double kg1 = parameters.kg1;
    const double kvb = parameters.kvb;
    const double scaled = 2.0 * std::pow (t.e1, ex) / kg1;
    // The division by Kg1 is left to the end of each product, as in the single functions, because
    // regrouping could change the rounding.
    const double slope = 2.0 * ex * std::pow (t.e1, ex - 1.0);
    current = scaled * t.plateTerm;
    byVg = slope * t.logistic * t.plateTerm / kg1;
    byVs = slope * t.byScreen * t.plateTerm / kg1;
    byVp = scaled * kvb / (kvb * kvb + t.vpk * t.vpk);
    byVk = -(byVg + byVs + byVp);
}

} // namespace VantorLib
