#pragma once

namespace VantorLib
{

/** The screen-grid current of a pentode for the absolute voltages of grid, cathode, screen and plate. Every
    function takes (Vg, Vk, Vs, Vp); the combined one writes the current and its derivatives by Vg, Vk, Vs, Vp. */
class PentodeScreenCurrentModel
{
public:
    virtual ~PentodeScreenCurrentModel() = default;

    /** The parameter record, or null when the model offers none. */
    virtual const double* getParameters() const noexcept = 0;

    virtual double calculateScreenCurrent (double vg, double vk, double vs, double vp) const noexcept = 0;
    virtual double calculateScreenCurrent1stDerivativeByVp (double vg, double vk, double vs,
                                                            double vp) const noexcept = 0;
    virtual double calculateScreenCurrent1stDerivativeByVs (double vg, double vk, double vs,
                                                            double vp) const noexcept = 0;
    virtual double calculateScreenCurrent1stDerivativeByVk (double vg, double vk, double vs,
                                                            double vp) const noexcept = 0;
    virtual double calculateScreenCurrent1stDerivativeByVg (double vg, double vk, double vs,
                                                            double vp) const noexcept = 0;
    virtual void calculateScreenCurrentAndDerivatives (double vg, double vk, double vs, double vp, double& current,
                                                       double& byVg, double& byVk, double& byVs,
                                                       double& byVp) const noexcept = 0;
};

} // namespace VantorLib
