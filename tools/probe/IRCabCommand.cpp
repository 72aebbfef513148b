// probe ircab: a WAV file through the IR cabinet processor with a kernel from another WAV file.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "vantor_dsp/cabinet/IRCabinetProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace probe
{

// Validates every option before reading a file, then runs each input channel through its own
// cabinet with one shared kernel. Output is written only after all channels have been processed.
int runIRCabCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (arguments, { "no-filters" }, 2, optionArguments);
    const Options options (optionArguments, { "kernel", "resonance", "delay-ms", "gain-db", "level", "block" },
                           { "no-filters" });
    if (!options.has ("kernel"))
        throw ProbeError ("--kernel k.wav is required");

    // Each numeric check is written so that NaN fails it: the ranges are negated comparisons, and
    // the unbounded values go through isfinite.
    const double resonance = options.number ("resonance", 0.0);
    if (!(resonance >= 0.0 && resonance <= 1.0))
        throw ProbeError ("--resonance must lie in 0 .. 1");
    const double delayMs = options.number ("delay-ms", 0.0);
    if (!(delayMs >= 0.0 && delayMs <= Vantor::IRCabinetProcessor::maximumDelayInMillis))
        throw ProbeError ("--delay-ms must lie in 0 .. 20");
    const double gainDb = options.number ("gain-db", 0.0);
    if (!std::isfinite (gainDb))
        throw ProbeError ("--gain-db must be finite");
    const double level = options.number ("level", 1.0);
    if (!std::isfinite (level))
        throw ProbeError ("--level must be finite");
    const int blockSize = options.integer ("block", 128);
    if (blockSize < 1 || blockSize > 1 << 16)
        throw ProbeError ("--block must lie in 1 .. 65536");

    const Audio kernelFile = readNonEmptyWav (options.text ("kernel"));
    const Audio input = readNonEmptyWav (paths[0]);
    // The kernel is not resampled. Played at another rate, its response would be stretched or
    // squeezed in time and shifted in frequency, so differing rates are refused.
    if (kernelFile.sampleRate != input.sampleRate)
        throw ProbeError ("the kernel's rate " + std::to_string (kernelFile.sampleRate) +
                          " Hz differs from the input's " + std::to_string (input.sampleRate) + " Hz");
    // Only the kernel file's first channel is used, for all input channels alike. The vector is
    // declared outside the loop and so outlives each cabinet that receives its pointer.
    const std::vector<float> kernel (kernelFile.samples.front().begin(), kernelFile.samples.front().end());
    const auto rate = static_cast<float> (input.sampleRate);
    // Converts decibels to a linear factor, 10^(dB / 20): 0 dB gives 1 and 20 dB gives 10. The
    // level option is passed on without such a conversion.
    const auto gain = static_cast<float> (std::pow (10.0, gainDb * 0.05));

    Audio output;
    output.sampleRate = input.sampleRate;
    JsonObject state;
    for (const auto& channel : input.samples)
    {
        // A new cabinet for each channel starts without the convolution and delay history of the
        // previous one.
        Vantor::IRCabinetProcessor cabinet (rate);
        cabinet.setBlockSize (blockSize);
        cabinet.setKernel (kernel.data(), static_cast<int> (kernel.size()));
        cabinet.setResonanceAmount (static_cast<float> (resonance));
        cabinet.setDelayInMillis (static_cast<float> (delayMs));
        cabinet.setInputGain (gain);
        cabinet.setLevel (static_cast<float> (level));
        // Passes each filter its initial frequency with an amount of 0. The report's highPassWet
        // and lowPassWet show the wet values that result.
        if (options.flag ("no-filters"))
        {
            cabinet.setHighPass (Vantor::IRCabinetProcessor::initialHighPassFrequency, 0.0f);
            cabinet.setLowPass (Vantor::IRCabinetProcessor::initialLowPassFrequency, 0.0f);
        }

        // The cabinet processes float, so the channel is narrowed here, processed in place and
        // widened again for the output.
        std::vector<float> samples (channel.begin(), channel.end());
        // Feeds exactly the input's samples, with a shorter last block if needed. The output
        // therefore has the input's length, and whatever would still ring after the last sample is
        // not written.
        for (size_t position = 0; position < samples.size(); position += static_cast<size_t> (blockSize))
        {
            const int n = static_cast<int> (std::min (samples.size() - position, static_cast<size_t> (blockSize)));
            cabinet.processMono (samples.data() + position, samples.data() + position, n);
        }
        output.samples.emplace_back (samples.begin(), samples.end());

        const auto& convolver = cabinet.getCurrentConvolver();
        const auto& line = cabinet.getDelay().getCurrentCopy();
        // Starts a fresh object for each channel, because add appends and would otherwise repeat
        // every name. After the loop, state describes the last channel, read after its processing.
        state = JsonObject();
        state.add ("kernelLength", convolver.getKernelLength())
            .add ("partition", convolver.getBlockSize())
            .add ("delaySamples", line.getDelay())
            .add ("delayMix", static_cast<double> (line.getMix()))
            .add ("crossfadeLength", cabinet.getDelay().getLength())
            .add ("inputGain", static_cast<double> (cabinet.getInputGain()))
            .add ("highPassWet", static_cast<double> (cabinet.getHighPass().wet))
            .add ("lowPassWet", static_cast<double> (cabinet.getLowPass().wet));
    }
    writeWavOrThrow (paths[1], output);

    JsonObject result;
    result.add ("ok", true)
        .add ("rate", input.sampleRate)
        .add ("channels", input.numChannels())
        .add ("frames", input.numFrames())
        .add ("block", blockSize)
        .add ("cabinet", state);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
