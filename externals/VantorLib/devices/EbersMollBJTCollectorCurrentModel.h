#pragma once

#include "VantorLib/devices/BJTCollectorCurrentModel.h"

namespace VantorLib
{

/** The Ebers-Moll collector current with the Early effect (Vbe = Vb - Ve, Vbc = Vb - Vc):
    Ic = Is [(exp (k Vbe) - exp (k Vbc)) (1 - Vbc / VA) - (exp (k Vbc) - 1) / betaR]. betaF is carried in the
    record and not used by the collector law. */
class EbersMollBJTCollectorCurrentModel final : public BJTCollectorCurrentModel
{
public:
    struct Parameters
    {
        double is = 0.0;           // saturation current, amperes
        double k = 0.0;            // 1 / (n Vt), per volt
        double earlyVoltage = 0.0; // VA, volts
        double betaF = 0.0;
        double betaR = 0.0;
    };

    EbersMollBJTCollectorCurrentModel() noexcept = default;
    explicit EbersMollBJTCollectorCurrentModel (const Parameters& p) noexcept : parameters (p) {}

    void setParameters (const Parameters& p) noexcept { parameters = p; }
    const Parameters& getParameterRecord() const noexcept { return parameters; }

    /** Null: the transistor laws offer no record through the interface. */
    const double* getParameters() const noexcept override { return nullptr; }

    double calculateCollectorCurrent (double vb, double ve, double vc) const noexcept override;
    double calculateCollectorCurrent1stDerivativeByVc (double vb, double ve, double vc) const noexcept override;
    double calculateCollectorCurrent1stDerivativeByVb (double vb, double ve, double vc) const noexcept override;
    double calculateCollectorCurrent1stDerivativeByVe (double vb, double ve, double vc) const noexcept override;
    void calculateCollectorCurrentAndDerivatives (double vb, double ve, double vc, double& current, double& byVb,
                                                  double& byVe, double& byVc) const noexcept override;

private:
    double byVbe (double vbe, double vbc) const noexcept;
    double byVbc (double vbe, double vbc) const noexcept;

    Parameters parameters;
};

} // namespace VantorLib
