#pragma once

#include "VantorLib/devices/TriodePlateCurrentModel.h"

#include <type_traits>

namespace VantorLib
{

/** A three-halves-power triode law with a knee:
    E = Vpk + mu Vgk + q Vgk^2 + offset, Ip = (k0 + k1 Vgk) E^1.5 Vpk / (Vknee + Vpk) for E > 0, else 0.

    calculatePlateCurrent returns that value as it is, also when it is negative (k0 + k1 Vgk < 0). The combined
    function gives 0 for the current and every derivative when E <= 0 or when the current comes out negative. */
class VantorTriodePlateCurrentModel : public TriodePlateCurrentModel
{
public:
    struct Parameters
    {
        double mu = 0.0;
        double k1 = 0.0;          // amperes per volt^2.5
        double kneeVoltage = 0.0; // volts
        double k0 = 0.0;          // amperes per volt^1.5
        double offset = 0.0;      // volts
        double q = 0.0;           // per volt
    };

    VantorTriodePlateCurrentModel() noexcept = default;
    explicit VantorTriodePlateCurrentModel (const Parameters& p) noexcept : parameters (p) {}

    void setParameters (const Parameters& p) noexcept { parameters = p; }

    /** The record; mu first. */
    const double* getParameters() const noexcept override { return &parameters.mu; }

    double calculatePlateCurrent (double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vp) const noexcept override;
    void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double& current, double& byVg,
                                              double& byVk, double& byVp) const noexcept override;

private:
    struct Terms;
    Terms evaluate (double vg, double vk, double vp) const noexcept;
    double byVg (const Terms& t) const noexcept;
    static double byVp (const Terms& t) noexcept;

    Parameters parameters;
};

static_assert (std::is_standard_layout_v<VantorTriodePlateCurrentModel::Parameters> &&
               sizeof (VantorTriodePlateCurrentModel::Parameters) == 6 * sizeof (double));

} // namespace VantorLib
