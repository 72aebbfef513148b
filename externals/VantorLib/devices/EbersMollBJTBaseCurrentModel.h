#pragma once

#include "VantorLib/devices/BJTBaseCurrentModel.h"

namespace VantorLib
{

/** The Ebers-Moll base current (Vbe = Vb - Ve, Vbc = Vb - Vc):
    Ib = Is [(exp (k Vbe) - 1) / betaF + (exp (k Vbc) - 1) / betaR]. */
class EbersMollBJTBaseCurrentModel final : public BJTBaseCurrentModel
{
public:
    struct Parameters
    {
        double is = 0.0; // saturation current, amperes
        double k = 0.0;  // 1 / (n Vt), per volt
        double betaF = 0.0;
        double betaR = 0.0;
    };

    EbersMollBJTBaseCurrentModel() noexcept = default;
    explicit EbersMollBJTBaseCurrentModel (const Parameters& p) noexcept : parameters (p) {}

    void setParameters (const Parameters& p) noexcept { parameters = p; }
    const Parameters& getParameterRecord() const noexcept { return parameters; }

    /** Null: the transistor laws offer no record through the interface. */
    const double* getParameters() const noexcept override { return nullptr; }

    double calculateBaseCurrent (double vb, double ve, double vc) const noexcept override;
    double calculateBaseCurrent1stDerivativeByVc (double vb, double ve, double vc) const noexcept override;
    double calculateBaseCurrent1stDerivativeByVb (double vb, double ve, double vc) const noexcept override;
    double calculateBaseCurrent1stDerivativeByVe (double vb, double ve, double vc) const noexcept override;
    void calculateBaseCurrentAndDerivatives (double vb, double ve, double vc, double& current, double& byVb,
                                             double& byVe, double& byVc) const noexcept override;

private:
    Parameters parameters;
};

} // namespace VantorLib
