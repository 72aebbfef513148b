#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4TonestackPolynomials.h"

namespace VantorLib
{

/** The VH4 model's tone stack with its volume control: the sixth-order analog function of one RC network (the
    coupling from the driving triode stage, a bass/mid/treble stack, the volume pot and the next stage's load) whose
    coefficients follow four knobs (0 bass and 3 volume, audio taper; 1 mids and 2 treble, linear; 0.5 each at
    construction) and the driving stage's output resistance. The two channels share the design and differ in the
    values of the mid pot Rm and the treble pot Rt.

    onParameterValueChange() is the coefficient function: knob laws, the six pot legs
        bass-and-mid = 1e6 t0 + (1 - t1) Rm, mid lower = t1 Rm, treble upper = (1 - t2) Rt, treble lower = t2 Rt,
        volume upper = (1 - t3) 470000 + 470000, volume lower = t3 470000,
    the network's polynomials of the seven resistances (computeDiezelVH4TonestackPolynomials, generated from the
    network by tools/tonestackvh4), then the coefficient update at order 6. The numerator has no s^0 and s^1 terms
    and does not depend on the source resistance. It allocates nothing. */
class DiezelVH4Tonestack : public ParametricIIRFilter<double, 6, 4, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        bass = 0,
        mids = 1,
        treble = 2,
        volume = 3
    };

    ~DiezelVH4Tonestack() override;

    void onParameterValueChange() override;

    /** The seven resistances at the present knob values. */
    DiezelVH4TonestackResistances getResistances() const noexcept;

    double getSourceResistance() const noexcept { return sourceResistance; }

protected:
    /** Every knob at 0.5, the source resistance stored, the coefficients computed once. */
    DiezelVH4Tonestack (float sampleRate, double sourceResistanceOhms, double midPotOhms, double treblePotOhms);

private:
    const double sourceResistance; // ohms
    const double midPot;           // ohms
    const double treblePot;        // ohms
};

/** Channel 2's tone stack: mid pot 22 kOhm, treble pot 220 kOhm. */
class DiezelVH4TonestackChannel2 final : public DiezelVH4Tonestack
{
public:
    DiezelVH4TonestackChannel2 (float sampleRate, double sourceResistanceOhms);
    ~DiezelVH4TonestackChannel2() override;
};

/** Channel 3's tone stack: mid pot 25 kOhm, treble pot 250 kOhm. */
class DiezelVH4TonestackChannel3 final : public DiezelVH4Tonestack
{
public:
    DiezelVH4TonestackChannel3 (float sampleRate, double sourceResistanceOhms);
    ~DiezelVH4TonestackChannel3() override;
};

} // namespace VantorLib
