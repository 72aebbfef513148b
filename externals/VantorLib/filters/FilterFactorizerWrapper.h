#pragma once

#include "VantorLib/core/AutoPointer.h"
#include "VantorLib/filters/PoleZeroGrouping.h"
#include "VantorLib/filters/TBilinearFilterExtended.h"
#include "VantorLib/filters/TBiquadraticFilter.h"
#include "VantorLib/filters/TZeroOrderFilter.h"
#include "VantorLib/filters/ZTransform.h"

#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

namespace VantorLib
{

/** Reaches the private steps and state of every FilterFactorizerWrapper; defined by the unit tests alone. */
struct FilterFactorizerWrapperTestAccess;

/** Runs a parametric analog filter of order N as a cascade of first- and second-order digital sections.

    The wrapper owns the filter (a ParametricIIRFilter over T and N, or a class derived from one). It splits the
    filter's analog numerator and denominator into first- and second-order factors by their roots, pairs zeros with
    poles, gives every section its share of the overall gain and discretises each section on its own by the bilinear
    transform at the filter's rate.

    All storage is allocated by the constructor: a pool of sections large enough for two complete cascades of any
    shape (the running one and the next), the two halves of the cascade table, the coefficient records and the root
    tables. A later factorization only picks free sections of the pool and rewrites their coefficients.

    Coefficient arrays hold the constant term first. The sections, the bilinear transform and the filter keep a pair
    denominator first; the coefficient records and the pairing take the numerator (zeros) first.

    A factorization is installed only when it is sound: the root finder delivered every root, the numerator's degree
    does not exceed the denominator's, the sections use every pole exactly once and every second-order factor is
    built from two real roots or a root and its exact mirror image, and every section gain, the overall correction
    gain and every digital coefficient is finite, with each section's digital a0 at 1. A construction whose
    factorization is not sound installs no section: the gain section then carries the ratio of the constant terms
    (0 when that is not finite). */
template <typename T, typename FilterType, int N>
class FilterFactorizerWrapper
{
public:
    static_assert (N >= 2, "a factorized filter has order 2 or more");

    /** How zeros are paired with poles. */
    enum class RootsAssociationPolicy : std::int32_t
    {
        KindMatchedAssociation = 0, // associatePolesAndZerosEC
        FirstFreeAssociation = 1    // associatePolesAndZerosFF; any other value pairs nothing
    };

    /** The order of the zeros and the poles before pairing. */
    enum class RootsSortingPolicy : std::int32_t
    {
        AscendingMagnitude = 0,
        DescendingMagnitude = 1 // any other value leaves the order the root finder gives
    };

    /** What the sections of a new cascade take over from the old one. */
    enum class FilterMemoryResetPolicy : std::int32_t
    {
        CopyMemory = 0,      // the new sections take over the state of the old ones
        KeepMemory = 1,      // no state transfer
        ResetOnCrossfade = 2 // as CopyMemory, and the new cascade is reset when a crossfade starts
    };

    /** Whether and how a new cascade is faded in. */
    enum class CrossfadePolicy : std::int32_t
    {
        NoCrossfade = 0,
        LinearCrossfade = 1, // weight l
        CurvedCrossfade = 2  // weight l / (9 - 8 l)
    };

    using Grouping = PoleZeroGrouping<T, N>;
    using Complex = ComplexNumber<T>;
    using Polynomial = FixedOrderPolynomial<T, N>;
    using SectionPolynomial = FixedOrderPolynomial<T, 2>;
    using Section = TBaseFilter<T>;

    static constexpr int firstOrderPoolSize = 2 * N;
    static constexpr int secondOrderPoolSize = 2 * (N / 2);

    /** A coefficient record: the analog numerator in entries 0 .. N, then the analog denominator in entries
        N + 1 .. 2N + 1, each constant term first. */
    static constexpr int recordSize = 2 * (N + 1);

    /** The records form a triple buffer: one in use by the factorization, one the publisher writes, and one pending
        between them. */
    static constexpr int recordCount = 3;

