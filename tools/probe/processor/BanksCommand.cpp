// probe banks: the processor's bank list after the start-up scan and upgrade, as one JSON object.

#include "Commands.h"
#include "processor/ProcessorProbe.h"

#include "PluginProcessor/PluginProcessor.h"
#include "vantor_core/files/AtomicFileWriter.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace probe
{

namespace
{
const char* jsonBool (bool value)
{
    return value ? "true" : "false";
}

// Builds one program's object by appending in a fixed order; strings, keys and parameter values go
// through textJson, floatJson and variantJson for quoting and formatting. A program without
// parameters or metadata gives empty objects there.
std::string programJson (const Vantor::Program& program)
{
    std::string text = "{\"name\": " + textJson (program.getName());
    text += ", \"bankName\": " + textJson (program.getBankName());
    text += ", \"bankVersion\": " + std::to_string (program.getBankVersion());
    text += ", \"readOnly\": " + std::string (jsonBool (program.isReadOnly()));
    text += ", \"modified\": " + std::string (jsonBool (program.isModified()));
    text += ", \"temporary\": " + std::string (jsonBool (program.isTemporary()));

    bool defaultsAreValues = true;
    text += ", \"parameters\": {";
    for (int i = 0; i < program.getNumParameters(); ++i)
    {
        const auto& parameter = program.getParameter (i);
        text += (i == 0 ? "" : ", ") + textJson (parameter.getName()) + ": " + floatJson (parameter.getValue());
        // An exact comparison: one parameter off its default makes the result false for good, and
        // with no parameters it stays true.
        defaultsAreValues = defaultsAreValues && parameter.getDefaultValue() == parameter.getValue();
    }
    text += "}, \"defaultsAreValues\": " + std::string (jsonBool (defaultsAreValues));

    text += ", \"metadata\": {";
    // Metadata is iterated without an index, hence a flag for the first comma.
    bool first = true;
    for (const auto& entry : program.getMetadata())
    {
        text += (first ? "" : ", ") + textJson (entry.getKey()) + ": " + variantJson (entry.getValue().value);
        first = false;
    }
    return text + "}}";
}

// Walks banks and programs by index, so array positions are the indices passed to getProgramBank
// and getProgram. Each bank and program starts on a new line; the separators are chosen from the
// index, and an empty list leaves just the brackets.
std::string banksJson (TessivarAudioProcessor& processor)
{
    Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
    std::string text = "{\"banksFolder\": " + textJson (TessivarAudioProcessor::getProgramBanksFolder().getFullPath());
    text += ", \"defaultBank\": " + std::to_string (banks.getDefaultProgramBankIndex());
    text += ", \"banks\": [";
    for (int b = 0; b < banks.size(); ++b)
    {
        const Vantor::ProgramBank& bank = banks.getProgramBank (b);
        text += b == 0 ? "\n {" : ",\n {";
        text += "\"name\": " + textJson (bank.getName());
        text += ", \"version\": " + std::to_string (bank.getVersion());
        text += ", \"readOnly\": " + std::string (jsonBool (bank.isReadOnly()));
        text += ", \"defaultProgram\": " + std::to_string (bank.getDefaultProgramIndex());
        text += ", \"programs\": [";
        for (int k = 0; k < bank.size(); ++k)
            text += (k == 0 ? "\n  " : ",\n  ") + programJson (bank.getProgram (k));
        text += "]}";
    }
    return text + "\n]}\n";
}
} // namespace

// Builds the whole text in memory before the output file is touched, so an exception from the
// processor leaves the target as it was.
int runBanksCommand (const std::vector<std::string>& arguments)
{
    // Every failure here is one line on standard error and status 1.
    try
    {
        const Options options (arguments, { "dump" }, {});
        // Checked before JUCE and the processor start, so a missing option costs nothing.
        if (!options.has ("dump"))
            throw ProbeError ("--dump F is required");
        std::string text;
        {
            // The initialiser must outlive the processor; locals are destroyed in reverse order,
            // so it has to be declared first. text lives outside this block because it is written
            // after both are gone.
            const juce::ScopedJuceInitialiser_GUI juce;
            TessivarAudioProcessor processor;
            text = banksJson (processor);
        }
        const Vantor::Result written =
            Vantor::AtomicFileWriter::replaceWithData (Vantor::File (Vantor::String (options.text ("dump").c_str())),
                                                       text.data(), static_cast<int64_t> (text.size()));
        if (!written.isOk())
            throw ProbeError (std::string ("cannot write ") + options.text ("dump") + ": " +
                              written.getMessage().getCharPointer());
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "probe banks: error: %s\n", e.what());
        return 1;
    }
}

} // namespace probe
