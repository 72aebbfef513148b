#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The BrannochReravuZoduzirir head's second-order input network in front of the first triode of both channels.
    Its one knob is the head's "Channel" value: k = trunc (2 x) in single precision, less 1 when it reaches 2; k = 0
    selects the clean components (R 100 kOhm, C 23 uF), any other k (negative values below -0.5, NaN) the lead ones
    (R 500 kOhm, C 1 uF). The network is driven through sourceResistance (5 kOhm as the head builds it).

    onParameterValueChange() is the coefficient function: components, E = R || 220 kOhm, the second-order analog
    function, the transform at the filter's rate and the listeners. It allocates nothing. */
class BrannochReravuZoduzirirInputFilter final
    : public ParametricIIRFilter<double, 2, 1, TDFII, ZTransformMethod::bilinear>
{
public:
    static constexpr double defaultSourceResistance = 5000.0; // ohms

    /** The knob at 0.5, the given source resistance, the coefficients computed once. */
    explicit BrannochReravuZoduzirirInputFilter (float sampleRate,
                                                 double sourceResistanceOhms = defaultSourceResistance);
    ~BrannochReravuZoduzirirInputFilter() override;

    void onParameterValueChange() override;

    /** 0 for the clean components, otherwise the lead ones, from a knob value. */
    static int channelFor (float knob) noexcept;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance; // ohms
};

} // namespace VantorLib
