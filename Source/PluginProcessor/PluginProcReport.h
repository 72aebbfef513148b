#pragma once

#include <cstdint>

/** One usage record: what the processor did in one audio block. A plain value, copied whole. */
struct PluginProcReport
{
    std::int32_t sampleRate = 0;  ///< Hz
    std::int32_t sampleCount = 0; ///< samples in the block
    std::int32_t instanceId = 0;  ///< the processor that ran it
    std::int64_t timeStamp = 0;   ///< when it ran
};
