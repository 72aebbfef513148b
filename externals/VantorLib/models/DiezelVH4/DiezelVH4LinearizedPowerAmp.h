#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The VH4 model's linearised power amplifier: a sixth-order analog function whose coefficients follow three knobs
    (0 "Master Volume" and 1 "Deep", audio taper; 2 "Presence", linear; 0.5 each at construction) and the source
    resistance added to the fixed 120 kOhm of the master-volume network's upper leg.

    onParameterValueChange() is the coefficient function: knob laws, the four resistances
        Rlow = 1e6 Tm, Rup = (120000 + sourceResistance) + 1e6 (1 - Tm), Rdeep = 22000 (1 - Td),
        Rpres = 680 + 22000 (1 - Tp),
    then D_k = (Rlow + Rup)(a + b Rdeep + c Rpres + d Rdeep Rpres) + Rlow Rup (e + f Rdeep + g Rpres + h Rdeep Rpres)
    and N_k = Rlow (n + u Rdeep + v Rpres + w Rdeep Rpres), then the coefficient update at order 6 (D_6 and N_6 are
    never zero). The source resistance reaches the denominator only. It allocates nothing. */
class DiezelVH4LinearizedPowerAmp final : public ParametricIIRFilter<double, 6, 3, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        master = 0,
        deep = 1,
        presence = 2
    };

    /** The four resistances the coefficients are written in, ohms. */
    struct Resistances
    {
        double low, up, deep, presence;
    };

    /** Every knob at 0.5, the source resistance stored (the model passes 1000 Ohm), the coefficients computed
        once. */
    DiezelVH4LinearizedPowerAmp (float sampleRate, double sourceResistanceOhms);
    ~DiezelVH4LinearizedPowerAmp() override;

    void onParameterValueChange() override;

    /** The resistances at the present knob values. */
    Resistances getResistances() const noexcept;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    const double sourceResistance; // ohms
};

} // namespace VantorLib
