/*
 * Builds a guitar-like test signal from a seed in stages. Composer lays out a list of notes in
 * seconds, render adds each note as damped partials into one shared buffer, pickup filters the sum
 * in place, and the result is scaled to the requested peak. Random numbers are drawn only while
 * composing, and the sample rate enters only afterwards, so a change of rate leaves the piece as
 * it is. An added or removed draw shifts every choice that follows it.
 */
#include "SyntheticGuitarDI.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace tessivar::test
{

namespace
{

/** splitmix64: the same sequence on every platform (the standard distributions are not). */
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (seed) {}

    std::uint64_t next()
    {
        // Only the counter step changes the state; the mixing below works on a copy. Unsigned
        // overflow wraps, and the sequence relies on it.
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    /** Uniform in [low, high). */
    double uniform (double low, double high)
    {
        // The top 53 bits fit a double exactly, so the fraction runs from 0 to 1 - 2^-53 in equal
        // steps.
        return low + (high - low) * static_cast<double> (next() >> 11) * 0x1.0p-53;
    }

    /** Uniform integer in [0, count). */
    int index (int count) { return static_cast<int> (next() % static_cast<std::uint64_t> (count)); }

private:
    std::uint64_t state;
};

/** One plucked string. */
struct Note
{
    double start = 0.0;    // s
    double end = 0.0;      // s: the string is damped from here on
    int pitch = 40;        // MIDI note number (E2 = 40, E5 = 76)
    double level = 1.0;    // linear
    double ringTime = 3.0; // s: decay time of the fundamental to 1/e
    double pluckPoint = 0.2;
    double brightness = 1.0; // high partials decay 1 + 0.02 k^2 / brightness times faster
};

constexpr int lowestNote = 40;  // E2
constexpr int highestNote = 76; // E5

// Chord shapes in standard tuning (E2 A2 D3 G3 B3 E4 = 40 45 50 55 59 64).
const std::vector<std::vector<int>> openChords = {
    { 40, 47, 52, 56, 59, 64 }, // E
    { 45, 52, 57, 61, 64 },     // A
    { 50, 57, 62, 66 },         // D
    { 43, 47, 50, 55, 59, 67 }, // G
    { 48, 52, 55, 60, 64 },     // C
    { 40, 47, 52, 55, 59, 64 }, // Em
    { 45, 52, 57, 60, 64 },     // Am
    { 52, 59, 64, 68, 71, 76 }, // E at the 12th fret, up to E5
};
// Each row is root, fifth and octave (0, 7 and 12 semitones), lowest first: palmMutedEighths plays
// entry 0 alone as the root.
const std::vector<std::vector<int>> powerChords = {
    { 40, 47, 52 }, // E5
    { 45, 52, 57 }, // A5
    { 43, 50, 55 }, // G5
    { 41, 48, 53 }, // F5
};

// Writes the piece by moving a time cursor: each section adds its notes at the cursor and leaves
// it where the next section begins.
class Composer
{
public:
    Composer (std::uint64_t seed, double length) : random (seed), total (length) {}

    // Passes are never cut short, so the last one may run past the total; render drops or
    // truncates what lies beyond the buffer. Call it once per object, since notes and time carry
    // on from where they were.
    std::vector<Note> compose()
    {
        while (time < total)
        {
            singleNotes();
            pause (0.5, 1.0);
            strummedChords();
            palmMutedEighths();
            pause (0.5, 1.0);
            ringingChords();
            pause (1.0, 2.0);
        }
        return notes;
    }

private:
    void add (double start, double end, int pitch, double level, double ringTime, double pluckPoint, double brightness)
    {
        notes.push_back (
            { start, end, std::clamp (pitch, lowestNote, highestNote), level, ringTime, pluckPoint, brightness });
    }

    void singleNotes()
    {
        const double beat = 60.0 / random.uniform (90.0, 150.0);
        const int count = 10 + random.index (8);
        int pitch = lowestNote;
        for (int n = 0; n < count; ++n)
        {
            // The wandering line stops at 74, so this last note is what guarantees that each pass
            // reaches the top pitch.
            if (n == count - 1)
                pitch = highestNote;
            const double length = beat * (random.index (3) == 0 ? 1.0 : 0.5);
            // The 5 % overlap damps a string just after the next one starts: a 0.25 s note rings
            // 12.5 ms into its successor.
            add (time, time + length * 1.05, pitch, random.uniform (0.5, 1.0), random.uniform (1.5, 3.0),
                 random.uniform (0.1, 0.3), random.uniform (0.7, 1.5));
            time += length;
            // The step is -4 to +8 semitones, +2 on average.
            pitch += random.index (13) - 4; // a wandering line, mostly upwards
            if (pitch > highestNote - 2 || pitch < lowestNote)
                pitch = lowestNote + random.index (12);
        }
        time += beat;
    }

    void strum (const std::vector<int>& chord, double length, bool down, double level, double ringTime,
                double brightness)
    {
        const double spread = random.uniform (0.004, 0.02);
        const int size = static_cast<int> (chord.size());
        for (int s = 0; s < size; ++s)
        {
            // Chords are listed from the lowest string up, so an upstroke reads them backwards.
            // All strings share one end time and are damped together, however far apart they
            // started.
            const int string = down ? s : size - 1 - s;
            add (time + s * spread, time + length, chord[static_cast<size_t> (string)],
                 level * random.uniform (0.7, 1.0), ringTime, random.uniform (0.12, 0.25), brightness);
        }
        time += length;
    }

    void strummedChords()
    {
        const double beat = 60.0 / random.uniform (80.0, 130.0);
        const int count = 6 + random.index (6);
        for (int n = 0; n < count; ++n)
        {
            const auto& chord = openChords[static_cast<size_t> (random.index (static_cast<int> (openChords.size())))];
            // Even strokes go down and last a beat, odd ones go up and last half a beat; strum
            // itself advances the cursor.
            strum (chord, beat * (n % 2 == 0 ? 1.0 : 0.5), n % 2 == 0, random.uniform (0.5, 1.0), 2.5, 1.0);
        }
    }

    void palmMutedEighths()
    {
        // Half a beat: 0.25 s at 120 beats per minute.
        const double eighth = 30.0 / random.uniform (100.0, 180.0);
        const int count = 16 + random.index (17);
        const auto& chord = powerChords[static_cast<size_t> (random.index (static_cast<int> (powerChords.size())))];
        for (int n = 0; n < count; ++n)
        {
            const double accent = n % 4 == 0 ? 1.0 : random.uniform (0.5, 0.8);
            const bool fullChord = random.index (4) == 0;
            if (fullChord)
                strum (chord, eighth, true, accent, 0.12, 0.3);
            else
            {
                add (time, time + eighth, chord[0], accent, 0.1, 0.1, 0.3);
                time += eighth;
            }
        }
    }

    void ringingChords()
    {
        const int count = 2 + random.index (2);
        for (int n = 0; n < count; ++n)
        {
            const auto& chord = openChords[static_cast<size_t> (random.index (static_cast<int> (openChords.size())))];
            strum (chord, random.uniform (2.0, 4.0), true, random.uniform (0.6, 1.0), random.uniform (3.0, 5.0), 1.2);
        }
    }

    void pause (double shortest, double longest) { time += random.uniform (shortest, longest); }

    Random random;
    double total;
    // Seconds from the start of the piece to the next note.
    double time = 0.0;
    std::vector<Note> notes;
};

/** Adds one note to the output: partials as damped complex oscillators, a short attack, a damped release. */
void render (const Note& note, double sampleRate, std::vector<double>& out)
{
    constexpr double pi = std::numbers::pi;
    constexpr double inharmonicity = 1.0e-4;
    constexpr double attackSeconds = 0.002;
    constexpr double releaseSeconds = 0.02; // time constant of the damped string
    constexpr double floor = 1.0e-7;        // partials below this amplitude are dropped

    // Equal temperament from A4 = 69: pitch 40 gives about 82.4 Hz.
    const double f0 = 440.0 * std::pow (2.0, (note.pitch - 69) / 12.0);
    // Keeps partials below Nyquist. From 20 kHz up the 9 kHz limit decides, so the set of partials
    // no longer depends on the rate; at 8 kHz the limit is 3600 Hz.
    const double highest = std::min (0.45 * sampleRate, 9000.0);
    const auto first = static_cast<size_t> (std::ceil (note.start * sampleRate));
    const auto damped = static_cast<size_t> (std::ceil (note.end * sampleRate));
    if (first >= out.size())
        return;

    const double attackSamples = attackSeconds * sampleRate;
    const double releaseFactor = std::exp (-1.0 / (releaseSeconds * sampleRate));

    for (int k = 1; k <= 60; ++k)
    {
        // Stiffness sharpens the higher partials: the 10th lies about 0.5 % above ten times f0.
        const double f = k * f0 * std::sqrt (1.0 + inharmonicity * k * k);
        if (f >= highest)
            break;
        // Partials with a node at the pluck point vanish: at 0.2 the 5th, 10th and so on. They are
        // skipped, not taken as the end, because the ones after them sound again.
        const double amplitude = note.level * std::sin (pi * k * note.pluckPoint) / (k * k);
        if (std::abs (amplitude) < floor)
            continue;
        const double decay = note.ringTime / (1.0 + 0.02 * k * k / note.brightness);
        // One multiplication per sample by this factor advances the phase and applies the decay,
        // with no sine or exponential in the loop.
        const std::complex<double> rotation =
            std::polar (std::exp (-1.0 / (decay * sampleRate)), 2.0 * pi * f / sampleRate);
        std::complex<double> phasor (0.0, amplitude); // sin from phase 0: the string starts at rest
        double release = 1.0;
        for (size_t n = first; n < out.size(); ++n)
        {
            const double t = static_cast<double> (n - first);
            const double attack = t < attackSamples ? 0.5 - 0.5 * std::cos (pi * t / attackSamples) : 1.0;
            if (n >= damped)
                release *= releaseFactor;
            out[n] += attack * release * phasor.imag();
            phasor *= rotation;
            // Tests the magnitude, not the imaginary part, which passes through zero in every
            // cycle. Looking once in 256 samples keeps the test cheap.
            if ((n & 255) == 0 && std::abs (phasor) * release < floor)
                break;
        }
    }
}

/** The pickup's resonance into a cable: a second-order low-pass near 3.5 kHz, Q 1.5 (bilinear, prewarped). */
void pickup (double sampleRate, std::vector<double>& x)
{
    // The cap keeps the corner below Nyquist at low rates: 3200 Hz at 8 kHz.
    const double frequency = std::min (3500.0, 0.4 * sampleRate);
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double alpha = std::sin (w) / (2.0 * 1.5);
    const double a0 = 1.0 + alpha;
    // Dividing by a0 here spares the loop a division; the gain is 1 at DC and 1.5 at the corner.
    const double b0 = (1.0 - std::cos (w)) / 2.0 / a0, b1 = (1.0 - std::cos (w)) / a0, b2 = b0;
    const double a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& sample : x)
    {
        const double y = b0 * sample + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = sample;
        y2 = y1;
        y1 = std::abs (y) < 1.0e-15 ? 0.0 : y; // let the tail of a pause reach exact silence, never subnormals
        sample = y1;
    }
}

} // namespace

std::vector<double> syntheticGuitarDI (const SyntheticGuitarDISettings& settings)
{
    const double rate = std::max (settings.sampleRate, 8000.0);
    // Negative lengths become 0 before the cast, as converting a negative double to an unsigned
    // type is undefined.
    const auto length = static_cast<size_t> (std::max (0.0, std::round (settings.seconds * rate)));
    std::vector<double> out (length, 0.0);
    if (length == 0)
        return out;

    Composer composer (settings.seed, settings.seconds);
    for (const Note& note : composer.compose())
        render (note, rate, out);
    pickup (rate, out);

    // Measured after the filter, which changes the peak. An all-zero signal stays as it is,
    // avoiding a division by zero.
    double largest = 0.0;
    for (const double sample : out)
        largest = std::max (largest, std::abs (sample));
    if (largest > 0.0)
        for (double& sample : out)
            sample *= settings.peak / largest;
    return out;
}

} // namespace tessivar::test
