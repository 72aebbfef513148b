#pragma once

#include "VantorLib/devices/TriodePlateCurrentModel.h"

#include <type_traits>

namespace VantorLib
{

/** Koren's triode plate-current law with a grid offset:
    x = Kp (1/mu + (Vgk + offset) / sqrt (Kvb + Vpk^2)), E1 = (Vpk / Kp) ln (1 + exp (x)),
    Ip = 2 E1^Ex / Kg1 for E1 > 0, else 0 (with every derivative).

    The record {mu, Ex, Kg1, Kp, Kvb, offset} is followed by 1/mu, 1/Kg1 and 1/Kp, recomputed whenever the record
    is set. The single functions use the plain exponential; the combined function uses the reciprocals and an
    exponential that is continued linearly above x = 400 and kept tiny below x = -400, so that it stays finite. */
class KorenTriodePlateCurrentModel : public TriodePlateCurrentModel
{
public:
    struct Parameters
    {
        double mu = 0.0;
        double ex = 0.0;
        double kg1 = 0.0;
        double kp = 0.0;
        double kvb = 0.0;        // volts squared
        double gridOffset = 0.0; // volts
    };

    /** e^400, and the value the lower continuation divides by (-400 - x); the latter is e^-401. */
    static constexpr double expOf400 = 5.2214696897641443e173;
    static constexpr double lowerContinuation = 7.04551520987685e-175;

    KorenTriodePlateCurrentModel() noexcept = default;
    explicit KorenTriodePlateCurrentModel (const Parameters& p) noexcept { setParameters (p); }

    void setParameters (const Parameters& p) noexcept
    {
        parameters = p;
        inverseMu = 1.0 / p.mu;
        inverseKg1 = 1.0 / p.kg1;
        inverseKp = 1.0 / p.kp;
    }

    /** The record; mu first. */
    const double* getParameters() const noexcept override { return &parameters.mu; }
    double getInverseMu() const noexcept { return inverseMu; }
    double getInverseKg1() const noexcept { return inverseKg1; }
    double getInverseKp() const noexcept { return inverseKp; }

    /** The guarded exponential of the combined function. */
    static double guardedExp (double x) noexcept;

    double calculatePlateCurrent (double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vp) const noexcept override;
    void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double& current, double& byVg,
                                              double& byVk, double& byVp) const noexcept override;

private:
    struct Terms;
    Terms evaluate (double vg, double vk, double vp) const noexcept;

    Parameters parameters;
    double inverseMu = 0.0;
    double inverseKg1 = 0.0;
    double inverseKp = 0.0;
};

static_assert (std::is_standard_layout_v<KorenTriodePlateCurrentModel::Parameters> &&
               sizeof (KorenTriodePlateCurrentModel::Parameters) == 6 * sizeof (double));

} // namespace VantorLib
