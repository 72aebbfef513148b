#pragma once

#include "VantorLib/devices/PentodeGridCurrentModel.h"
#include "VantorLib/devices/ZoelzerGridLaw.h"

namespace VantorLib
{

/** Zoelzer's grid-current law for a pentode: Ig = Gg (ln (1 + exp (C Vgk)) / C)^xi + Ig0; screen and plate
    voltages do not enter. Its record is ordered {Gg, C, xi, Ig0} (the triode twin orders it {xi, Gg, C, Ig0}). */
class ZoelzerPentodeGridCurrentModel : public PentodeGridCurrentModel
{
public:
    struct Parameters
    {
        double gg = 0.0;  // amperes per volt^xi
        double c = 0.0;   // per volt
        double xi = 0.0;  // exponent
        double ig0 = 0.0; // amperes
    };

    ZoelzerPentodeGridCurrentModel() noexcept = default;
    explicit ZoelzerPentodeGridCurrentModel (const Parameters& p) noexcept
        : parameters (p), cPower (ZoelzerGridLaw::cPowerOf (p.c, p.xi))
    {
    }

    void setParameters (const Parameters& p) noexcept
    {
        parameters = p;
        cPower = ZoelzerGridLaw::cPowerOf (p.c, p.xi);
    }
    const Parameters& getParameterRecord() const noexcept { return parameters; }

    /** Null: the pentode grid law offers no record through the interface. */
    const double* getParameters() const noexcept override { return nullptr; }

    double calculateGridCurrent (double vg, double vk, double, double) const noexcept override
    {
        return law().current (vg - vk);
    }
    double calculateGridCurrent1stDerivativeByVp (double, double, double, double) const noexcept override
    {
        return 0.0;
    }
    double calculateGridCurrent1stDerivativeByVs (double, double, double, double) const noexcept override
    {
        return 0.0;
    }
    double calculateGridCurrent1stDerivativeByVg (double vg, double vk, double, double) const noexcept override
    {
        return law().slope (vg - vk);
    }
    double calculateGridCurrent1stDerivativeByVk (double vg, double vk, double, double) const noexcept override
    {
        return -law().slope (vg - vk);
    }
    /** The single functions' values from one exponential and one logarithm (the same bits). */
    void calculateGridCurrentAndDerivatives (double vg, double vk, double, double, double& current, double& byVg,
                                             double& byVk, double& byVs, double& byVp) const noexcept override
    {
        law().currentAndSlope (vg - vk, current, byVg);
        byVk = -byVg;
        byVs = 0.0;
        byVp = 0.0;
    }

private:
    ZoelzerGridLaw law() const noexcept
    {
        return { parameters.xi, parameters.gg, parameters.c, parameters.ig0, cPower };
    }

    Parameters parameters;
    double cPower = 0.0; // C^(1 - xi) of the parameters (0 for the empty record)
};

} // namespace VantorLib
