// probe gate: every channel of a WAV file through its own noise gate, with the parameters at their defaults or set
// by name to normalised values.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "models/NamespacedVantorNoiseGate.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace probe
{

// Builds a separate gate for each channel, applies the same settings to all of them and writes the
// output file once every channel is done. The JSON report then describes the gate of the last
// channel.
int runGateCommand (const std::vector<std::string>& arguments)
{
    // "--param Name=value" may repeat, so it is taken out before the other options are parsed.
    std::vector<std::pair<std::string, float>> settings;
    std::vector<std::string> rest;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        // Everything else keeps its order in rest, so paths and ordinary options reach the parsers
        // below as they were given.
        if (arguments[i] != "--param")
        {
            rest.push_back (arguments[i]);
            continue;
        }
        if (i + 1 >= arguments.size())
            throw ProbeError ("option '--param' needs a value");
        // The extra increment consumes the value, so the loop does not take it for an argument of
        // its own.
        const std::string& setting = arguments[++i];
        // Splits at the first equals sign: "Threshold=0.5" gives the name "Threshold" and the
        // number 0.5. The name is checked later, once a gate exists to ask.
        const size_t equals = setting.find ('=');
        if (equals == std::string::npos)
            throw ProbeError ("--param takes Name=value, not '" + setting + "'");
        const double value = parseNumber (setting.substr (equals + 1), "--param " + setting.substr (0, equals));
        // The negated form also rejects NaN, for which both comparisons are false.
        if (!(value >= 0.0 && value <= 1.0))
            throw ProbeError ("--param values are normalised: 0 .. 1");
        // Settings stay in command-line order, so if a name is repeated its last value is the one
        // applied last.
        settings.emplace_back (setting.substr (0, equals), static_cast<float> (value));
    }

    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, {}, 2, optionArguments);
    const Options options (optionArguments, { "block" }, {});
    const int blockSize = options.integer ("block", 512);
    if (blockSize < 1 || blockSize > 1 << 20)
        throw ProbeError ("--block must lie in 1 .. 1048576");

    const Audio input = readNonEmptyWav (paths[0]);
    Audio output;
    output.sampleRate = input.sampleRate;
    // Declared outside the channel loop because the report after it still reads the last gate. At
    // least one channel must have been processed by then.
    std::unique_ptr<Vantor::NoiseGate> gate;
    for (const auto& channel : input.samples)
    {
        // A new gate per channel keeps the detector state of one channel from carrying over into
        // the next.
        gate = std::make_unique<Vantor::NoiseGate> ("Noise Gate", static_cast<float> (input.sampleRate));
        gate->setBlockSize (blockSize);
        // The program is reloaded before the settings are applied, so the command-line values are
        // set on top of it.
        gate->reloadProgram();
        for (const auto& [name, value] : settings)
        {
            int index = 0;
            // The bound is tested first, so no name is requested for index count. Ending at count
            // means that no name matched, and the command stops before the output file is written.
            while (index < Vantor::NoiseGate::Parameter::count && gate->getParameterName (index).toStdString() != name)
                ++index;
            if (index == Vantor::NoiseGate::Parameter::count)
                throw ProbeError ("no parameter named '" + name + "' (Status, Threshold, Attack, Decay)");
            gate->setParameterValue (index, value);
        }

        // The input is const and the gate works in place, with the same pointer for source and
        // destination, so each channel is copied first.
        std::vector<double> samples = channel;
        for (size_t position = 0; position < samples.size(); position += static_cast<size_t> (blockSize))
        {
            // Shortens the final block to what is left: 1000 samples with a block of 512 run as
            // 512 and 488.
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
        // Each parameter is reported twice, as its normalised 0 .. 1 value and as the value in its
        // own range, both in index order.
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
