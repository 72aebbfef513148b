#pragma once

#include "VantorLib/core/AutoPointer.h"
#include "VantorLib/core/WriterToken.h"
#include "VantorLib/filters/CascadeBlockRunner.h"
#include "VantorLib/filters/CascadeStateHandOver.h"
#include "VantorLib/filters/FilterInstances.h"
#include "VantorLib/filters/PendingKnobRequests.h"
#include "VantorLib/filters/PoleZeroGrouping.h"
#include "VantorLib/filters/TBilinearFilterExtended.h"
#include "VantorLib/filters/TBiquadraticFilter.h"
#include "VantorLib/filters/TZeroOrderFilter.h"
#include "VantorLib/filters/ZTransform.h"

#include <algorithm>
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
    does not exceed the denominator's (a constant denominator excepted: no section, the gain section carries the
    ratio of the constant terms), the sections use every pole exactly once and every second-order factor is
    built from two real roots or a root and its exact mirror image, and every section gain, the overall correction
    gain and every digital coefficient is finite, with each section's digital a0 at 1. A construction whose
    factorization is not sound installs no section: the gain section then carries the ratio of the constant terms
    (0 when that is not finite). A later factorization that is not sound, or whose coefficients are not all finite,
    is refused: the running cascade stays.

    Threads. The owning model changes knobs with setFilterParameter from any thread (the message thread, or the audio
    thread for MIDI), which publishes the filter's new analog coefficients when they changed. The audio thread runs
    process; each call first applies knob requests left there, then takes the newest publication up when no
    crossfade runs and refactorizes. Publications pass through a triple buffer of coefficient records, and writers
    take a writer token, so the audio thread never waits and never reads a record being written. setCoefficients,
    setSampleRate, resetMemory and the setters of the settings run only where no processing call and no publisher
    overlaps them: in the model's constructor and its rate and reset hooks. */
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

    /** The wrapped filter's knob count. */
    static constexpr int knobCount = FilterType::numParameters;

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

    //==================================================================================================================
    // Processing, on the audio thread.

    /** One sample through the filter. Applies knob requests left for this call, then, while no crossfade runs,
        takes a waiting publication up (refactorizing); then runs the cascade, or one crossfade step: both cascades
        on x, mixed as (1 - f) old + f new with the weight f of the position before the step. */
    T process (T x)
    {
        applyLeftRequests();
        takeUpPublication();
        if (!crossfading)
            return runCascade (cascades, activeCount, x);

        if (crossfadePosition == T (0) && filterMemoryResetPolicy == FilterMemoryResetPolicy::ResetOnCrossfade)
            resetMemory();
        const T l = crossfadePosition;
        const T mixed = crossfadeSample (x, l);
        crossfadePosition = std::min (T (1), l + T (1) / static_cast<T> (crossfadeLength));
        endCrossfadeAtOne();
        return mixed;
    }

    /** count samples from input into output (the same buffer or another). Applies left knob requests and takes a
        waiting publication up once, before the first sample. Without a crossfade the sections run over the whole
        block, the first from input into output, the others in place (in groups whose recursions overlap; the samples
        are those of the sample entry, bit for bit). During a crossfade both cascades run on every sample, also after
        the position has reached 1 within the block; the crossfade ends after the block. */
    void process (T* input, T* output, int count)
    {
        applyLeftRequests();
        takeUpPublication();
        if (!crossfading)
        {
            runCascade (cascades, activeCount, input, output, count);
            return;
        }

        if (crossfadePosition == T (0) && filterMemoryResetPolicy == FilterMemoryResetPolicy::ResetOnCrossfade)
            resetMemory();
        const T increment = T (1) / static_cast<T> (crossfadeLength);
        const bool curved = crossfadePolicy == CrossfadePolicy::CurvedCrossfade;
        T position = crossfadePosition;
        for (int done = 0; done < count; done += crossfadeChunk)
        {
            // Each cascade over a stretch of the block, then the mix sample by sample.
            const int samples = std::min (crossfadeChunk, count - done);
            T newer[crossfadeChunk];
            T older[crossfadeChunk];
            runCascade (cascades, activeCount, input + done, newer, samples);
            runCascade (cascades + N, fadingCount, input + done, older, samples);
            T* const mixed = output + done;
            for (int k = 0; k < samples; ++k)
            {
                const T f = curved ? position / (T (9) - T (8) * position) : position;
                mixed[k] = older[k] * (T (1) - f) + newer[k] * f;
                position = std::min (T (1), position + increment);
            }
        }
        crossfadePosition = position;
        endCrossfadeAtOne();
    }

    //==================================================================================================================
    // Publication.

    /** Sets a knob of the wrapped filter and publishes the filter's analog coefficients when they changed: copies
        the 2(N + 1) coefficients, calls the filter's setParameter (knob, value, true), compares (0 and -0 equal, a
        value that is not a number always changed) and publishes only on a change. Runs under the writer token,
        after any requests left earlier.

        Any thread may call it; it never waits. When another writer holds the token, the request is left for the
        wrapper's next processing call (a newer request for the same knob replaces it) and false is returned; true
        means it was applied now. A knob outside 0 .. knobCount - 1 is ignored (false). */
    bool setFilterParameter (int knob, float value)
    {
        if (knob < 0 || knob >= knobCount)
            return false;
        const WriterToken::Hold hold{ writerToken, WriterToken::tryOnly };
        if (!hold)
        {
            leftRequests.leave (knob, value);
            return false;
        }
        applyKnobsAndPublish (knob, value);
        return true;
    }

    /** Publishes an analog transfer function (N + 1 coefficients each, constant term first) for the next processing
        call outside a crossfade to take up; a later publication before that replaces it. Waits for the writer
        token: only where no processing call and no other publisher overlaps (constructors, rate hooks). */
    void setCoefficients (const T* numeratorToPublish, const T* denominatorToPublish) noexcept
    {
        const WriterToken::Hold hold{ writerToken };
        publish (numeratorToPublish, denominatorToPublish);
    }

    /** Brings the filter to the new rate (Hz), rescales the crossfade length to keep its duration,
        L <- ceil (((L * 1000) / old rate) * new rate / 1000) in double, stores the rate and publishes the filter's
        coefficients whatever they are, so that the next take-up discretises every section anew. The running
        cascade and a running crossfade go on (the crossfade at the new length).

        A rate that is not finite and positive is ignored. When the stored rate is not (a filter built at such a
        rate), the length is 10 ms at the new rate. The length stays within 1 .. the largest 32-bit count. Waits for
        the writer token: only where no processing call and no other publisher overlaps (the rate hook). */
    void setSampleRate (float newRate) noexcept
    {
        if (!(std::isfinite (newRate) && newRate > 0.0f))
            return;
        const WriterToken::Hold hold{ writerToken };
        filter->setSampleRate (newRate);
        crossfadeLength = rescaledCrossfadeLength (crossfadeLength, sampleRate, newRate);
        sampleRate = newRate;
        publish (filter->getAnalogNumerator(), filter->getAnalogDenominator());
    }

    /** Whether a publication waits to be taken up (a snapshot). */
    bool hasPendingCoefficients() const noexcept
    {
        return (pendingSlot.load (std::memory_order_acquire) & freshFlag) != 0;
    }

    //==================================================================================================================
    // Settings an owner may change after construction, only while no processing call runs.

    /** The crossfade progress, 0 .. 1; 0 whenever no crossfade runs. */
    T getCrossfadePosition() const noexcept { return crossfadePosition; }
    void setCrossfadePosition (T position) noexcept { crossfadePosition = position; }

    /** Sets the crossfade length in samples (kept at least 1) and the rate (Hz) it was computed for, from which a
        later setSampleRate rescales it. */
    void setCrossfadeLength (int lengthInSamples, float rateItWasComputedFor) noexcept
    {
        crossfadeLength = lengthInSamples < 1 ? 1 : lengthInSamples;
        sampleRate = rateItWasComputedFor;
    }

    FilterMemoryResetPolicy getFilterMemoryResetPolicy() const noexcept { return filterMemoryResetPolicy; }
    void setFilterMemoryResetPolicy (FilterMemoryResetPolicy policy) noexcept { filterMemoryResetPolicy = policy; }

    CrossfadePolicy getCrossfadePolicy() const noexcept { return crossfadePolicy; }
    void setCrossfadePolicy (CrossfadePolicy policy) noexcept { crossfadePolicy = policy; }

    /** The smallest movement of a root magnitude (rad/s) that starts a crossfade; 0 makes every take-up fade. */
    T getChangeThreshold() const noexcept { return changeThreshold; }
    void setChangeThreshold (T threshold) noexcept { changeThreshold = threshold; }

    //==================================================================================================================
    // State.

    /** Whether a crossfade runs. */
    bool isCrossfading() const noexcept { return crossfading; }

    /** The wrapped filter, through which the owning model reads its knobs and coefficients. Knob changes go through
        setFilterParameter, which writes the filter under the writer token. */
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

    /** The crossfade duration in samples (10 ms at the rate below unless an owner set it, at least 1). */
    int getCrossfadeLength() const noexcept { return crossfadeLength; }

    /** The rate (Hz) from which the crossfade length was last derived. */
    float getSampleRate() const noexcept { return sampleRate; }

    /** The pairing table of the latest factorization: for each of the N zero positions the index of its pole, -1
        for none. */
    const std::int32_t* getRootAssociation() const noexcept { return rootAssociation; }