    /** Takes the filter out of the holder (leaving it empty) and factorizes the filter's present analog transfer
        function at once, at the filter's rate. The filter must have computed its coefficients. Every model builds
        its wrappers with FirstFreeAssociation, AscendingMagnitude, CopyMemory, LinearCrossfade, 1000.0 and false. */
    FilterFactorizerWrapper (AutoPointer<FilterType, ObjectAllocator> filterToOwn,
                             RootsAssociationPolicy rootsAssociation, RootsSortingPolicy rootsSorting,
                             FilterMemoryResetPolicy filterMemoryReset, CrossfadePolicy crossfade,
                             double changeThresholdToUse, bool flag)
        : filter (filterToOwn.release()), rootsAssociationPolicy (rootsAssociation), rootsSortingPolicy (rootsSorting),
          filterMemoryResetPolicy (filterMemoryReset), crossfadePolicy (crossfade),
          changeThreshold (static_cast<T> (changeThresholdToUse)), reservedFlag (flag)
    {
        assert (filter != nullptr);

        const float fs = filter->getSampleRate();
        crossfadeLength = crossfadeLengthFor (fs);
        sampleRate = fs;

        gainSection.digitalNumerator[0] = T (1);
        for (int k = 0; k < N; ++k)
        {
            rootAssociation[k] = -1;
            previousRootAssociation[k] = -1;
        }

        const T* filterNumerator = filter->getAnalogNumerator();
        const T* filterDenominator = filter->getAnalogDenominator();
        for (auto& record : coefficientRecords)
        {
            for (int k = 0; k <= N; ++k)
            {
                record[k] = filterNumerator[k];
                record[N + 1 + k] = filterDenominator[k];
            }
        }
        for (int k = 0; k <= N; ++k)
        {
            numerator[k] = filterNumerator[k];
            denominator[k] = filterDenominator[k];
        }

        factorizeInitially();
    }

    FilterFactorizerWrapper (const FilterFactorizerWrapper&) = delete;
    FilterFactorizerWrapper& operator= (const FilterFactorizerWrapper&) = delete;

    /** Deletes the filter, then the sections in the reverse order of their construction: the second-order pool from
        its last member down, the first-order pool likewise, then the gain section. */
    virtual ~FilterFactorizerWrapper()
    {
        delete filter;
        filter = nullptr;
    }

    /** Clears the memories of the sections of the running cascade and nothing else: the other half of the cascade
        table, the gain section, the crossfade state, the records and the root tables keep their contents. Allocates
        nothing; must not run while the same wrapper processes. */
    void resetMemory() noexcept
    {
        for (int k = 0; k < activeCount; ++k)
            if (cascades[k] != nullptr)
                cascades[k]->resetMemory();
    }

    /** The wrapped filter, through which the owning model sets its knobs and reads its coefficients. */
    FilterType* getFilter() const noexcept { return filter; }

    /** The number of sections of the running cascade; 0 when the gain section alone carries the filter. */
    int getActiveCount() const noexcept { return activeCount; }

    /** Entry k (0 .. N - 1) of the running cascade: one of its sections for k below the active count, the gain
        section in entry 0 when the active count is 0, otherwise a section of no meaning or null. */
    Section* getActiveSection (int k) const noexcept
    {
        assert (k >= 0 && k < N);
        return cascades[k];
    }

    /** The crossfade duration in samples (10 ms at the rate below, at least 1). */
    int getCrossfadeLength() const noexcept { return crossfadeLength; }

    /** The rate (Hz) from which the crossfade length was last derived. */
    float getSampleRate() const noexcept { return sampleRate; }

    /** The pairing table of the latest factorization: for each of the N zero positions the index of its pole, -1
        for none. */
    const std::int32_t* getRootAssociation() const noexcept { return rootAssociation; }

private:
    friend struct FilterFactorizerWrapperTestAccess;

    //==================================================================================================================
    // The initial factorization, run once by the constructor. It compares nothing with an earlier factorization,
    // never starts a crossfade and hands no state over.

    void factorizeInitially() noexcept
    {
        Complex zeros[N] = {};
        Complex poles[N] = {};
        int numeratorDegree = 0;
        int denominatorDegree = 0;

        bool sound =
            Grouping::findZerosAndPoles (numerator, denominator, zeros, poles, numeratorDegree, denominatorDegree);
        if (sound)
        {
            sortRoots (zeros, numeratorDegree);
            sortRoots (poles, denominatorDegree);
            Grouping::recordMagnitudes (zeros, numeratorDegree, rootMagnitudes);
            Grouping::recordMagnitudes (poles, denominatorDegree, rootMagnitudes + N);
            pairRoots (zeros, poles, numeratorDegree, denominatorDegree);
            sound = loadInactiveCascade (zeros, poles, numeratorDegree, denominatorDegree);
        }

        if (!sound)
        {
            // Nothing of a result that failed is kept: no section, and root tables as before any factorization.
            clearInactiveHalf();
            fadingCount = 0;
            for (int k = 0; k < N; ++k)
            {
                rootAssociation[k] = -1;
                previousRootAssociation[k] = -1;
                rootMagnitudes[k] = T (0);
                rootMagnitudes[N + k] = T (0);
            }
        }

        exchangeCascades();
        coverEmptyCascade();
    }

