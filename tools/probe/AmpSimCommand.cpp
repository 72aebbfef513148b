// probe ampsim: a mono file through the amp simulator, built at 44100 Hz and then set to the file's rate as the
// processor does, with parameter values set by index before the render; prints the simulator's state: the current
// slot, the pedals' modes and every slot's voicing stages.

#include "Commands.h"
#include "EffectRunner.h"
#include "Json.h"
#include "PositionalArguments.h"
#include "SimulatorArguments.h"

#include "PlaceholderAmpSlots.h"
#include "core/AmpSimulator.h"

#include <cstdio>
#include <memory>

namespace probe
{

namespace
{
// Starts from the members filterJson gives and appends the stage's own settings; chainJson calls
// it for each stage of a chain.
JsonObject voicingStageJson (const Vantor::VicanekFilter<double>& f)
{
    JsonObject json = filterJson (f);
    json.add ("rate", static_cast<double> (f.sampleRate))
        .add ("q", static_cast<double> (f.q))
        .add ("gain", static_cast<double> (f.gain))
        .add ("outputGain", static_cast<double> (f.outputGain))
        .add ("wet", static_cast<double> (f.wet));
    return json;
}

/** The stages keyed by their position, "0", "1", ... */
JsonObject chainJson (const AmpSimulator::Chain& chain)
{
    JsonObject stages;
    // The position serves as the key, so a reordered chain changes the keys of its stages in the
    // output.
    for (int s = 0; s < chain.stages.getSize(); ++s)
        stages.add (std::to_string (s), voicingStageJson (chain.stages[s]));
    return stages;
}
} // namespace

// The order matters: build at 44100 Hz, switch to the file's rate, set the parameters, render,
// then read the state. The JSON thus describes the simulator as the render left it.
int runAmpSimCommand (const std::vector<std::string>& arguments)
{
    // Takes the --set pairs out first; what remains holds the two paths and the options.
    const SimulatorArguments taken = takeSimulatorArguments (arguments, false);
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (taken.rest, { "placeholders" }, 2, optionArguments);
    const Options options (optionArguments, { "block" }, { "placeholders" });
    const int block = options.integer ("block", 512);
    if (block < 1 || block > 1 << 16)
        throw ProbeError ("--block must lie in 1 .. 65536");

    const Audio input = readNonEmptyWav (paths[0]);
    auto sim = options.flag ("placeholders")
                   ? std::make_unique<AmpSimulator> (44100.0f, tessivar::test::placeholderAmpModels())
                   : std::make_unique<AmpSimulator> (44100.0f);
    // Comes before the parameters are set, so that they are applied at the rate of the render.
    sim->setSampleRate (static_cast<float> (input.sampleRate));
    std::vector<double> accepted;
    for (const auto& [index, value] : taken.sets)
    {
        // Unlike runAmpModel, which passes any integer on, this command stops at an index outside
        // the simulator's range. The message spells out the upper bound as a literal, so it has to
        // follow any change of numParameters.
        if (index < 0 || index >= AmpSimulator::numParameters)
            throw ProbeError ("--set index must lie in 0 .. 107, got " + std::to_string (index));
        // Keeps one entry per --set in the order taken, 1 for a value the simulator accepted and 0
        // for one it refused. A refusal does not stop the render; it shows only in the "accepted"
        // array.
        accepted.push_back (sim->setParameterValue (index, value) ? 1.0 : 0.0);
    }

    // Must stay ahead of the slot loop, or the printed state would be the one before the render.
    writeWavOrThrow (paths[1], runEffect (*sim, Routing::mono, input, block));

    JsonObject slots; // keyed "0" … "5"
    // Reports every slot, not just the current one, so the effect of the rate change can be
    // checked on slots that are not selected.
    for (int s = 0; s < AmpSimulator::numAmpSlots; ++s)
    {
        AmpSimulator::AmplifierModel& slot = sim->getAmpSlot (s);
        JsonObject json;
        // A count here, whereas the "records" of the model dumps is an array of objects.
        json.add ("records", slot.getModel().getNumParameters())
            .add ("rate", static_cast<double> (slot.getSampleRate()))
            .add ("mode", static_cast<int> (slot.getProcessingMode()))
            .add ("masterMode", static_cast<int> (slot.getMasterProcessingMode()))
            .add ("outputGain", slot.getOutputGain())
            .add ("pre", chainJson (slot.getPreChain()))
            .add ("post", chainJson (slot.getPostChain()));
        slots.add (std::to_string (s), json);
    }
    JsonObject result;
    result.add ("ok", true)
        .add ("rate", input.sampleRate)
        .add ("frames", input.numFrames())
        .add ("block", block)
        .add ("placeholders", options.flag ("placeholders"))
        .add ("accepted", accepted)
        .add ("currentSlot", sim->getCurrentAmpSlot())
        .add ("overdriveMode", static_cast<int> (sim->getOverdrive().getProcessingMode()))
        .add ("fuzzMode", static_cast<int> (sim->getFuzz().getProcessingMode()))
        .add ("slots", slots)
        .add ("parameters", parameterValues (*sim));
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
