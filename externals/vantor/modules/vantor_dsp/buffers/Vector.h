#pragma once

#include "vantor_core/memory/Uncopyable.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace Vantor
{

/** A growable array of plain numbers on 16-byte aligned storage. resize reallocates to the exact
    size, keeps the leading elements and zeroes the added ones. Not for the audio thread. */
template <typename T>
class Vector : public Uncopyable
{
    static_assert (std::is_trivially_copyable_v<T>, "plain numbers only");

public:
    Vector() noexcept = default;
    explicit Vector (int initialSize) { resize (initialSize); }
    ~Vector() { release (data); }

    /** Nothing when n equals the size; otherwise a new array of n elements (none for n <= 0)
        receives the first min (n, size) elements, the rest of it zeroed, and the old one is
        freed. */
    void resize (int n)
    {
        n = std::max (n, 0);
        if (n == size)
            return;
        T* fresh = n > 0 ? allocate (n) : nullptr;
        const int kept = std::min (n, size);
        if (kept > 0)
            std::memcpy (fresh, data, static_cast<std::size_t> (kept) * sizeof (T));
        release (data);
        data = fresh;
        size = n;
    }

    int getSize() const noexcept { return size; }
    T* getData() noexcept { return data; }
    const T* getData() const noexcept { return data; }
    T& operator[] (int i) noexcept { return data[i]; }
    const T& operator[] (int i) const noexcept { return data[i]; }

private:
    static constexpr std::align_val_t alignment{ 16 };

    static T* allocate (int n)
    {
        const auto bytes = static_cast<std::size_t> (n) * sizeof (T);
        auto* block = static_cast<T*> (::operator new (bytes, alignment));
        std::memset (static_cast<void*> (block), 0, bytes);
        return block;
    }

    static void release (T* block) noexcept
    {
        if (block != nullptr)
            ::operator delete (block, alignment);
    }

    T* data = nullptr;
    int size = 0;
};

} // namespace Vantor
