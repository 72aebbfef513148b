/*
 * Evaluates the base current as two junction exponentials, each divided by its own beta, together
 * with the slopes by the three terminal voltages. The slopes by Ve and Vc are computed directly
 * and the one by Vb is derived from them. Both betas are divisors and default to zero, so a real
 * record has to be set before any evaluation.
 */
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
    // Negative because Vc enters as Vb - Vc; the emitter junction does not depend on Vc and drops
    // out.
    return -(p.is * p.k * std::exp (p.k * (vb - vc)) / p.betaR);
}

double EbersMollBJTBaseCurrentModel::calculateBaseCurrent1stDerivativeByVb (double vb, double ve,
                                                                            double vc) const noexcept
{
    // Raising all three voltages together changes nothing, so the three slopes sum to zero.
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
    // The expressions of the single-value functions above, with each exponential evaluated once.
    const Parameters& p = parameters;
    const double ebe = std::exp (p.k * (vb - ve));
    const double ebc = std::exp (p.k * (vb - vc));
    current = p.is * ((ebe - 1.0) / p.betaF + (ebc - 1.0) / p.betaR);
    byVe = -(p.is * p.k * ebe / p.betaF);
    byVc = -(p.is * p.k * ebc / p.betaR);
    // Needs both slopes above. With Is k = 1, betaF = 100, betaR = 1 and equal voltages, -0.01 and
    // -1 give 1.01.
    byVb = -(byVe + byVc);
}

} // namespace VantorLib
