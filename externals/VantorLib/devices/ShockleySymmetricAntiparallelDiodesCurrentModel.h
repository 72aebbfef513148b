#pragma once

#include "VantorLib/devices/DiodeCurrentModel.h"

#include <type_traits>

namespace VantorLib
{

/** Two equal Shockley diodes in antiparallel with a parallel conductance, per diode:
    I = 2 (Is sinh (k V) + G V), V = Vo - Vi. */
class ShockleySymmetricAntiparallelDiodesCurrentModel : public DiodeCurrentModel
{
public:
    struct Parameters
    {
        double is = 0.0; // saturation current, amperes
        double k = 0.0;  // 1 / (n Vt), per volt
        double g = 0.0;  // parallel conductance, siemens
    };

    ShockleySymmetricAntiparallelDiodesCurrentModel() noexcept = default;
    explicit ShockleySymmetricAntiparallelDiodesCurrentModel (const Parameters& p) noexcept : parameters (p) {}

    void setParameters (const Parameters& p) noexcept { parameters = p; }

    const double* getParameters() const noexcept override { return &parameters.is; }

    double calculateCurrent (double vi, double vo) const noexcept override;
    double calculateCurrent1stDerivativeByVi (double vi, double vo) const noexcept override;
    double calculateCurrent1stDerivativeByVo (double vi, double vo) const noexcept override;

    /** One exponential e = exp (k V): sinh and cosh as (e -+ 1/e) / 2. */
    void calculateCurrentAndDerivatives (double vi, double vo, double& current, double& byVi,
                                         double& byVo) const noexcept override;

private:
    Parameters parameters;
};

static_assert (std::is_standard_layout_v<ShockleySymmetricAntiparallelDiodesCurrentModel::Parameters> &&
               sizeof (ShockleySymmetricAntiparallelDiodesCurrentModel::Parameters) == 3 * sizeof (double));

} // namespace VantorLib
