/*
 * Lays out one frequency band per note around a reference frequency and places a pitch in those
 * bands, as an index or as a position across the band. The constructor fixes each band's name and
 * exponent range; a shared helper derives the frequencies from that range and the base, both there
 * and on a later change of reference. Both lookups deal with pitches outside the table first, then
 * share one linear search.
 */
#include "vantor_dsp/tuner/Tuner.h"

#include "vantor_dsp/tuner/Note.h"

#include <cmath>

namespace Vantor
{

namespace
{
// Membership in a range: strictly between the ends, or equal to an end that is included.
bool contains (const Range<double>& range, double value) noexcept
{
    return (value > range.minimum && value < range.maximum) || (value == range.minimum && range.minimumIncluded) ||
           (value == range.maximum && range.maximumIncluded);
}

Range<double> halfOpenRange (double lower, double upper) noexcept
{
    Range<double> range;
    range.minimum = lower;
    range.maximum = upper;
    range.minimumIncluded = true;
    range.maximumIncluded = false;
    return range;
}

float baseFor (float referenceFrequency) noexcept
{
    return referenceFrequency * 0.0625f;
}

// The band's frequencies for a base, from its exponent range; the nominal frequency in single precision.
template <typename Band>
void tune (Band& band, int index, float base)
{
    band.baseFrequency = static_cast<double> (base);
    band.nominalFrequency = static_cast<double> (base * std::pow (2.0f, static_cast<float> (index) / 12.0f));
    band.frequencyRange = halfOpenRange (band.baseFrequency * std::pow (2.0, band.exponentRange.minimum),
                                         band.baseFrequency * std::pow (2.0, band.exponentRange.maximum));
}
} // namespace

template <typename T>
bool Tuner<T>::TunerRange::operator== (const TunerRange& other) const noexcept
{
    return name == other.name && nominalFrequency == other.nominalFrequency && baseFrequency == other.baseFrequency &&
           frequencyRange == other.frequencyRange && exponentRange == other.exponentRange;
}

template <typename T>
Tuner<T>::Tuner (Algorithm algorithm, int windowSize, float rate, int hopSize, double referenceFrequency)
    : accumulator (algorithm, windowSize, rate, hopSize), sampleRate (rate)
{
    const auto& names = Note::getNames();
    const float base = baseFor (static_cast<float> (referenceFrequency));
    for (int i = 0; i < Note::numNotes; ++i)
    {
        TunerRange band;
        band.name = names[static_cast<std::size_t> (i)];
        // Neighbouring bands meet without gap or overlap: i + 0.5 equals (i + 1) - 0.5 exactly,
        // and the shared edge belongs to the upper band alone.
        band.exponentRange = halfOpenRange ((i - 0.5) / 12.0, (i + 0.5) / 12.0);
        tune (band, i, base);
        ranges.insertLast (band);
    }
}

template <typename T>
Tuner<T>::~Tuner() = default;

template <typename T>
void Tuner<T>::setReferenceFrequency (float referenceFrequency)
{
    // Starting again from the untouched exponent ranges keeps repeated changes from adding up
    // rounding errors.
    const float base = baseFor (referenceFrequency);
    for (int i = 0; i < ranges.getSize(); ++i)
        tune (ranges[i], i, base);
}

template <typename T>
double Tuner<T>::getCurrentPitch() const noexcept
{
    return static_cast<double> (sampleRate) * accumulator.getCurrentValue();
}

template <typename T>
int Tuner<T>::findRange (double pitch) const noexcept
{
    for (int i = 0; i < ranges.getSize(); ++i)
        if (contains (ranges[i].frequencyRange, pitch))
            return i;
    return -1;
}

template <typename T>
double Tuner<T>::getPosition (double pitch) const noexcept
{
    const int count = ranges.getSize();
    if (count == 0 || pitch < ranges[0].frequencyRange.minimum)
        return 0.0;
    // The top edge itself is in no band, so it has to be caught here; the search would miss it and
    // give 0.
    if (pitch >= ranges[count - 1].frequencyRange.maximum)
        return 1.0;

    const int index = findRange (pitch);
    if (index < 0)
        return 0.0;

    const TunerRange& band = ranges[index];
    const double lower = band.frequencyRange.minimum;
    const double upper = band.frequencyRange.maximum;
    // The nominal frequency lies slightly below the middle of its band in Hz, so the pitch is
    // scaled to bring it there. With a nominal 440 Hz the band runs from about 427.47 to 452.89,
    // 440 becomes about 440.18, and the position is 0.5. The scaling can push a pitch near the
    // upper edge past it, hence the clamp that follows.
    const double scaled = pitch * ((lower + upper) / 2.0) / band.nominalFrequency;
    if (scaled > upper)
        return 1.0;
    if (scaled < lower)
        return 0.0;
    return static_cast<double> (static_cast<float> ((scaled - lower) / (upper - lower)));
}

template <typename T>
int Tuner<T>::getNote (double pitch) const noexcept
{
    const double rounded = static_cast<double> (static_cast<float> (pitch));
    const int count = ranges.getSize();
    if (count == 0 || rounded < ranges[0].frequencyRange.minimum)
        return 0;
    if (rounded >= ranges[count - 1].frequencyRange.maximum)
        return count - 1;
    // NaN fails both comparisons above and every range test, so it arrives here as -1 and becomes
    // note 0.
    const int index = findRange (rounded);
    return index < 0 ? 0 : index;
}

// The member definitions are in this source file, so double is the one sample type it provides
// them for.
template class Tuner<double>;

} // namespace Vantor
