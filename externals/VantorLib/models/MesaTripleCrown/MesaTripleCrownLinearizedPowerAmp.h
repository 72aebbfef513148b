#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The Triple Crown's linearised power amplifier: a fifth-order analog function shaped by the presence control
    (knob 1, linear) and its switch (knob 2: the presence resistance R is 25 kOhm for a knob of 0.5 .. 1 and
    10.025 MOhm below 0.5), the presence leg e = (1 - p) R and a fixed resistance d of 100 kOhm. Knob 0 enters no
    coefficient. The DC gain N0/D0, about 15.2, is the same for every knob setting; the presence lifts 1 .. 5 kHz
    by up to about 3 dB when R = 25 kOhm.

    onParameterValueChange() is the coefficient function: knob laws, e, the coefficients in their fixed evaluation
    order (every one negative or zero; N5 = 0, D5 != 0), then the coefficient update at order 5. It allocates nothing.
    The switch reads NaN as its lower position and a value outside 0 .. 1 as the nearer of its two positions. */
class MesaTripleCrownLinearizedPowerAmp final
    : public ParametricIIRFilter<double, 5, 3, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        unused = 0,
        presence = 1,
        presenceSwitch = 2
    };

    /** Every knob at 0.5, d = 100 kOhm, the coefficients computed once. */
    explicit MesaTripleCrownLinearizedPowerAmp (float sampleRate);
    ~MesaTripleCrownLinearizedPowerAmp() override;

    void onParameterValueChange() override;

    /** R (ohms) at the present switch knob. */
    double getPresenceResistance() const noexcept;

    /** e = (1 - p) R (ohms) at the present knobs. */
    double getPresenceLeg() const noexcept;

    double getFixedResistance() const noexcept { return d; }

private:
    const double d = 100000.0; // ohms
};

} // namespace VantorLib
