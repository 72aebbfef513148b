#pragma once

namespace VantorLib
{

/** The plate current of a triode (plate to cathode inside the tube) for the absolute voltages (Vg, Vk, Vp). The
    combined function writes the current and its derivatives by Vg, Vk, Vp. */
class TriodePlateCurrentModel
{
public:
    virtual ~TriodePlateCurrentModel() = default;

    /** The parameter record; the stages read its first value as the amplification factor mu. */
    virtual const double* getParameters() const noexcept = 0;

    virtual double calculatePlateCurrent (double vg, double vk, double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vp) const noexcept = 0;
    virtual void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double& current, double& byVg,
                                                      double& byVk, double& byVp) const noexcept = 0;
};

} // namespace VantorLib
