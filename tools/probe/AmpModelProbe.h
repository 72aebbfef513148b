/*
 * Renders one WAV's first channel through an amp-model wrapper and describes the model as JSON
 * text. runAmpModel drives the whole path: it separates the --set pairs from the paths and
 * options, builds the wrapper at the input's rate, applies the pairs, writes the first dump,
 * processes the samples in place in blocks cut at the events, writes the second dump and hands the
 * samples to writeRender. The dump helpers read their subject through a const reference or pointer
 * and return a new JsonObject or text, so callers can nest the parts or append members. Bad input
 * is reported by throwing ProbeError.
 */
#pragma once

// What the amp-model subcommands of probe model share: the --set assignments, the events file, the dump of records,
// filters, factorizers, stages and the power stage, and the render through a wrapper with --dump before and
// --dump-after after the render.

#include "Commands.h"
#include "Json.h"
#include "JsonInput.h"
#include "PositionalArguments.h"

#include "VantorLib/audio/AudioProcessorLite.h"
#include "VantorLib/stages/CathodyneStage.h"
#include "VantorLib/stages/HDFullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"
#include "VantorLib/tables/SplineTable.h"
#include "vantor_core/json/JSONParser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace probe::ampmodel
{

// One parameter change during the render. readEvents delivers these with sample >= 0 and in
// ascending order, and the block loop in runAmpModel relies on both.
struct Event
{
    // Zero-based position in the input; the change takes effect before this sample is processed.
    // An event at or past the input's length is not applied.
    long long sample;
    int index;
    float value;
};

// The count must not exceed the array's length, which the bare pointer cannot tell.
inline std::vector<double> values (const double* array, int count)
{
    return std::vector<double> (array, array + count);
}

/** "i=v" of --set: any index (the wrapper ignores those outside the model) and any value, NaN included. */
inline std::pair<int, float> assignment (const std::string& text)
{
    // Splits at the first '=': "3=0.5" gives index 3 and value 0.5, while "=0.5" is refused
    // because no index stands before the sign.
    const size_t equals = text.find ('=');
    if (equals == std::string::npos || equals == 0)
        throw ProbeError ("--set needs index=value, got '" + text + "'");
    // Read as a double first, so that "2.5" can be refused below instead of being cut to 2.
    const double index = parseNumber (text.substr (0, equals), "--set index");
    // The condition is negated as a whole so that NaN, for which the comparisons are false, is
    // refused too. The bound keeps the cast to int in range.
    if (!(index == std::floor (index) && std::abs (index) <= 2147483647.0))
        throw ProbeError ("--set index must be an integer, got '" + text + "'");
    return { static_cast<int> (index), static_cast<float> (parseNumber (text.substr (equals + 1), "--set value")) };
}

/** The events file: a JSON array of {"sample": n, "index": i, "value": v}, sorted by sample (stable). */
inline std::vector<Event> readEvents (const std::string& path)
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
        // Negated as a whole so that a NaN is refused along with values such as -1 or 10.5. The
        // value member has no such check.
        if (!(sample >= 0.0 && sample == std::floor (sample) && index == std::floor (index)))
            throw ProbeError (path + ": sample must be a whole number >= 0 and index a whole number");
        events.push_back ({ static_cast<long long> (sample), static_cast<int> (index),
                            static_cast<float> (numberMember (e, "value")) });
    }
    // Events on the same sample keep the order of the file, so of two changes to one index the
    // later one in the file is applied last.
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b) { return a.sample < b.sample; });
    return events;
}

// A filter of a given order has order + 1 coefficients in each of the four arrays, so order 2
// reads three from each. The order passed must therefore match the filter's class. With hasZs
// false the Zs member is left out, not written as 0.
template <typename Filter>
JsonObject filterDump (const char* className, const Filter& filter, int order, double zs, bool hasZs)
{
    JsonObject result;
    result.add ("class", className)
        .add ("order", order)
        .add ("rate", static_cast<double> (filter.getSampleRate()))
        .add ("analogDenominator", values (filter.getAnalogDenominator(), order + 1))
        .add ("analogNumerator", values (filter.getAnalogNumerator(), order + 1))
        .add ("digitalDenominator", values (filter.getDigitalDenominator(), order + 1))
        .add ("digitalNumerator", values (filter.getDigitalNumerator(), order + 1));
    if (hasZs)
        result.add ("Zs", zs);
    return result;
}

