#pragma once

#include <cmath>
#include <cstdint>

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(VANTORLIB_NO_SSE2)
#define VANTORLIB_HAS_SSE2 1
#include <emmintrin.h>
#else
#define VANTORLIB_HAS_SSE2 0
#endif

namespace VantorLib
{

/** The instruction sets a packed value can be built for (the second template argument of PackedType). */
struct InstructionSet
{
    enum Value : int
    {
        portable = 0, ///< plain scalar code, four lanes one after the other
        sse2 = 2      ///< two 128-bit halves of two doubles each
    };
};

/** Four values handled lane by lane: addition, subtraction, multiplication, division, square root, maximum,
    comparison masks and lane selection.

    This is the portable form: four scalars and a loop per operation. It is what PackedType<double, 2> is on CPUs
    without SSE2 (or when VANTORLIB_NO_SSE2 is defined), and PackedType<double, 0> is always this form, so that the
    SSE2 code can be checked lane for lane against it. Every operation is the one IEEE operation of its SSE2
    counterpart, with the same result for NaN operands (max (a, b) is a > b ? a : b, which gives b when either is a
    NaN), so both forms give the same bits. */
template <typename T, int Set>
struct alignas (16) PackedType
{
    static constexpr int numLanes = 4;

    /** The result of a lane-wise comparison. */
    struct Mask
    {
        bool lanes[numLanes] = {};
    };

    T values[numLanes] = {};

    PackedType() noexcept = default;
    explicit PackedType (T all) noexcept : values{ all, all, all, all } {}
    PackedType (T lane0, T lane1, T lane2, T lane3) noexcept : values{ lane0, lane1, lane2, lane3 } {}

    T get (int lane) const noexcept { return values[lane]; }
    void set (int lane, T value) noexcept { values[lane] = value; }

    template <typename Op>
    static PackedType map (const PackedType& a, const PackedType& b, Op op) noexcept
    {
        PackedType r;
        for (int i = 0; i < numLanes; ++i)
            r.values[i] = op (a.values[i], b.values[i]);
        return r;
    }

    friend PackedType operator+ (const PackedType& a, const PackedType& b) noexcept
    {
        return map (a, b, [] (T x, T y) { return x + y; });
    }
    friend PackedType operator- (const PackedType& a, const PackedType& b) noexcept
    {
        return map (a, b, [] (T x, T y) { return x - y; });
    }
    friend PackedType operator* (const PackedType& a, const PackedType& b) noexcept
    {
        return map (a, b, [] (T x, T y) { return x * y; });
    }
    friend PackedType operator/ (const PackedType& a, const PackedType& b) noexcept
    {
        return map (a, b, [] (T x, T y) { return x / y; });
    }
    friend PackedType operator- (const PackedType& a) noexcept
    {
        return map (a, a, [] (T x, T) { return -x; });
    }
    friend PackedType max (const PackedType& a, const PackedType& b) noexcept
    {
        return map (a, b, [] (T x, T y) { return x > y ? x : y; });
    }
    friend PackedType sqrt (const PackedType& a) noexcept
    {
        return map (a, a, [] (T x, T) { return std::sqrt (x); });
    }

    friend Mask lessThan (const PackedType& a, const PackedType& b) noexcept
    {
        Mask m;
        for (int i = 0; i < numLanes; ++i)
            m.lanes[i] = a.values[i] < b.values[i];
        return m;
    }
    friend Mask lessOrEqual (const PackedType& a, const PackedType& b) noexcept
    {
        Mask m;
        for (int i = 0; i < numLanes; ++i)
            m.lanes[i] = a.values[i] <= b.values[i];
        return m;
    }

    /** Per lane: the lane of ifSet where the mask is set, else the lane of ifClear. */
    friend PackedType select (const Mask& mask, const PackedType& ifSet, const PackedType& ifClear) noexcept
    {
        PackedType r;
        for (int i = 0; i < numLanes; ++i)
            r.values[i] = mask.lanes[i] ? ifSet.values[i] : ifClear.values[i];
        return r;
    }
};

#if VANTORLIB_HAS_SSE2

/** Four doubles as two 128-bit SSE2 halves (lanes 0-1 and 2-3), each 16-byte aligned. */
template <>
struct alignas (16) PackedType<double, InstructionSet::sse2>
{
    static constexpr int numLanes = 4;

