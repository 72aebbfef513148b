#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The Uberschall clean channel's tone stack with its volume pot: a sixth-order analog function of four knobs
    (0 "Clean Mids", linear; 1 "Clean Treble", 2 "Clean Presence" and 3 "Clean Volume", audio taper; 0.5 each at
    construction) and the output impedance Zs of the stage that drives it.

    onParameterValueChange() is the coefficient function: knob laws, the legs below, the numerator b[1] .. b[6]
    (every term carries Rq; b[0] = 0, so the stack blocks DC), a[0], a[1] .. a[6] from the generated function in
    UberschallTonestackCleanDenominator.cpp, then the coefficient update at order 6. It allocates nothing. */
class UberschallTonestackClean final : public ParametricIIRFilter<double, 6, 4, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        mids = 0,
        treble = 1,
        presence = 2,
        volume = 3
    };

    /** The legs in ohms: the mids pot's t leg, the presence pot's t leg with 22 kOhm in series, both treble legs,
        the volume pot's legs and Rq = Rv2 in parallel with 1 MOhm (Rv2 enters only through Rq), and Zs. */
    struct Legs
    {
        double Zs, Rm, Rpr, Rt1, Rt2, Rv1, Rv2, Rq;
    };

    /** Every knob at 0.5, Zs stored, the coefficients computed once. */
    UberschallTonestackClean (float sampleRate, double sourceImpedanceOhms);
    ~UberschallTonestackClean() override;

    void onParameterValueChange() override;

    /** The legs at the present knob values. */
    Legs getLegs() const noexcept;

    double getSourceImpedance() const noexcept { return zs; }

    /** a1 .. a6 of the denominator (generated): writes a[1] .. a[6]. */
    static void computeDenominator (const Legs& q, double* a) noexcept;

private:
    const double zs; // ohms
};

} // namespace VantorLib