/** A factorized filter: its arrays (with its Zs unless hasZs is false), knobs and the factorizer's state. */
template <typename Factorizer>
JsonObject factorizedDump (const char* className, const Factorizer& factorizer, int order, double zs, bool hasZs = true)
{
    // The factorizer must already hold a filter, as its pointer is dereferenced at once.
    const auto& filter = *factorizer.getFilter();
    JsonObject result = filterDump (className, filter, order, zs, hasZs);
    std::vector<double> knobs;
    for (int k = 0; k < filter.getNumParameters(); ++k)
        knobs.push_back (filter.getParameter (k));
    // These members get an object of their own because filterDump has already added a "rate" for
    // the filter; the two rates can then be compared in the dump.
    JsonObject f;
    f.add ("crossfadeLength", factorizer.getCrossfadeLength())
        .add ("rate", static_cast<double> (factorizer.getSampleRate()))
        .add ("pending", factorizer.hasPendingCoefficients())
        .add ("crossfading", factorizer.isCrossfading())
        .add ("sections", factorizer.getActiveCount());
    result.add ("knobs", knobs).add ("factorizer", f);
    return result;
}

// The JSON array carries no names, so its order is the contract with whoever reads the dump: vg,
// vp, vk, vo. The "state" array of triodeDump puts vk before vp.
inline std::vector<double> nodes (const VantorLib::HDFullyBypassedCathodeTriodeStage::NodeVoltages& v)
{
    return { v.vg, v.vp, v.vk, v.vo };
}

// Idle, last and previous voltages all pass through nodes, so they can be compared element by
// element. The companions are listed as gridPlate, cathode, coupling.
inline JsonObject newtonDump (const VantorLib::HDFullyBypassedCathodeTriodeStage& s)
{
    const auto& h = s.getHistories();
    JsonObject result;
    result.add ("outputImpedance", s.getOutputImpedance())
        .add ("outputScale", s.getOutputScale())
        .add ("rate", s.getSampleRate())
        .add ("idle", nodes (s.getInitialNodeVoltages()))
        .add ("last", nodes (s.getNodeVoltages()))
        .add ("previous", nodes (s.getPreviousNodeVoltages()))
        .add ("companions", std::vector<double>{ h.gridPlate, h.cathode, h.coupling });
    return result;
}

// Works for any stage type that offers these getters. The "state" array is ordered vg, vk, vp, ip,
// ig, and "blocker" holds the previous input before the previous output.
template <typename Stage>
JsonObject triodeDump (const Stage& s)
{
    JsonObject result;
    result.add ("outputImpedance", s.getOutputImpedance())
        .add ("gridResistance", s.getGridResistance())
        .add ("plateResistance", s.getPlateResistance())
        .add ("cathodeResistance", s.getCathodeResistance())
        .add ("plateLoadResistance", s.getPlateLoadResistance())
        .add ("supplyVoltage", s.getSupplyVoltage())
        .add ("outputScale", s.getOutputScale())
        .add ("rate", s.getSampleRate());
    const auto& status = s.getStatus();
    const auto& blocker = s.getDCBlocker();
    result.add ("state", std::vector<double>{ status.vg, status.vk, status.vp, status.ip, status.ig })
        .add ("blocker", std::vector<double>{ blocker.previousInput, blocker.previousOutput });
    return result;
}

// Summarizes a curve by its ends and spacing instead of listing its points. A null table is a
// valid argument and gives only a count of 0, so callers need no check of their own.
inline JsonObject tableDump (const VantorLib::SplineTable* table)
{
    JsonObject result;
    if (table == nullptr)
        return result.add ("count", 0);
    const auto& t = table->interpolator;
    const int n = t.getCount();
    // Needs at least two points, since X[1] and X[n - 1] are read. The step is the first gap only,
    // so it describes the whole table just when the points are evenly spaced.
    return result.add ("count", n)
        .add ("firstX", t.getX()[0])
        .add ("lastX", t.getX()[n - 1])
        .add ("step", t.getX()[1] - t.getX()[0])
        .add ("firstY", t.getY()[0]);
}

