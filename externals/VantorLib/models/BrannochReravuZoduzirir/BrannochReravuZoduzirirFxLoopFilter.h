#pragma once

#include "VantorLib/filters/IIRFilter.h"

namespace VantorLib
{

/** The fixed fourth-order effects-loop stage at the start of the BrannochReravuZoduzirir head's power amp: an
    inverting high-pass (double zero at 0 Hz, a zero near 3.3 Hz, poles near 2, 7.6 and 81 Hz and 93 kHz) with a flat
    gain of about 29.3 dB from 500 Hz up. No knobs: the constructor writes the analog function and transforms it at
    the given rate; a rate change transforms the same analog arrays again. */
class BrannochReravuZoduzirirFxLoopFilter final : public IIRFilter<double, 4, TDFII, ZTransformMethod::bilinear>
{
public:
    /** Ascending powers of s. */
    static constexpr double denominator[5] = { 393631.423611161, 40731.52626369172, 740.60025234709, 1.2989737993754562,
                                               2.223775053016664e-06 };
    static constexpr double numerator[5] = { 0.0, 0.0, -787.3857830197776, -38.10963975281482, 5.670374971808475e-08 };

    explicit BrannochReravuZoduzirirFxLoopFilter (float sampleRate);
    ~BrannochReravuZoduzirirFxLoopFilter() override;
};

} // namespace VantorLib
