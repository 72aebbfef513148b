#pragma once

#include "VantorLib/devices/TriodeGridCurrentModel.h"
#include "VantorLib/devices/ZoelzerGridLaw.h"

#include <cmath>
#include <type_traits>

namespace VantorLib
{

/** Zoelzer's grid-current law for a triode: Ig = Gg (ln (1 + exp (C Vgk)) / C)^xi + Ig0, record {xi, Gg, C, Ig0}.

    calculateGridCurrentDirect does not use the record: it solves the grid node against the fixed law
    Ig = 7.693e-6 x^2 + 3.88e-4 x (x = Vgk >= 0). */
class ZoelzerTriodeGridCurrentModel : public TriodeGridCurrentModel
{
public:
    struct Parameters
    {
        double xi = 0.0;  // exponent
        double gg = 0.0;  // amperes per volt^xi
        double c = 0.0;   // per volt
        double ig0 = 0.0; // amperes
    };

    ZoelzerTriodeGridCurrentModel() noexcept = default;
    explicit ZoelzerTriodeGridCurrentModel (const Parameters& p) noexcept
        : parameters (p), cPower (ZoelzerGridLaw::cPowerOf (p.c, p.xi))
    {
    }

    void setParameters (const Parameters& p) noexcept
    {
        parameters = p;
        cPower = ZoelzerGridLaw::cPowerOf (p.c, p.xi);
    }

    const double* getParameters() const noexcept override { return &parameters.xi; }

    double calculateGridCurrent (double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVp (double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVg (double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVk (double vg, double vk, double vp) const noexcept override;
    void calculateGridCurrentAndDerivatives (double vg, double vk, double vp, double& current, double& byVg,
                                             double& byVk, double& byVp) const noexcept override;

    /** With v < vk the grid draws nothing: returns 0 and leaves v. Otherwise v becomes the grid voltage, the
        positive root of the node equation for the fixed quadratic law. */
    double calculateGridCurrentDirect (double& v, double vk, double r, double g) const noexcept override;

private:
    ZoelzerGridLaw law() const noexcept
    {
        return { parameters.xi, parameters.gg, parameters.c, parameters.ig0, cPower };
    }

    Parameters parameters;
    double cPower = 0.0; // C^(1 - xi) of the parameters (0 for the empty record)
};

// Defined here so that the table stages can inline it (see TriodeGridCurrentDirect.h).
inline double ZoelzerTriodeGridCurrentModel::calculateGridCurrentDirect (double& v, double vk, double r,
                                                                         double g) const noexcept
{
    if (vk > v)
        return 0.0;

    // Vg - Vk = (sqrt ((1 + b R)^2 + 4 a R (v - Vk)) - 1 - b R) / (2 a R) for a = 7.693e-6, b = 3.88e-4, scaled by
    // 5e8 to integer coefficients. The difference to Vk is formed first: with v = Vk the radicand is the square
    // (250000 + 97 R)^2, exact in doubles for whole-ohm resistances of the circuits, and the grid sits exactly at Vk.
    const double root = std::sqrt (1923250.0 * r * (v - vk) + 9409.0 * r * r + 48500000.0 * r + 62500000000.0);
    const double grid = vk + (2000.0 * root - 194000.0 * r - 500000000.0) * g / 7693.0;
    const double current = (v - grid) * g;
    v = grid;
    return current;
}

static_assert (std::is_standard_layout_v<ZoelzerTriodeGridCurrentModel::Parameters> &&
               sizeof (ZoelzerTriodeGridCurrentModel::Parameters) == 4 * sizeof (double));

} // namespace VantorLib
