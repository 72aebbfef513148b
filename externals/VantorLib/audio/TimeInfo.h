#pragma once

#include <cstdint>

namespace VantorLib
{

/** The host's transport position, handed to a processor's onTimeInfoChange by its owner. */
struct TimeInfo
{
    double bpm = 120.0;        ///< tempo in beats per minute
    int64_t timeInSamples = 0; ///< position of the block's first sample
    double ppqPosition = 0.0;  ///< the same position in quarter notes
    bool isPlaying = false;    ///< whether the transport runs
};

} // namespace VantorLib
