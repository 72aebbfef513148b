// probe registry: the processor's parameter registry and metadata keys as one JSON object.

#include "Commands.h"
#include "processor/ProcessorProbe.h"

#include "PluginProcessor/PluginProcessor.h"
#include "vantor_core/files/AtomicFileWriter.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <iostream>

namespace probe
{

namespace
{
// Walks the prototype's parameters and the host's list in step, so index i stands for the same
// place in both, then adds the two metadata lists. The text is joined by hand: each value must
// already be finished JSON, and every early end is a ProbeError, so a caller never receives a
// partial object.
std::string registryJson (TessivarAudioProcessor& processor)
{
    const Vantor::Program& prototype = processor.prototypeProgram;
    const juce::Array<juce::AudioProcessorParameter*>& hostParameters = processor.getParameters();
    // The loop below counts by the prototype but also indexes the host's list, so equal counts are
    // its precondition.
    if (prototype.getNumParameters() != hostParameters.size())
        throw ProbeError ("the prototype and the host have different parameter counts");

    std::string text = "{\"parameters\": [";
    for (int i = 0; i < prototype.getNumParameters(); ++i)
    {
        const auto& parameter = prototype.getParameter (i);
        const auto& descriptor = parameter.getDescriptor();
        // The host list holds base-class pointers, and paramID belongs to the derived class, so
        // the cast is needed to reach it. A parameter of another class gives null and ends the
        // command with its index in the message.
        const auto* host = dynamic_cast<const juce::AudioProcessorParameterWithID*> (hostParameters[i]);
        if (host == nullptr)
            throw ProbeError ("host parameter " + std::to_string (i) + " has no identifier");

        // The separator goes before each entry: index 0 starts with a plain line break, later ones
        // with a comma first, so no comma is left after the last one.
        text += i == 0 ? "\n  {" : ",\n  {";
        text += "\"index\": " + std::to_string (i);
        text += ", \"identifier\": " + textJson (parameter.getName());
        text += ", \"hostIdentifier\": " + JsonObject::quote (host->paramID.toStdString());
        text += ", \"displayName\": " + textJson (descriptor.externalName);
        text += ", \"hostName\": " + JsonObject::quote (host->getName (1024).toStdString());
        text += ", \"default\": " + floatJson (parameter.getDefaultValue());
        // Prototype and host values stand side by side and are not compared here. A difference
        // shows in the output and does not stop the command.
        text += ", \"hostDefault\": " + floatJson (hostParameters[i]->getDefaultValue());
        text += ", \"versionHint\": " + std::to_string (descriptor.versionHint);
        text += ", \"hostVersionHint\": " + std::to_string (host->getVersionHint());
        text += ", \"min\": " + floatJson (descriptor.range.minimum);
        text += ", \"max\": " + floatJson (descriptor.range.maximum);
        text += ", \"scaleType\": " + std::to_string (static_cast<int> (descriptor.range.scaleType));
        text += ", \"decimals\": " + std::to_string (descriptor.decimals);
        text += ", \"unit\": " + textJson (descriptor.unit);
        // The std::string around the choice gives the + a string operand; two character pointers
        // could not be added.
        text += ", \"meta\": " + std::string (descriptor.metaParameter ? "true" : "false");
        text += ", \"flags\": " + std::to_string (descriptor.flags);
        text += "}";
    }

    // The keys in registration order, with the values the prototype and the session hold.
    text += "\n], \"programMetadata\": [";
    bool first = true;
    for (const MetadataDefault& entry : programMetadataDefaults())
    {
        // The key comes from the table of defaults but the value from the prototype, so a key the
        // prototype lacks is an error and not an entry with a made-up value.
        if (!prototype.containsMetadata (entry.key))
            throw ProbeError (std::string ("the prototype has no metadata ") + entry.key.getCharPointer());
        text += std::string (first ? "\n  " : ",\n  ") + "{\"key\": " + textJson (entry.key) +
                ", \"default\": " + variantJson (prototype.getMetadataValue (entry.key)) + "}";
        first = false;
    }

    text += "\n], \"sessionMetadata\": [";
    // The flag is set again because the second list starts its own run of separators.
    first = true;
    for (const MetadataDefault& entry : sessionMetadataDefaults())
    {
        text += std::string (first ? "\n  " : ",\n  ") + "{\"key\": " + textJson (entry.key) +
                ", \"default\": " + variantJson (processor.getSessionMetadataValue (entry.key)) + "}";
        first = false;
    }
    return text + "\n]}\n";
}
} // namespace

// Builds the whole text first and picks the target afterwards: standard output without "out", else
// the named file. A failure while reading the processor therefore leaves both untouched.
int runRegistryCommand (const std::vector<std::string>& arguments)
{
    // Every failure here is one line on standard error and status 1.
    try
    {
        const Options options (arguments, { "out" }, {});
        std::string text;
        {
            // The JUCE initialiser must exist before the processor and outlive it. Locals are
            // destroyed in reverse order, so the processor goes first at the closing brace, while
            // the text declared outside stays.
            const juce::ScopedJuceInitialiser_GUI juce;
            TessivarAudioProcessor processor;
            text = registryJson (processor);
        }

        if (!options.has ("out"))
        {
            // The flush pushes buffered text out now, so that the check on the next line also sees
            // a write that fails late.
            std::cout << text << std::flush;
            if (!std::cout.good())
                throw ProbeError ("cannot write to standard output");
            return 0;
        }
        const Vantor::Result written =
            Vantor::AtomicFileWriter::replaceWithData (Vantor::File (Vantor::String (options.text ("out").c_str())),
                                                       text.data(), static_cast<int64_t> (text.size()));
        if (!written.isOk())
            throw ProbeError (std::string ("cannot write ") + options.text ("out") + ": " +
                              written.getMessage().getCharPointer());
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "probe registry: error: %s\n", e.what());
        return 1;
    }
}

} // namespace probe