    /** All bits set in the lanes where a comparison holds. */
    struct Mask
    {
        __m128d low, high;
    };

    __m128d low = _mm_setzero_pd();
    __m128d high = _mm_setzero_pd();

    PackedType() noexcept = default;
    explicit PackedType (double all) noexcept : low (_mm_set1_pd (all)), high (_mm_set1_pd (all)) {}
    PackedType (double lane0, double lane1, double lane2, double lane3) noexcept
        : low (_mm_setr_pd (lane0, lane1)), high (_mm_setr_pd (lane2, lane3))
    {
    }
    PackedType (__m128d lowHalf, __m128d highHalf) noexcept : low (lowHalf), high (highHalf) {}

    double get (int lane) const noexcept
    {
        alignas (16) double v[numLanes];
        _mm_store_pd (v, low);
        _mm_store_pd (v + 2, high);
        return v[lane];
    }

    void set (int lane, double value) noexcept
    {
        alignas (16) double v[numLanes];
        _mm_store_pd (v, low);
        _mm_store_pd (v + 2, high);
        v[lane] = value;
        low = _mm_load_pd (v);
        high = _mm_load_pd (v + 2);
    }

    friend PackedType operator+ (const PackedType& a, const PackedType& b) noexcept
    {
        return { _mm_add_pd (a.low, b.low), _mm_add_pd (a.high, b.high) };
    }
    friend PackedType operator- (const PackedType& a, const PackedType& b) noexcept
    {
        return { _mm_sub_pd (a.low, b.low), _mm_sub_pd (a.high, b.high) };
    }
    friend PackedType operator* (const PackedType& a, const PackedType& b) noexcept
    {
        return { _mm_mul_pd (a.low, b.low), _mm_mul_pd (a.high, b.high) };
    }
    friend PackedType operator/ (const PackedType& a, const PackedType& b) noexcept
    {
        return { _mm_div_pd (a.low, b.low), _mm_div_pd (a.high, b.high) };
    }
    friend PackedType operator- (const PackedType& a) noexcept
    {
        const __m128d sign = _mm_set1_pd (-0.0);
        return { _mm_xor_pd (a.low, sign), _mm_xor_pd (a.high, sign) };
    }
    friend PackedType max (const PackedType& a, const PackedType& b) noexcept
    {
        return { _mm_max_pd (a.low, b.low), _mm_max_pd (a.high, b.high) };
    }
    friend PackedType sqrt (const PackedType& a) noexcept { return { _mm_sqrt_pd (a.low), _mm_sqrt_pd (a.high) }; }

    friend Mask lessThan (const PackedType& a, const PackedType& b) noexcept
    {
        return { _mm_cmplt_pd (a.low, b.low), _mm_cmplt_pd (a.high, b.high) };
    }
    friend Mask lessOrEqual (const PackedType& a, const PackedType& b) noexcept
    {
        return { _mm_cmple_pd (a.low, b.low), _mm_cmple_pd (a.high, b.high) };
    }

    friend PackedType select (const Mask& mask, const PackedType& ifSet, const PackedType& ifClear) noexcept
    {
        return { _mm_or_pd (_mm_and_pd (mask.low, ifSet.low), _mm_andnot_pd (mask.low, ifClear.low)),
                 _mm_or_pd (_mm_and_pd (mask.high, ifSet.high), _mm_andnot_pd (mask.high, ifClear.high)) };
    }
};

#endif

static_assert (sizeof (PackedType<double, InstructionSet::sse2>) == 32);
static_assert (alignof (PackedType<double, InstructionSet::sse2>) == 16);
static_assert (sizeof (PackedType<double, InstructionSet::portable>) == 32);

} // namespace VantorLib
