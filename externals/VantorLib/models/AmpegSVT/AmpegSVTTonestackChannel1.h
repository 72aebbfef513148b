#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The SVT model's passive bass/treble tone stack (channel 1): a seventh-order analog function of two knobs (0
    "Ch1 Bass" and 1 "Ch1 Treble", both 1 MOhm pots with an audio taper) and the output impedance r of the triode
    stage that drives it, which the filter keeps.

    onParameterValueChange() is the coefficient function: both knob laws (t0, t1), then every coefficient as the sum
    of its column of the network's tables times the monomials 1, t0, t1, t0^2, t0 t1, t1^2, t0^2 t1, t0 t1^2,
    t0^2 t1^2 and the same nine times r (r enters the denominator only, linearly); b0 = b1 = 0 and
    a0 = 306887.868852459 at every setting. Then the coefficient update at order 7. It allocates nothing. */
class AmpegSVTTonestackChannel1 final : public ParametricIIRFilter<double, 7, 2, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        bass = 0,
        treble = 1
    };

    /** a0: the same at every setting (the network's DC input resistance does not depend on the knobs). */
    static constexpr double constantDenominator = 306887.868852459;

    /** The tapered pot positions at the present knob values. */
    struct Positions
    {
        double bass, treble;
    };

    /** Both knobs at 0.5, the source resistance stored, the coefficients computed once. */
    AmpegSVTTonestackChannel1 (float sampleRate, double sourceResistanceOhms);
    ~AmpegSVTTonestackChannel1() override;

    void onParameterValueChange() override;

    Positions getPositions() const noexcept;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    const double sourceResistance; // ohms
};

} // namespace VantorLib
