#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vantor
{

/** Converts blocks of samples between float and double, four samples at a time with packed
    conversions where the processor has them, the remainder one by one. Widening is exact;
    narrowing rounds to the nearest float, as a sample-by-sample conversion does. The buffers need
    no particular alignment and must not overlap. */
class SampleTypeConverter
{
public:
    SampleTypeConverter() = delete;

    static void convert (const float* source, double* destination, int numSamples) noexcept
    {
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= numSamples; i += 4)
        {
            const __m128 four = _mm_loadu_ps (source + i);
            _mm_storeu_pd (destination + i, _mm_cvtps_pd (four));
            _mm_storeu_pd (destination + i + 2, _mm_cvtps_pd (_mm_movehl_ps (four, four)));
        }
#endif
        for (; i < numSamples; ++i)
            destination[i] = static_cast<double> (source[i]);
    }

    static void convert (const double* source, float* destination, int numSamples) noexcept
    {
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= numSamples; i += 4)
        {
            const __m128 low = _mm_cvtpd_ps (_mm_loadu_pd (source + i));
            const __m128 high = _mm_cvtpd_ps (_mm_loadu_pd (source + i + 2));
            _mm_storeu_ps (destination + i, _mm_movelh_ps (low, high));
        }
#endif
        for (; i < numSamples; ++i)
            destination[i] = static_cast<float> (source[i]);
    }

    /** The same type: a plain copy. */
    template <typename T>
    static void convert (const T* source, T* destination, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            destination[i] = source[i];
    }
};

} // namespace Vantor
