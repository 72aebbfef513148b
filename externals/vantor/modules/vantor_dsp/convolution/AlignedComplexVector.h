#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace Vantor
{

/** A vector of complex values in split form: one array of real parts and one of imaginary parts,
    each aligned to Alignment bytes and padded to a whole multiple of it, so vector loads of
    Alignment bytes may run over every bin and into the padding.

    The storage of the convolver's spectra (float, 16 bytes: four bins per SSE operation). Only
    resize allocates; the arrays are null while the size is 0. */
template <typename T, std::size_t Alignment = 16>
class AlignedComplexVector
{
    static_assert (std::is_trivially_copyable_v<T>, "the bins are copied and cleared as raw memory");
    static_assert (Alignment >= alignof (T) && (Alignment & (Alignment - 1)) == 0,
                   "the alignment must be a power of two that suits T");

public:
    AlignedComplexVector() noexcept = default;

    explicit AlignedComplexVector (int numBins) { resize (numBins); }

    ~AlignedComplexVector() { release(); }

    AlignedComplexVector (const AlignedComplexVector&) = delete;
    AlignedComplexVector& operator= (const AlignedComplexVector&) = delete;

    AlignedComplexVector (AlignedComplexVector&& other) noexcept
        : realPart (std::exchange (other.realPart, nullptr)),
          imaginaryPart (std::exchange (other.imaginaryPart, nullptr)), size (std::exchange (other.size, 0))
    {
    }

    AlignedComplexVector& operator= (AlignedComplexVector&& other) noexcept
    {
        if (this != &other)
        {
            release();
            realPart = std::exchange (other.realPart, nullptr);
            imaginaryPart = std::exchange (other.imaginaryPart, nullptr);
            size = std::exchange (other.size, 0);
        }
        return *this;
    }

    /** Changes the number of bins. The current size returns at once; otherwise both arrays are
        allocated anew (none for n <= 0), the first min (n, old size) bins are kept and the rest is
        zero. */
    void resize (int numBins)
    {
        if (numBins == size)
            return;

        T* newReal = nullptr;
        T* newImaginary = nullptr;
        if (numBins > 0)
        {
            newReal = allocate (numBins);
            try
            {
                newImaginary = allocate (numBins);
            }
            catch (...)
            {
                ::operator delete (newReal, std::align_val_t{ Alignment });
                throw;
            }
            const int kept = std::min (numBins, size);
            if (kept > 0)
            {
                std::memcpy (newReal, realPart, static_cast<std::size_t> (kept) * sizeof (T));
                std::memcpy (newImaginary, imaginaryPart, static_cast<std::size_t> (kept) * sizeof (T));
            }
        }

        release();
        realPart = newReal;
        imaginaryPart = newImaginary;
        size = std::max (numBins, 0);
    }

    /** Sets every bin to 0. */
    void clear() noexcept
    {
        if (size > 0)
        {
            std::memset (realPart, 0, paddedBytes (size));
            std::memset (imaginaryPart, 0, paddedBytes (size));
        }
    }

    int getSize() const noexcept { return size; }

    T* real() noexcept { return realPart; }
    const T* real() const noexcept { return realPart; }
    T* imaginary() noexcept { return imaginaryPart; }
    const T* imaginary() const noexcept { return imaginaryPart; }

    /** Bytes per array for n bins: n values rounded up to a whole multiple of the alignment. */
    static constexpr std::size_t paddedBytes (int numBins) noexcept
    {
        const std::size_t bytes = static_cast<std::size_t> (numBins) * sizeof (T);
        return (bytes + Alignment - 1) / Alignment * Alignment;
    }

private:
    static T* allocate (int numBins)
    {
        const std::size_t bytes = paddedBytes (numBins);
        void* memory = ::operator new (bytes, std::align_val_t{ Alignment });
        std::memset (memory, 0, bytes);
        return static_cast<T*> (memory);
    }

    void release() noexcept
    {
        if (realPart != nullptr)
            ::operator delete (realPart, std::align_val_t{ Alignment });
        if (imaginaryPart != nullptr)
            ::operator delete (imaginaryPart, std::align_val_t{ Alignment });
        realPart = nullptr;
        imaginaryPart = nullptr;
        size = 0;
    }

    T* realPart = nullptr;
    T* imaginaryPart = nullptr;
    int size = 0;
};

} // namespace Vantor
