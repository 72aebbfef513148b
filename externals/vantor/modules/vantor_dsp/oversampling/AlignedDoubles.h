#pragma once

#include <cstddef>
#include <cstring>
#include <new>

namespace Vantor::AlignedDoubles
{

/** 16 bytes: one two-lane SSE2 vector of doubles. */
inline constexpr std::align_val_t alignment{ 16 };

/** Zero-filled storage for count doubles at a 16-byte boundary; null for count <= 0. */
inline double* allocate (std::size_t count)
{
    if (count == 0)
        return nullptr;
    auto* data = static_cast<double*> (::operator new (count * sizeof (double), alignment));
    std::memset (data, 0, count * sizeof (double));
    return data;
}

/** Frees what allocate returned (null is allowed). */
inline void release (double* data) noexcept
{
    if (data != nullptr)
        ::operator delete (data, alignment);
}

} // namespace Vantor::AlignedDoubles
