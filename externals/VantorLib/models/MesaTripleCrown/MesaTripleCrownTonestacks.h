#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The constants of one channel's tone stack, in the order the coefficient function reads them, and the values
    in which the two channels' circuits differ. */
struct MesaTripleCrownTonestackConstants
{
    double k[83];
    double c0;          // farads, the fixed part of the gain-dependent capacitance
    double presencePot; // ohms, the presence pot's full resistance
};

/** The Triple Crown's tone stacks, one per channel, alike in shape and different in their constants: a fourth-order
    analog function of seven knobs and the output impedance Zs of the cathode follower that drives them (fixed when
    built). Knobs: 0 gain (linear; the capacitance Cg = (1 - 2 t) 220 nF + C0 below half travel, else C0), 1 bass
    (audio taper, a 1 MOhm leg), 2 mids (linear, 25 kOhm pot), 3 treble (linear, 220 kOhm pot), 4 presence (linear, one
    leg of the presence pot), 5 volume (audio taper, 1 MOhm pot), 6 presence status (switch: the presence branch gets
    100 MOhm in series when off).

    onParameterValueChange() is the coefficient function: knob laws, circuit values, the coefficients as sums of
    constants times products of the circuit values (b0 = 0: the stack blocks DC; Zs only in the denominator), then the
    coefficient update at order 4. It allocates nothing. The switch reads NaN as off and a value outside 0 .. 1 as the
    nearer of its two positions. */
class MesaTripleCrownTonestack : public ParametricIIRFilter<double, 4, 7, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        gain = 0,
        bass = 1,
        mids = 2,
        treble = 3,
        presence = 4,
        volume = 5,
        presenceStatus = 6
    };

    /** The circuit values of the knobs, ohms and farads. */
    struct CircuitValues
    {
        double Cg, Bs, Mb, Ta, Tb, Pr, Va, Vb;
    };

    ~MesaTripleCrownTonestack() override;

    void onParameterValueChange() override;

    /** The circuit values at the present knob values. */
    CircuitValues getCircuitValues() const noexcept;

    double getSourceImpedance() const noexcept { return zs; }

protected:
    MesaTripleCrownTonestack (float sampleRate, double sourceImpedanceOhms,
                              const MesaTripleCrownTonestackConstants& channelConstants);

private:
    const double zs; // ohms
    const MesaTripleCrownTonestackConstants& constants;
};

/** The Orange channel's tone stack (C0 = 10 nF, presence pot 100 kOhm). */
class MesaTripleCrownTonestackOrange final : public MesaTripleCrownTonestack
{
public:
    /** Every knob at 0.5, Zs stored, the coefficients computed once. */
    MesaTripleCrownTonestackOrange (float sampleRate, double sourceImpedanceOhms);
    ~MesaTripleCrownTonestackOrange() override;
};

/** The Red channel's tone stack (C0 = 20 nF, presence pot 25 kOhm). */
class MesaTripleCrownTonestackRed final : public MesaTripleCrownTonestack
{
public:
    /** Every knob at 0.5, Zs stored, the coefficients computed once. */
    MesaTripleCrownTonestackRed (float sampleRate, double sourceImpedanceOhms);
    ~MesaTripleCrownTonestackRed() override;
};

} // namespace VantorLib
