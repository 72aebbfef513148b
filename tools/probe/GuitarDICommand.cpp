// probe guitardi: the synthetic guitar DI of the tests as a 32-bit float WAV file, for checks that feed it to other
// commands (probe render).

#include "Commands.h"
#include "Options.h"
#include "WavFile.h"

#include "SyntheticGuitarDI.h"

namespace probe
{

int runGuitarDICommand (const std::vector<std::string>& arguments)
{
    const Options options (arguments, { "out", "seconds", "rate", "seed", "peak" }, {});
    // Checked while the number is still signed; the conversion to an unsigned 64-bit seed below
    // would turn -1 into a huge value.
    if (options.integer ("seed", 1) < 0)
        throw ProbeError ("--seed must not be negative");
    tessivar::test::SyntheticGuitarDISettings settings;
    settings.sampleRate = options.number ("rate", 44100.0);
    settings.seconds = options.number ("seconds", 10.0);
    settings.seed = static_cast<std::uint64_t> (options.integer ("seed", 1));
    settings.peak = options.number ("peak", 0.5);
    // The range test comes first, so NaN and values too large for int never reach the cast. The
    // cast then detects fractions: 44100.5 becomes 44100 and is refused. The WAV file stores the
    // rate as an int.
    if (!(settings.sampleRate >= 8000.0 && settings.sampleRate <= 768000.0) ||
        settings.sampleRate != static_cast<int> (settings.sampleRate))
        throw ProbeError ("--rate must be a whole number of hertz from 8000 to 768000");
    if (!(settings.seconds > 0.0 && settings.seconds <= 600.0))
        throw ProbeError ("--seconds must be above 0 and at most 600");
    if (!(settings.peak > 0.0 && settings.peak <= 1.0))
        throw ProbeError ("--peak must be above 0 and at most 1");
    Audio audio;
    audio.sampleRate = static_cast<int> (settings.sampleRate);
    audio.samples.push_back (tessivar::test::syntheticGuitarDI (settings));
    std::string error;
    // writeWav returns false and fills in error on failure; throwing passes that text on like the
    // other command errors.
    if (!writeWav (options.text ("out"), audio, error))
        throw ProbeError (error);
    return 0;
}

} // namespace probe
