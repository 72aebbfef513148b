#pragma once

#include <cstddef>
#include <cstring>

namespace VantorLib::SampleBlocks
{

/** Sets numSamples samples to zero; nothing when numSamples is not positive. */
template <typename T>
void clear (T* buffer, int numSamples) noexcept
{
    if (numSamples > 0)
        std::memset (buffer, 0, static_cast<std::size_t> (numSamples) * sizeof (T));
}

} // namespace VantorLib::SampleBlocks
