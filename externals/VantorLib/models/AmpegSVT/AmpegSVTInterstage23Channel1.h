#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The SVT model's network between its cathode follower and the next triode stage (channel 1): a sixth-order
    analog function of three knobs and the follower's output impedance Rs, which the filter keeps.

    - Knob 0, "Ch1 Gain": a 1 MOhm pot, no taper (only the clamp to [0.005, 0.995]); legs Rlow = 1e6 g (wiper to
      ground) and Rup = 1e6 (1 - g).
    - Knob 1, "Ch1 Ultra Low": a three-position switch, p = trunc (3 x) in single precision with 3 read as 2. It
      selects one of three coefficient tables; any other reading (x <= -1/3, x >= 4/3, NaN, infinities) selects a
      fourth, of order 4.
    - Knob 2, "Ch1 Ultra High": a two-way switch (on for x >= 0.5; NaN reads as off) that bridges Rup with
      Cu = 497.5 pF when on, 2.5 pF when off.

    onParameterValueChange() is the coefficient function: with the selected table's rows r_k (sums of the entries
    times 1, Rlow, Rup, Rlow Rup, Rs, Rlow Rs, Rup Rs, Rlow Rup Rs), e_k (the same over the columns without Rup) and
    numerator list n_k,
        a[k] = r_k + Rup Cu e_(k-1),  b[k] = Rlow (n_k + Rup Cu n_(k-1)),  b[0] = 0,
    then the coefficient update at order 6. Rs enters the denominator only. It allocates nothing. */
class AmpegSVTInterstage23Channel1 final : public ParametricIIRFilter<double, 6, 3, TDFII, ZTransformMethod::bilinear>
{
public:
    enum Knob
    {
        gain = 0,
        ultraLow = 1,
        ultraHigh = 2
    };

    /** The row of the Ultra Low reading that lies outside positions 0 .. 2. */
    static constexpr int outsideRow = 3;

    /** The network values at the present knob values. */
    struct Components
    {
        double low;         // Rlow, ohms
        double up;          // Rup, ohms
        double capacitance; // Cu, farads
        int row;            // Ultra Low table: 0 .. 2, or outsideRow
    };

    /** Every knob at 0.5 (Ultra Low position 1, Ultra High on), the source resistance stored, the coefficients
        computed once. */
    AmpegSVTInterstage23Channel1 (float sampleRate, double sourceResistanceOhms);
    ~AmpegSVTInterstage23Channel1() override;

    void onParameterValueChange() override;

    Components getComponents() const noexcept;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    const double sourceResistance; // ohms
};

} // namespace VantorLib
