/*
 * Computes the collector current and its slopes by first reducing the terminal voltages to Vbe and
 * Vbc. The private helpers byVbe and byVbc differentiate by those two, and the public derivatives
 * combine them by the chain rule. The combined function repeats the same formulas inline, so a
 * change to the law has to be made in both places. The Early voltage and betaR are divisors with
 * zero defaults and must be set first.
 */
#include "VantorLib/devices/EbersMollBJTCollectorCurrentModel.h"

#include <cmath>

namespace VantorLib
{

double EbersMollBJTCollectorCurrentModel::calculateCollectorCurrent (double vb, double ve, double vc) const noexcept
{
    const Parameters& p = parameters;
    const double vbe = vb - ve, vbc = vb - vc;
    const double ebc = std::exp (p.k * vbc);
    // The Early factor grows as the collector rises above the base: Vbc = -5 with VA = 100 gives
    // 1.05.
    return p.is * ((std::exp (p.k * vbe) - ebc) * (1.0 - vbc / p.earlyVoltage) - (ebc - 1.0) / p.betaR);
}

// Partial derivatives by the junction voltages; Vb moves both, Ve only Vbe (negatively), Vc only Vbc.
double EbersMollBJTCollectorCurrentModel::byVbe (double vbe, double vbc) const noexcept
{
    const Parameters& p = parameters;
    return p.is * p.k * std::exp (p.k * vbe) * (1.0 - vbc / p.earlyVoltage);
}

double EbersMollBJTCollectorCurrentModel::byVbc (double vbe, double vbc) const noexcept
{
    const Parameters& p = parameters;
    const double ebc = std::exp (p.k * vbc);
    // Product rule in three parts: the reverse exponential inside the difference, the Early
    // factor's own slope of -1 / VA, and the base-collector diode term.
    return p.is * (-p.k * ebc * (1.0 - vbc / p.earlyVoltage) - (std::exp (p.k * vbe) - ebc) / p.earlyVoltage -
                   p.k * ebc / p.betaR);
}

double EbersMollBJTCollectorCurrentModel::calculateCollectorCurrent1stDerivativeByVc (double vb, double ve,
                                                                                      double vc) const noexcept
{
    return -byVbc (vb - ve, vb - vc);
}

double EbersMollBJTCollectorCurrentModel::calculateCollectorCurrent1stDerivativeByVb (double vb, double ve,
                                                                                      double vc) const noexcept
{
    return byVbe (vb - ve, vb - vc) + byVbc (vb - ve, vb - vc);
}

double EbersMollBJTCollectorCurrentModel::calculateCollectorCurrent1stDerivativeByVe (double vb, double ve,
                                                                                      double vc) const noexcept
{
    return -byVbe (vb - ve, vb - vc);
}

void EbersMollBJTCollectorCurrentModel::calculateCollectorCurrentAndDerivatives (double vb, double ve, double vc,
                                                                                 double& current, double& byVb,
                                                                                 double& byVe,
                                                                                 double& byVc) const noexcept
{
    // The expressions of the single-value functions above, with each exponential evaluated once.
    const Parameters& p = parameters;
    const double vbe = vb - ve, vbc = vb - vc;
    const double ebe = std::exp (p.k * vbe);
    const double ebc = std::exp (p.k * vbc);
    const double early = 1.0 - vbc / p.earlyVoltage;
    current = p.is * ((ebe - ebc) * early - (ebc - 1.0) / p.betaR);
    const double dbe = p.is * p.k * ebe * early;
    const double dbc = p.is * (-p.k * ebc * early - (ebe - ebc) / p.earlyVoltage - p.k * ebc / p.betaR);
    // The three slopes sum to zero, as the law sees voltage differences alone. With Is k = 1,
    // betaR = 1 and equal voltages, dbe = 1 and dbc = -2, giving -1 by Vb, -1 by Ve and 2 by Vc.
    byVb = dbe + dbc;
    byVe = -dbe;
    byVc = -dbc;
}

} // namespace VantorLib
