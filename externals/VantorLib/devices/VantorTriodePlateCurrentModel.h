#pragma once

#include "VantorLib/devices/TriodePlateCurrentModel.h"

#include <cmath>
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
    /** Defined in this header, so that a caller that knows the law's type can call it without the virtual
        dispatch (a qualified call) and have it inlined. */
    void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double& current, double& byVg,
                                              double& byVk, double& byVp) const noexcept override;

private:
    struct Terms;
    Terms evaluate (double vg, double vk, double vp) const noexcept;
    double byVg (const Terms& t) const noexcept;
    double byVp (const Terms& t) const noexcept;

    Parameters parameters;
};

// The law and its combined function are defined here so that the per-sample Newton solvers can inline them
// (see the full-Newton triode stage).

/** The pieces of the law at one operating point; only cutOff is set when E <= 0. The current and both derivatives
    are E^0.5 times a factor that does not need it (dIp/dVp = r (m E^1.5 - Ip) + 1.5 w m E^0.5 with
    m E^1.5 - Ip = m E^1.5 Vknee r), so the factors are formed while the square root is computed and each
    result is one multiplication after it: the per-sample Newton solvers wait for this law in every iteration. */
struct VantorTriodePlateCurrentModel::Terms
{
    bool cutOff;
    double vgk, e;
    double s;  // E^0.5
    double m;  // k0 + k1 Vgk
    double r;  // 1 / (Vknee + Vpk)
    double w;  // Vpk / (Vknee + Vpk)
    double ip; // m E^1.5 Vpk / (Vknee + Vpk), negative when m is
};

inline VantorTriodePlateCurrentModel::Terms VantorTriodePlateCurrentModel::evaluate (double vg, double vk,
                                                                                     double vp) const noexcept
{
    const Parameters& p = parameters;
    Terms t{};
    t.vgk = vg - vk;
    const double vpk = vp - vk;
    t.e = vpk + p.mu * t.vgk + p.q * t.vgk * t.vgk + p.offset;
    t.cutOff = t.e <= 0.0;
    if (t.cutOff)
        return t;
    t.s = std::sqrt (t.e);
    t.m = p.k0 + p.k1 * t.vgk;
    t.r = 1.0 / (p.kneeVoltage + vpk);
    t.w = vpk * t.r;
    t.ip = t.s * (t.m * t.e * t.w);
    return t;
}

inline double VantorTriodePlateCurrentModel::byVg (const Terms& t) const noexcept
{
    const Parameters& p = parameters;
    return t.s * (t.w * (1.5 * (p.mu + 2.0 * p.q * t.vgk) * t.m + p.k1 * t.e));
}

inline double VantorTriodePlateCurrentModel::byVp (const Terms& t) const noexcept
{
    return t.s * (t.m * (t.r * t.e * (parameters.kneeVoltage * t.r) + 1.5 * t.w));
}

inline void VantorTriodePlateCurrentModel::calculatePlateCurrentAndDerivatives (double vg, double vk, double vp,
                                                                                double& current, double& dVg,
                                                                                double& dVk, double& dVp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    if (t.cutOff || t.ip < 0.0)
    {
        current = dVg = dVk = dVp = 0.0;
        return;
    }
    current = t.ip;
    dVg = byVg (t);
    dVp = byVp (t);
    dVk = -(dVg + dVp);
}

static_assert (std::is_standard_layout_v<VantorTriodePlateCurrentModel::Parameters> &&
               sizeof (VantorTriodePlateCurrentModel::Parameters) == 6 * sizeof (double));

} // namespace VantorLib
