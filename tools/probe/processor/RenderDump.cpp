/*
 * Turns the live state of a processor into one JSON object, read straight from its modules and not
 * from the parameters the host sees. The small helpers each return a finished JSON value, and
 * renderDump joins them under names, so separators and brackets are the business of whoever joins.
 * What cannot be found, such as a tempo or an amp slot, becomes null and its key stays. The values
 * are read one after another with no common lock, so the caller must have finished processing
 * audio before it asks for a dump.
 */
#include "processor/ProcessorProbe.h"

#include "Json.h"

#include "PluginProcessor/PluginProcessor.h"

namespace probe
{

namespace
{
/** The mode a processor runs: its master mode unless that is Normal, else its own. */
int effectiveMode (int master, int own)
{
    return master == Vantor::AudioProcessor::ProcessingMode::Normal ? own : master;
}

// Picks the two modes from a framework processor and leaves the choice between them to the
// overload above.
int effectiveMode (const Vantor::AudioProcessor& processor)
{
    return effectiveMode (processor.getMasterProcessingMode(), processor.getProcessingMode());
}

// AudioProcessorLite needs its own overload although the body is the same; the equalizers, which
// are not in the module table of renderDump, are read through it.
int effectiveMode (const ::AudioProcessorLite<float>& processor)
{
    return effectiveMode (processor.getMasterProcessingMode(), processor.getProcessingMode());
}

// Only the name is quoted. The second argument is inserted as it is, so a caller must pass
// finished JSON and quote any text first.
std::string jsonMember (const std::string& name, const std::string& json)
{
    return JsonObject::quote (name) + ": " + json;
}

std::string ampChainJson (TessivarAudioProcessor::AmpChain& chain)
{
    std::string simulators = "[";
    for (int i = 0; i < chain.getNumHostedProcessors(); ++i)
    {
        // Null when the hosted processor is not an AmpSimulator. The entry is still written, with
        // its rate and a null ampSlot, so positions in the list match the chain's own indices.
        auto* simulator = dynamic_cast<AmpSimulator*> (chain.getHostedProcessor (i));
        simulators +=
            std::string (i == 0 ? "" : ", ") + "{" +
            jsonMember ("rate", floatJson (chain.getHostedProcessor (i)->getSampleRate())) + ", " +
            jsonMember ("ampSlot", simulator != nullptr ? std::to_string (simulator->getCurrentAmpSlot()) : "null") +
            "}";
    }
    // The hostedRate is worked out from the chain, as 48000 with factor 4 gives 192000, while each
    // simulator's rate is what that processor reports itself. Having both lets a reader see
    // whether the factor reached the hosted processors.
    return "{" + jsonMember ("factor", std::to_string (chain.getOversamplingFactor())) + ", " +
           jsonMember ("hostedRate",
                       floatJson (chain.getSampleRate() * static_cast<float> (chain.getOversamplingFactor()))) +
           ", " + jsonMember ("simulators", simulators + "]") + "}";
}

// Shows which processor sits in each branch of the splitter and with what weight. The splitter
// gives only a pointer, so the name is found by comparing addresses with the engines and
// convolvers of channel 0.
std::string cabinetJson (CabSimulator& cabinet)
{
    auto& splitter = cabinet.getSplitter (0);
    std::string branches = "[", weights = "[";
    for (int branch = 0; branch < 2; ++branch)
    {
        const auto* processor = splitter.getBranchProcessor (branch);
        // Stays null when the branch holds neither an engine nor a convolver of channel 0, or
        // nothing at all.
        std::string name = "null";
        const char* engineNames[2] = { "micCab1L", "micCab2L" };
        const char* convolverNames[2] = { "convolver1L", "convolver2L" };
        for (int c = 0; c < 2; ++c)
        {
            // The index c names the cabinet, not the branch, so a cabinet is recognised in
            // whichever branch it sits.
            if (processor == &cabinet.getEngine (c, 0))
                name = JsonObject::quote (engineNames[c]);
            else if (processor == &cabinet.getConvolver (c, 0))
                name = JsonObject::quote (convolverNames[c]);
        }
        branches += (branch == 0 ? "" : ", ") + name;
        weights += (branch == 0 ? "" : ", ") + floatJson (splitter.getBranchWeight (branch));
    }
    return "{" + jsonMember ("branches", branches + "]") + ", " + jsonMember ("weights", weights + "]") + "}";
}
/** The routed values of a module's parameters, by index. */
template <typename Module>
std::string parameterValuesJson (const Module& module)
{
    // Values carry no names: a reader matches them by position, so a change in a module's
    // parameter order changes what each place means.
    std::string values = "[";
    for (int i = 0; i < module.getNumParameters(); ++i)
        values += (i == 0 ? "" : ", ") + floatJson (module.getParameterValue (i));
    return values + "]";
}

// These are the values the modules themselves hold, which shows whether a parameter change really
// arrived at its module. Left and right are listed apart, so a change that reached one side only
// is visible.
std::string routedParametersJson (TessivarAudioProcessor& p)
{
    std::string text = "{";
    text += jsonMember ("noiseGateLeft", parameterValuesJson (p.noiseGateLeft));
    text += ", " + jsonMember ("noiseGateRight", parameterValuesJson (p.noiseGateRight));
    text += ", " + jsonMember ("preDelayLeft", parameterValuesJson (p.preDelayLeft));
    text += ", " + jsonMember ("preDelayRight", parameterValuesJson (p.preDelayRight));
    text += ", " + jsonMember ("postDelay", parameterValuesJson (p.postDelay));
    text += ", " + jsonMember ("preReverbLeft", parameterValuesJson (p.preReverbLeft));
    text += ", " + jsonMember ("preReverbRight", parameterValuesJson (p.preReverbRight));
    text += ", " + jsonMember ("postReverb", parameterValuesJson (p.postReverb));
    // The chains are passed as pointers because an initializer list copies its elements, and the
    // dump has to read the processor's own chains.
    for (auto [name, chain] : { std::pair{ "ampSimA", &p.ampChainA }, std::pair{ "ampSimB", &p.ampChainB } })
    {
        std::string simulators = "[";
        for (int i = 0; i < chain->getNumHostedProcessors(); ++i)
            if (auto* simulator = dynamic_cast<AmpSimulator*> (chain->getHostedProcessor (i)))
                simulators += (i == 0 ? "" : ", ") + parameterValuesJson (*simulator);
        text += ", " + jsonMember (name, simulators + "]");
    }
    text += ", " + jsonMember ("cabSimA", parameterValuesJson (p.cabSimA));
    text += ", " + jsonMember ("cabSimB", parameterValuesJson (p.cabSimB));
    // The equalizer's parameters belong to its model, so that is what is passed to the template.
    text += ", " + jsonMember ("equalizerLeft", parameterValuesJson (p.equalizerLeft.getModel()));
    text += ", " + jsonMember ("equalizerRight", parameterValuesJson (p.equalizerRight.getModel()));
    return text + "}";
}

std::string cabinetNamesJson (CabSimulator& cabinet)
{
    // Always two entries, the first cabinet and then the second. Quoting escapes any special
    // characters in the names.
    return "[" +
           JsonObject::quote (
               cabinet.getMetadataValue (CabSimulator::Metadata::InternalCabinet).stringValue().toStdString()) +
           ", " +
           JsonObject::quote (
               cabinet.getMetadataValue (CabSimulator::Metadata::InternalCabinet2).stringValue().toStdString()) +
           "]";
}
} // namespace

std::string renderDump (TessivarAudioProcessor& p)
{
    std::string text = "{";
    // The rate is the one the tuner was prepared with and the block size that of the mixer
    // buffers, so both show what reached the modules and not what the host asked for.
    text += jsonMember ("sampleRate", floatJson (p.tuner.getSampleRate()));
    text += ", " + jsonMember ("blockSize", std::to_string (p.mixerBuffers.getBlockSize()));
    text += ", " + jsonMember ("routingMode", std::to_string (p.routingMode.load()));
    text += ", " + jsonMember ("inputGain", floatJson (p.inputGain.load()));
    text += ", " + jsonMember ("outputGain", floatJson (p.outputGain.load()));
    // The mode is written as true or false, while the solos are numbers like the levels.
    text += ", " + jsonMember ("mixer", "{" + jsonMember ("mode", p.mixerMode.load() ? "true" : "false") + ", " +
                                            jsonMember ("levelA", floatJson (p.mixerLevelA.load())) + ", " +
                                            jsonMember ("levelB", floatJson (p.mixerLevelB.load())) + ", " +
                                            jsonMember ("soloA", floatJson (p.mixerSoloA.load())) + ", " +
                                            jsonMember ("soloB", floatJson (p.mixerSoloB.load())) + ", " +
                                            jsonMember ("level", floatJson (p.mixerLevel.load())) + "}");
    text +=
        ", " + jsonMember ("meters", "{" + jsonMember ("inputLeft", floatJson (p.inputMeterLeft.getMemory())) + ", " +
                                         jsonMember ("inputRight", floatJson (p.inputMeterRight.getMemory())) + ", " +
                                         jsonMember ("outputLeft", floatJson (p.outputMeterLeft.getMemory())) + ", " +
                                         jsonMember ("outputRight", floatJson (p.outputMeterRight.getMemory())) + ", " +
                                         jsonMember ("inputPeak", floatJson (p.inputPeakHolder.getValue())) + "}");
    text += ", " + jsonMember ("ampChains", "{" + jsonMember ("A", ampChainJson (p.ampChainA)) + ", " +
                                                jsonMember ("B", ampChainJson (p.ampChainB)) + "}");
    text += ", " + jsonMember ("cabinets", "{" + jsonMember ("A", cabinetJson (p.cabSimA)) + ", " +
                                               jsonMember ("B", cabinetJson (p.cabSimB)) + "}");

    // Pointers to the common base class let one loop read modules of different types. The order
    // here is the order in the output.
    const std::pair<const char*, const Vantor::AudioProcessor*> modules[] = { { "tuner", &p.tuner },
                                                                              { "noiseGateLeft", &p.noiseGateLeft },
                                                                              { "noiseGateRight", &p.noiseGateRight },
                                                                              { "preDelayLeft", &p.preDelayLeft },
                                                                              { "preDelayRight", &p.preDelayRight },
                                                                              { "postDelay", &p.postDelay },
                                                                              { "preReverbLeft", &p.preReverbLeft },
                                                                              { "preReverbRight", &p.preReverbRight },
                                                                              { "postReverb", &p.postReverb },
                                                                              { "ampChainA", &p.ampChainA },
                                                                              { "ampChainB", &p.ampChainB },
                                                                              { "cabSimA", &p.cabSimA },
                                                                              { "cabSimB", &p.cabSimB } };
    std::string modes = "{";
    for (const auto& [name, module] : modules)
        modes += jsonMember (name, std::to_string (effectiveMode (*module))) + ", ";
    modes += jsonMember ("equalizerLeft", std::to_string (effectiveMode (p.equalizerLeft))) + ", ";
    modes += jsonMember ("equalizerRight", std::to_string (effectiveMode (p.equalizerRight))) + "}";
    text += ", " + jsonMember ("modes", modes);

    // The tempo can be missing at three levels: no play head, no position, or a position without a
    // tempo. Each leaves the text at null, which keeps an unknown tempo apart from a number.
    const auto* playHead = p.getPlayHead();
    std::string bpm = "null";
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            if (const auto value = position->getBpm())
                bpm = floatJson (*value);
    text += ", " + jsonMember ("playHeadBpm", bpm);

    std::string tuner = "[";
    // Takes every value up to the tuner's own parameter count, in index order and without names.
    for (int i = 0; i < Vantor::GuitarTuner::Parameters::count; ++i)
        tuner += (i == 0 ? "" : ", ") + floatJson (p.tuner.getParameterValue (i));
    text += ", " + jsonMember ("tuner", tuner + "]");
    text += ", " + jsonMember ("parameters", routedParametersJson (p));
    text += ", " + jsonMember ("internalCabinets", "{" + jsonMember ("A", cabinetNamesJson (p.cabSimA)) + ", " +
                                                       jsonMember ("B", cabinetNamesJson (p.cabSimB)) + "}");
    // The order is pre-delay left, pre-delay right, post-delay. These are the tempos the delays
    // hold, so they can be compared with playHeadBpm.
    text += ", " + jsonMember ("delayBpm", "[" + floatJson (p.preDelayLeft.getBpm()) + ", " +
                                               floatJson (p.preDelayRight.getBpm()) + ", " +
                                               floatJson (p.postDelay.getBpm()) + "]");
    return text + "}\n";
}

} // namespace probe
