#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The constants of one channel's first interstage network, in the order the coefficient function reads them. */
struct MesaTripleCrownInterstage12Constants
{
    double k[98];
};

/** The Triple Crown's first interstage networks, between triode stages 1 and 2: one per channel, alike in shape and
    different in their constants. Each holds its channel's gain pot (knob 0, audio taper: G = t and Q = 1 - G, the two
    legs as fractions) and bright switch (knob 1: S = 0.005 off, 0.995 on, scaling the bright capacitance), and the
    output impedance Zs of the stage that drives it, fixed when built.

    onParameterValueChange() is the coefficient function: the knob laws, the sixth-order coefficients as polynomials
    in S, G, Q and Zs (b0 = b6 = 0: the network blocks DC; every numerator term holds G), then the coefficient update
    at order 6. It allocates nothing. The bright switch reads NaN as off and a value outside 0 .. 1 as the nearer of
    its two positions. */
class MesaTripleCrownInterstage12 : public ParametricIIRFilter<double, 6, 2, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        gain = 0,
        bright = 1
    };

    /** The quantities of the knob laws: S (bright position), G and Q (gain pot legs as fractions). */
    struct Positions
    {
        double S, G, Q;
    };

    ~MesaTripleCrownInterstage12() override;

    void onParameterValueChange() override;

    /** The positions at the present knob values. */
    Positions getPositions() const noexcept;

    double getSourceImpedance() const noexcept { return zs; }

protected:
    MesaTripleCrownInterstage12 (float sampleRate, double sourceImpedanceOhms,
                                 const MesaTripleCrownInterstage12Constants& channelConstants);

private:
    const double zs; // ohms
    const MesaTripleCrownInterstage12Constants& constants;
};

/** The Orange channel's network (bright capacitance 82 pF). */
class MesaTripleCrownInterstage12Orange final : public MesaTripleCrownInterstage12
{
public:
    /** Both knobs at 0.5, Zs stored, the coefficients computed once. */
    MesaTripleCrownInterstage12Orange (float sampleRate, double sourceImpedanceOhms);
    ~MesaTripleCrownInterstage12Orange() override;
};

/** The Red channel's network (bright capacitance 2.082 nF). */
class MesaTripleCrownInterstage12Red final : public MesaTripleCrownInterstage12
{
public:
    /** Both knobs at 0.5, Zs stored, the coefficients computed once. */
    MesaTripleCrownInterstage12Red (float sampleRate, double sourceImpedanceOhms);
    ~MesaTripleCrownInterstage12Red() override;
};

} // namespace VantorLib
