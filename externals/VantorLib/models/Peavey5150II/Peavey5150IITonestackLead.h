#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The 5150 II model's lead tone stack with the volume control behind it: a sixth-order analog function whose
    coefficients follow five knobs (0 bass, 1 mids, 2 mid shift, 3 treble, 4 volume; 0.5 each at construction) and
    the output impedance Zs of the stage that drives it.

    onParameterValueChange() is the coefficient function: knob laws (bass and volume audio taper, the others
    linear), the quantities of the pots and the mid-shift capacitance, Rs = Zs + 470 kOhm, the numerator b2..b5
    (b0 = b1 = b6 = 0), the denominator a0..a6 (a1..a5 from the generated function in
    Peavey5150IITonestackLeadDenominator.cpp), then the coefficient update at order 6. It allocates nothing. */
class Peavey5150IITonestackLead final : public ParametricIIRFilter<double, 6, 5, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        bass = 0,
        mids = 1,
        midShift = 2,
        treble = 3,
        volume = 4
    };

    /** The quantities the coefficients are written in: resistances in ohms, C in farads. */
    struct Quantities
    {
        double Rs, B, M1, M2, T1, T2, V1, V2, C;
    };

    /** Every knob at 0.5, Zs stored, the coefficients computed once. */
    Peavey5150IITonestackLead (float sampleRate, double sourceImpedanceOhms);
    ~Peavey5150IITonestackLead() override;

    void onParameterValueChange() override;

    /** The quantities at the present knob values. */
    Quantities getQuantities() const noexcept;

    double getSourceImpedance() const noexcept { return zs; }

    /** a1 .. a5 of the denominator (generated): writes a[1] .. a[5]. */
    static void computeMiddleDenominator (const Quantities& q, double* a) noexcept;

private:
    const double zs; // ohms
};

} // namespace VantorLib
