/*
 * Turns plain coefficient vectors into wrappers that a test can drive and look into. Every vector
 * lists ascending powers of s. fromRoots builds such vectors, makeWrapper hands them through a
 * FixedFilter to a new wrapper that takes the filter over, and publish sends later ones to a
 * wrapper that already exists. Access then reads or changes the wrapper's members and calls its
 * internal steps one at a time. CascadeCopy duplicates one half of the cascade into sections of
 * its own, so a test can compute an expected output without disturbing the wrapper.
 */
#pragma once

// What the filter factorizer's tests share: access to the wrapper's private state, parametric filters with given
// coefficients, and analog functions built from their roots.

#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/filters/ParametricIIRFilter.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace VantorLib
{
// One accessor per member: Access::name (wrapper) is a reference to that member.
#define FACTORIZER_MEMBER(name)                                                                                        \
    template <typename W>                                                                                              \
    static auto& name (W& w)                                                                                           \
    {                                                                                                                  \
        return w.name;                                                                                                 \
    }

// The accessors return references, so a test can assign through them, and array members keep their
// extent for std::size and range-for. W is deduced, which lets one struct serve wrappers of every
// order.
struct FilterFactorizerWrapperTestAccess
{
    FACTORIZER_MEMBER (cascades)
    FACTORIZER_MEMBER (activeCount)
    FACTORIZER_MEMBER (fadingCount)
    FACTORIZER_MEMBER (gainSection)
    FACTORIZER_MEMBER (firstOrderSections)
    FACTORIZER_MEMBER (secondOrderSections)
    FACTORIZER_MEMBER (rootAssociation)
    FACTORIZER_MEMBER (previousRootAssociation)
    FACTORIZER_MEMBER (rootMagnitudes)
    FACTORIZER_MEMBER (coefficientRecords)
    FACTORIZER_MEMBER (inUseRecord)
    FACTORIZER_MEMBER (spareRecord)
    FACTORIZER_MEMBER (pendingSlot)
    FACTORIZER_MEMBER (crossfading)
    FACTORIZER_MEMBER (crossfadePosition)
    FACTORIZER_MEMBER (changeThreshold)
    FACTORIZER_MEMBER (reservedFlag)
    FACTORIZER_MEMBER (writerToken)

    template <typename W>
    static std::uint32_t freshFlag (W&)
    {
        // The flag is reached through the type; the argument is there only so that W can be
        // deduced as in the other accessors.
        return W::freshFlag;
    }
    template <typename W>
    static void load (W& w, const typename W::SectionPolynomial* zeroPolynomials,
                      const typename W::SectionPolynomial* polePolynomials, int count)
    {
        // Both arrays must hold count polynomials, because the callee gets bare pointers. Entry i
        // of each describes section i.
        w.updateInactiveFilters (zeroPolynomials, polePolynomials, count);
    }
    template <typename W>
    static bool normalize (W& w, typename W::Section* const* sections, int count)
    {
        return w.normalizeFiltersGain (sections, count);
    }
    template <typename W>
    static void exchange (W& w)
    {
        // After a load, this makes the loaded half the running one: loading three sections and
        // exchanging gives an active count of 3.
        w.exchangeCascades();
    }
    /** The take-up of a processing call alone: a waiting publication, outside a crossfade, refactorized. */
    template <typename W>
    static void takeUp (W& w)
    {
        w.takeUpPublication();
    }
};
#undef FACTORIZER_MEMBER
} // namespace VantorLib

