#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

#include <cstdint>

namespace VantorLib
{

/** The SVT model's linearised power stage: a second-order analog function of one knob, "Balance" (audio taper),
    whose pot leg R = 15 kOhm t enters every coefficient linearly (coefficient = constant + factor R). Both output
    taps share the denominator; the numerator's constants depend on the tap, and its s^2 term is 0. Realised in
    direct form I.

    Below R = 951.34 Ohm (a knob of about 0.2714) the plain formula turns the denominator's s^1 term positive and puts
    both poles in the right half-plane, so the leg is held at 1000 Ohm or more: R = max (15000 t, 1000). At 1000 Ohm
    the three denominator terms are negative (a stable pair near 276 kHz, far above the audio band); every knob from
    about 0.2821 up gives the plain formula's coefficients.

    onParameterValueChange() is the coefficient function: knob law, leg, the five coefficients of the tap, then the
    coefficient update at order 2. It allocates nothing. */
class AmpegSVTLinearizedPowerAmp final : public ParametricIIRFilter<double, 2, 1, DFI, ZTransformMethod::bilinear>
{
public:
    struct Output
    {
        enum Value : std::int32_t
        {
            powerStage = 0, // the tap the model runs in front of its push-pull stage
            auxiliary = 1   // the second tap: kept up to date, never run
        };
    };

    /** The lowest leg the coefficients are computed for, ohms. */
    static constexpr double minimumLeg = 1000.0;

    /** The knob at 0.5, the tap stored, the coefficients computed once by the coefficient function. */
    AmpegSVTLinearizedPowerAmp (Output::Value output, float sampleRate);
    ~AmpegSVTLinearizedPowerAmp() override;

    void onParameterValueChange() override;

    /** The pot leg 15 kOhm t at the present knob value, before the lower limit, ohms. */
    double getPotLeg() const noexcept;

    /** The resistance the coefficients are computed for: the leg, at least minimumLeg, ohms. */
    double getResistance() const noexcept;

    Output::Value getOutput() const noexcept { return output; }

private:
    const Output::Value output;
};

} // namespace VantorLib
