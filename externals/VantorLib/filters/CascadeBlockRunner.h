#pragma once

#include "VantorLib/filters/TBaseFilter.h"

#include <array>
#include <cstddef>
#include <utility>

namespace VantorLib
{

/** Runs a cascade of first- and second-order sections (TBilinearFilterExtended, TBiquadraticFilter) over a block.

    A section's recursion is bound by its own latency: each output waits for the one before. To let independent
    recursions overlap, the sections run in groups of up to three: each group runs over the whole block with its
    coefficients and state in locals, the first group from the input into the output, the others in place. The
    arithmetic is each section's own, term for term, so the samples are the same, bit for bit, as when every
    section runs alone, and every section's memories end as they would. Allocates nothing. */
template <typename T>
class CascadeBlockRunner
{
public:
    using Section = TBaseFilter<T>;

    CascadeBlockRunner() = delete;

    /** Runs sections[0 .. count - 1] (orders 1 and 2 only; count >= 1) over samples values from input into output
        (the same buffer or another). */
    static void run (Section* const* sections, int count, const T* input, T* output, int samples) noexcept
    {
        static constexpr auto runners = makeRunners (std::make_index_sequence<groupShapes>());
        const T* from = input;
        for (int s = 0; s < count; s += 3)
        {
            const int second = s + 1 < count ? sections[s + 1]->order : 0;
            const int third = s + 2 < count ? sections[s + 2]->order : 0;
            runners[static_cast<std::size_t> (sections[s]->order * 9 + second * 3 + third)](sections + s, from, output,
                                                                                            samples);
            from = output;
        }
    }

private:
    /** A section's recursion on local values; order 0 stands for no section (the value passes). */
    template <int order>
    struct Recursion
    {
        T b0{}, b1{}, b2{}, a1{}, a2{};
        T x1{}, x2{}, y1{}, y2{};

        void load (const Section* section) noexcept
        {
            if constexpr (order > 0)
            {
                b0 = section->digitalNumerator[0];
                b1 = section->digitalNumerator[1];
                a1 = section->digitalDenominator[1];
                if constexpr (order == 2)
                {
                    b2 = section->digitalNumerator[2];
                    a2 = section->digitalDenominator[2];
                }
                x1 = section->inputMemory[1];
                x2 = section->inputMemory[2];
                y1 = section->outputMemory[1];
                y2 = section->outputMemory[2];
            }
        }

        void store (Section* section) const noexcept
        {
            if constexpr (order > 0)
            {
                section->inputMemory[1] = x1;
                section->inputMemory[2] = x2;
                section->outputMemory[1] = y1;
                section->outputMemory[2] = y2;
            }
        }

        /** As TBiquadraticFilter and TBilinearFilterExtended compute it, in the same order. */
        T step (T x) noexcept
        {
            if constexpr (order == 0)
            {
                return x;
            }
            else
            {
                T y;
                if constexpr (order == 2)
                    y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                else
                    y = b1 * x1 + b0 * x - a1 * y1;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                return y;
            }
        }
    };

    template <int first, int second, int third>
    static void runGroup (Section* const* sections, const T* input, T* output, int samples) noexcept
    {
        Recursion<first> r0;
        Recursion<second> r1;
        Recursion<third> r2;
        r0.load (sections[0]);
        r1.load (second > 0 ? sections[1] : nullptr);
        r2.load (third > 0 ? sections[2] : nullptr);
        for (int k = 0; k < samples; ++k)
            output[k] = r2.step (r1.step (r0.step (input[k])));
        r0.store (sections[0]);
        r1.store (second > 0 ? sections[1] : nullptr);
        r2.store (third > 0 ? sections[2] : nullptr);
    }

    using Runner = void (*) (Section* const*, const T*, T*, int) noexcept;

    /** Group shapes by index first * 9 + second * 3 + third, each order 0 .. 2. */
    static constexpr std::size_t groupShapes = 27;

    template <std::size_t... shape>
    static constexpr std::array<Runner, groupShapes> makeRunners (std::index_sequence<shape...>) noexcept
    {
        return {
            &runGroup<static_cast<int> (shape / 9), static_cast<int> (shape / 3 % 3), static_cast<int> (shape % 3)>...
        };
    }
};

} // namespace VantorLib
