/*
 * Computes the current of an antiparallel diode pair and its slopes from the single difference vo
 * - vi. The separate functions use the library's sinh and cosh, while the combined one builds both
 * from one exponential. The parameter record is only read, so calls may come in any order.
 */
#include "VantorLib/devices/ShockleySymmetricAntiparallelDiodesCurrentModel.h"

#include <cmath>

namespace VantorLib
{

double ShockleySymmetricAntiparallelDiodesCurrentModel::calculateCurrent (double vi, double vo) const noexcept
{
    const double v = vo - vi;
    // The -1 terms of the two diodes cancel: is (e^(kv) - 1) - is (e^(-kv) - 1) = 2 is sinh (kv).
    return 2.0 * (parameters.is * std::sinh (parameters.k * v) + parameters.g * v);
}

double ShockleySymmetricAntiparallelDiodesCurrentModel::calculateCurrent1stDerivativeByVi (double vi,
                                                                                           double vo) const noexcept
{
    return -calculateCurrent1stDerivativeByVo (vi, vo);
}

double ShockleySymmetricAntiparallelDiodesCurrentModel::calculateCurrent1stDerivativeByVo (double vi,
                                                                                           double vo) const noexcept
{
    const double v = vo - vi;
    return 2.0 * (parameters.is * parameters.k * std::cosh (parameters.k * v) + parameters.g);
}

void ShockleySymmetricAntiparallelDiodesCurrentModel::calculateCurrentAndDerivatives (double vi, double vo,
                                                                                      double& current, double& byVi,
                                                                                      double& byVo) const noexcept
{
    const double v = vo - vi;
    // At v = 0, e is 1, so sinh is 0 and cosh 1: current is 0 and byVo is 2 (is k + g).
    const double e = std::exp (parameters.k * v);
    const double sinh = (e - 1.0 / e) * 0.5;
    const double cosh = (e + 1.0 / e) * 0.5;
    current = 2.0 * (parameters.is * sinh + parameters.g * v);
    byVo = 2.0 * (parameters.is * parameters.k * cosh + parameters.g);
    byVi = -byVo;
}

} // namespace VantorLib
