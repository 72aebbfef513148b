#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The SVT model's input network in front of its first triode stage: a divider (the source resistance G in series
    with Ra, Ra bridged by C, Rb to ground) loaded by the grid of a common-cathode triode stage with an unbypassed
    cathode, whose grid-plate capacitance adds its Miller load. Second order; one knob, "Ch1 Mode", read as a
    two-way switch (on for x >= 0.5 in single precision; a NaN reads as off):

        mode 0 (off): C = 1 pF,   Ra = 47 kOhm,  Rb = 5.6 MOhm                 almost flat
        mode 1 (on):  C = 470 pF, Ra = 100 kOhm, Rb = 47 kOhm || 5.6 MOhm      padded, with a treble lift

    onParameterValueChange() writes
        a0 = P (G + Ra + Rb),  a1 = Q (G + Ra + Rb) + M (G + Ra) Rb + P C Ra (G + Rb),  a2 = C Ra (Q (G + Rb) + M G Rb)
        b0 = P Rb,             b1 = Q Rb + P C Ra Rb,                                   b2 = Q C Ra Rb
    with the triode stage's constants P, Q and M, then the coefficient update at order 2. The model runs the filter
    sample by sample. It allocates nothing. */
class AmpegSVTInputFilter final : public ParametricIIRFilter<double, 2, 1, TDFII, ZTransformMethod::bilinear>
{
public:
    /** The divider's components of one mode. */
    struct Divider
    {
        double C;  // farads
        double Ra; // ohms
        double Rb; // ohms
    };

    /** The knob at 0.5 (mode 1), the source resistance stored (the model passes 5000 Ohm), the coefficients
        computed once. */
    AmpegSVTInputFilter (float sampleRate, double sourceResistanceOhms);
    ~AmpegSVTInputFilter() override;

    void onParameterValueChange() override;

    /** 1 when "Ch1 Mode" reads as on, else 0. */
    int getMode() const noexcept;

    /** The components of a mode (0 or 1). */
    static Divider getDivider (int mode) noexcept;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    const double sourceResistance; // ohms
};

} // namespace VantorLib
