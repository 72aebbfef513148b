// probe delay: a WAV file through the ping-pong delay as the application builds it (0.01 .. 1000 ms, made at
// 44100 Hz, then brought to the file's rate), with parameters set by name and a tempo.

#include "Commands.h"
#include "EffectRunner.h"
#include "PositionalArguments.h"

#include "vantor_dsp/delay/FilteredPingPongDelayEffect.h"

#include <cstdio>

namespace probe
{

// Runs a WAV file through the delay and prints its settings as JSON. Parameter assignments are
// separated from the arguments first, then the file paths, and what remains is parsed as options.
// The delay gets its sample rate, block size, tempo and parameters in that order before its state
// is recorded, and only then is the audio rendered. The report therefore joins values taken before
// the render with others read after it.
int runDelayCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> rest;
    const auto assignments = takeParameterAssignments (arguments, rest);
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, {}, 2, optionArguments);
    const Options options (optionArguments, { "routing", "bpm", "block" }, {});
    const int blockSize = options.integer ("block", 512);
    if (blockSize < 1 || blockSize > 1 << 20)
        throw ProbeError ("--block must lie in 1 .. 1048576");

    const Audio input = readNonEmptyWav (paths[0]);
    // The routing depends on the input as well as on the option, so the file has to be read first.
    const Routing routing = parseRouting (options, input);

    Vantor::FilteredPingPongDelayEffect<double> delay ("Filtered Ping Pong Delay", 0.01, 1000.0, 44100.0f);
    delay.setSampleRate (static_cast<float> (input.sampleRate));
    delay.setBlockSize (blockSize);
    // Without --bpm no tempo is set, and the delay keeps the one it was built with; the state
    // below reports it either way.
    if (options.has ("bpm"))
        delay.setBpm (static_cast<float> (options.number ("bpm")));
    applyParameters (delay, assignments);

    // What the first block will run with.
    const int requested = delay.getRequestedDelay();
    // Filled before the render because processing may move these values; building it later would
    // describe the end of the run instead.
    JsonObject state;
    state.add ("delay", requested)
        .add ("excursion", delay.getExcursion())
        .add ("feedback", delay.getFeedback())
        .add ("dry", delay.getDryLevel())
        .add ("wet", delay.getWetLevel())
        .add ("depth", delay.getModulationDepth())
        .add ("pingPong", delay.isPingPong())
        .add ("tempoSync", delay.isTempoSynced())
        .add ("bpm", static_cast<double> (delay.getBpm()))
        .add ("tailMs", static_cast<double> (delay.getTailTimeInMillis()))
        .add ("waveform", static_cast<int> (delay.getOscillator (0).waveform))
        .add ("oscillatorFrequency", delay.getOscillator (0).frequency)
        .add ("oscillatorIncrement", delay.getOscillator (0).increment)
        .add ("highPass", filterJson (delay.getFilter (0)))
        .add ("lowPass", filterJson (delay.getFilter (2)))
        .add ("processingMode", static_cast<int> (delay.getProcessingMode()));

    const Audio output = runEffect (delay, routing, input, blockSize);
    writeWavOrThrow (paths[1], output);

    JsonObject result;
    // The parameters and the three line values are read here, after the render, unlike the state
    // object. Comparing lineDelay with the state's delay shows the line's length at the end of the
    // run beside the one requested at its start.
    result.add ("ok", true)
        .add ("rate", input.sampleRate)
        .add ("frames", input.numFrames())
        .add ("routing", routingName (routing))
        .add ("block", blockSize)
        .add ("parameters", parameterValues (delay))
        .add ("state", state)
        .add ("lineDelay", delay.getLine (0).getDelay())
        .add ("lineCapacity", delay.getLine (0).getCapacity())
        .add ("lineStorage", delay.getLine (0).getStorageSize());
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