    /** Counts the sections, builds their polynomials, loads them into the inactive half and gives them their gain
        and digital coefficients. Returns whether the result may be installed; when the grouping of the roots is
        not sound nothing is loaded. */
    bool loadInactiveCascade (const Complex* zeros, const Complex* poles, int numeratorDegree,
                              int denominatorDegree) noexcept
    {
        const int count = countRequiredFilters (zeros, poles, numeratorDegree, denominatorDegree);
        SectionPolynomial zeroPolynomials[N];
        SectionPolynomial polePolynomials[N];
        if (createPoleAndZeroPolynomials (zeroPolynomials, polePolynomials, zeros, poles, numeratorDegree,
                                          denominatorDegree) != count)
            return false;

        updateInactiveFilters (zeroPolynomials, polePolynomials, count);
        const bool gainsFinite = normalizeFiltersGain (cascades + N, fadingCount);
        return fadingCount == count && gainsFinite && inactiveSectionsAreSound();
    }

    /** Whether every digital coefficient of the inactive sections is finite and every digital a0 is 1 (to
        rounding): a transform that was refused leaves the all-zero coefficients of the loading. */
    bool inactiveSectionsAreSound() const noexcept
    {
        for (int i = 0; i < fadingCount; ++i)
        {
            const Section& section = *cascades[N + i];
            for (int k = 0; k <= section.order; ++k)
                if (!std::isfinite (section.digitalNumerator[k]) || !std::isfinite (section.digitalDenominator[k]))
                    return false;
            if (!(std::abs (section.digitalDenominator[0] - T (1)) <= T (4) * std::numeric_limits<T>::epsilon()))
                return false;
        }
        return true;
    }

    //==================================================================================================================
    // Roots, pairing and section polynomials (PoleZeroGrouping), on the wrapper's policies and tables.

    void sortRoots (Complex* roots, int count) const noexcept
    {
        if (rootsSortingPolicy == RootsSortingPolicy::AscendingMagnitude ||
            rootsSortingPolicy == RootsSortingPolicy::DescendingMagnitude)
            Grouping::sortRoots (roots, count, rootsSortingPolicy == RootsSortingPolicy::AscendingMagnitude);
    }

    /** Pairs by the association policy; any other value pairs nothing and leaves both tables as they are. */
    void pairRoots (const Complex* zeros, const Complex* poles, int numeratorDegree, int denominatorDegree) noexcept
    {
        if (rootsAssociationPolicy == RootsAssociationPolicy::FirstFreeAssociation)
            associatePolesAndZerosFF (zeros, poles, numeratorDegree, denominatorDegree);
        else if (rootsAssociationPolicy == RootsAssociationPolicy::KindMatchedAssociation)
            associatePolesAndZerosEC (zeros, poles, numeratorDegree, denominatorDegree);
    }

    void associatePolesAndZerosEC (const Complex* zeros, const Complex* poles, int numeratorDegree,
                                   int denominatorDegree) noexcept
    {
        Grouping::associateKindMatched (rootAssociation, previousRootAssociation, zeros, poles, numeratorDegree,
                                        denominatorDegree);
    }

    void associatePolesAndZerosFF (const Complex* zeros, const Complex* poles, int numeratorDegree,
                                   int denominatorDegree) noexcept
    {
        Grouping::associateFirstFree (rootAssociation, previousRootAssociation, zeros, poles, numeratorDegree,
                                      denominatorDegree);
    }

    int countRequiredFilters (const Complex* zeros, const Complex* poles, int numeratorDegree,
                              int denominatorDegree) const noexcept
    {
        return Grouping::countSections (rootAssociation, zeros, poles, numeratorDegree, denominatorDegree);
    }

    /** The section polynomials in pole order; the number written, or -1 when the roots cannot be grouped soundly. */
    int createPoleAndZeroPolynomials (SectionPolynomial* zeroPolynomials, SectionPolynomial* polePolynomials,
                                      const Complex* zeros, const Complex* poles, int numeratorDegree,
                                      int denominatorDegree) const noexcept
    {
        return Grouping::buildSectionPolynomials (rootAssociation, zeroPolynomials, polePolynomials, zeros, poles,
                                                  numeratorDegree, denominatorDegree);
    }

    //==================================================================================================================
    // Loading and gain.

