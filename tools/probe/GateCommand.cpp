// probe gate: every channel of a WAV file through its own noise gate, with the parameters at their defaults or set
// by name to normalised values.

#include "Commands.h"
#include "Json.h"
#include "ParameterAssignments.h"
#include "PositionalArguments.h"

#include "models/NamespacedVantorNoiseGate.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace probe
{

int runGateCommand (const std::vector<std::string>& arguments)
{
    // "--param Name=value" may repeat, so it is taken out before the other options are parsed.
    std::vector<std::string> rest;
    const auto settings = takeParameterAssignments (arguments, rest);

    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, {}, 2, optionArguments);
    const Options options (optionArguments, { "block" }, {});
    const int blockSize = options.integer ("block", 512);
    if (blockSize < 1 || blockSize > 1 << 20)
        throw ProbeError ("--block must lie in 1 .. 1048576");

    const Audio input = readNonEmptyWav (paths[0]);
    Audio output;
    output.sampleRate = input.sampleRate;
    std::unique_ptr<Vantor::NoiseGate> gate;
    for (const auto& channel : input.samples)
    {
        gate = std::make_unique<Vantor::NoiseGate> ("Noise Gate", static_cast<float> (input.sampleRate));
        gate->setBlockSize (blockSize);
        gate->reloadProgram();
        applyParameters (*gate, settings);

        std::vector<double> samples = channel;
        for (size_t position = 0; position < samples.size(); position += static_cast<size_t> (blockSize))
        {
            const int size =
                static_cast<int> (std::min<size_t> (static_cast<size_t> (blockSize), samples.size() - position));
            gate->processMono (samples.data() + position, samples.data() + position, size);
        }
        output.samples.push_back (std::move (samples));
    }
    writeWavOrThrow (paths[1], output);

    std::vector<double> normalised, inRange;
    for (int index = 0; index < Vantor::NoiseGate::Parameter::count; ++index)
    {
        normalised.push_back (gate->getParameterValue (index));
        inRange.push_back (gate->getParameterValueInRange (index));
    }
    const auto& g = gate->getGate();
    JsonObject result;
    result.add ("ok", true)
        .add ("rate", input.sampleRate)
        .add ("channels", input.numChannels())
        .add ("frames", input.numFrames())
        .add ("parameters", normalised)
        .add ("values", inRange)
        .add ("bypassed", gate->getProcessingMode() == Vantor::AudioProcessor::ProcessingMode::Bypass)
        .add ("thresholdDb", g.getThreshold())
        .add ("threshold", g.getLinearThreshold())
        .add ("attackMs", g.getAttack())
        .add ("releaseMs", g.getRelease())
        .add ("attackCoefficient", g.getAttackDetector().coefficient)
        .add ("releaseCoefficient", g.getReleaseDetector().coefficient);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
