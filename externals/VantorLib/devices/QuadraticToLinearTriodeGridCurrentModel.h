#pragma once

#include "VantorLib/devices/TriodeGridCurrentModel.h"

#include <cmath>
#include <type_traits>

namespace VantorLib
{

/** A grid current that is constant below zero, quadratic up to a knee and linear beyond it (x = Vgk):
    Ig = c for x <= 0; a x^2 + b x + c for 0 < x < Vknee; value + slope (x - Vknee) from the knee on, with
    slope = 2 a Vknee + b and value = a Vknee^2 + b Vknee + c recomputed whenever the record is set. */
class QuadraticToLinearTriodeGridCurrentModel : public TriodeGridCurrentModel
{
public:
    struct Parameters
    {
        double a = 0.0;           // amperes per volt^2
        double b = 0.0;           // siemens
        double c = 0.0;           // amperes
        double kneeVoltage = 0.0; // volts
    };

    QuadraticToLinearTriodeGridCurrentModel() noexcept = default;
    explicit QuadraticToLinearTriodeGridCurrentModel (const Parameters& p) noexcept { setParameters (p); }

    void setParameters (const Parameters& p) noexcept
    {
        parameters = p;
        kneeSlope = 2.0 * p.a * p.kneeVoltage + p.b;
        kneeValue = p.a * p.kneeVoltage * p.kneeVoltage + p.b * p.kneeVoltage + p.c;
    }

    const double* getParameters() const noexcept override { return &parameters.a; }
    double getKneeSlope() const noexcept { return kneeSlope; }
    double getKneeValue() const noexcept { return kneeValue; }

    double calculateGridCurrent (double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVp (double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVg (double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVk (double vg, double vk, double vp) const noexcept override;
    /** Defined in this header, so that a caller that knows the law's type can call it without the virtual
        dispatch (a qualified call) and have it inlined. */
    void calculateGridCurrentAndDerivatives (double vg, double vk, double, double& current, double& byVg, double& byVk,
                                             double& byVp) const noexcept override;

    /** Solves Vg = v - R Ig (Vg - Vk) in closed form. The branch is chosen from where the solution lies, tested
        on the open-circuit difference x0 = v - Vk: the constant branch for x0 <= R c, the linear branch for
        x0 >= Vknee + R value, the quadratic root between them. The result is exact and continuous in v. */
    double calculateGridCurrentDirect (double& v, double vk, double r, double g) const noexcept override;

private:
    /** The law and its slope at x = Vgk. */
    double currentAt (double x) const noexcept
    {
        const Parameters& p = parameters;
        if (x <= 0.0)
            return p.c;
        if (x < p.kneeVoltage)
            return p.a * x * x + p.b * x + p.c;
        return kneeValue + kneeSlope * (x - p.kneeVoltage);
    }

    double slopeAt (double x) const noexcept
    {
        const Parameters& p = parameters;
        if (x <= 0.0)
            return 0.0;
        if (x < p.kneeVoltage)
            return 2.0 * p.a * x + p.b;
        return kneeSlope;
    }

    Parameters parameters;
    double kneeSlope = 0.0;
    double kneeValue = 0.0;
};

// Defined here so that the per-sample solvers can inline them (see TriodeGridCurrentDirect.h and the full-Newton
// triode stage).

inline void QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrentAndDerivatives (double vg, double vk, double,
                                                                                         double& current, double& byVg,
                                                                                         double& byVk,
                                                                                         double& byVp) const noexcept
{
    current = currentAt (vg - vk);
    byVg = slopeAt (vg - vk);
    byVk = -byVg;
    byVp = 0.0;
}

inline double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrentDirect (double& v, double vk, double r,
                                                                                   double g) const noexcept
{
    const Parameters& p = parameters;
    const double x0 = v - vk;
    double grid;
    if (x0 <= r * p.c)
        grid = v - r * p.c;
    else if (x0 >= p.kneeVoltage + r * kneeValue)
        grid = (v + r * (kneeSlope * (vk + p.kneeVoltage) - kneeValue)) / (1.0 + r * kneeSlope);
    else
        grid = vk + (std::sqrt (1.0 + 2.0 * p.b * r + r * r * (p.b * p.b - 4.0 * p.a * p.c) + 4.0 * p.a * r * x0) -
                     1.0 - p.b * r) /
                        (2.0 * p.a * r);

    const double current = (v - grid) * g;
    v = grid;
    return current;
}

static_assert (std::is_standard_layout_v<QuadraticToLinearTriodeGridCurrentModel::Parameters> &&
               sizeof (QuadraticToLinearTriodeGridCurrentModel::Parameters) == 4 * sizeof (double));

} // namespace VantorLib
