/*
 * Evaluates the current of two unequal antiparallel diodes plus leakage, and its slopes, from the
 * difference Vo - Vi. The single functions compute both exponentials directly, while the combined
 * one derives both from a single exponential.
 */
#include "VantorLib/devices/ShockleyAsymmetricAntiparallelDiodesCurrentModel.h"

#include <cmath>

namespace VantorLib
{

double ShockleyAsymmetricAntiparallelDiodesCurrentModel::calculateCurrent (double vi, double vo) const noexcept
{
    const double v = vo - vi;
    // At v = 0 the exponentials cancel and the current is zero; it is positive when Vo is above
    // Vi, given positive parameters.
    return parameters.is * (std::exp (parameters.k * v) - std::exp (-reverseK * v)) + leakageConductance * v;
}

double ShockleyAsymmetricAntiparallelDiodesCurrentModel::calculateCurrent1stDerivativeByVi (double vi,
                                                                                            double vo) const noexcept
{
    return -calculateCurrent1stDerivativeByVo (vi, vo);
}

double ShockleyAsymmetricAntiparallelDiodesCurrentModel::calculateCurrent1stDerivativeByVo (double vi,
                                                                                            double vo) const noexcept
{
    const double v = vo - vi;
    // The 0.5 is reverseK / k, left by differentiating the reverse exponential.
    return parameters.is * parameters.k * (std::exp (parameters.k * v) + 0.5 * std::exp (-reverseK * v)) +
           leakageConductance;
}

void ShockleyAsymmetricAntiparallelDiodesCurrentModel::calculateCurrentAndDerivatives (double vi, double vo,
                                                                                       double& current, double& byVi,
                                                                                       double& byVo) const noexcept
{
    const double v = vo - vi;
    // Squaring works only because k is exactly twice reverseK; another ratio in setParameters
    // would break this and both 0.5 factors. With k = 20 and v = 0.1, d = e^1, forward = e^2 and
    // reverse = e^-1.
    const double d = std::exp (reverseK * v);
    const double forward = d * d;
    const double reverse = 1.0 / d;
    current = parameters.is * (forward - reverse) + leakageConductance * v;
    byVo = parameters.is * parameters.k * (forward + 0.5 * reverse) + leakageConductance;
    byVi = -byVo;
}

} // namespace VantorLib
