#pragma once

#include "vantor_dsp/iir/FilterInstances.h"

#include <cstdint>

namespace Vantor
{

/** The tone and level network of the overdrive: a second-order analog circuit whose tone pot (20 kOhm, split as
    20000 T and 20000 (1 - T)) and level pot (100 kOhm, wiper at 100000 L) are the two knobs, turned into a digital
    filter by the bilinear transform at the filter's rate and run in transposed direct form II.

    Knob 0 is the tone, knob 1 the level, both 0.5 at construction. Each knob passes through its pot taper (see
    PotTaper: the tone taper 3, the level taper 0 at construction) and is then limited to 0.005 .. 0.995, which keeps
    every coefficient finite. The series resistance in front of the network, plus its fixed 1 kOhm, is S.

    Knobs are set with setParameter (index, value, true): the value is stored and the coefficients recomputed; a
    taper type change takes effect at the next knob change. Nothing here allocates after construction. */
class TubeScreamerToneLevelCircuit : public ParametricIIRFilter<double, 2, 2, TDFII, ZTransformMethod::bilinear>
{
public:
    static constexpr int toneKnob = 0;
    static constexpr int levelKnob = 1;

    /** seriesResistance in ohms, sampleRate in Hz. Computes the coefficients of the middle knob positions. */
    TubeScreamerToneLevelCircuit (double seriesResistance, float sampleRate);
    ~TubeScreamerToneLevelCircuit() override;

    /** The coefficient function: analog polynomials from the tapered knobs, then the coefficient update (bilinear
        transform, listeners). */
    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;

    void setToneTaper (std::int32_t type) noexcept { toneTaper = type; }
    void setLevelTaper (std::int32_t type) noexcept { levelTaper = type; }
    std::int32_t getToneTaper() const noexcept { return toneTaper; }
    std::int32_t getLevelTaper() const noexcept { return levelTaper; }

    double getSeriesResistance() const noexcept { return seriesResistance; }

    /** The analog transfer function of tone T and level L (both after the tapers and limits) with the total series
        resistance S in ohms: denominator and numerator in ascending powers of s, three entries each. */
    static void computeAnalogCoefficients (double tone, double level, double seriesResistance, double* denominator,
                                           double* numerator) noexcept;

    /** A knob position after its taper and the 0.005 .. 0.995 limit. */
    static float taperedPosition (std::int32_t taperType, float knob) noexcept;

private:
    double seriesResistance; // ohms, without the network's own 1 kOhm
    std::int32_t toneTaper = 3;
    std::int32_t levelTaper = 0;
};

} // namespace Vantor
