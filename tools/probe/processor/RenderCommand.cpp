// probe render: a WAV file through the whole processor, as the plug-in holder and the player run it.

#include "Commands.h"
#include "WavFile.h"
#include "processor/ProcessorProbe.h"

#include "PluginProcessor/PluginProcessor.h"
#include "vantor_audio/juce_ext/ProgramFolders.h"
#include "vantor_core/files/AtomicFileWriter.h"
#include "vantor_core/json/JSONParser.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace probe
{

namespace
{
/** One --session, --meta or --set, applied in command-line order. */
struct Setting
{
    // The option name with its dashes, such as "--set"; applySetting chooses its path by comparing
    // this text.
    std::string option;
    // The text before the first "=". For --set it is a parameter index in decimal, otherwise a
    // metadata key.
    std::string key;
    // The text after the first "=", possibly empty. For --set it is a number from 0 to 1,
    // otherwise JSON.
    std::string value;
};

/** One MIDI message at an absolute frame. */
struct TimedMidi
{
    // Counted from the start of the render, not of a block; the render loop subtracts the block's
    // start.
    long long frame = 0;
    juce::MidiMessage message;
};

// The parsed command line. An empty string means that the option was not given, and the later
// steps test for that.
struct RenderOptions
{
    std::string input;
    std::string output;
    std::string state;
    std::string bank;
    std::string midi;
    std::string dump;
    std::string saveState;
    // A negative number means no program was chosen; the parser accepts that only when no bank is
    // named either.
    int program = -1;
    // In Hz, with 0 for not given. It is only compared with the rate of the input file and never
    // causes resampling.
    double rate = 0.0;
    int block = 512;
    int inputs = 1;
    int outputs = 2;
    // Seconds of silent input rendered after the file ends, so that delays and reverbs can ring
    // out.
    double tail = 0.0;
    bool asStandalone = false;
    // Kept in one list, not one per option, because a later setting may act on what an earlier one
    // changed.
    std::vector<Setting> settings;
};

// Reads in binary mode, so no line-end conversion alters the bytes. An empty file gives an empty
// string and no error: copying nothing marks the text stream as failed, but the check looks at the
// file stream.
std::string readWholeFile (const std::string& path)
{
    std::ifstream stream (path, std::ios::binary);
    if (!stream)
        throw ProbeError ("cannot read " + path);
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad())
        throw ProbeError ("cannot read " + path);
    return text.str();
}

Vantor::Variant parseJson (const std::string& text, const std::string& what)
{
    Vantor::Variant value;
    if (!Vantor::JSONParser::parse (Vantor::String (text.c_str()), value).isOk())
        throw ProbeError ("bad JSON in " + what);
    return value;
}

// Takes arguments in pairs, except --as-standalone, which has no value. The argument after a name
// is its value whatever it looks like, so "--in --out" makes "--out" the input path. A repeated
// option keeps its last value, while settings add up. Rules that involve several options are
// checked after the loop, since options may come in any order.
RenderOptions parseRenderOptions (const std::vector<std::string>& arguments)
{
    RenderOptions options;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& name = arguments[i];
        if (name == "--as-standalone")
        {
            options.asStandalone = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            throw ProbeError ("missing value after " + name);
        const std::string& value = arguments[++i];

        if (name == "--in")
            options.input = value;
        else if (name == "--out")
            options.output = value;
        else if (name == "--state")
            options.state = value;
        else if (name == "--bank")
            options.bank = value;
        else if (name == "--program")
            options.program = parseInteger (value, name);
        else if (name == "--midi")
            options.midi = value;
        else if (name == "--dump")
            options.dump = value;
        else if (name == "--save-state")
            options.saveState = value;
        else if (name == "--rate")
            options.rate = parseNumber (value, name);
        else if (name == "--block")
            options.block = parseInteger (value, name);
        else if (name == "--inputs")
            options.inputs = parseInteger (value, name);
        else if (name == "--outputs")
            options.outputs = parseInteger (value, name);
        else if (name == "--tail")
            options.tail = parseNumber (value, name);
        else if (name == "--session" || name == "--meta" || name == "--set")
        {
            // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c". A text that
            // begins with "=" has no key and is refused, while "a=" passes with an empty value.
            const size_t equals = value.find ('=');
            if (equals == std::string::npos || equals == 0)
                throw ProbeError (name + " needs key=value, got '" + value + "'");
            options.settings.push_back ({ name, value.substr (0, equals), value.substr (equals + 1) });
        }
        else
            throw ProbeError ("unknown option " + name);
    }

    // With --save-state alone nothing is rendered: the state after the options is written.
    if (options.input.empty() != options.output.empty() || (options.input.empty() && options.saveState.empty()))
        throw ProbeError ("--in and --out are required (or --save-state alone)");
    // The render loop advances by this number, so 0 would never reach the end.
    if (options.block < 1)
        throw ProbeError ("--block must be at least 1");
    if (options.inputs < 1 || options.inputs > 2 || options.outputs < 1 || options.outputs > 2)
        throw ProbeError ("--inputs and --outputs take 1 or 2");
    // NaN compares false with both bounds and would slip through them, hence the separate test for
    // a finite value.
    if (!std::isfinite (options.tail) || options.tail < 0.0 || options.tail > 3600.0)
        throw ProbeError ("--tail must be 0 to 3600 seconds");
    // Both sides are true when neither option was given and false when both were, so inequality
    // means that one is missing. A bank with an explicit negative program is refused as well.
    if (options.bank.empty() != (options.program < 0))
        throw ProbeError ("--bank and --program go together (program 0 or more)");
    return options;
}

/** The --midi file: a JSON array of {"sample": frame, "bytes": [ints]} in frame order, every frame inside the
    render. */
std::vector<TimedMidi> readMidiEvents (const std::string& path, long long totalFrames)
{
    // A file that is missing, does not parse or breaks a rule below ends the command before a
    // processor is built.
    const Vantor::Variant json = parseJson (readWholeFile (path), path);
    if (!json.isArray())
        throw ProbeError ("bad JSON in " + path + ": not an array");

    std::vector<TimedMidi> events;
    for (const Vantor::Variant& element : json.arrayValue())
    {
        if (!element.isObject())
            throw ProbeError ("bad JSON in " + path + ": an event is not an object");
        const Vantor::Variant& sample = element.objectValue().get ("sample");
        const Vantor::Variant& bytes = element.objectValue().get ("bytes");
        if (!sample.isInteger() || !bytes.isArray() || bytes.arrayValue().getSize() == 0)
            throw ProbeError ("bad JSON in " + path + ": an event needs an integer \"sample\" and \"bytes\"");

        std::vector<juce::uint8> data;
        for (const Vantor::Variant& byte : bytes.arrayValue())
        {
            // The range is checked before the cast, which would otherwise wrap 256 to 0 without
            // notice.
            if (!byte.isInteger() || byte.intValue() < 0 || byte.intValue() > 255)
                throw ProbeError ("bad JSON in " + path + ": a byte is not an integer 0 to 255");
            data.push_back (static_cast<juce::uint8> (byte.intValue()));
        }

        const long long frame = sample.intValue();
        // The render loop hands out events whose frame lies inside a block. One at or past the end
        // would never be reached, and a negative one would get a negative offset.
        if (frame < 0 || frame >= totalFrames)
            throw ProbeError ("MIDI event at frame " + std::to_string (frame) + " is outside the render");
        // The render loop goes through the list once and never looks back, so the order must hold
        // already. Equal frames are allowed and keep their file order.
        if (!events.empty() && frame < events.back().frame)
            throw ProbeError ("MIDI events are not in frame order");
        // The message copies the bytes, so the vector may go away at the end of this turn.
        events.push_back ({ frame, juce::MidiMessage (data.data(), static_cast<int> (data.size())) });
    }
    return events;
}

/** The state as the holder restores it: raw state text when the file starts with "{", else base-64 text as the
    settings file stores it under "filterState". */
void restoreState (TessivarAudioProcessor& processor, const std::string& path)
{
    const std::string text = readWholeFile (path);
    juce::MemoryBlock block;
    // The first character decides the format, so raw text must not have leading space or a byte
    // order mark. An empty file takes the base-64 path.
    if (!text.empty() && text.front() == '{')
    {
        block.append (text.data(), text.size());
        // A file that already ends in a null byte gets no second one.
        if (text.back() != '\0')
            block.append ("", 1);
    }
    else if (!block.fromBase64Encoding (juce::String (text).trim()))
    {
        throw ProbeError ("bad base-64 state in " + path);
    }
    // This replaces the processor's state, so it has to come before the bank program and the
    // single settings.
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** The bank the file names, its program N selected: the listed bank of that name when the bank scan found one (an
    installed factory bank always is), else the file read as the bank scan reads one and added to the list. */
void selectBankProgram (TessivarAudioProcessor& processor, const std::string& path, int program)
{
    Vantor::Variant json;
    if (!Vantor::juce_ext::ProgramFolders::readJSON (Vantor::File (Vantor::String (path.c_str())), json).isOk())
        throw ProbeError ("cannot read the bank " + path);
    Vantor::ProgramBank bank (Vantor::String ("Default"), processor.prototypeProgram, &processor.getProperties());
    // The file is read in full even when the bank is already listed, because its name, needed for
    // the lookup, becomes known only here.
    const Vantor::Result read = bank.fromJSON (json, processor.getProgramBackwardCompatibilityHandler());
    if (!read.isOk())
        throw ProbeError ("cannot read the bank " + path + ": " + read.getMessage().getCharPointer());
    // Sorted before it is added, so the program number counts in name order and not in file order
    // for a bank taken from the file.
    bank.sortProgramsByName();

    Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
    // A match by name wins over the file: the programs then come from the listed bank, even where
    // the file's contents differ.
    int index = banks.getProgramBankIndex (bank.getName());
    if (index < 0)
    {
        banks.addProgramBank (bank, false);
        // Looked up again by name, so nothing depends on where the list places a new bank. A name
        // that is still absent means that the bank was not accepted.
        index = banks.getProgramBankIndex (bank.getName());
        if (index < 0)
            throw ProbeError ("cannot add the bank " + path);
        processor.updateProgramBankToLatestVersion (banks.getProgramBank (index));
    }
    // Counted in the listed bank, which may differ in size from the file. With 3 programs the
    // valid numbers are 0 to 2.
    const int programs = banks.getProgramBank (index).size();
    if (program >= programs)
    {
        // A std::string must not be built from a null pointer, hence the test before the name goes
        // into the message.
        const char* name = bank.getName().getCharPointer();
        throw ProbeError ("the bank '" + std::string (name != nullptr ? name : "") + "' has no program " +
                          std::to_string (program) + " (it has " + std::to_string (programs) + ")");
    }
    // The bank is selected first because the next call names a program without saying which bank
    // it belongs to.
    processor.setCurrentBank (index, false);
    processor.setCurrentProgram (program, true);
}

// A --set goes to a host parameter by index, the other two options to metadata by key. Whatever is
// refused throws, so the settings after it are not applied and nothing is rendered or saved.
void applySetting (TessivarAudioProcessor& processor, const Setting& setting)
{
    if (setting.option == "--set")
    {
        const int index = parseInteger (setting.key, "--set index");
        const double value = parseNumber (setting.value, "--set value");
        const auto& parameters = processor.getParameters();
        if (index < 0 || index >= parameters.size())
            throw ProbeError ("--set index " + setting.key + " is not a parameter");
        // Host parameters work on the range 0 to 1, not in their own units; NaN fails the finite
        // test.
        if (!std::isfinite (value) || value < 0.0 || value > 1.0)
            throw ProbeError ("--set value " + setting.value + " is not a normalised value");
        // Besides setting the value this tells the parameter's listeners, as a change made from
        // the plug-in's own controls would.
        parameters[index]->setValueNotifyingHost (static_cast<float> (value));
        return;
    }

    const Vantor::String key (setting.key.c_str());
    // Any JSON value, not only an object or an array: read as the one element of an array.
    const Vantor::Variant wrapped = parseJson ("[" + setting.value + "]", setting.option + " " + setting.key);
    // Exactly one element proves that the text was one JSON value. "1, 2" becomes "[1, 2]" with
    // two elements and is refused, and an empty value gives an empty array and is refused too.
    if (!wrapped.isArray() || wrapped.arrayValue().getSize() != 1)
        throw ProbeError ("bad JSON in " + setting.option + " " + setting.key);
    const Vantor::Variant value = wrapped.arrayValue()[0];
    const Vantor::Result result = setting.option == "--session" ? processor.setSessionMetadataValue (key, value)
                                                                : processor.setMetadataValue (key, value);
    if (!result.isOk())
        throw ProbeError (setting.option + " " + setting.key + " refused: " + result.getMessage().getCharPointer());
}

/** The cabinet engines render their responses on a worker; waiting for them keeps a render's bytes independent of
    the worker's timing. */
void waitForCabinetRenders (TessivarAudioProcessor& processor)
{
    // Waits on eight engines in turn: two simulators, two cabinets in each, two channels per
    // cabinet.
    for (CabSimulator* simulator : { &processor.cabSimA, &processor.cabSimB })
        for (int cabinet = 0; cabinet < 2; ++cabinet)
            for (int channel = 0; channel < 2; ++channel)
                simulator->getEngine (cabinet, channel).waitForPendingRender();
}

/** The message-thread work the live application runs between blocks: parameter values written on the audio thread
    reach the program and the host, and events the audio thread queued run. */
void runMessageThreadWork (TessivarAudioProcessor& processor)
{
    // The wait comes first, so the steps after it do not run while a cabinet response requested
    // earlier is still being worked out.
    waitForCabinetRenders (processor);
    processor.flushParameterMirror();
    processor.dispatchAudioThreadEvents();
    processor.refreshAmpCabinetLocks();
    processor.applyPendingCabinetFollow();
}

void writeTextFile (const std::string& path, const std::string& text)
{
    const Vantor::Result written = Vantor::AtomicFileWriter::replaceWithData (
        Vantor::File (Vantor::String (path.c_str())), text.data(), static_cast<int64_t> (text.size()));
    if (!written.isOk())
        throw ProbeError ("cannot write " + path + ": " + written.getMessage().getCharPointer());
}

// JUCE takes a program for a standalone application when its createInstance pointer is not null.
// Only the address of this function matters for that, so it has no application to return.
juce::JUCEApplicationBase* createNoApplication()
{
    return nullptr;
}

/** The processor state as the settings file stores it under "filterState": the base-64 text of the state block. */
std::string savedStateText (TessivarAudioProcessor& processor)
{
    // The counterpart of the base-64 branch in restoreState, so a file written by --save-state can
    // be given to --state.
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block.toBase64Encoding().toStdString();
}

/** The processor with the state, bank program and settings of the options applied, as the holder hands it over. */
void applyOptions (TessivarAudioProcessor& processor, const RenderOptions& options)
{
    // Each step works on top of the one before: the state, then the bank program, then the single
    // settings in their order. In another order a restored state or a selected program could
    // overwrite a setting.
    if (!options.state.empty())
        restoreState (processor, options.state);
    if (!options.bank.empty())
        selectBankProgram (processor, options.bank, options.program);
    for (const Setting& setting : options.settings)
        applySetting (processor, setting);
    // Also run when nothing is rendered, so that a saved state includes what the settings left
    // pending.
    runMessageThreadWork (processor);
}

/** --save-state without --in: the options applied, the state written, nothing rendered. */
int saveStateOnly (const RenderOptions& options)
{
    // Set before the processor is constructed, because its constructor may already ask whether it
    // runs standalone.
    if (options.asStandalone)
        juce::JUCEApplicationBase::createInstance = &createNoApplication;
    // Declared outside the block so that the text outlives the processor, which is gone before the
    // file is written.
    std::string text;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        TessivarAudioProcessor processor;
        applyOptions (processor, options);
        text = savedStateText (processor);
    }
    if (options.asStandalone)
        juce::JUCEApplicationBase::createInstance = nullptr;
    writeTextFile (options.saveState, text);
    return 0;
}

} // namespace

