#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The SVT model's mid control (channel 1): a fourth-order analog function of two knobs.

    - Knob 0, "Ch1 Mids": a 50 kOhm pot, no taper (only the clamp to [0.005, 0.995]); its legs 50 kOhm t and
      50 kOhm (1 - t) + 470 Ohm are folded into the constants, which are written in t.
    - Knob 1, "Ch1 MidRange": a three-position switch, p = trunc (3 x) in single precision with 3 read as 2, that
      selects the series resonant branch L, C: 0.8 H and 1 uF, 0.3 H and 150 nF, 0.1 H and 33 nF. Any other reading
      (x <= -1/3, x >= 4/3, NaN, infinities) takes L = C = 0: order 2, independent of both knobs.

    onParameterValueChange() is the coefficient function:
        a[k] = A_k + L C A_(k-2) + C (u_k0 + u_k1 t + u_k2 t^2),  b[k] = B_k + L C B_(k-2) + C (v_k0 + v_k1 t + v_k2
   t^2) with A_k, B_k (k = 0 .. 2) and u, v (k = 1 .. 3) the network's constants, then the coefficient update at
   order 4. The gain at DC, B_0 / A_0, is the same at every setting. It allocates nothing. */
class AmpegSVTMidControlChannel1 final : public ParametricIIRFilter<double, 4, 2, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        mids = 0,
        midRange = 1
    };

    /** The branch and pot position at the present knob values. */
    struct Components
    {
        double t;           // pot position
        double inductance;  // L, henries
        double capacitance; // C, farads
        int position;       // 0 .. 2, or -1 outside them
    };

    /** Both knobs at 0.5 (position 1), the coefficients computed once. */
    explicit AmpegSVTMidControlChannel1 (float sampleRate);
    ~AmpegSVTMidControlChannel1() override;

    void onParameterValueChange() override;

    Components getComponents() const noexcept;
};

} // namespace VantorLib
