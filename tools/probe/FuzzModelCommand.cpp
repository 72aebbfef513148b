// probe model fuzz: a signal through the wrapped fuzz pedal (or its circuit solver alone) at a given rate and knob set.

#include "Commands.h"
#include "EffectRunner.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "models/WayHugeSwollenPickleMKII.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace probe
{

namespace
{
constexpr double pi = 3.14159265358979323846;

/** "sine:AMP:HZ:SECONDS", "square:AMP:HZ:SECONDS", "pluck:AMP:HZ:SECONDS" (a sine decaying by 60 dB over the length)
    or "silence:SECONDS", at the given rate. */
std::vector<double> makeModelSignal (const std::string& description, double rate)
{
    std::vector<std::string> fields;
    size_t start = 0;
    // Splits at every colon and keeps empty fields, so "sine:0.3:220:0.1" gives four. On the last
    // pass colon is npos and the oversized count makes substr run to the end of the text. At least
    // one field is stored even for an empty description, which keeps fields[0] valid.
    for (;;)
    {
        const size_t colon = description.find (':', start);
        fields.push_back (description.substr (start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    const std::string& kind = fields[0];
    const bool silence = kind == "silence";
    // The count depends on the kind: two fields for silence, four for the rest. Passing this test
    // is what makes reading fields[1] and fields[2] below valid.
    if (silence ? fields.size() != 2 : fields.size() != 4 || (kind != "sine" && kind != "square" && kind != "pluck"))
        throw ProbeError ("--signal must be sine|square|pluck:AMP:HZ:SECONDS or silence:SECONDS, got '" + description +
                          "'");
    const double seconds = parseNumber (fields.back(), "--signal length");
    const double length = std::round (seconds * rate);
    // Written as a negated range so that NaN fails too, before the cast to size_t. For example,
    // 0.1 s at 44100 Hz gives 4410 samples.
    if (!(length >= 1.0 && length <= 1e8))
        throw ProbeError ("--signal length must give 1 .. 1e8 samples");
    std::vector<double> signal (static_cast<size_t> (length), 0.0);
    if (silence)
        return signal;
    const double amplitude = parseNumber (fields[1], "--signal amplitude");
    const double hz = parseNumber (fields[2], "--signal frequency");
    for (size_t n = 0; n < signal.size(); ++n)
    {
        // The phase is computed from n each time instead of being accumulated, so rounding errors
        // do not add up over a long signal.
        const double s = std::sin (2.0 * pi * hz * static_cast<double> (n) / rate);
        // The square takes the sign of the sine, with zero counted as positive, so its first
        // sample is +amplitude. The pluck's factor is 10^(-3n/length): 1 at the start, about 0.032
        // halfway and close to 0.001 at the end.
        if (kind == "sine")
            signal[n] = amplitude * s;
        else if (kind == "square")
            signal[n] = s >= 0.0 ? amplitude : -amplitude;
        else
            signal[n] = amplitude * s * std::pow (10.0, -3.0 * static_cast<double> (n) / length);
    }
    return signal;
}

// Compares names exactly, case included, and throws instead of returning a marker, so callers can
// use the index directly. The list of known names is complete only when the loop runs out, which
// is the one case that prints it.
int parameterIndexByName (const VantorLib::WayHugeSwollenPickleMKII& model, const std::string& name)
{
    std::string known;
    for (int i = 0; i < model.getNumParameters(); ++i)
    {
        const char* parameter = model.getParameterRecord (i)->name;
        if (name == parameter)
            return i;
        known += (known.empty() ? "" : ", ") + std::string (parameter);
    }
    throw ProbeError ("unknown parameter '" + name + "' (the model has " + known + ")");
}
} // namespace

int runFuzzModelCommand (const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments[0] != "fuzz")
        throw ProbeError ("model: the models are: fuzz");
    std::vector<std::string> rest;
    // The model name in arguments[0] is skipped. Parameter assignments are taken out first,
    // because the option parser below knows only its fixed list of names.
    const auto assignments =
        takeParameterAssignments (std::vector<std::string> (arguments.begin() + 1, arguments.end()), rest);
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, { "solver" }, 1, optionArguments);
    const Options options (optionArguments, { "rate", "block", "signal", "wav-in", "trace" }, { "solver" });

    const bool solverOnly = options.flag ("solver");
    const int blockSize = options.integer ("block", 512);
    // The block size is the step of the processing loop; with 0 the position would never advance.
    if (blockSize < 1)
        throw ProbeError ("--block must be at least 1");

    std::vector<double> input;
    // An explicit --rate wins over the WAV file's own rate, and 44100 applies when neither is
    // given. The samples are not resampled, so overriding the rate changes what the model takes
    // them to be. Only the first channel of the file is used.
    double rate = options.number ("rate", 44100.0);
    if (options.has ("wav-in"))
    {
        const Audio audio = readNonEmptyWav (options.text ("wav-in"));
        input = audio.samples[0];
        if (!options.has ("rate"))
            rate = audio.sampleRate;
    }
    // Checked before the signal is made, because the generator turns seconds into samples with
    // this rate.
    if (!(rate >= 8000.0 && rate <= 768000.0))
        throw ProbeError ("--rate must lie in 8000 .. 768000");
    if (!options.has ("wav-in"))
        input = makeModelSignal (options.text ("signal", "sine:0.3:220:0.1"), rate);

    Vantor::WayHugeSwollenPickleMKII wrapper (static_cast<float> (rate));
    // A reference into the wrapper: parameters are set through the wrapper, while names, values
    // and solver state are read here.
    auto& model = wrapper.getModel();
    JsonObject controls;
    for (const auto& [name, value] : assignments)
        wrapper.setParameterValue (parameterIndexByName (model, name), value);
    // Read back after the assignments, so the report shows the values the model holds, including
    // those of parameters that were not assigned.
    for (int i = 0; i < model.getNumParameters(); ++i)
        controls.add (model.getParameterRecord (i)->name, double (model.getParameterValue (i)));

    // With a trace, one sample per call, so that every sample's iteration count and give-up can be read.
    const bool trace = options.has ("trace");
    const int step = trace ? 1 : blockSize;
    std::vector<double> output (input.size());
    std::vector<double> iterations, giveUps;
    if (trace)
        iterations.reserve (input.size());
    for (size_t position = 0; position < input.size(); position += size_t (step))
    {
        // The last block may be shorter: 4410 samples in blocks of 512 make eight full blocks and
        // one of 314.
        const int n = int (std::min (input.size() - position, size_t (step)));
        // The solver path calls the circuit model directly for each sample and goes around the
        // wrapper's processMono.
        if (solverOnly)
            for (int i = 0; i < n; ++i)
                output[position + size_t (i)] = model.solveSample (input[position + size_t (i)]);
        else
            wrapper.processMono (input.data() + position, output.data() + position, n);
        if (trace)
        {
            // These getters describe only the latest sample, which is why tracing needs a step of
            // 1. There is one iteration count per sample, while giveUps holds just the positions
            // of the samples that were reset.
            iterations.push_back (model.getLastIterationCount());
            if (model.lastSampleWasReset())
                giveUps.push_back (double (position));
        }
    }

    Audio audio;
    // The WAV file gets the rate rounded to whole hertz; the JSON output keeps the exact number.
    audio.sampleRate = int (std::lround (rate));
    audio.samples.push_back (output);
    writeWavOrThrow (paths[0], audio);

    double peakIn = 0.0, peakOut = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
    {
        peakIn = std::max (peakIn, std::abs (input[i]));
        peakOut = std::max (peakOut, std::abs (output[i]));
    }
    if (trace)
    {
        JsonObject traced;
        traced.add ("rate", rate).add ("solverOnly", solverOnly).add ("input", input).add ("output", output);
        traced.add ("iterations", iterations).add ("giveUps", giveUps);
        // The model exposes plain arrays, so the lengths come from its own constants numComponents
        // and numNodes.
        traced.add ("components",
                    std::vector<double> (model.getComponents(), model.getComponents() + model.numComponents));
        traced.add ("referenceNodeVoltages", std::vector<double> (model.getReferenceNodeVoltages(),
                                                                  model.getReferenceNodeVoltages() + model.numNodes));
        std::ofstream file (options.text ("trace"), std::ios::binary);
        file << traced.text() << "\n";
        // One test after the write also covers a file that could not be opened, since such a
        // stream stays in its failed state.
        if (!file)
            throw ProbeError ("cannot write " + options.text ("trace"));
    }

    // Printed last, after the WAV file and the optional trace, so an exception in an earlier step
    // leaves no "ok" on the output.
    JsonObject result;
    result.add ("ok", true)
        .add ("model", "fuzz")
        .add ("rate", rate)
        .add ("frames", int (input.size()))
        .add ("solverOnly", solverOnly)
        .add ("controls", controls)
        .add ("peakIn", peakIn)
        .add ("peakOut", peakOut);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