// The settings come first, then "curves", keyed by tube type, then by side, then by table.
inline JsonObject powerDump (const VantorLib::ParametricPushPullPentodeCoupledStages& p)
{
    JsonObject result;
    result.add ("mainBias", p.bias.load())
        .add ("pushBias", p.pushTrim.load())
        .add ("pullBias", p.pullTrim.load())
        .add ("biasOffset", p.commonTrim.load())
        .add ("pullGain", p.pullDriveFactor.load())
        .add ("type", static_cast<int> (p.selectedType.load()))
        .add ("rate", p.getSampleRate());
    JsonObject curves;
    // The position in this list is the index given to getPair, so the order must match the pairs'
    // order and the length must match the loop's bound of 4.
    const char* names[] = { "el34", "gc6l6", "kt88", "kt77" };
    // Stops at the first type without plate voltage tables, so later types are left out as well.
    // The bound is tested first, which keeps getPair from being called with 4.
    for (int type = 0; type < 4 && p.getPair (type)->hasPlateVoltageTables(); ++type)
    {
        const auto* pair = p.getPair (type);
        JsonObject sides;
        for (int side = 0; side < 2; ++side)
        {
            const auto& stage = side == 0 ? pair->getPushStage() : pair->getPullStage();
            JsonObject tables;
            tables.add ("gridCurrent", tableDump (stage.getGridCurrentTable()))
                .add ("screenCurrent", tableDump (stage.getScreenCurrentTable()))
                .add ("plateVoltage", tableDump (stage.getPlateVoltageTable()));
            sides.add (side == 0 ? "push" : "pull", tables);
        }
        curves.add (names[type], sides);
    }
    return result.add ("curves", curves);
}

// Returned by value, so a caller can append members of its own, as the SVT dump does with the DC
// blocker.
inline JsonObject cathodyneDump (const VantorLib::CathodyneStage& s)
{
    JsonObject result;
    result.add ("outputImpedance", s.getOutputImpedance())
        .add ("cathodeOutputImpedance", s.getCathodeOutputImpedance())
        .add ("outputNode", static_cast<int> (s.getOutputNode()))
        .add ("rate", s.getSampleRate());
    return result;
}

/** The records of a lite processor (a model or its wrapper) as a JSON array of {index, value, default, name}. */
template <typename Processor>
std::string recordsText (const Processor& m)
{
    // The array is joined by hand, with a comma before each record but the first; a processor with
    // no parameters gives "[]".
    std::string text = "[";
    for (int i = 0; i < m.getNumParameters(); ++i)
    {
        const auto* r = m.getParameterRecord (i);
        JsonObject record;
        record.add ("index", static_cast<int> (r->index))
            .add ("value", static_cast<double> (r->value.load()))
            .add ("default", static_cast<double> (r->defaultValue));
        // A record without a name has no "name" member, so readers must treat it as optional.
        if (r->name != nullptr)
            record.add ("name", r->name);
        text += (i == 0 ? "" : ",") + record.text();
    }
    return text + "]";
}

/** The dump's text: the records of the model (an array of objects) first, then the members given. */
inline std::string dumpWithRecords (const VantorLib::AudioProcessorLite<double>& m, const JsonObject& members)
{
    // substr (1) drops the opening brace of the members' text, and its closing brace ends the
    // whole object: {"a": 1} becomes "a": 1} after the records. The members must not be empty, or
    // a comma would stand right before the closing brace.
    return "{\"records\": " + recordsText (m) + ", " + members.text().substr (1);
}

/** The dump's text of an amp model: its records, then extraMembers (text of members, each followed by ", "), then
    the model's rate, mode, channel and output gain, its filters, stages and power stage. */
template <typename Model>
std::string modelDumpText (const Model& m, const std::string& extraMembers, const JsonObject& filters,
                           const JsonObject& stages)
{
    JsonObject result;
    result.add ("rate", static_cast<double> (m.getSampleRate()))
        .add ("mode", static_cast<int> (m.getProcessingMode()))
        .add ("channel", m.getChannel())
        .add ("outputGain", m.getOutputGain())
        .add ("filters", filters)
        .add ("stages", stages)
        .add ("power", powerDump (m.getPowerStage()));
    // Splices as dumpWithRecords does. extraMembers goes in unchanged, so it must be empty or end
    // with ", " to keep the JSON valid.
    return "{\"records\": " + recordsText (m) + ", " + extraMembers + result.text().substr (1);
}

/** probe model NAME [--set i=v]... [--events F] [--block N] [--dump F] [--dump-after F] [--raw-output F] in.wav
    out.wav through the wrapper; dump (const Model&) or dump (const Wrapper&) gives the dump's text. */
/** Writes a mono render as a WAV at the given rate and prints its summary as JSON: ok, model, rate, frames, the extra
    counts, finite and peakOut. Returns the command's exit status. */
