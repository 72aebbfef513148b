#pragma once

namespace VantorLib
{

/** The base current of a bipolar transistor for the absolute voltages (Vb, Ve, Vc). The combined function writes
    the current and its derivatives by Vb, Ve, Vc. Models are never deleted through this interface. */
class BJTBaseCurrentModel
{
public:
    /** Nothing: the transistor laws offer no parameter record (null). */
    virtual const double* getParameters() const noexcept = 0;

    virtual double calculateBaseCurrent (double vb, double ve, double vc) const noexcept = 0;
    virtual double calculateBaseCurrent1stDerivativeByVc (double vb, double ve, double vc) const noexcept = 0;
    virtual double calculateBaseCurrent1stDerivativeByVb (double vb, double ve, double vc) const noexcept = 0;
    virtual double calculateBaseCurrent1stDerivativeByVe (double vb, double ve, double vc) const noexcept = 0;
    virtual void calculateBaseCurrentAndDerivatives (double vb, double ve, double vc, double& current, double& byVb,
                                                     double& byVe, double& byVc) const noexcept = 0;

protected:
    ~BJTBaseCurrentModel() = default;
};

} // namespace VantorLib
