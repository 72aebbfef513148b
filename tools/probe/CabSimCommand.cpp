// probe cabsim: a mono or stereo file through the cabinet simulator, built at 44100 Hz and then set to the file's rate
// and the block size, with metadata values ("--meta key=json", each answer printed) and parameter values by index set
// before the render, the engines' renders and microphone crossfades finished before the file starts.

#include "Commands.h"
#include "EffectRunner.h"
#include "Json.h"
#include "PositionalArguments.h"
#include "SimulatorArguments.h"

#include "core/CabSimulator.h"

#include <cstdio>
#include <memory>

namespace probe
{

int runCabSimCommand (const std::vector<std::string>& arguments)
{
    const SimulatorArguments taken = takeSimulatorArguments (arguments, true);
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (taken.rest, {}, 2, optionArguments);
    const Options options (optionArguments, { "block", "routing" }, {});
    const int block = options.integer ("block", 512);
    if (block < 1 || block > 1 << 16)
        throw ProbeError ("--block must lie in 1 .. 65536");

    const Audio input = readNonEmptyWav (paths[0]);
    const Routing routing = parseRouting (options, input);
    if (routing == Routing::monoToStereo)
        throw ProbeError ("--routing takes mono or stereo for the cabinet simulator");
    auto sim = std::make_unique<CabSimulator> (44100.0f);
    sim->setSampleRate (static_cast<float> (input.sampleRate));
    sim->setBlockSize (block);

    JsonObject answers;
    for (const auto& [key, value] : taken.metas)
    {
        const Vantor::Result answer = sim->setMetadataValue (Vantor::String (key.c_str()), value);
        answers.add (key, answer.isOk() ? std::string ("OK") : answer.getMessage().toStdString());
    }
    for (const auto& [index, value] : taken.sets)
    {
        if (index < 0 || index >= CabSimulator::Parameter::count)
            throw ProbeError ("--set index must lie in 0 .. 21, got " + std::to_string (index));
        sim->setParameterValue (index, value);
    }

    // Every engine's pending rendering and microphone crossfade finished, then a clean start.
    for (int cabinet = 0; cabinet < 2; ++cabinet)
        for (int channel = 0; channel < 2; ++channel)
        {
            Vantor::Rodivi4& engine = sim->getEngine (cabinet, channel);
            float silence[1] = {}, out[1];
            engine.processMono (silence, out, 1);
            engine.waitForPendingRender();
            while (engine.getCrossfader().isCrossfading() || engine.getCrossfader().isWaitingForSpareCopy())
                engine.processMono (silence, out, 1);
        }
    sim->resetMemory();
    for (int cabinet = 0; cabinet < 2; ++cabinet)
        for (int channel = 0; channel < 2; ++channel)
            sim->getEngine (cabinet, channel).resetMemory();

    writeWavOrThrow (paths[1], runEffect (*sim, routing, input, block));

    JsonObject metadata;
    for (const char* key : { "IRPath", "InternalCabinet", "AmpLock", "IRPath2", "InternalCabinet2", "CabsLinkDistance",
                             "CabsLinkHPF", "CabsLinkLPF" })
    {
        const Vantor::Variant& value = sim->getMetadataValue (key);
        if (value.isString())
            metadata.add (key, value.stringValue().toStdString());
        else if (value.isBoolean())
            metadata.add (key, value.boolValue());
        else
            metadata.add (key, "(other)");
    }
    JsonObject result;
    result.add ("ok", true)
        .add ("rate", input.sampleRate)
        .add ("frames", input.numFrames())
        .add ("block", block)
        .add ("routing", routingName (routing))
        .add ("answers", answers)
        .add ("metadata", metadata)
        .add ("parameters", parameterValues (*sim));
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
