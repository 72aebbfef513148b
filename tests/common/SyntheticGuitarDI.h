#pragma once

#include <cstdint>
#include <vector>

namespace tessivar::test
{

/** What the synthetic guitar DI is rendered with. */
struct SyntheticGuitarDISettings
{
    double sampleRate = 44100.0; ///< Hz, any rate from 8 kHz up
    double seconds = 10.0;       ///< length of the result
    std::uint64_t seed = 1;      ///< picks the notes, chords, tempi and dynamics
    double peak = 0.5;           ///< the largest |sample| of the result (1 = full scale)
};

/** A deterministic synthetic guitar DI: the signal of a guitar pickup played straight into an interface.

    It cycles through the ways a guitar is played: single plucked notes wandering over E2-E5 (every pass starts on
    E2 and reaches E5), strummed open and barre chords, palm-muted eighths on the low strings, chords left to ring,
    and pauses of silence. Each string is a sum of slightly inharmonic partials with the spectrum of a pluck at a
    point along the string and decays that shorten with frequency (much shorter when muted), band-limited at the
    rate and shaped by a pickup resonance near 3.5 kHz. The same settings give the same samples at every call; a
    different seed plays a different piece of the same kinds, a different rate the same piece sampled faster. */
std::vector<double> syntheticGuitarDI (const SyntheticGuitarDISettings& settings);

} // namespace tessivar::test
