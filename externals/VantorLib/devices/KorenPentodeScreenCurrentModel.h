#pragma once

#include "VantorLib/devices/PentodeScreenCurrentModel.h"

#include <type_traits>

namespace VantorLib
{

/** Koren's screen-current law: x = (Vs - Vk) / mu + (Vg - Vk); Is = x^Ex / Kg2 for x > 0, else 0 (with every
    derivative). The plate voltage does not enter. */
class KorenPentodeScreenCurrentModel : public PentodeScreenCurrentModel
{
public:
    struct Parameters
    {
        double mu = 0.0;
        double ex = 0.0;
        double kg2 = 0.0;
    };

    KorenPentodeScreenCurrentModel() noexcept = default;
    explicit KorenPentodeScreenCurrentModel (const Parameters& p) noexcept : parameters (p) {}

    void setParameters (const Parameters& p) noexcept { parameters = p; }
    const Parameters& getParameterRecord() const noexcept { return parameters; }

    /** Null: the screen law offers no record through the interface. */
    const double* getParameters() const noexcept override { return nullptr; }

    double calculateScreenCurrent (double vg, double vk, double vs, double vp) const noexcept override;
    double calculateScreenCurrent1stDerivativeByVp (double vg, double vk, double vs, double vp) const noexcept override;
    double calculateScreenCurrent1stDerivativeByVs (double vg, double vk, double vs, double vp) const noexcept override;
    double calculateScreenCurrent1stDerivativeByVk (double vg, double vk, double vs, double vp) const noexcept override;
    double calculateScreenCurrent1stDerivativeByVg (double vg, double vk, double vs, double vp) const noexcept override;
    void calculateScreenCurrentAndDerivatives (double vg, double vk, double vs, double vp, double& current,
                                               double& byVg, double& byVk, double& byVs,
                                               double& byVp) const noexcept override;

private:
    double drive (double vg, double vk, double vs) const noexcept { return (vs - vk) / parameters.mu + (vg - vk); }

    Parameters parameters;
};

} // namespace VantorLib