namespace factorizer_test
{
using Access = VantorLib::FilterFactorizerWrapperTestAccess;
using Complex = VantorLib::ComplexNumber<double>;
using Section = VantorLib::TBaseFilter<double>;
using Quad = VantorLib::FixedOrderPolynomial<double, 2>;

inline const double notANumber = std::numeric_limits<double>::quiet_NaN();
inline const double infinity = std::numeric_limits<double>::infinity();

template <int N, int P = 1>
using Base = VantorLib::ParametricIIRFilter<double, N, P, VantorLib::TDFII, VantorLib::ZTransformMethod::bilinear>;

/** A parametric filter with fixed analog coefficients (ascending powers, padded with zeros) that counts its
    destructions. */
template <int N>
class FixedFilter : public Base<N>
{
public:
    FixedFilter (float rate, std::vector<double> numerator, std::vector<double> denominator) : Base<N> (rate)
    {
        // resize forces exactly N + 1 entries, since setAnalogCoefficients receives only pointers.
        // A shorter vector gains zeros; a longer one would lose its highest powers.
        numerator.resize (N + 1, 0.0);
        denominator.resize (N + 1, 0.0);
        // The denominator goes first here, the reverse of this constructor's own parameter order.
        this->setAnalogCoefficients (denominator.data(), numerator.data());
    }
    ~FixedFilter() override { ++destroyed; }
    // One counter exists per order N and it runs on across tests, so a test that reads it has to
    // set it to 0 first.
    static inline int destroyed = 0;
};

template <int N, int P = 1>
using Wrapper = VantorLib::FilterFactorizerWrapper<double, Base<N, P>, N>;

// An aggregate with defaults, so a test can name just the policy it changes, as in { .sorting =
// sorting }, and keep the other three.
template <int N>
struct Policies
{
    using W = Wrapper<N>;
    typename W::RootsAssociationPolicy association = W::RootsAssociationPolicy::FirstFreeAssociation;
    typename W::RootsSortingPolicy sorting = W::RootsSortingPolicy::AscendingMagnitude;
    typename W::FilterMemoryResetPolicy memory = W::FilterMemoryResetPolicy::CopyMemory;
    typename W::CrossfadePolicy crossfade = W::CrossfadePolicy::LinearCrossfade;
};

template <int N>
std::unique_ptr<Wrapper<N>> makeWrapper (std::vector<double> numerator, std::vector<double> denominator,
                                         float rate = 48000.0f, Policies<N> policies = {})
{
    // The wrapper takes the filter out of this pointer and leaves it null, so the end of this
    // function does not delete a filter that is still in use.
    VantorLib::AutoPointer<Base<N>> filter (new FixedFilter<N> (rate, numerator, denominator));
    return std::make_unique<Wrapper<N>> (filter, policies.association, policies.sorting, policies.memory,
                                         policies.crossfade, 1000.0, false);
}

/** Ascending coefficients of lead * prod (s - r). */
inline std::vector<double> fromRoots (const std::vector<std::complex<double>>& roots, double lead = 1.0)
{
    // Starts from the constant lead and multiplies by one factor (s - r) per root. For roots -1
    // and -2 with lead 1 the list grows from {1} to {1, 1} and then to {2, 3, 1}, which is s^2 +
    // 3s + 2.
    std::vector<std::complex<double>> c{ lead };
    for (const auto& r : roots)
    {
        std::vector<std::complex<double>> next (c.size() + 1, 0.0);
        for (size_t k = 0; k < c.size(); ++k)
        {
            next[k] -= r * c[k];
            next[k + 1] += c[k];
        }
        c = next;
    }
    // Only real parts are kept, so complex roots must come in conjugate pairs; with a lone complex
    // root the result would describe a different polynomial.
    std::vector<double> real;
    for (const auto& v : c)
        real.push_back (v.real());
    return real;
}

/** Ascending coefficients padded with zeros to n + 1 entries. */
inline std::vector<double> paddedTo (std::vector<double> c, int n)
{
    // The size becomes exactly n + 1, so a vector that is too long is cut at the top instead of
    // being rejected.
    c.resize (static_cast<size_t> (n) + 1, 0.0);
    return c;
}

/** Publishes a function (coefficients padded with zeros) with setCoefficients. */
template <int N>
void publish (Wrapper<N>& w, const std::vector<double>& numerator, const std::vector<double>& denominator)
{
    const auto top = paddedTo (numerator, N), bottom = paddedTo (denominator, N);
    w.setCoefficients (top.data(), bottom.data());
}

/** The sample entry over the input. */
template <typename W>
std::vector<double> runSamples (W& w, const std::vector<double>& input)
{
    std::vector<double> output;
    for (const double x : input)
        output.push_back (w.process (x));
    return output;
}

inline std::vector<double> coefficients (const double* c, int order)
{
    // Reads c[0] to c[order], so the pointer must cover order + 1 values.
    return std::vector<double> (c, c + order + 1);
}

inline std::vector<double> coefficients (const Quad& p)
{
    return { p[0], p[1], p[2] };
}

inline Quad quad (double c0, double c1, double c2)
{
    Quad p;
    p[0] = c0;
    p[1] = c1;
    p[2] = c2;
    return p;
}

/** An independent copy of a cascade half: new sections of the same orders with the same digital coefficients and
    memories. A half without sections passes its input, scaled by the gain section when that is its entry 0. */
class CascadeCopy
{
public:
    CascadeCopy (Section* const* half, int count)
    {
        // A null entry 0 leaves the gain at 1, so such a half passes its input unchanged.
        if (count == 0 && half[0] != nullptr && half[0]->order == 0)
            gain = half[0]->digitalNumerator[0];
        for (int s = 0; s < count; ++s)
        {
            const Section& from = *half[s];
            std::unique_ptr<Section> to;
            // Any order other than 2 is built as a first-order section, so the half may hold only
            // orders 1 and 2 within count.
            if (from.order == 2)
                to = std::make_unique<VantorLib::TBiquadraticFilter<double>>();
            else
                to = std::make_unique<VantorLib::TBilinearFilterExtended<double>>();
            for (int k = 0; k <= from.order; ++k)
            {
                to->digitalNumerator[k] = from.digitalNumerator[k];
                to->digitalDenominator[k] = from.digitalDenominator[k];
            }
            // The bound is fixed at 2 and not taken from the order, because first-order sections
            // also have a memory order of 2.
            for (int k = 0; k <= 2; ++k)
            {
                to->inputMemory[k] = from.inputMemory[k];
                to->outputMemory[k] = from.outputMemory[k];
            }
            sections.push_back (std::move (to));
        }
    }

