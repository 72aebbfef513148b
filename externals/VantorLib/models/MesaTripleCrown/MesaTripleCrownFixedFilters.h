#pragma once

#include "VantorLib/filters/IIRFilter.h"

namespace VantorLib
{

/** The Triple Crown's coupling network between triode stages 2 and 3, shared by both channels: a third-order
    band-pass whose denominator coefficients are a + b Zs, Zs (ohms) the output impedance of the stage that drives
    it. Computed and transformed at construction (a rate change re-transforms it); it blocks DC. A Zs that is not
    finite gives a set the transform refuses (the digital coefficients then stay zero). */
class MesaTripleCrownInterstage23OrangeRed final : public IIRFilter<double, 3, TDFII, ZTransformMethod::bilinear>
{
public:
    MesaTripleCrownInterstage23OrangeRed (float sampleRate, double sourceImpedanceOhms);
    ~MesaTripleCrownInterstage23OrangeRed() override;

    double getSourceImpedance() const noexcept { return zs; }

private:
    const double zs; // ohms
};

/** The coupling network between triode stage 3 and the cathode follower, shared by both channels: fourth order,
    its s^4 denominator coefficient proportional to Zs alone; otherwise as the filter above. */
class MesaTripleCrownInterstage34OrangeRed final : public IIRFilter<double, 4, TDFII, ZTransformMethod::bilinear>
{
public:
    MesaTripleCrownInterstage34OrangeRed (float sampleRate, double sourceImpedanceOhms);
    ~MesaTripleCrownInterstage34OrangeRed() override;

    double getSourceImpedance() const noexcept { return zs; }

private:
    const double zs; // ohms
};

} // namespace VantorLib