// Checks the options, the audio file and the MIDI list before it builds a processor, then renders
// block by block into memory and writes files only at the end. Errors leave as ProbeError; the
// return value 0 means that every requested file was written.
int runRenderCommand (const std::vector<std::string>& arguments)
{
    const RenderOptions options = parseRenderOptions (arguments);
    if (options.input.empty())
        return saveStateOnly (options);

    Audio input;
    std::string error;
    if (!readWav (options.input, input, error))
        throw ProbeError (error);
    // An exact comparison is enough because WAV rates are whole numbers. A rate of 0 counts as not
    // given.
    if (options.rate != 0.0 && options.rate != static_cast<double> (input.sampleRate))
        throw ProbeError ("--rate " + floatJson (options.rate) + " differs from the file's " +
                          std::to_string (input.sampleRate) + " Hz (resample the file first)");
    const double rate = static_cast<double> (input.sampleRate);
    const long long inputFrames = input.numFrames();
    // The tail is rounded to whole frames: 96000 frames at 48000 Hz with a tail of 0.5 seconds
    // give 96000 + 24000 = 120000.
    const long long totalFrames = inputFrames + static_cast<long long> (std::llround (options.tail * rate));
    // The limit is 2147483647 frames, the largest 32-bit signed count, or about 12.4 hours at
    // 48000 Hz.
    if (totalFrames > (1LL << 31) - 1)
        throw ProbeError ("the render is too long");
    const std::vector<TimedMidi> midiEvents =
        options.midi.empty() ? std::vector<TimedMidi>() : readMidiEvents (options.midi, totalFrames);

    if (options.asStandalone)
        juce::JUCEApplicationBase::createInstance = &createNoApplication;

    Audio output;
    output.sampleRate = input.sampleRate;
    // Sized in full before the loop, which then writes by absolute frame and never grows the
    // vectors.
    output.samples.assign (static_cast<size_t> (options.outputs),
                           std::vector<double> (static_cast<size_t> (totalFrames)));
    std::string dump;
    std::string savedState;
    {
        // Must come before the processor and is destroyed after it; the output, dump and state
        // texts live outside this block for use afterwards.
        const juce::ScopedJuceInitialiser_GUI juce;
        TessivarAudioProcessor processor;
        applyOptions (processor, options);

        // As the player prepares it: the channel layout, then the rate and block size.
        processor.setPlayConfigDetails (options.inputs, options.outputs, rate, options.block);
        processor.prepareToPlay (rate, options.block);
        // Preparing may request new cabinet responses at this rate, so the wait is repeated before
        // the first block.
        waitForCabinetRenders (processor);

        // processBlock works in place, so the buffer needs room for the larger side: 1 input and 2
        // outputs need 2 channels.
        const int numChannels = std::max (options.inputs, options.outputs);
        juce::AudioBuffer<float> buffer (numChannels, options.block);
        juce::MidiBuffer midi;
        // Carries on from block to block, so each event is delivered once.
        size_t nextEvent = 0;
        for (long long start = 0; start < totalFrames; start += options.block)
        {
            // The last block may be short: 1000 frames in blocks of 512 run as 512 and then 488.
            const int count = static_cast<int> (std::min<long long> (options.block, totalFrames - start));
            // The last flag keeps the existing memory when a block is shorter. Old samples are
            // neither kept on purpose nor wiped, so the clear that follows is needed to remove the
            // previous output.
            buffer.setSize (numChannels, count, false, false, true);
            buffer.clear();
            // Whatever the loops do not reach stays silent: the tail after the file's end, and the
            // second input when a mono file is run with two. With one input, a stereo file
            // supplies just its first channel.
            for (int channel = 0; channel < options.inputs && channel < input.numChannels(); ++channel)
                for (int i = 0; i < count && start + i < inputFrames; ++i)
                    buffer.setSample (
                        channel, i,
                        static_cast<float> (
                            input.samples[static_cast<size_t> (channel)][static_cast<size_t> (start + i)]));

            midi.clear();
            // Offsets in a MidiBuffer count from the block's start: with blocks of 512, frame 1000
            // falls in the block that starts at 512 and gets offset 488. An event exactly at start
            // + count waits for the next block.
            for (; nextEvent < midiEvents.size() && midiEvents[nextEvent].frame < start + count; ++nextEvent)
                midi.addEvent (midiEvents[nextEvent].message, static_cast<int> (midiEvents[nextEvent].frame - start));

            processor.processBlock (buffer, midi);

            // The buffer now holds the output in place of the input. With two inputs and one
            // output the second channel is left out.
            for (int channel = 0; channel < options.outputs; ++channel)
                for (int i = 0; i < count; ++i)
                    output.samples[static_cast<size_t> (channel)][static_cast<size_t> (start + i)] =
                        buffer.getSample (channel, i);
            // Run after every block, the last one included, so the dump and the saved state see
            // the effects of the whole render.
            runMessageThreadWork (processor);
        }

        // Both texts are taken while the processor still exists, and written once it is gone.
        if (!options.dump.empty())
            dump = renderDump (processor);
        if (!options.saveState.empty())
            savedState = savedStateText (processor);
    }
    if (options.asStandalone)
        juce::JUCEApplicationBase::createInstance = nullptr;

    // The WAV comes last, so a failure to write one of the texts leaves no new audio file.
    if (!options.dump.empty())
        writeTextFile (options.dump, dump);
    if (!options.saveState.empty())
        writeTextFile (options.saveState, savedState);
    if (!writeWav (options.output, output, error))
        throw ProbeError (error);
    return 0;
}

} // namespace probe