    double process (double x)
    {
        if (sections.empty())
            return x * gain;
        // The sections run in series: each output is the next input, and each call advances the
        // copied memories only.
        for (auto& s : sections)
            x = s->process (x);
        return x;
    }

    void resetMemory()
    {
        for (auto& s : sections)
            s->resetMemory();
    }

    /** Whether every section's memory is zero. */
    bool atZeroState() const
    {
        // Entries 1 and 2 are compared and entry 0 is left out. A NaN counts as not zero, and a
        // copy without sections gives true.
        for (const auto& s : sections)
            for (int k = 1; k <= 2; ++k)
                if (s->inputMemory[k] != 0.0 || s->outputMemory[k] != 0.0)
                    return false;
        return true;
    }

private:
    std::vector<std::unique_ptr<Section>> sections;
    double gain = 1.0;
};

/** Whether the first count sections of a half are at zero state. */
inline bool atZeroState (Section* const* half, int count)
{
    return CascadeCopy (half, count).atZeroState();
}

/** Deterministic noise in [-1, 1). */
inline std::vector<double> noise (size_t count, std::uint32_t seed)
{
    std::vector<double> v (count);
    // The product is computed in 64 bits, and the added 1 gives seed 0 a nonzero start. The same
    // seed gives the same sequence.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& x : v)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the top 53 bits, which a double holds exactly. Dividing by 2^52 gives
        // [0, 2), and subtracting 1 moves that to [-1, 1).
        x = static_cast<double> (state >> 11) / 4503599627370496.0 - 1.0;
    }
    return v;
}
} // namespace factorizer_test
