#pragma once

namespace VantorLib
{

/** The collector current of a bipolar transistor for the absolute voltages (Vb, Ve, Vc). The combined function
    writes the current and its derivatives by Vb, Ve, Vc. Models are never deleted through this interface. */
class BJTCollectorCurrentModel
{
public:
    /** Nothing: the transistor laws offer no parameter record (null). */
    virtual const double* getParameters() const noexcept = 0;

    virtual double calculateCollectorCurrent (double vb, double ve, double vc) const noexcept = 0;
    virtual double calculateCollectorCurrent1stDerivativeByVc (double vb, double ve, double vc) const noexcept = 0;
    virtual double calculateCollectorCurrent1stDerivativeByVb (double vb, double ve, double vc) const noexcept = 0;
    virtual double calculateCollectorCurrent1stDerivativeByVe (double vb, double ve, double vc) const noexcept = 0;
    virtual void calculateCollectorCurrentAndDerivatives (double vb, double ve, double vc, double& current,
                                                          double& byVb, double& byVe, double& byVc) const noexcept = 0;

protected:
    ~BJTCollectorCurrentModel() = default;
};

} // namespace VantorLib
