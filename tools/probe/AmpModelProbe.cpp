/*
 * Renders the first channel of a WAV file through a model reached only through a RenderTarget, and
 * prints a one-line JSON summary. Settings from the command line go in first, then the optional
 * dump is taken, then the audio is processed in place, block by block, with timed parameter events
 * between blocks. Bad input raises ProbeError, so the summary appears only after the output has
 * been written.
 */
#include "AmpModelProbe.h"

#include "JsonInput.h"
#include "PositionalArguments.h"

#include "vantor_core/json/JSONParser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace probe::ampmodel
{

namespace
{
// One timed parameter change; readEvents hands these over in ascending sample order, which the
// render loop relies on.
struct Event
{
    long long sample;
    int index;
    float value;
};

/** "i=v" of --set: any index (the wrapper ignores those outside the model) and any value, NaN included. */
std::pair<int, float> assignment (const std::string& text)
{
    // "3=0.5" gives index 3 and value 0.5; a missing "=" or an empty index is refused here.
    const size_t equals = text.find ('=');
    if (equals == std::string::npos || equals == 0)
        throw ProbeError ("--set needs index=value, got '" + text + "'");
    const double index = parseNumber (text.substr (0, equals), "--set index");
    // The negated test also refuses NaN, which fails every comparison, and the bound keeps the
    // cast to int in range.
    if (!(index == std::floor (index) && std::abs (index) < 1e6))
        throw ProbeError ("--set index must be an integer, got '" + text + "'");
    return { static_cast<int> (index), static_cast<float> (parseNumber (text.substr (equals + 1), "--set value")) };
}

/** The events file: a JSON array of {"sample": n, "index": i, "value": v}, sorted by sample (stable). */
std::vector<Event> readEvents (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    if (!file)
        throw ProbeError ("cannot read " + path);
    std::stringstream text;
    text << file.rdbuf();
    Vantor::Variant parsed;
    const auto result = Vantor::JSONParser::parse (Vantor::String (text.str().c_str()), parsed);
    if (!result.isOk() || !parsed.isArray())
        throw ProbeError (path + ": the events must be a JSON array of {sample, index, value}");
    std::vector<Event> events;
    for (const Vantor::Variant& e : parsed.arrayValue())
    {
        if (!e.isObject())
            throw ProbeError (path + ": every event must be an object");
        const double sample = numberMember (e, "sample"), index = numberMember (e, "index");
        // Written as a negated conjunction so that a NaN sample or index is refused too.
        if (!(sample >= 0.0 && sample == std::floor (sample) && index == std::floor (index)))
            throw ProbeError (path + ": sample must be a whole number >= 0 and index a whole number");
        events.push_back ({ static_cast<long long> (sample), static_cast<int> (index),
                            static_cast<float> (numberMember (e, "value")) });
    }
    // Events at the same sample keep their file order, so the later entry is applied last.
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b) { return a.sample < b.sample; });
    return events;
}

} // namespace

int runLiteModelRender (const std::vector<std::string>& arguments, const char* modelName,
                        const std::function<RenderTarget (float)>& make)
{
    std::vector<std::pair<int, float>> sets;
    std::vector<std::string> rest;
    // Pulls out each --set with its value, since it may be repeated; the rest goes on to the
    // positional and option parsing. Scanning starts at the second argument.
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        if (arguments[i] == "--set")
        {
            if (i + 1 >= arguments.size())
                throw ProbeError ("--set needs index=value");
            sets.push_back (assignment (arguments[++i]));
        }
        else
            rest.push_back (arguments[i]);
    }
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, {}, 2, optionArguments);
    const Options options (optionArguments, { "events", "block", "dump" }, {});
    const int block = options.integer ("block", 512);
    if (block < 1 || block > 1 << 16)
        throw ProbeError ("--block must lie in 1 .. 65536");
    const std::vector<Event> events =
        options.has ("events") ? readEvents (options.text ("events")) : std::vector<Event>{};

    const Audio input = readNonEmptyWav (paths[0]);
    RenderTarget target = make (static_cast<float> (input.sampleRate));
    // Applied in command-line order, so a repeated index gets its last value last.
    for (const auto& [index, value] : sets)
        target.setParameter (index, value);

    // The dump shows the model after the --set values but before any event or audio has reached
    // it.
    if (options.has ("dump"))
    {
        std::ofstream file (options.text ("dump"), std::ios::binary);
        file << target.dump() << "\n";
        if (!file)
            throw ProbeError ("cannot write " + options.text ("dump"));
    }

    // Blocks of the given size, cut at every event's sample, the events applied before that sample.
    std::vector<double> samples (input.samples[0].begin(), input.samples[0].end());
    const long long total = static_cast<long long> (samples.size());
    size_t next = 0;
    for (long long position = 0; position < total;)
    {
        // Applies every event that is due, so the next one left lies strictly after position and
        // the block below is never empty.
        while (next < events.size() && events[next].sample <= position)
        {
            target.setParameter (events[next].index, events[next].value);
            ++next;
        }
        // With 1200 frames, a block of 512 and an event at 700, the blocks are 0-512, 512-700 and
        // 700-1200. An event at or past the last frame is never applied, though the summary still
        // counts it.
        long long end = std::min (total, position + block);
        if (next < events.size())
            end = std::min (end, events[next].sample);
        target.process (samples.data() + position, static_cast<int> (end - position));
        position = end;
    }

    Audio output;
    output.sampleRate = input.sampleRate;
    output.samples.push_back (samples);
    writeWavOrThrow (paths[1], output);

    double peak = 0.0;
    bool finite = true;
    for (double y : samples)
    {
        // A NaN sample leaves the peak unchanged, because std::max keeps its first argument when
        // the comparison fails; the finite flag is what reveals it.
        peak = std::max (peak, std::abs (y));
        finite = finite && std::isfinite (y);
    }
    JsonObject result;
    result.add ("ok", true)
        .add ("model", modelName)
        .add ("rate", static_cast<double> (input.sampleRate))
        .add ("frames", static_cast<int> (samples.size()))
        .add ("events", static_cast<int> (events.size()))
        .add ("finite", finite)
        .add ("peakOut", peak);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe::ampmodel
