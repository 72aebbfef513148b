#pragma once

#include "VantorLib/filters/IIRFilter.h"

namespace VantorLib
{

/** The VH4 model's input network: a third-order filter with fixed coefficients, transformed at the construction
    rate (a rate change re-transforms them). It passes 200/201 of the signal at DC. Its source resistance, 5000 Ohm,
    is kept with it but enters no coefficient. */
class DiezelVH4InputFilter final : public IIRFilter<double, 3, TDFII, ZTransformMethod::bilinear>
{
public:
    explicit DiezelVH4InputFilter (float sampleRate);
    ~DiezelVH4InputFilter() override;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    const double sourceResistance = 5000.0; // ohms
};

/** Channel 3's coupling network between its second triode stage and the cathode follower: a third-order band-pass
    whose denominator s^1 .. s^3 coefficients follow the driving stage's output impedance Z (ohms); computed and
    transformed at construction. A Z that is not finite gives a set the transform refuses (the digital coefficients
    then stay zero). */
class DiezelVH4Interstage23Channel3 final : public IIRFilter<double, 3, TDFII, ZTransformMethod::bilinear>
{
public:
    DiezelVH4Interstage23Channel3 (float sampleRate, double sourceResistanceOhms);
    ~DiezelVH4Interstage23Channel3() override;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    const double sourceResistance; // ohms
};

} // namespace VantorLib
