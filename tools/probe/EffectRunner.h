#pragma once

// What the effect subcommands (delay, reverb) share: the parameter assignments, the routing option, and running a
// processor over a WAV file in blocks.

#include "Json.h"
#include "Options.h"
#include "ParameterAssignments.h"
#include "PositionalArguments.h"
#include "WavFile.h"

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_dsp/filters/VicanekFilter.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace probe
{

/** Every parameter by name: its normalised value and its value in range. */
inline JsonObject parameterValues (const Vantor::ProgrammableComponent& component)
{
    JsonObject normalised, inRange;
    for (int i = 0; i < component.getNumParameters(); ++i)
    {
        const std::string name = component.getParameterName (i).toStdString();
        normalised.add (name, static_cast<double> (component.getParameterValue (i)));
        inRange.add (name, static_cast<double> (component.getParameterValueInRange (i)));
    }
    JsonObject values;
    values.add ("normalised", normalised).add ("inRange", inRange);
    return values;
}

/** A filter's design and its coefficients: numerator b0 b1 b2, denominator a0 a1 a2. */
inline JsonObject filterJson (const Vantor::VicanekFilter<double>& f)
{
    JsonObject json;
    json.add ("frequency", static_cast<double> (f.frequency))
        .add ("kind", static_cast<int> (f.kind))
        .add ("b", std::vector<double>{ f.b0, f.b1, f.b2 })
        .add ("a", std::vector<double>{ f.a0, f.a1, f.a2 });
    return json;
}

enum class Routing
{
    mono,
    monoToStereo,
    stereo
};

/** "mono", "m2s" or "stereo"; without the option stereo for a file of two or more channels, else mono. */
inline Routing parseRouting (const Options& options, const Audio& input)
{
    const std::string text = options.text ("routing", input.numChannels() >= 2 ? "stereo" : "mono");
    if (text == "mono")
        return Routing::mono;
    if (text == "m2s")
        return Routing::monoToStereo;
    if (text == "stereo")
        return Routing::stereo;
    throw ProbeError ("--routing takes mono, m2s or stereo, not '" + text + "'");
}

inline const char* routingName (Routing routing)
{
    return routing == Routing::mono ? "mono" : routing == Routing::monoToStereo ? "m2s" : "stereo";
}

/** The processor over the file in blocks: mono reads the first channel and writes one, mono to stereo reads the
    first channel and writes two, stereo reads the first two (the first twice for a one-channel file). */
inline Audio runEffect (Vantor::AudioProcessor& processor, Routing routing, const Audio& input, int blockSize)
{
    const size_t frames = static_cast<size_t> (input.numFrames());
    std::vector<double> left = input.samples[0];
    std::vector<double> right = input.numChannels() >= 2 ? input.samples[1] : input.samples[0];
    Audio output;
    output.sampleRate = input.sampleRate;
    output.samples.assign (routing == Routing::mono ? 1 : 2, std::vector<double> (frames, 0.0));
    for (size_t position = 0; position < frames; position += static_cast<size_t> (blockSize))
    {
        const int n = static_cast<int> (std::min (static_cast<size_t> (blockSize), frames - position));
        double* outLeft = output.samples[0].data() + position;
        switch (routing)
        {
        case Routing::mono:
            processor.processMono (left.data() + position, outLeft, n);
            break;
        case Routing::monoToStereo:
            processor.processMonoToStereo (left.data() + position, outLeft, output.samples[1].data() + position, n);
            break;
        case Routing::stereo:
            processor.processStereo (left.data() + position, right.data() + position, outLeft,
                                     output.samples[1].data() + position, n);
            break;
        }
    }
    return output;
}

/** What an effect subcommand takes from its arguments: the "--param" assignments, the input file and the output path,
    the options (the block size and the routing, and those the subcommand names), checked before any processing. */
struct EffectArguments
{
    std::vector<std::pair<std::string, float>> assignments;
    Options options;
    std::string outputPath;
    int blockSize;
    Audio input;
    Routing routing;
};

inline EffectArguments parseEffectArguments (const std::vector<std::string>& arguments,
                                             std::vector<std::string> optionNames)
{
    std::vector<std::string> rest;
    auto assignments = takeParameterAssignments (arguments, rest);
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, {}, 2, optionArguments);
    optionNames.insert (optionNames.end(), { "routing", "block" });
    Options options (optionArguments, optionNames, {});
    const int blockSize = options.integer ("block", 512);
    if (blockSize < 1 || blockSize > 1 << 20)
        throw ProbeError ("--block must lie in 1 .. 1048576");

    Audio input = readNonEmptyWav (paths[0]);
    const Routing routing = parseRouting (options, input);
    return { std::move (assignments), std::move (options), paths[1], blockSize, std::move (input), routing };
}

/** The processor over the input (runEffect), written to the output path. */
inline void runEffectToFile (Vantor::AudioProcessor& processor, const EffectArguments& run)
{
    writeWavOrThrow (run.outputPath, runEffect (processor, run.routing, run.input, run.blockSize));
}

/** The start of an effect subcommand's result: ok, rate, frames, routing, block and the parameters. */
inline JsonObject effectResult (const EffectArguments& run, const Vantor::ProgrammableComponent& component)
{
    JsonObject result;
    result.add ("ok", true)
        .add ("rate", run.input.sampleRate)
        .add ("frames", run.input.numFrames())
        .add ("routing", routingName (run.routing))
        .add ("block", run.blockSize)
        .add ("parameters", parameterValues (component));
    return result;
}

} // namespace probe
