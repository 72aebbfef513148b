/*
 * Evaluates Koren's screen current and its slopes. The voltages are first folded into one value by
 * drive; if it is not positive the result is zero, otherwise it is raised to ex and scaled by kg2.
 * The combined function does the same with a single std::pow. Both mu and kg2 are divisors, so a
 * usable record must be set before the first evaluation.
 */
#include "VantorLib/devices/KorenPentodeScreenCurrentModel.h"

#include <cmath>

namespace VantorLib
{

double KorenPentodeScreenCurrentModel::calculateScreenCurrent (double vg, double vk, double vs, double) const noexcept
{
    // With mu = 10, Vs - Vk = 200 and Vg - Vk = -5, x is 200 / 10 - 5 = 15.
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
    // x^(ex - 1) is formed as x^ex / x, so the test above also keeps x = 0 out of the divisor. The
    // factor 1 / mu is the slope of x by Vs.
    return parameters.ex * std::pow (x, parameters.ex) / (parameters.kg2 * parameters.mu * x);
}

double KorenPentodeScreenCurrentModel::calculateScreenCurrent1stDerivativeByVk (double vg, double vk, double vs,
                                                                                double) const noexcept
{
    const double x = drive (vg, vk, vs);
    if (x <= 0.0)
        return 0.0;
    // Raising Vk lowers both differences in x, hence the factor -(1 / mu + 1). The slopes by Vg,
    // Vk and Vs therefore add up to zero.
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

void KorenPentodeScreenCurrentModel::calculateScreenCurrentAndDerivatives (double vg, double vk, double vs, double,
                                                                           double& current, double& byVg, double& byVk,
                                                                           double& byVs, double& byVp) const noexcept
{
    // The single functions' expressions from one power, in the same order, so the results are the same bits.
    byVp = 0.0;
    const double x = drive (vg, vk, vs);
    if (x <= 0.0)
    {
        // byVp was cleared before the test, so this early exit still leaves every output written.
        current = byVg = byVk = byVs = 0.0;
        return;
    }
    const Parameters& p = parameters;
    const double power = std::pow (x, p.ex);
    current = power / p.kg2;
    byVg = p.ex * power / (p.kg2 * x);
    byVk = p.ex * power * (-1.0 / p.mu - 1.0) / (p.kg2 * x);
    byVs = p.ex * power / (p.kg2 * p.mu * x);
}

} // namespace VantorLib
