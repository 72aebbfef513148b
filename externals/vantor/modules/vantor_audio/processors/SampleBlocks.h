#pragma once

#include <cstddef>
#include <cstring>

namespace Vantor::SampleBlocks
{

/** Copies samples; nothing happens when source and destination are the same buffer. */
template <typename T>
void copy (const T* source, T* destination, int numSamples) noexcept
{
    if (source != destination)
        std::memmove (destination, source, static_cast<std::size_t> (numSamples) * sizeof (T));
}

template <typename T>
void clear (T* destination, int numSamples) noexcept
{
    std::memset (destination, 0, static_cast<std::size_t> (numSamples) * sizeof (T));
}

template <typename T>
void add (const T* source, T* destination, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] += source[i];
}

} // namespace Vantor::SampleBlocks
