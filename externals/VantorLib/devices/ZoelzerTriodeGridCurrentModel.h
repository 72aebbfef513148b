#pragma once

#include "VantorLib/devices/TriodeGridCurrentModel.h"
#include "VantorLib/devices/ZoelzerGridLaw.h"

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
    explicit ZoelzerTriodeGridCurrentModel (const Parameters& p) noexcept : parameters (p) {}

    void setParameters (const Parameters& p) noexcept { parameters = p; }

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
    ZoelzerGridLaw law() const noexcept { return { parameters.xi, parameters.gg, parameters.c, parameters.ig0 }; }

    Parameters parameters;
};

static_assert (std::is_standard_layout_v<ZoelzerTriodeGridCurrentModel::Parameters> &&
               sizeof (ZoelzerTriodeGridCurrentModel::Parameters) == 4 * sizeof (double));

} // namespace VantorLib
