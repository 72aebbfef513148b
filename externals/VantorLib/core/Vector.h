#pragma once

#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace VantorLib
{

/** A heap array of plain numbers whose storage is 16-byte aligned, for four-float or two-double vector loads.
    Its byte size is rounded up to a multiple of 16. */
template <typename T>
class Vector
{
public:
    Vector() noexcept = default;

    Vector (const Vector&) = delete;
    Vector& operator= (const Vector&) = delete;

    ~Vector() { std::free (data); }

    int size() const noexcept { return count; }
    T* getData() const noexcept { return data; }

    T& operator[] (int index) noexcept
    {
        assert (index >= 0 && index < count);
        return data[index];
    }

    const T& operator[] (int index) const noexcept
    {
        assert (index >= 0 && index < count);
        return data[index];
    }

    /** Nothing when n equals the size. Otherwise a new aligned block of n values receives the first min(size, n)
        values, the others are zero, and the old block is freed; n <= 0 leaves no storage. An allocation the C
        allocator cannot satisfy ends the program, as for every container of the library. */
    void resize (int n)
    {
        if (n < 0)
            n = 0;
        if (n == count)
            return;

        T* block = nullptr;
        if (n > 0)
        {
            const std::size_t bytes = (static_cast<std::size_t> (n) * sizeof (T) + 15u) / 16u * 16u;
            block = static_cast<T*> (std::aligned_alloc (16, bytes));
            if (block == nullptr)
                std::abort();

            const int kept = n < count ? n : count;
            if (kept > 0)
                std::memcpy (block, data, static_cast<std::size_t> (kept) * sizeof (T));
            std::memset (static_cast<void*> (block + kept), 0, bytes - static_cast<std::size_t> (kept) * sizeof (T));
        }

        std::free (data);
        data = block;
        count = n;
    }

private:
    T* data = nullptr;
    int count = 0;
};

} // namespace VantorLib
