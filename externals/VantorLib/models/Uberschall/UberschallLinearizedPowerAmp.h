#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The legs of the Uberschall power-amp filters, in ohms: R1 = 220 kOhm t1 (knob 1, audio taper), h = (1 - t0)
    2.5 kOhm (knob 0, linear) and Rp = h in parallel with 4.7 kOhm. */
struct UberschallPowerAmpLegs
{
    double R1, h, Rp;
};

/** The clean channel's linearised power amplifier: a seventh-order analog function of two knobs (0 the presence
    network, moved by "Lead Presence"; 1 the 220 kOhm leg, fixed at 0.5) and the stored resistance R2.

    onParameterValueChange() is the coefficient function: knob laws, legs, then for k = 0 .. 7
    a[k] = alpha_k (R1 + R2) + beta_k Rp (R1 + R2) + gamma_k R1 R2 + delta_k R1 R2 Rp and
    b[k] = R1 (epsilon_k + zeta_k Rp), with b[7] = 0 and a[7] = delta_7 R1 R2 Rp never 0, then the coefficient
    update at order 7. The gain b[0] / a[0] is negative for every knob. It allocates nothing. */
class UberschallLinearizedPowerAmpClean final
    : public ParametricIIRFilter<double, 7, 2, TDFII, ZTransformMethod::bilinear>
{
public:
    /** Both knobs at 0.5, R2 stored, the coefficients computed once. */
    UberschallLinearizedPowerAmpClean (float sampleRate, double r2Ohms);
    ~UberschallLinearizedPowerAmpClean() override;

    void onParameterValueChange() override;

    UberschallPowerAmpLegs getLegs() const noexcept;

    double getR2() const noexcept { return r2; }

private:
    const double r2; // ohms
};

/** The lead channel's linearised power amplifier: as UberschallLinearizedPowerAmpClean with its own constants (the
    denominator's all negative, the low-order numerator's positive). */
class UberschallLinearizedPowerAmpLead final
    : public ParametricIIRFilter<double, 7, 2, TDFII, ZTransformMethod::bilinear>
{
public:
    /** Both knobs at 0.5, R2 stored, the coefficients computed once. */
    UberschallLinearizedPowerAmpLead (float sampleRate, double r2Ohms);
    ~UberschallLinearizedPowerAmpLead() override;

    void onParameterValueChange() override;

    UberschallPowerAmpLegs getLegs() const noexcept;

    double getR2() const noexcept { return r2; }

private:
    const double r2; // ohms
};

} // namespace VantorLib
