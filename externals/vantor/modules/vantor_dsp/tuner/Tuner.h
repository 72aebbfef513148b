#pragma once

#include "vantor_components/parameters/Range.h"
#include "vantor_core/containers/Array.h"
#include "vantor_core/text/String.h"
#include "vantor_dsp/pitch/PitchAccumulator.h"

namespace Vantor
{

/** The analysis side of the guitar tuner: a pitch accumulator over the input and the 88 note bands
    A0 .. C8 that a detected pitch is placed in.

    Band i has the nominal frequency base · 2^(i/12) (computed in single precision, like the base)
    and reaches from base · 2^((i − 0.5)/12), included, to base · 2^((i + 0.5)/12), excluded (edges
    in double precision); the base is the reference frequency / 16, so a reference of 220 Hz puts
    A0 at 13.75 Hz and A5 at 440 Hz.

    accumulate() and reset() belong to the audio thread; getCurrentPitch() may be called from any
    thread while it runs. The bands are rewritten by setReferenceFrequency() and read by the
    lookups without a lock: both belong to one thread (the message thread in the application). */
template <typename T>
class Tuner
{
public:
    using Algorithm = typename PitchDetector<T>::Algorithm;

    /** One note band. */
    struct TunerRange
    {
        String name;
        double nominalFrequency = 0.0; // Hz
        double baseFrequency = 0.0;    // Hz: the nominal frequency of band 0
        Range<double> frequencyRange;  // Hz, lower edge included, upper edge excluded
        Range<double> exponentRange;   // (i − 0.5)/12 .. (i + 0.5)/12, never rewritten

        bool operator== (const TunerRange& other) const noexcept;
    };

    /** The accumulator (algorithm, window, rate, hop) and the bands for a reference frequency in Hz. */
    Tuner (Algorithm algorithm, int windowSize, float sampleRate, int hopSize, double referenceFrequency);
    ~Tuner();

    Tuner (const Tuner&) = delete;
    Tuner& operator= (const Tuner&) = delete;

    /** Feeds the accumulator. */
    void accumulate (const T* samples, int numSamples) { accumulator.accumulate (samples, numSamples); }

    /** Forgets the window; the current pitch is 0 until the next update. */
    void reset() { accumulator.reset(); }

    /** The rate the detected frequency is converted with; the window keeps its length in samples. */
    void setSampleRate (float rate) noexcept { sampleRate = rate; }
    float getSampleRate() const noexcept { return sampleRate; }

    /** Rewrites every band's base, nominal frequency and edges for base = reference / 16 (single
        precision). */
    void setReferenceFrequency (float referenceFrequency);

    /** The latest detected pitch in Hz: the rate times the accumulator's current value, read once. */
    double getCurrentPitch() const noexcept;

    /** Where a pitch lies in its band, 0 .. 1, linear in Hz with the nominal frequency at 0.5: 0 below
        the lowest band, 1 at or above the highest band's upper edge (and 0 for a pitch no band holds,
        NaN). */
    double getPosition (double pitch) const noexcept;

    /** The band that holds a pitch, searched with the pitch in single precision: 0 below the lowest
        band, 87 at or above the highest band's upper edge, 0 if no band holds it. */
    int getNote (double pitch) const noexcept;

    const Array<TunerRange>& getRanges() const noexcept { return ranges; }
    const PitchAccumulator<T>& getAccumulator() const noexcept { return accumulator; }

private:
    /** The first band that holds the pitch, or −1. */
    int findRange (double pitch) const noexcept;

    Array<TunerRange> ranges;
    PitchAccumulator<T> accumulator;
    float sampleRate;
};

} // namespace Vantor
