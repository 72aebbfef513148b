#pragma once

#include "VantorLib/filters/IIRFilter.h"

namespace VantorLib
{

/** The Uberschall model's input filter (order 3): constant coefficients whose s^3 terms are zero, so the function is
    of degree 2. It passes low frequencies at about unity gain and falls above a few hundred hertz towards the ratio
    of its s^2 terms. The coefficients are computed and transformed once, at construction; a rate change
    re-transforms them. */
class UberschallInputFilter final : public IIRFilter<double, 3, TDFII, ZTransformMethod::bilinear>
{
public:
    explicit UberschallInputFilter (float sampleRate);
    ~UberschallInputFilter() override;
};

/** The coupling network between the lead channel's triode stages 3 and 4 (order 4). Each denominator coefficient is
    a + b Zs, Zs being the output impedance (ohms) of the driving stage, which the filter keeps; the numerator has
    no s^0 term, so the filter blocks DC. A Zs that is not finite gives non-finite cells, which the transform
    refuses (the digital coefficients then stay zero). */
class UberschallInterstage23Lead final : public IIRFilter<double, 4, TDFII, ZTransformMethod::bilinear>
{
public:
    UberschallInterstage23Lead (float sampleRate, double sourceImpedanceOhms);
    ~UberschallInterstage23Lead() override;

    double getSourceImpedance() const noexcept { return zs; }

private:
    const double zs; // ohms
};

/** The coupling network between the lead channel's triode stage 4 and the cathode follower (order 3), built like
    UberschallInterstage23Lead; its s^3 denominator coefficient is proportional to Zs alone. */
class UberschallInterstage34Lead final : public IIRFilter<double, 3, TDFII, ZTransformMethod::bilinear>
{
public:
    UberschallInterstage34Lead (float sampleRate, double sourceImpedanceOhms);
    ~UberschallInterstage34Lead() override;

    double getSourceImpedance() const noexcept { return zs; }

private:
    const double zs; // ohms
};

} // namespace VantorLib