private:
    friend struct FilterFactorizerWrapperTestAccess;

    using HandOver = CascadeStateHandOver<T, N>;
    using BlockRunner = CascadeBlockRunner<T>;

    /** The block entry's crossfade runs both cascades over stretches of this many samples. */
    static constexpr int crossfadeChunk = 64;

    //==================================================================================================================
    // Publication and take-up.

    /** Copies the function into the writer's spare record and exchanges that record into the pending slot, marked
        fresh; the slot's former record becomes the spare. Only under the writer token. */
    void publish (const T* numeratorToPublish, const T* denominatorToPublish) noexcept
    {
        T* const record = coefficientRecords[spareRecord];
        for (int k = 0; k <= N; ++k)
        {
            record[k] = numeratorToPublish[k];
            record[N + 1 + k] = denominatorToPublish[k];
        }
        spareRecord = static_cast<std::int32_t> (
            pendingSlot.exchange (static_cast<std::uint32_t> (spareRecord) | freshFlag, std::memory_order_acq_rel) &
            recordIndexMask);
    }

    /** The compare-and-publish of a knob change, under the writer token: the requests left earlier, then the given
        knob (none when negative), each through the filter's setParameter; one publication when any analog
        coefficient changed. */
    void applyKnobsAndPublish (int knob, float value)
    {
        T before[recordSize];
        const T* filterNumerator = filter->getAnalogNumerator();
        const T* filterDenominator = filter->getAnalogDenominator();
        for (int k = 0; k <= N; ++k)
        {
            before[k] = filterNumerator[k];
            before[N + 1 + k] = filterDenominator[k];
        }

        bool applied = leftRequests.drain ([this] (int leftKnob, float leftValue)
                                           { filter->setParameter (leftKnob, leftValue, true); });
        if (knob >= 0)
        {
            filter->setParameter (knob, value, true);
            applied = true;
        }
        if (!applied)
            return;

        filterNumerator = filter->getAnalogNumerator();
        filterDenominator = filter->getAnalogDenominator();
        bool changed = false;
        for (int k = 0; k <= N && !changed; ++k)
            changed = !(filterNumerator[k] == before[k]) || !(filterDenominator[k] == before[N + 1 + k]);
        if (changed)
            publish (filterNumerator, filterDenominator);
    }

    /** At the start of a processing call: applies the knob requests left by writers that found the token taken,
        when the token is free now (otherwise at a later call). */
    void applyLeftRequests()
    {
        if (!leftRequests.mayHoldRequests())
            return;
        if (const WriterToken::Hold hold{ writerToken, WriterToken::tryOnly }; hold)
            applyKnobsAndPublish (-1, 0.0f);
    }

    /** While no crossfade runs, makes the newest publication the record in use (the former one goes back to the
        writers) and refactorizes from it. */
    void takeUpPublication() noexcept
    {
        if (crossfading || (pendingSlot.load (std::memory_order_relaxed) & freshFlag) == 0)
            return;
        inUseRecord = static_cast<std::int32_t> (
            pendingSlot.exchange (static_cast<std::uint32_t> (inUseRecord), std::memory_order_acq_rel) &
            recordIndexMask);
        updateFactorization();
    }

    //==================================================================================================================
    // Refactorization, on the audio thread inside a processing call, never during a crossfade.

    /** Builds a new cascade from the record in use: roots, sorting, change detection, pairing, sections, gain and
        digital coefficients, then the state hand-over (unless KeepMemory) and the exchange of the halves. A change
        calls for a crossfade (unless NoCrossfade) when a root magnitude moved by changeThreshold or more, or the
        pairing table changed.

        A function that cannot be installed is refused and the running cascade stays, without a crossfade: a record
        holding a value that is not finite (before any root search), undelivered roots, a numerator of higher degree
        than the denominator, or a factorization that fails the soundness checks. The root tables are then as they
        were before the call. */
    void updateFactorization() noexcept
    {
        const T* const record = coefficientRecords[inUseRecord];
        for (int k = 0; k <= N; ++k)
        {
            numerator[k] = record[k];
            denominator[k] = record[N + 1 + k];
        }
        for (int k = 0; k < recordSize; ++k)
            if (!std::isfinite (record[k]))
                return;

        Complex zeros[N] = {};
        Complex poles[N] = {};
        int numeratorDegree = 0;
        int denominatorDegree = 0;
        if (!Grouping::findZerosAndPoles (numerator, denominator, zeros, poles, numeratorDegree, denominatorDegree))
            return;
        sortRoots (zeros, numeratorDegree);
        sortRoots (poles, denominatorDegree);

        T keptMagnitudes[2 * N];
        std::int32_t keptAssociation[N];
        std::int32_t keptPreviousAssociation[N];
        std::copy (rootMagnitudes, rootMagnitudes + 2 * N, keptMagnitudes);
        std::copy (rootAssociation, rootAssociation + N, keptAssociation);
        std::copy (previousRootAssociation, previousRootAssociation + N, keptPreviousAssociation);

        const bool fades = crossfadePolicy != CrossfadePolicy::NoCrossfade;
        bool fade = false;
        const T zeroMovement = Grouping::recordMagnitudes (zeros, numeratorDegree, rootMagnitudes);
        fade = fade || (fades && zeroMovement >= changeThreshold);
        const T poleMovement = Grouping::recordMagnitudes (poles, denominatorDegree, rootMagnitudes + N);
        fade = fade || (fades && poleMovement >= changeThreshold);

        pairRoots (zeros, poles, numeratorDegree, denominatorDegree);
        fade = fade || (fades && !std::equal (rootAssociation, rootAssociation + N, previousRootAssociation));

        if (!loadInactiveCascade (zeros, poles, numeratorDegree, denominatorDegree))
        {
            std::copy (keptMagnitudes, keptMagnitudes + 2 * N, rootMagnitudes);
            std::copy (keptAssociation, keptAssociation + N, rootAssociation);
            std::copy (keptPreviousAssociation, keptPreviousAssociation + N, previousRootAssociation);
            clearInactiveHalf();
            fadingCount = 0;
            return;
        }

        if (filterMemoryResetPolicy != FilterMemoryResetPolicy::KeepMemory)
            HandOver::handOver (cascades, activeCount, cascades + N, fadingCount);
        exchangeCascades();
        coverEmptyCascade();
        crossfading = fade;
    }

    //==================================================================================================================
    // Running the cascades.

    /** x through the first count sections of a half; a half without sections passes x, scaled by the gain section
        when that is its entry 0. */
    T runCascade (Section* const* half, int count, T x) noexcept
    {
        if (count == 0)
            return half[0] == &gainSection ? gainSection.process (x) : x;
        for (int s = 0; s < count; ++s)
            x = processSample (*half[s], x);
        return x;
    }

    /** The first count sections of a half over a block, from input into output (which may be the same buffer or
        another); a half without sections passes the block, scaled by the gain section when that is its entry 0. */
    void runCascade (Section* const* half, int count, const T* input, T* output, int samples) noexcept
    {
        if (count > 0)
        {
            BlockRunner::run (half, count, input, output, samples);
            return;
        }
        if (half[0] == &gainSection)
            gainSection.process (const_cast<T*> (input), output, samples);
        else
            for (int k = 0; k < samples && input != output; ++k)
                output[k] = input[k];
    }

    /** One sample through a section of the pool, called on its own class (the pools hold nothing else): the
        recursion is inlined instead of reached through the virtual table. */
    static T processSample (Section& section, T x) noexcept
    {
        if (section.order == 2)
            return static_cast<TBiquadraticFilter<T>&> (section).process (x);
        if (section.order == 1)
            return static_cast<TBilinearFilterExtended<T>&> (section).process (x);
        return section.process (x);
    }

    /** One crossfade sample at position l: both cascades on x, (1 - f) old + f new. */
    T crossfadeSample (T x, T l) noexcept
    {
        const T newer = runCascade (cascades, activeCount, x);
        const T older = runCascade (cascades + N, fadingCount, x);
        const T f = weight (l);
        return older * (T (1) - f) + newer * f;
    }

    /** The fade weight at position l: l, or l / (9 - 8 l) under CurvedCrossfade. */
    T weight (T l) const noexcept
    {
        return crossfadePolicy == CrossfadePolicy::CurvedCrossfade ? l / (T (9) - T (8) * l) : l;
    }

    /** Ends the crossfade once the position has reached 1; the fading cascade stays where it is, unused. */
    void endCrossfadeAtOne() noexcept
    {
        if (crossfadePosition >= T (1))
        {
            crossfading = false;
            crossfadePosition = T (0);
        }
    }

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

    static bool isUsableRate (float fs) noexcept { return std::isfinite (fs) && fs > 0.0f; }

    /** Ten milliseconds at fs, rounded up; 1 for a rate that is not finite and positive. */
    static std::int32_t crossfadeLengthFor (float fs) noexcept
    {
        return isUsableRate (fs) ? lengthInRange (std::ceil (static_cast<double> (fs) * 10.0 / 1000.0)) : 1;
    }

    /** The length rescaled from the old rate to the new one (evaluated in double, in this order), or 10 ms at the new
        rate when the old one is not usable. */
    static std::int32_t rescaledCrossfadeLength (std::int32_t length, float oldRate, float newRate) noexcept
    {
        if (!isUsableRate (oldRate))
            return crossfadeLengthFor (newRate);
        return lengthInRange (std::ceil (((static_cast<double> (length) * 1000.0) / static_cast<double> (oldRate)) *
                                         static_cast<double> (newRate) / 1000.0));
    }

    /** A length in samples as a 32-bit count: at least 1 (also for NaN), at most the largest count. */
    static std::int32_t lengthInRange (double length) noexcept
    {
        constexpr double largest = static_cast<double> (std::numeric_limits<std::int32_t>::max());
        if (!(length >= 1.0))
            return 1;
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

    /** Held by whoever writes the filter's knobs and analog coefficients or publishes a record. */
    WriterToken writerToken;

    /** Knob changes asked for while another writer held the token; applied at the next processing call. */
    PendingKnobRequests<knobCount> leftRequests;
};

/** The wrappers the models use, one per (order N, knob count P) of a wrapped filter, compiled once in the library
    (FilterFactorizerInstances.cpp). */
#define VANTORLIB_FILTER_FACTORIZER_INSTANCES(X)                                                                       \
    X (3, 1)                                                                                                           \
    X (3, 2)                                                                                                           \
    X (4, 1) X (4, 2) X (4, 5) X (4, 7) X (5, 2) X (5, 3) X (5, 4) X (5, 5) X (6, 1) X (6, 2) X (6, 3) X (6, 4)        \
        X (6, 5) X (7, 2) X (8, 1) X (10, 6)

#define VANTORLIB_DECLARE_FACTORIZER_INSTANCE(N, P)                                                                    \
    extern template class FilterFactorizerWrapper<                                                                     \
        double, ParametricIIRFilter<double, N, P, TDFII, ZTransformMethod::bilinear>, N>;
VANTORLIB_FILTER_FACTORIZER_INSTANCES (VANTORLIB_DECLARE_FACTORIZER_INSTANCE)
#undef VANTORLIB_DECLARE_FACTORIZER_INSTANCE

} // namespace VantorLib
