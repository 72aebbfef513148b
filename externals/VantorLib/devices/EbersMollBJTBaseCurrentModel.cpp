#include "VantorLib/devices/EbersMollBJTBaseCurrentModel.h"

#include <cmath>

namespace VantorLib
{

double EbersMollBJTBaseCurrentModel::calculateBaseCurrent (double vb, double ve, double vc) const noexcept
{
    const Parameters& p = parameters;
    return p.is * ((std::exp (p.k * (vb - ve)) - 1.0) / p.betaF + (std::exp (p.k * (vb - vc)) - 1.0) / p.betaR);
}

double EbersMollBJTBaseCurrentModel::calculateBaseCurrent1stDerivativeByVc (double vb, double, double vc) const noexcept
{
    const Parameters& p = parameters;
    return -(p.is * p.k * std::exp (p.k * (vb - vc)) / p.betaR);
}

double EbersMollBJTBaseCurrentModel::calculateBaseCurrent1stDerivativeByVb (double vb, double ve,
                                                                            double vc) const noexcept
{
    return -(calculateBaseCurrent1stDerivativeByVe (vb, ve, vc) + calculateBaseCurrent1stDerivativeByVc (vb, ve, vc));
}

double EbersMollBJTBaseCurrentModel::calculateBaseCurrent1stDerivativeByVe (double vb, double ve, double) const noexcept
{
    const Parameters& p = parameters;
    return -(p.is * p.k * std::exp (p.k * (vb - ve)) / p.betaF);
}

void EbersMollBJTBaseCurrentModel::calculateBaseCurrentAndDerivatives (double vb, double ve, double vc, double& current,
                                                                       double& byVb, double& byVe,
                                                                       double& byVc) const noexcept
{
    current = calculateBaseCurrent (vb, ve, vc);
    byVb = calculateBaseCurrent1stDerivativeByVb (vb, ve, vc);
    byVe = calculateBaseCurrent1stDerivativeByVe (vb, ve, vc);
    byVc = calculateBaseCurrent1stDerivativeByVc (vb, ve, vc);
}

} // namespace VantorLib
