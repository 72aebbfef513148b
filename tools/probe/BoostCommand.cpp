// probe boost: a WAV file through the BrannochReravuZoduzirir head's TS boost, with parameter changes and resets at
// given samples, and a dump of its state after the render.

#include "Commands.h"
#include "Json.h"
#include "NumberFile.h"
#include "PositionalArguments.h"

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTS.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace probe
{
namespace
{
using Boost = VantorLib::BrannochReravuZoduzirirTS;

// Holds either a parameter change or a memory reset, told apart by the sign of index, so both
// kinds share one sorted list and keep their relative order.
struct BoostEvent
{
    // Sample before which the event is applied. Entries made from --set leave it at 0, where it is
    // not read.
    long long at = 0;
    int index = -1; // -1: a memory reset
    float value = 0.0f;
};

std::vector<BoostEvent> readBoostEvents (const std::string& path)
{
    std::ifstream in (path);
    if (!in)
        throw ProbeError ("cannot read " + path);
    std::vector<BoostEvent> events;
    std::string line;
    int number = 0;
    while (std::getline (in, line))
    {
        // Counted before blank lines are skipped, so the number in an error message matches the
        // line in the file.
        ++number;
        std::istringstream words (line);
        std::string at, what, value;
        if (!(words >> at))
            continue;
        // A missing word leaves its string empty; the test for a reset relies on that.
        words >> what >> value;
        const std::string where = path + " line " + std::to_string (number);
        BoostEvent e;
        e.at = parseInteger (at, where);
        if (e.at < 0)
            throw ProbeError (where + ": negative sample");
        // A reset must stand without a value. With one, the word goes on to parseInteger as if it
        // were an index.
        if (what == "reset" && value.empty())
            e.index = -1;
        else
        {
            e.index = parseInteger (what, where);
            e.value = static_cast<float> (parseNumber (value, where));
        }
        events.push_back (e);
    }
    // Stable, so a reset and a change on the same sample are applied in the order of the file.
    std::stable_sort (events.begin(), events.end(),
                      [] (const BoostEvent& a, const BoostEvent& b) { return a.at < b.at; });
    return events;
}

void apply (Boost& boost, const BoostEvent& e)
{
    // Any negative index counts as a reset, and the value is then ignored; this also holds for an
    // index given by --set.
    if (e.index < 0)
        boost.resetMemory();
    else
        boost.setParameterValue (e.index, e.value);
}

// Shared by the tone and level filters, for which parameter 0 is reported as the knob.
JsonObject wrapperState (Boost::Wrapper& wrapper)
{
    JsonObject result;
    result.add ("crossfadeLength", wrapper.getCrossfadeLength())
        .add ("rate", static_cast<double> (wrapper.getSampleRate()))
        .add ("pending", wrapper.hasPendingCoefficients())
        .add ("knob", static_cast<double> (wrapper.getFilter()->getParameter (0)));
    return result;
}

JsonObject dump (Boost& boost)
{
    const auto& s = boost.getClippingStage();
    std::vector<double> parameters;
    for (int i = 0; i < Boost::numParameters; ++i)
        parameters.push_back (boost.getParameterValue (i));
    JsonObject stage;
    // The "states" array has no names in the JSON, so its order must stay fixed: the ground
    // capacitor's voltage, the previous input, output, feedback current and ground current, then
    // the output before the previous one.
    stage.add ("R", s.gainResistance)
        .add ("G", s.gainConductance)
        .add ("R2", s.groundResistance)
        .add ("G2", s.groundConductance)
        .add ("C1", s.groundCapacitance)
        .add ("C2", s.feedbackCapacitance)
        .add ("fs", s.sampleRate)
        .add ("states",
              std::vector<double>{ s.groundCapacitorVoltage, s.previousInput, s.previousOutput,
                                   s.previousFeedbackCurrent, s.previousGroundCurrent, s.outputBeforePrevious })
        .add ("groundLegResistance", s.groundLegResistance)
        .add ("groundCompanionConductance", s.groundCompanionConductance)
        .add ("companionConductances", std::vector<double>{ s.companionConductances[0], s.companionConductances[1] });
    JsonObject result;
    result.add ("parameters", parameters)
        .add ("mode", static_cast<int> (boost.getProcessingMode()))
        .add ("rate", static_cast<double> (boost.getSampleRate()))
        .add ("clippingStage", stage)
        .add ("tone", wrapperState (boost.getToneFilter()))
        .add ("level", wrapperState (boost.getLevelFilter()));
    return result;
}
} // namespace

int runBoostCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> rest;
    std::vector<BoostEvent> sets;
    // Starts at 0, unlike runAmpModel, because no model name precedes the arguments here.
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (arguments[i] != "--set")
        {
            rest.push_back (arguments[i]);
            continue;
        }
        if (i + 1 >= arguments.size())
            throw ProbeError ("--set needs I=V");
        const std::string& assignment = arguments[++i];
        const size_t equals = assignment.find ('=');
        if (equals == std::string::npos || equals == 0)
            throw ProbeError ("--set needs I=V, got '" + assignment + "'");
        BoostEvent e;
        e.index = parseInteger (assignment.substr (0, equals), "--set");
        e.value = static_cast<float> (parseNumber (assignment.substr (equals + 1), "--set"));
        sets.push_back (e);
    }
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, {}, 2, optionArguments);
    const Options options (optionArguments, { "rate", "events", "block", "dump", "raw" }, {});

    const Audio input = readNonEmptyWav (paths[0]);
    // Sets only the rate the boost is told. The samples are not resampled, and the output file
    // keeps the input's rate, so a different value changes the processing but not the length or
    // pitch.
    const double rate = options.number ("rate", input.sampleRate);
    // Negated as a whole so that a NaN is refused as well.
    if (!(rate >= 1000.0 && rate <= 768000.0))
        throw ProbeError ("--rate must lie in 1000 .. 768000");
    const int block = options.integer ("block", 512);
    if (block < 1 || block > 1 << 16)
        throw ProbeError ("--block must lie in 1 .. 65536");
    const std::vector<BoostEvent> events =
        options.has ("events") ? readBoostEvents (options.text ("events")) : std::vector<BoostEvent>{};

    auto boost = std::make_unique<Boost>();
    // Block size and rate are set before the --set values, so these act on a boost already
    // configured for the render. The loop below never passes more than this many samples at once.
    boost->setBlockSize (block);
    boost->setSampleRate (static_cast<float> (rate));
    for (const BoostEvent& e : sets)
        apply (*boost, e);

    // A copy of the first channel, processed in place; further channels of the input are ignored.
    std::vector<double> samples = input.samples.front();
    const long long frames = static_cast<long long> (samples.size());
    size_t next = 0;
    long long at = 0;
    while (at < frames)
    {
        // Relies on the sorted order: everything due at or before this sample is applied, then
        // next stays on the first later event.
        while (next < events.size() && events[next].at <= at)
            apply (*boost, events[next++]);
        // With a block of 512 and an event at 100 the first two blocks are 0 to 100 and 100 to
        // 612. The next event is later than the current sample here, so each block has at least
        // one sample.
        long long end = std::min (frames, at + block);
        if (next < events.size())
            end = std::min (end, events[next].at);
        boost->processMono (samples.data() + at, samples.data() + at, static_cast<int> (end - at));
        at = end;
    }

    Audio output;
    output.sampleRate = input.sampleRate;
    output.samples.push_back (samples);
    writeWavOrThrow (paths[1], output);
    if (options.has ("raw"))
        writeRawDoubles (options.text ("raw"), samples);
    // Taken after the last block, so the filters and the clipping stage show the state the render
    // left behind.
    const JsonObject state = dump (*boost);
    if (options.has ("dump"))
    {
        std::ofstream out (options.text ("dump"));
        out << state.text() << "\n";
        if (!out)
            throw ProbeError ("cannot write " + options.text ("dump"));
    }
    JsonObject result;
    // The rate printed is the one the boost ran at, which differs from the output file's when
    // --rate is given.
    result.add ("frames", static_cast<int> (frames)).add ("rate", rate).add ("block", block);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
