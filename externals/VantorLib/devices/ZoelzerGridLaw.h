#pragma once

#include <cmath>

namespace VantorLib
{

/** The grid-current law both Zoelzer models share, written out once:
    Ig = Gg (ln (1 + exp (C Vgk)) / C)^xi + Ig0,
    dIg/dVgk = xi Gg C^(1 - xi) ln (1 + e)^(xi - 1) e / (1 + e), e = exp (C Vgk).
    ln (1 + e) is taken as written (not log1p): far below cut-off 1 + e rounds to 1 and the law gives exactly Ig0
    and a zero slope. exp overflows above about 709 / C volts and the current becomes infinite. cPower is
    C^(1 - xi), formed once with the parameters (cPowerOf) rather than on every evaluation. */
struct ZoelzerGridLaw
{
    double xi, gg, c, ig0, cPower;

    static double cPowerOf (double c, double xi) noexcept { return std::pow (c, 1.0 - xi); }

    double current (double vgk) const noexcept { return currentFrom (std::log (1.0 + std::exp (c * vgk))); }

    double slope (double vgk) const noexcept
    {
        const double e = std::exp (c * vgk);
        return slopeFrom (e, std::log (1.0 + e));
    }

    void currentAndSlope (double vgk, double& ig, double& dIg) const noexcept
    {
        const double e = std::exp (c * vgk);
        const double l = std::log (1.0 + e);
        ig = currentFrom (l);
        dIg = slopeFrom (e, l);
    }

private:
    double currentFrom (double l) const noexcept { return gg * std::pow (l / c, xi) + ig0; }

    double slopeFrom (double e, double l) const noexcept
    {
        return xi * gg * cPower * std::pow (l, xi - 1.0) * e / (1.0 + e);
    }
};

} // namespace VantorLib