template <typename Rate>
int writeRender (const std::string& path, Rate sampleRate, const std::vector<double>& samples, const std::string& name,
                 const std::vector<std::pair<std::string, int>>& extraCounts = {})
{
    Audio output;
    output.sampleRate = sampleRate;
    output.samples.push_back (samples);
    // Written before the summary is printed, so a failed write throws and no "ok" line appears.
    writeWavOrThrow (path, output);

    double peak = 0.0;
    bool finite = true;
    for (double y : samples)
    {
        // A NaN sample leaves the peak as it was, because std::max keeps its first argument when
        // the comparison is false. Only the finite flag reveals it; an infinite sample shows in
        // both.
        peak = std::max (peak, std::abs (y));
        finite = finite && std::isfinite (y);
    }
    JsonObject result;
    result.add ("ok", true)
        .add ("model", name)
        .add ("rate", static_cast<double> (sampleRate))
        .add ("frames", static_cast<int> (samples.size()));
    for (const auto& [key, count] : extraCounts)
        result.add (key, count);
    result.add ("finite", finite).add ("peakOut", peak);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

// Wrapper must be constructible from a float rate and offer setParameterValue, processMono and,
// for dumps that take the model, getModel.
template <typename Wrapper, typename Dump>
int runAmpModel (const std::vector<std::string>& arguments, const char* name, Dump dump)
{
    std::vector<std::pair<int, float>> sets;
    std::vector<std::string> rest;
    // Starts at 1 because the first argument is the model's name, which the caller also passes as
    // name.
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        // Taken out before Options sees the arguments, since --set may be repeated and is not
        // among the options named below.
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
    const Options options (optionArguments, { "events", "block", "dump", "dump-after", "raw-output" }, {});
    const int block = options.integer ("block", 512);
    // The lower bound also keeps the render loop moving: with a block of 0 the end would equal the
    // position and the loop would not finish.
    if (block < 1 || block > 1 << 16)
        throw ProbeError ("--block must lie in 1 .. 65536");
    const std::vector<Event> events =
        options.has ("events") ? readEvents (options.text ("events")) : std::vector<Event>{};

    const Audio input = readNonEmptyWav (paths[0]);
    Wrapper wrapper (static_cast<float> (input.sampleRate));
    // Applied in command-line order, so a repeated index ends with its last assignment, and before
    // the first dump, which therefore shows their effect.
    for (const auto& [index, value] : sets)
        wrapper.setParameterValue (index, value);

    // Captures by reference and calls dump anew each time, so the same lambda yields the state
    // before and after the render.
    const auto writeDump = [&] (const char* option)
    {
        if (!options.has (option))
            return;
        std::ofstream file (options.text (option), std::ios::binary);
        // Decided at compile time from the parameter type of dump: a function taking the wrapper,
        // such as svtModelDump, gets the wrapper, and one taking the model gets getModel().
        if constexpr (std::is_invocable_v<Dump, const Wrapper&>)
            file << dump (wrapper) << "\n";
        else
            file << dump (wrapper.getModel()) << "\n";
        // Also catches a file that could not be opened, as writing to such a stream leaves it in a
        // failed state.
        if (!file)
            throw ProbeError ("cannot write " + options.text (option));
    };
    writeDump ("dump");

    // Blocks of the given size, cut at every event's sample, the events applied before that sample.
    std::vector<double> samples (input.samples[0].begin(), input.samples[0].end());
    const long long total = static_cast<long long> (samples.size());
    size_t next = 0;
    for (long long position = 0; position < total;)
    {
        // Applies everything due by now, several events on one sample included. next only moves
        // forward, which is why the events must be sorted.
        while (next < events.size() && events[next].sample <= position)
        {
            wrapper.setParameterValue (events[next].index, events[next].value);
            ++next;
        }
        // With a block of 512 and an event at 700 the blocks are 0 to 512, 512 to 700 and 700 to
        // 1212, so the block grid restarts at the event. The next event lies past the position
        // after the loop above, so each block holds at least one sample.
        long long end = std::min (total, position + block);
        if (next < events.size())
            end = std::min (end, events[next].sample);
        wrapper.processMono (samples.data() + position, samples.data() + position, static_cast<int> (end - position));
        position = end;
    }

    writeDump ("dump-after");

    // --raw-output F: the rendered samples in full precision, as little-endian doubles.
    if (options.has ("raw-output"))
    {
        std::ofstream file (options.text ("raw-output"), std::ios::binary | std::ios::trunc);
        file.write (reinterpret_cast<const char*> (samples.data()),
                    static_cast<std::streamsize> (samples.size() * sizeof (double)));
        if (!file)
            throw ProbeError ("cannot write " + options.text ("raw-output"));
    }

    // The events count is the number read from the file, including those past the end of the
    // input.
    return writeRender (paths[1], input.sampleRate, samples, name, { { "events", static_cast<int> (events.size()) } });
}

} // namespace probe::ampmodel
