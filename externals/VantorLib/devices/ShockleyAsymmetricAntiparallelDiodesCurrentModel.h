#pragma once

#include "VantorLib/devices/DiodeCurrentModel.h"

#include <type_traits>

namespace VantorLib
{

/** Two unequal Shockley diodes in antiparallel: the reverse diode has half the exponent of the forward one and
    the leakage is 1.5 G:
    I = Is (exp (k V) - exp (-kr V)) + Gl V, V = Vo - Vi, with kr = 0.5 k and Gl = 1.5 G derived from the record. */
class ShockleyAsymmetricAntiparallelDiodesCurrentModel : public DiodeCurrentModel
{
public:
    struct Parameters
    {
        double is = 0.0; // saturation current, amperes
        double k = 0.0;  // 1 / (n Vt) of the forward diode, per volt
        double g = 0.0;  // parallel conductance, siemens
    };

    ShockleyAsymmetricAntiparallelDiodesCurrentModel() noexcept = default;
    explicit ShockleyAsymmetricAntiparallelDiodesCurrentModel (const Parameters& p) noexcept { setParameters (p); }

    /** Stores the record and derives kr and Gl from it. */
    void setParameters (const Parameters& p) noexcept
    {
        parameters = p;
        reverseK = 0.5 * p.k;
        leakageConductance = 1.5 * p.g;
    }

    const double* getParameters() const noexcept override { return &parameters.is; }
    double getReverseK() const noexcept { return reverseK; }
    double getLeakageConductance() const noexcept { return leakageConductance; }

    double calculateCurrent (double vi, double vo) const noexcept override;
    double calculateCurrent1stDerivativeByVi (double vi, double vo) const noexcept override;
    double calculateCurrent1stDerivativeByVo (double vi, double vo) const noexcept override;

    /** One exponential d = exp (kr V): exp (k V) = d^2, exp (-kr V) = 1/d. */
    void calculateCurrentAndDerivatives (double vi, double vo, double& current, double& byVi,
                                         double& byVo) const noexcept override;

private:
    Parameters parameters;
    double reverseK = 0.0;           // kr = 0.5 k, per volt
    double leakageConductance = 0.0; // Gl = 1.5 G, siemens
};

static_assert (std::is_standard_layout_v<ShockleyAsymmetricAntiparallelDiodesCurrentModel::Parameters> &&
               sizeof (ShockleyAsymmetricAntiparallelDiodesCurrentModel::Parameters) == 3 * sizeof (double));

} // namespace VantorLib
