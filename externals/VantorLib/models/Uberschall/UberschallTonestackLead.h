#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The Uberschall lead channel's tone stack with its volume pot: a fourth-order analog function, held in arrays of
    order 5, of five knobs (0 "Lead Bass", 1 "Lead Mids", 2 "Lead Treble", 3 "Lead Volume", 4 "Lead Shape"; 0.5 each
    at construction) and the output impedance Zs of the cathode follower that drives it.

    onParameterValueChange() is the coefficient function: knob laws (bass, treble and volume audio taper; mids and
    shape linear), the quantities below, the coefficients a[0] .. a[4] and b[1] .. b[4] as sums of constants times
    products of them (b[0] = 0; a[5] and b[5] are never written and stay 0, and a[4] carries Bs Cs, so the
    transform works at order 4), then the coefficient update. It allocates nothing. */
class UberschallTonestackLead final : public ParametricIIRFilter<double, 5, 5, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        bass = 0,
        mids = 1,
        treble = 2,
        volume = 3,
        shape = 4
    };

    /** The quantities the coefficients are written in: resistances in ohms, Cs in farads. Bs = Bb + Ma (bass leg in
        series with the upper mids leg); Tp and Vp are the treble and volume pots' t legs with 270 kOhm and 1 MOhm in
        parallel. */
    struct Quantities
    {
        double Bb, Ma, Mb, Bs, Gt, Tp, Ta, Gv, Vp, Va, Cs;
    };

    /** Every knob at 0.5, Zs stored, the coefficients computed once. */
    UberschallTonestackLead (float sampleRate, double sourceImpedanceOhms);
    ~UberschallTonestackLead() override;

    void onParameterValueChange() override;

    /** The quantities at the present knob values. */
    Quantities getQuantities() const noexcept;

    double getSourceImpedance() const noexcept { return zs; }

private:
    const double zs; // ohms
};

} // namespace VantorLib
