#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The switch and pot laws shared by the equaliser's four circuit sections. */
namespace FocusriteIsa110Controls
{
/** The switch position selected by a knob: trunc (6 x) in single precision, 6 taken as 5, so that x = 1 selects
    position 5. Every other result (x <= -1/6, x >= 7/6, a value that is not finite) gives -1: every capacitor 0.
    The truncated value is tested before it is converted, so no knob value leads to an undefined conversion. */
int position (float knob) noexcept;

/** The gain pot's wiper t: the knob limited to 0.005 .. 0.995 in single precision; a knob that is not finite (NaN,
    either infinity) gives 0.005. */
float wiper (float knob) noexcept;

/** The pot's legs in ohms from the wiper: R1 = 20 k (1 - t), R2 = 20 k t, in double precision. */
struct PotLegs
{
    double r1, r2;
};
PotLegs legs (float wiper) noexcept;
} // namespace FocusriteIsa110Controls

/** The equaliser's hi-pass: order 4, knob 0 the switch position. Position 0 is an exact pass-through (analog and
    digital numerator 1, no listener told); positions 1 .. 5 are the circuit's high-pass with capacitors C1 and C2
    from the position table, which inverts the signal. */
class FocusriteIsa110HiPassFilter final : public ParametricIIRFilter<double, 4, 1, TDFII, ZTransformMethod::bilinear>
{
public:
    /** Knob at 0.5 (position 3); the coefficients are computed once here. */
    explicit FocusriteIsa110HiPassFilter (float sampleRate);
    ~FocusriteIsa110HiPassFilter() override;

    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;
};

/** The equaliser's lo-pass: order 3, knob 0 the switch position (5 is the open position, its corner near 34 MHz). */
class FocusriteIsa110LoPassFilter final : public ParametricIIRFilter<double, 3, 1, TDFII, ZTransformMethod::bilinear>
{
public:
    explicit FocusriteIsa110LoPassFilter (float sampleRate);
    ~FocusriteIsa110LoPassFilter() override;

    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;
};

/** The equaliser's high shelf: order 3, knob 0 the corner position, knob 1 the gain pot (more is more boost). */
class FocusriteIsa110HiShelvFilter final : public ParametricIIRFilter<double, 3, 2, TDFII, ZTransformMethod::bilinear>
{
public:
    explicit FocusriteIsa110HiShelvFilter (float sampleRate);
    ~FocusriteIsa110HiShelvFilter() override;

    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;
};

/** The equaliser's low shelf: order 5, knob 0 the corner position, knob 1 the gain pot (more is more boost). */
class FocusriteIsa110LoShelvFilter final : public ParametricIIRFilter<double, 5, 2, TDFII, ZTransformMethod::bilinear>
{
public:
    explicit FocusriteIsa110LoShelvFilter (float sampleRate);
    ~FocusriteIsa110LoShelvFilter() override;

    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;
};

} // namespace VantorLib
