// An amp model's stage filter, by class name: its analog and digital coefficients at a rate, a source impedance
// and knob values, and optionally its impulse response through its own realisation or a factorizing wrapper.

#include "Commands.h"
#include "Json.h"
#include "NumberFile.h"
#include "StageFilterClasses.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace probe
{

const std::vector<StageFilterClass>& stageFilterClasses()
{
    // Built once, on the first call, and constant from then on, so references to its elements stay
    // valid until the program ends. The order of the calls below is the order in which findClass
    // searches and lists the names.
    static const std::vector<StageFilterClass> table = []
    {
        std::vector<StageFilterClass> classes;
        addPeavey5150IIStageFilters (classes);
        addUberschallStageFilters (classes);
        addBrannochReravuZoduzirirPowerAmpFilters (classes);
        addBrannochReravuZoduzirirStageFilters (classes);
        addDiezelVH4StageFilters (classes);
        addAmpegSVTStageFilters (classes);
        addMesaTripleCrownStageFilters (classes);
        return classes;
    }();
    return table;
}

namespace
{
// Searches in table order, so the first of two equal names would win. The reference points into
// the static table and may be kept by the caller. The list of known names is put together only
// after the search has failed.
const StageFilterClass& findClass (const std::string& name)
{
    for (const auto& c : stageFilterClasses())
        if (name == c.name)
            return c;
    std::string known;
    for (const auto& c : stageFilterClasses())
        known += std::string (known.empty() ? "" : ", ") + c.name;
    throw ProbeError ("unknown class " + name + " (known: " + known + ")");
}

std::vector<double> listOf (const double* values, int count)
{
    return std::vector<double> (values, values + count);
}

// The highest index at which either analog polynomial has a nonzero coefficient. With order 3,
// denominator {1, 2, 0, 0} and numerator {0, 1, 4, 0} the result is 2, because the numerator still
// has a term there. The comparison with zero is exact, so a tiny rounding residue counts as a
// term.
int effectiveOrder (const StageFilterInstance& filter)
{
    for (int k = filter.order(); k > 0; --k)
        if (filter.analogDenominator()[k] != 0.0 || filter.analogNumerator()[k] != 0.0)
            return k;
    return 0;
}

// One request: the filter the arguments describe, as the JSON object the command prints.
std::string evaluateStageFilter (const std::vector<std::string>& arguments)
{
    const Options options (arguments,
                           { "class", "rate", "zs", "knobs", "impulse", "via", "impulse-out", "tap", "load" }, {});
    const StageFilterClass& filterClass = findClass (options.text ("class"));
    const double rate = options.number ("rate");
    // The class's own default stands in when --zs is absent; giving --zs to a class that takes
    // none is an error, not a silently ignored value.
    const double zs = options.number ("zs", filterClass.defaultSourceImpedance);
    if (options.has ("zs") && !filterClass.takesSourceImpedance)
        throw ProbeError (std::string (filterClass.name) + " takes no source impedance");
    if ((options.has ("tap") || options.has ("load")) && filterClass.makeAtTap == nullptr)
        throw ProbeError (std::string (filterClass.name) + " takes no --tap or --load");

    std::vector<float> knobs;
    if (options.has ("knobs"))
        for (double v : options.numbers ("knobs"))
            knobs.push_back (static_cast<float> (v));
    // The count must match exactly, so a fixed filter (knobCount 0) accepts no knob values and a
    // filter with three knobs needs all three.
    if (static_cast<int> (knobs.size()) != filterClass.knobCount)
        throw ProbeError (std::string (filterClass.name) + " takes " + std::to_string (filterClass.knobCount) +
                          " knob values");

    std::unique_ptr<StageFilterInstance> filter;
    std::vector<double> load;
    // A class with a tap builder is built from tap and load, and the source impedance is not
    // passed on; the other classes go through make and leave load empty.
    if (filterClass.makeAtTap != nullptr)
    {
        const int tap = options.integer ("tap");
        const std::string loadText = options.text ("load", "default");
        if (loadText == "default")
            load.assign (filterClass.defaultLoad, filterClass.defaultLoad + filterClass.loadValueCount);
        else if (loadText == "inuse")
            load.assign (filterClass.alternativeLoad, filterClass.alternativeLoad + filterClass.loadValueCount);
        else
            load = options.numbers ("load");
        // Mainly for a list typed by the user: the two built-in records are copied with exactly
        // this many values.
        if (static_cast<int> (load.size()) != filterClass.loadValueCount)
            throw ProbeError ("--load is default, inuse or " + std::to_string (filterClass.loadValueCount) + " values");
        filter = filterClass.makeAtTap (static_cast<float> (rate), tap, load, knobs);
    }
    else
    {
        filter = filterClass.make (static_cast<float> (rate), zs, knobs);
    }
    // A polynomial of order N has N + 1 coefficients, so order 3 reads four values from each
    // array.
    const int n = filter->order() + 1;

    JsonObject result;
    result.add ("class", filterClass.name).add ("order", filter->order());
    // These are the knob values after rounding to float, as the filter received them, whereas
    // "rate" below is the double from before its conversion.
    result.add ("knobs", std::vector<double> (knobs.begin(), knobs.end()));
    // A class that takes no source impedance reports 0 here, even if its table entry holds a
    // default.
    result.add ("zs", filterClass.takesSourceImpedance ? zs : 0.0).add ("rate", rate);
    result.add ("analogDenominator", listOf (filter->analogDenominator(), n));
    result.add ("analogNumerator", listOf (filter->analogNumerator(), n));
    result.add ("digitalDenominator", listOf (filter->digitalDenominator(), n));
    result.add ("digitalNumerator", listOf (filter->digitalNumerator(), n));
    result.add ("effectiveOrder", effectiveOrder (*filter));
    if (!load.empty())
        result.add ("load", load);
    filter->describe (result);

    // Comes after the coefficients and describe have been read, because the factorizer path of a
    // knob-driven filter hands the filter over to its wrapper. Keep that order when adding
    // results.
    if (options.has ("impulse"))
    {
        const int length = options.integer ("impulse");
        if (length <= 0)
            throw ProbeError ("--impulse needs a positive length");
        const std::string via = options.text ("via", "direct");
        std::vector<double> response;
        if (via == "direct")
            response = filter->directImpulse (length);
        else if (via == "factorizer")
            response = filter->factorizerImpulse (length);
        else
            throw ProbeError ("--via is direct or factorizer");
        // The samples go to the file named by --impulse-out; the JSON carries only their number
        // and the path they took.
        writeRawDoubles (options.text ("impulse-out"), response);
        result.add ("impulseLength", length).add ("via", via);
    }

    return result.text();
}

// Requests one a line on standard input, answers one a line on standard output: the object a run with those
// arguments prints, or {"error": message} where it would fail. Saves a process per request for the checks that
// ask for thousands of filters.
int runStageFilterBatch()
{
    std::string line;
    while (std::getline (std::cin, line))
    {
        // A blank line gets no answer, so a caller that pairs answers with requests must not count
        // blank lines.
        if (line.empty())
            continue;
        std::string answer;
        try
        {
            // Each request builds its own filter and result, so nothing but the class table
            // carries over from one line to the next. An exception caught below costs one error
            // answer, and the loop goes on.
            answer = evaluateStageFilter (requestArguments (line));
        }
        catch (const std::exception& e)
        {
            answer = JsonObject().add ("error", e.what()).text();
        }
        std::printf ("%s\n", answer.c_str());
        // Output to a pipe is normally block-buffered; without the flush, a caller that waits for
        // each answer before sending the next request would hang.
        std::fflush (stdout);
    }
    return 0;
}

} // namespace

int runStageFilterCommand (const std::vector<std::string>& arguments)
{
    // Batch mode needs --batch as the sole argument; together with others it goes to the option
    // parser. Outside batch mode exceptions pass on to the caller instead of becoming an error
    // object.
    if (arguments.size() == 1 && arguments[0] == "--batch")
        return runStageFilterBatch();
    std::printf ("%s\n", evaluateStageFilter (arguments).c_str());
    return 0;
}

} // namespace probe
