#pragma once

namespace VantorLib
{

/** The control-grid current of a pentode. Every function takes (Vg, Vk, Vs, Vp); the combined one writes the
    current and its derivatives by Vg, Vk, Vs, Vp. */
class PentodeGridCurrentModel
{
public:
    virtual ~PentodeGridCurrentModel() = default;

    /** The parameter record, or null when the model offers none. */
    virtual const double* getParameters() const noexcept = 0;

    virtual double calculateGridCurrent (double vg, double vk, double vs, double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVp (double vg, double vk, double vs,
                                                          double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVs (double vg, double vk, double vs,
                                                          double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVg (double vg, double vk, double vs,
                                                          double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVk (double vg, double vk, double vs,
                                                          double vp) const noexcept = 0;
    virtual void calculateGridCurrentAndDerivatives (double vg, double vk, double vs, double vp, double& current,
                                                     double& byVg, double& byVk, double& byVs,
                                                     double& byVp) const noexcept = 0;
};

} // namespace VantorLib
