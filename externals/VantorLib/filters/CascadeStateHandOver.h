#pragma once

#include "VantorLib/filters/TBaseFilter.h"

#include <cmath>

namespace VantorLib
{

/** Gives the sections of a new cascade the state of the sections of the old one it replaces, so that a cascade
    exchanged without a crossfade continues from where the old one was.

    Sections are first- or second-order (TBilinearFilterExtended, TBiquadraticFilter); both keep two past inputs and
    two past outputs in entries 1 and 2 of their memories. Walking the new cascade in order, each new section takes
    the state of the lowest old section not yet used:

    - same order: a copy of both memories;
    - a second-order section after a first-order one (merge): the input history of that section and the output
      history of the next unused first-order one after it; when there is none, a copy from the next unused
      second-order one, and the following first-order new section (if any) then moves ahead of it;
    - a first-order section after a second-order one (split): with the next unused first-order new section B, the
      pair A = this section, B takes the second-order state: A the past inputs, B the past outputs, and the two past
      values w1, w2 of the signal between them that make A followed by B reproduce those inputs and outputs; B then
      moves right behind A.

    Each move of a section starts the walk again (all sections count as unused again); every move brings a
    first-order section ahead of a second-order one, so the walk ends. New sections that no rule reaches keep their
    memory. Works in place on the new cascade's entries, allocates nothing. */
template <typename T, int N>
class CascadeStateHandOver
{
public:
    using Section = TBaseFilter<T>;

    CascadeStateHandOver() = delete;

    /** Hands the state of oldSections[0 .. oldCount - 1] to newSections[0 .. newCount - 1] (both at most N),
        reordering newSections as the merges and splits require. The new sections' digital coefficients must be
        final: a split uses them. */
    static void handOver (Section* const* oldSections, int oldCount, Section** newSections, int newCount) noexcept
    {
        bool oldMarked[N] = {};
        bool newMarked[N] = {};
        const auto restart = [&]
        {
            for (int k = 0; k < N; ++k)
                oldMarked[k] = newMarked[k] = false;
        };

        for (int i = 0; i < newCount; ++i)
        {
            int j = 0;
            while (j < oldCount && oldMarked[j])
                ++j;
            if (j >= oldCount || newMarked[i])
                continue;

            Section& target = *newSections[i];
            const Section& source = *oldSections[j];
            if (target.order == source.order)
            {
                target.copyMemoryFrom (source);
                oldMarked[j] = newMarked[i] = true;
            }
            else if (target.order == 2 && source.order == 1)
            {
                if (j == oldCount - 1)
                    continue;
                if (const int m = lowestUnmarked (oldSections, oldCount, j, 1, oldMarked); m >= 0)
                {
                    copyHistory (source.inputMemory, target.inputMemory);
                    copyHistory (oldSections[m]->outputMemory, target.outputMemory);
                    oldMarked[j] = oldMarked[m] = newMarked[i] = true;
                }
                else if (const int s = lowestUnmarked (oldSections, oldCount, j, 2, oldMarked); s >= 0)
                {
                    target.copyMemoryFrom (*oldSections[s]);
                    oldMarked[s] = newMarked[i] = true;
                    if (i < newCount - 1 && newSections[i + 1]->order == 1)
                    {
                        Section* const moved = newSections[i];
                        newSections[i] = newSections[i + 1];
                        newSections[i + 1] = moved;
                        restart();
                        i = -1;
                    }
                }
            }
            else if (target.order == 1 && source.order == 2)
            {
                const int k = lowestUnmarked (newSections, newCount, i, 1, newMarked);
                if (k < 0)
                    continue;
                split (target, *newSections[k], source);
                newMarked[i] = newMarked[k] = oldMarked[j] = true;
                if (k > i + 1)
                {
                    Section* const moved = newSections[k];
                    for (int p = k; p > i + 1; --p)
                        newSections[p] = newSections[p - 1];
                    newSections[i + 1] = moved;
                    restart();
                    i = -1;
                }
            }
        }
    }

    /** Splits the state of the second-order section s over the first-order sections a and b (a runs first): a takes
        s's past inputs x1, x2, b its past outputs y1, y2, and the signal between them the past values
            w1 = (a1A (y1 + a1B y2) - b1B P) / D,  w2 = (b0B P - y1 - a1B y2) / D,
        with P = b0A x1 + b1A x2 and D = a1A b0B - b1B, so that w1 = b0A x1 + b1A x2 - a1A w2 and
        y1 = b0B w1 + b1B w2 - a1B y2. When b's zero cancels a's pole, D vanishes and no such state exists:
        |D| <= 1e-12 (|a1A b0B| + |b1B|), or a w that is not finite, leaves a and b at zero state. */
    static void split (Section& a, Section& b, const Section& s) noexcept
    {
        const T x1 = s.inputMemory[1], x2 = s.inputMemory[2];
        const T y1 = s.outputMemory[1], y2 = s.outputMemory[2];
        const T b0A = a.digitalNumerator[0], b1A = a.digitalNumerator[1], a1A = a.digitalDenominator[1];
        const T b0B = b.digitalNumerator[0], b1B = b.digitalNumerator[1], a1B = b.digitalDenominator[1];

        const T p = b0A * x1 + b1A * x2;
        const T d = a1A * b0B - b1B;
        const T w1 = (a1A * (y1 + a1B * y2) - b1B * p) / d;
        const T w2 = (b0B * p - y1 - a1B * y2) / d;

        const bool solvable = std::abs (d) > T (1e-12) * (std::abs (a1A * b0B) + std::abs (b1B));
        if (!solvable || !std::isfinite (w1) || !std::isfinite (w2))
        {
            a.resetMemory();
            b.resetMemory();
            return;
        }
        a.inputMemory[1] = x1;
        a.inputMemory[2] = x2;
        a.outputMemory[1] = w1;
        a.outputMemory[2] = w2;
        b.inputMemory[1] = w1;
        b.inputMemory[2] = w2;
        b.outputMemory[1] = y1;
        b.outputMemory[2] = y2;
    }

private:
    /** The lowest index after `after` (below count) of an unmarked section of the given order; -1 when none. */
    static int lowestUnmarked (Section* const* sections, int count, int after, int order, const bool* marked) noexcept
    {
        for (int k = after + 1; k < count; ++k)
            if (!marked[k] && sections[k]->order == order)
                return k;
        return -1;
    }

    /** Entries 1 and 2 (the two latest values) of a memory. */
    static void copyHistory (const T* from, T* to) noexcept
    {
        to[1] = from[1];
        to[2] = from[2];
    }
};

} // namespace VantorLib
