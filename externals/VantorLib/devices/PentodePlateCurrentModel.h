#pragma once

namespace VantorLib
{

/** The plate current of a pentode. The single functions take (Vg, Vk, Vs, Vp); the combined function takes the
    plate and screen voltages the other way round, (Vg, Vk, Vp, Vs), and writes the current and its derivatives by
    Vg, Vk, Vp, Vs. */
class PentodePlateCurrentModel
{
public:
    virtual ~PentodePlateCurrentModel() = default;

    /** The parameter record; its first value is the amplification factor mu. */
    virtual const double* getParameters() const noexcept = 0;

    virtual double calculatePlateCurrent (double vg, double vk, double vs, double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vs,
                                                           double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVs (double vg, double vk, double vs,
                                                           double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vs,
                                                           double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vs,
                                                           double vp) const noexcept = 0;
    virtual void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double vs, double& current,
                                                      double& byVg, double& byVk, double& byVp,
                                                      double& byVs) const noexcept = 0;
};

} // namespace VantorLib
