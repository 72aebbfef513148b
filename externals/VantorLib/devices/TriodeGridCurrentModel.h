#pragma once

namespace VantorLib
{

/** The grid current of a triode (grid to cathode inside the tube) for the absolute voltages (Vg, Vk, Vp). The
    combined function writes the current and its derivatives by Vg, Vk, Vp. */
class TriodeGridCurrentModel
{
public:
    virtual ~TriodeGridCurrentModel() = default;

    /** The parameter record. */
    virtual const double* getParameters() const noexcept = 0;

    virtual double calculateGridCurrent (double vg, double vk, double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVp (double vg, double vk, double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVg (double vg, double vk, double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVk (double vg, double vk, double vp) const noexcept = 0;
    virtual void calculateGridCurrentAndDerivatives (double vg, double vk, double vp, double& current, double& byVg,
                                                     double& byVk, double& byVp) const noexcept = 0;

    /** The grid node in closed form: a source of voltage v drives the grid through the resistance r
        (conductance g = 1/r) against the cathode at vk. On return v holds the grid voltage; the result is the
        grid current (v on entry - v on return) * g. */
    virtual double calculateGridCurrentDirect (double& v, double vk, double r, double g) const noexcept = 0;
};

} // namespace VantorLib
