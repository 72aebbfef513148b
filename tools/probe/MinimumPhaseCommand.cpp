// probe minphase: the minimum-phase version of an impulse response, or with --target the minimum-phase filter that
// turns it into another response in magnitude.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "vantor_dsp/fft/OouraFFTProcessor.h"
#include "vantor_dsp/ir/ImpulseResponseFunctions.h"
#include "vantor_dsp/ir/SpectrumFunctions.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace probe
{
namespace
{
// The error text in runMinimumPhaseCommand spells this limit out, so the two have to change
// together.
constexpr int maximumLength = 65536;

// Returns exactly n samples of the first channel: a longer channel is cut, a shorter one is
// followed by zeros. With n = 8, 5 frames get 3 zeros and 10 frames lose their last 2.
std::vector<float> firstChannelPadded (const Audio& audio, int n)
{
    std::vector<float> samples (static_cast<size_t> (n), 0.0f);
    const auto& channel = audio.samples.front();
    std::copy_n (channel.begin(), std::min<size_t> (channel.size(), samples.size()), samples.begin());
    return samples;
}
} // namespace

int runMinimumPhaseCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (arguments, {}, 2, optionArguments);
    const Options options (optionArguments, { "floor", "target", "length" }, {});

    const Audio input = readNonEmptyWav (paths[0]);
    Audio target;
    if (options.has ("target"))
        target = readNonEmptyWav (options.text ("target"));

    // The FFT size: a power of two from 4 up that holds the response, unless given.
    const int longest = std::max (input.numFrames(), target.numChannels() > 0 ? target.numFrames() : 0);
    // Rounds up to a power of two: 3000 frames give 4096, and 2 frames give 4. A given --length
    // may be smaller than the response, which firstChannelPadded then cuts.
    const int n =
        options.integer ("length", static_cast<int> (std::bit_ceil (static_cast<unsigned> (std::max (longest, 4)))));
    // The range is tested first, so the conversion to unsigned only sees positive sizes.
    if (n < 4 || n > maximumLength || !std::has_single_bit (static_cast<unsigned> (n)))
        throw ProbeError ("the FFT size must be a power of two from 4 to 65536 (the response has " +
                          std::to_string (longest) + " frames)");

    const auto measured = firstChannelPadded (input, n);
    std::vector<float> filter (static_cast<size_t> (n), 0.0f);
    bool ok = false;
    if (options.has ("target"))
    {
        const auto wanted = firstChannelPadded (target, n);
        ok = Vantor::ImpulseResponseFunctions::compensateToMinimumPhase (filter.data(), measured.data(), wanted.data(),
                                                                         n);
    }
    else
    {
        // The response's magnitudes (convertToMinimumPhase takes each bin's magnitude from its real part), made
        // minimum phase.
        Vantor::OouraFFTProcessor fft (static_cast<unsigned long> (n));
        // A real transform of n samples has n / 2 + 1 bins, stored as pairs of real and imaginary
        // part, which makes n + 2 floats.
        std::vector<float> spectrum (static_cast<size_t> (n) + 2), result (static_cast<size_t> (n) + 2);
        fft.fft (measured.data(), spectrum.data());
        // The last bin, n / 2, is included.
        for (size_t k = 0; k <= static_cast<size_t> (n) / 2; ++k)
        {
            // The magnitude needs both parts, so it has to be taken before the imaginary part is
            // cleared. A bin of 3 and 4 becomes 5 and 0.
            spectrum[2 * k] = std::hypot (spectrum[2 * k], spectrum[2 * k + 1]);
            spectrum[2 * k + 1] = 0.0f;
        }
        const float floorDb = static_cast<float> (options.number ("floor", 192.0));
        ok = Vantor::SpectrumFunctions::convertToMinimumPhase (result.data(), spectrum.data(), n, floorDb);
        fft.ifft (filter.data(), result.data());
    }

    Audio output;
    output.sampleRate = input.sampleRate;
    output.samples.emplace_back (filter.begin(), filter.end());
    // The file is written even when the conversion reports failure; that shows in "ok" and in the
    // exit code of 1.
    writeWavOrThrow (paths[1], output);

    JsonObject result;
    result.add ("ok", ok).add ("rate", input.sampleRate).add ("fftSize", n).add ("frames", n);
    std::printf ("%s\n", result.text().c_str());
    return ok ? 0 : 1;
}

} // namespace probe
