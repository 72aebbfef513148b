// probe resample: every channel of a WAV file converted to another rate by the one-shot resampler.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "vantor_dsp/ir/R8BrainResampler.h"

#include <cmath>
#include <cstdio>

namespace probe
{

int runResampleCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (arguments, { "ir-gain" }, 2, optionArguments);
    const Options options (optionArguments, { "rate", "length" }, { "ir-gain" });

    const Audio input = readNonEmptyWav (paths[0]);
    const double rate = options.number ("rate");
    if (!(rate >= 1.0) || rate > 1.0e7 || rate != std::floor (rate))
        throw ProbeError ("--rate must be a whole number of Hz from 1 to 1e7");

    // The length the cabinet engines ask for: int (frames * rate / input rate) + 1.
    const double defaultLength = std::floor (input.numFrames() * rate / input.sampleRate) + 1.0;
    if (defaultLength > 10'000'000.0)
        throw ProbeError ("the converted signal would exceed 10000000 frames");
    const int length = options.integer ("length", static_cast<int> (defaultLength));
    if (length < 1 || length > 10'000'000)
        throw ProbeError ("--length must lie in 1 .. 10000000");

    // With --ir-gain the samples are scaled by input rate / output rate, as the cabinet engines do, so that an
    // impulse response keeps its gain.
    const double gain = options.flag ("ir-gain") ? input.sampleRate / rate : 1.0;

    Audio output;
    output.sampleRate = static_cast<int> (rate);
    bool ok = true;
    for (const auto& channel : input.samples)
    {
        const std::vector<float> in (channel.begin(), channel.end());
        std::vector<float> out (static_cast<size_t> (length));
        ok = Vantor::R8BrainResampler::resample<float, float> (in.data(), static_cast<int> (in.size()), out.data(),
                                                               length, static_cast<float> (input.sampleRate),
                                                               static_cast<float> (rate)) &&
             ok;
        std::vector<double> scaled (out.size());
        for (size_t i = 0; i < out.size(); ++i)
            scaled[i] = out[i] * gain;
        output.samples.push_back (std::move (scaled));
    }
    writeWavOrThrow (paths[1], output);

    JsonObject result;
    result.add ("ok", ok)
        .add ("inputRate", input.sampleRate)
        .add ("rate", static_cast<int> (rate))
        .add ("channels", input.numChannels())
        .add ("inputFrames", input.numFrames())
        .add ("frames", length)
        .add ("gain", gain);
    std::printf ("%s\n", result.text().c_str());
    return ok ? 0 : 1;
}

} // namespace probe
