/*
 * Holds one symmetric and one asymmetric Shockley pair side by side and lets the caller pick the
 * law by the function it calls. Setting the parameters updates both members, and each evaluation
 * is passed straight to the matching one, so no mode is stored and switching between them needs no
 * preparation.
 */
#pragma once

#include "VantorLib/devices/AntiparallelDiodesCurrentModel.h"
#include "VantorLib/devices/ShockleyAsymmetricAntiparallelDiodesCurrentModel.h"
#include "VantorLib/devices/ShockleySymmetricAntiparallelDiodesCurrentModel.h"

namespace VantorLib
{

/** An antiparallel diode pair that is evaluated either as the symmetric or as the asymmetric Shockley pair, both
    built from the same (Is, k, G). */
class ShockleyAntiparallelDiodesCurrentModel : public AntiparallelDiodesCurrentModel
{
public:
    using Parameters = ShockleySymmetricAntiparallelDiodesCurrentModel::Parameters;

    ShockleyAntiparallelDiodesCurrentModel() noexcept = default;
    explicit ShockleyAntiparallelDiodesCurrentModel (const Parameters& p) noexcept { setParameters (p); }

    void setParameters (const Parameters& p) noexcept
    {
        symmetric.setParameters (p);
        // The asymmetric law has its own record type, filled here by position, so the order must
        // stay is, k, g. That member then derives its halved reverse exponent and 1.5-fold leakage
        // itself.
        asymmetric.setParameters ({ p.is, p.k, p.g });
    }

    /** The record of the symmetric member. */
    const double* getParameters() const noexcept override { return symmetric.getParameters(); }

    void calculateSymmetricCurrentAndDerivatives (double vi, double vo, double& current, double& byVi,
                                                  double& byVo) const noexcept override
    {
        symmetric.calculateCurrentAndDerivatives (vi, vo, current, byVi, byVo);
    }

    void calculateAsymmetricCurrentAndDerivatives (double vi, double vo, double& current, double& byVi,
                                                   double& byVo) const noexcept override
    {
        asymmetric.calculateCurrentAndDerivatives (vi, vo, current, byVi, byVo);
    }

    // These references are const, so the members can be read but not given differing parameters;
    // they stay valid only as long as this object lives.
    const ShockleySymmetricAntiparallelDiodesCurrentModel& getSymmetric() const noexcept { return symmetric; }
    const ShockleyAsymmetricAntiparallelDiodesCurrentModel& getAsymmetric() const noexcept { return asymmetric; }

private:
    ShockleySymmetricAntiparallelDiodesCurrentModel symmetric;
    ShockleyAsymmetricAntiparallelDiodesCurrentModel asymmetric;
};

} // namespace VantorLib
