#pragma once

#include "VantorLib/devices/PentodePlateCurrentModel.h"

#include <type_traits>

namespace VantorLib
{

/** Koren's pentode plate-current law with a grid offset:
    E1 = (Vsk / Kp) ln (1 + exp (Kp (1/mu + (Vgk + offset) / Vsk))),
    Ip = 2 E1^Ex / Kg1 atan (Vpk / Kvb) for E1 > 0, else 0 (with every derivative).
    Kg2 is carried in the record; the plate law does not use it. */
class KorenPentodePlateCurrentModel : public PentodePlateCurrentModel
{
public:
    struct Parameters
    {
        double mu = 0.0;
        double ex = 0.0;
        double kg1 = 0.0;
        double kg2 = 0.0;
        double kp = 0.0;
        double kvb = 0.0;        // volts squared
        double gridOffset = 0.0; // volts
    };

    KorenPentodePlateCurrentModel() noexcept = default;
    explicit KorenPentodePlateCurrentModel (const Parameters& p) noexcept : parameters (p) {}

    void setParameters (const Parameters& p) noexcept { parameters = p; }

    /** The record; mu first. */
    const double* getParameters() const noexcept override { return &parameters.mu; }

    double calculatePlateCurrent (double vg, double vk, double vs, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vs, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVs (double vg, double vk, double vs, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vs, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vs, double vp) const noexcept override;

    /** Note the argument order (Vg, Vk, Vp, Vs) and the output order (Ip, by Vg, by Vk, by Vp, by Vs). */
    void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double vs, double& current, double& byVg,
                                              double& byVk, double& byVp, double& byVs) const noexcept override;

private:
    struct Terms;
    Terms evaluate (double vg, double vk, double vs, double vp) const noexcept;

    Parameters parameters;
};

static_assert (std::is_standard_layout_v<KorenPentodePlateCurrentModel::Parameters> &&
               sizeof (KorenPentodePlateCurrentModel::Parameters) == 7 * sizeof (double));

} // namespace VantorLib