    /** Loads section i of the new cascade into entry i of the inactive half: a member of the pool of its pole
        polynomial's degree (2: second order, otherwise first order) that is neither in the running cascade nor
        already chosen, with cleared coefficients and memory and the two polynomials as its analog coefficients.
        Sets the inactive count; the entries from count on are null. Nothing of the running cascade is touched.

        Counts outside 0 .. N are clamped, and a polynomial is copied only as far as the chosen section's order. */
    void updateInactiveFilters (const SectionPolynomial* zeroPolynomials, const SectionPolynomial* polePolynomials,
                                int count) noexcept
    {
        clearInactiveHalf();
        const int wanted = count < 0 ? 0 : (count > N ? N : count);
        int loaded = 0;
        for (; loaded < wanted; ++loaded)
        {
            Section* section = polePolynomials[loaded].degree() == 2
                                   ? freeMember (secondOrderSections, secondOrderPoolSize, loaded)
                                   : freeMember (firstOrderSections, firstOrderPoolSize, loaded);
            if (section == nullptr)
                break;
            cascades[N + loaded] = section;
            section->resetCoefficients();
            section->resetMemory();
            copyCoefficients (zeroPolynomials[loaded], section->analogNumerator, section->order);
            copyCoefficients (polePolynomials[loaded], section->analogDenominator, section->order);
        }
        fadingCount = loaded;
    }

    /** Gives the first count sections their share of the gain and their digital coefficients: each analog
        numerator is multiplied by the reciprocal of the section's gain figure; the correction gain G restores the
        ratio of the leading coefficients of the wrapper's numerator and denominator; every section takes
        |G|^(order / denominator degree), the first one also the sign of G; then the bilinear transform at the
        filter's rate. Returns whether every section gain and G are finite. */
    bool normalizeFiltersGain (Section* const* sections, int count) noexcept
    {
        bool finite = true;
        for (int i = 0; i < count; ++i)
        {
            Section& section = *sections[i];
            const T gain = section.getGain();
            finite = finite && std::isfinite (gain);
            const T reciprocal = T (1.0) / gain;
            for (int k = 0; k <= section.order; ++k)
                section.analogNumerator[k] *= reciprocal;
        }

        T numeratorProduct = 1.0;
        T denominatorProduct = 1.0;
        for (int i = 0; i < count; ++i)
        {
            const Section& section = *sections[i];
            numeratorProduct *= leadingNumeratorCoefficient (section);
            denominatorProduct *= section.analogDenominator[section.order];
        }

        const int numeratorDegree = numerator.degree();
        const int denominatorDegree = denominator.degree();
        const T correction =
            (numerator[numeratorDegree] / numeratorProduct) / (denominator[denominatorDegree] / denominatorProduct);
        finite = finite && std::isfinite (correction);
        const T perOrder = std::pow (std::abs (correction), T (1.0) / static_cast<T> (denominatorDegree));

        for (int i = 0; i < count; ++i)
        {
            Section& section = *sections[i];
            T share = std::pow (perOrder, static_cast<T> (section.order));
            if (correction < 0 && i == 0)
                share = -share;
            for (int k = 0; k <= section.order; ++k)
                section.analogNumerator[k] *= share;
            const float fs = filter->getSampleRate();
            ZTransform<ZTransformMethod::bilinear>::transform<T> (fs, section.analogDenominator,
                                                                  section.analogNumerator, section.digitalDenominator,
                                                                  section.digitalNumerator, section.order);
        }
        return finite;
    }

    /** The numerator's coefficient of the section's order if it is not zero, else the one below if that is not
        zero, else the one below that (never below element 0). */
    static T leadingNumeratorCoefficient (const Section& section) noexcept
    {
        const T* b = section.analogNumerator;
        const int top = section.order;
        if (b[top] != 0)
            return b[top];
        if (top >= 1 && b[top - 1] != 0)
            return b[top - 1];
        return b[top >= 2 ? top - 2 : 0];
    }

    //==================================================================================================================
    // The cascade table.

    void clearInactiveHalf() noexcept
    {
        for (int k = 0; k < N; ++k)
            cascades[N + k] = nullptr;
    }

    /** Exchanges the two halves entry for entry, and the active count with the inactive one. */
    void exchangeCascades() noexcept
    {
        for (int k = 0; k < N; ++k)
        {
            Section* const kept = cascades[k];
            cascades[k] = cascades[N + k];
            cascades[N + k] = kept;
        }
        const std::int32_t keptCount = activeCount;
        activeCount = fadingCount;
        fadingCount = keptCount;
    }

    /** A running cascade without sections is carried by the gain section in entry 0: the ratio of the constant terms
        of the numerator and the denominator in use, 0 when that ratio is not finite. The active count stays 0. */
    void coverEmptyCascade() noexcept
    {
        if (activeCount != 0)
            return;
        const T* record = coefficientRecords[inUseRecord];
        const T ratio = record[0] / record[N + 1];
        gainSection.digitalNumerator[0] = std::isfinite (ratio) ? ratio : T (0);
        cascades[0] = &gainSection;
    }

    /** Copies coefficients 0 .. d of the polynomial, d its degree but at most the section's order. */
    static void copyCoefficients (const SectionPolynomial& p, T* target, int sectionOrder) noexcept
    {
        const int d = p.degree() < sectionOrder ? p.degree() : sectionOrder;
        for (int k = 0; k <= d; ++k)
            target[k] = p[k];
    }

    /** The first member of the pool that is neither among the running cascade's sections nor among the first
        `chosen` entries of the inactive half; null when every member is taken. */
    template <typename PoolSection>
    Section* freeMember (PoolSection* pool, int poolSize, int chosen) const noexcept
    {
        const int running = activeCount < 0 ? 0 : (activeCount > N ? N : activeCount);
        for (int m = 0; m < poolSize; ++m)
        {
            const Section* candidate = &pool[m];
            bool taken = false;
            for (int k = 0; k < running && !taken; ++k)
                taken = cascades[k] == candidate;
            for (int k = 0; k < chosen && !taken; ++k)
                taken = cascades[N + k] == candidate;
            if (!taken)
                return &pool[m];
        }
        return nullptr;
    }

    /** Ten milliseconds at fs, rounded up; 1 for a rate that is not finite and positive, and never more than the
        largest 32-bit count. */
    static std::int32_t crossfadeLengthFor (float fs) noexcept
    {
        if (!(std::isfinite (fs) && fs > 0.0f))
            return 1;
        const double length = std::ceil (static_cast<double> (fs) * 10.0 / 1000.0);
        constexpr double largest = static_cast<double> (std::numeric_limits<std::int32_t>::max());
        return length >= largest ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t> (length);
    }

    //==================================================================================================================
    // State, in this order.

    FilterType* filter; // owned

    TZeroOrderFilter<T> gainSection; // carries the whole gain when a cascade has no section
    TBilinearFilterExtended<T> firstOrderSections[firstOrderPoolSize];
    TBiquadraticFilter<T> secondOrderSections[secondOrderPoolSize];

    std::int32_t activeCount = 0; // valid entries of the running cascade
    std::int32_t fadingCount = 0; // valid entries of the other half: the fading cascade, or the one being loaded

    /** Entries 0 .. N - 1: the running cascade; entries N .. 2N - 1: the cascade fading out during a crossfade and
        the place where the next cascade is loaded. Designates sections of the pool (or the gain section) without
        owning them. */
    Section* cascades[2 * N] = {};

    Polynomial numerator;   // the analog numerator factorized last; its roots are the zeros
    Polynomial denominator; // the analog denominator factorized last; its roots are the poles

    std::int32_t rootAssociation[N] = {};         // for each zero the index of its pole, -1 for none
    std::int32_t previousRootAssociation[N] = {}; // the table before the latest pairing

    /** Entries 0 .. N - 1: magnitudes of the zeros of the last factorization in sorted order; entries N .. 2N - 1:
        those of the poles. Entries no factorization has written are 0. */
    T rootMagnitudes[2 * N] = {};

    bool crossfading = false;

    RootsAssociationPolicy rootsAssociationPolicy;
    RootsSortingPolicy rootsSortingPolicy;
    FilterMemoryResetPolicy filterMemoryResetPolicy;
    CrossfadePolicy crossfadePolicy;

    std::int32_t crossfadeLength = 1; // samples
    float sampleRate = 0.0f;          // Hz

    T changeThreshold;       // smallest movement of a root magnitude that starts a crossfade
    T crossfadePosition = 0; // crossfade progress, 0 .. 1

    bool reservedFlag; // kept; read by nothing

    /** The analog coefficients handed from the publishing thread to the factorization. The factorization reads
        the record inUseRecord; the publisher writes the record spareRecord and then exchanges it with the one in
        pendingSlot, setting freshFlag; the take-up exchanges inUseRecord with pendingSlot when freshFlag is set.
        After construction every record holds the filter's coefficients and nothing is pending. */
    T coefficientRecords[recordCount][recordSize] = {};
    std::int32_t inUseRecord = 0;                 // read and changed by the factorizing thread alone
    std::int32_t spareRecord = 2;                 // written and changed by the publishing thread alone
    std::atomic<std::uint32_t> pendingSlot{ 1u }; // the third record's index, with freshFlag while it is unread

    static constexpr std::uint32_t freshFlag = 0x100u;
    static constexpr std::uint32_t recordIndexMask = 0xffu;
};

} // namespace VantorLib
