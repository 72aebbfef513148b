// probe spline: a spline table built from two sample files, looked up at given queries.

#include "Commands.h"
#include "Json.h"
#include "NumberFile.h"
#include "PositionalArguments.h"

#include "VantorLib/tables/ClampedSplineTable.h"
#include "VantorLib/tables/SplineTable.h"

#include <cstdio>

namespace probe
{

int runSplineCommand (const std::vector<std::string>& arguments)
{
    // The two positional arguments are the sample files, x first and y second; what is left over
    // goes to the option parser.
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (arguments, { "clamped" }, 2, optionArguments);
    const Options options (optionArguments, { "at", "at-file" }, { "clamped" });

    const std::vector<double> x = readNumbers (paths[0]);
    const std::vector<double> y = readNumbers (paths[1]);
    // Both table builders get a single count n, taken from x, so the two arrays must be equally
    // long before their bare pointers are handed on.
    if (x.size() != y.size())
        throw ProbeError ("x and y hold " + std::to_string (x.size()) + " and " + std::to_string (y.size()) +
                          " samples");
    std::vector<double> queries;
    if (options.has ("at"))
        queries = options.numbers ("at");
    // Queries from the file follow those of --at, and the output keeps that order: two values from
    // --at and three from the file give five results, the --at ones first.
    if (options.has ("at-file"))
    {
        const auto more = readNumbers (options.text ("at-file"));
        queries.insert (queries.end(), more.begin(), more.end());
    }

    const auto n = static_cast<std::int32_t> (x.size());
    std::vector<double> values;
    JsonObject result;
    result.add ("n", static_cast<int> (n));
    if (options.flag ("clamped"))
    {
        using Spline = VantorLib::ClampedSplineTable::Spline;
        // The clamped table gets copies of the samples, while the other branch works on the arrays
        // of x and y themselves.
        const VantorLib::ClampedSplineTable table (Spline::copyOf (x.data(), n), Spline::copyOf (y.data(), n), n);
        for (const double q : queries)
            values.push_back (table.lookup (q));
        result.add ("valueBelow", table.valueBelow).add ("valueAbove", table.valueAbove);
    }
    else
    {
        // x and y must stay alive and unresized while this table is in use; as locals declared
        // earlier they outlast it.
        const auto table = VantorLib::SplineTable::fromBorrowedArrays (x.data(), y.data(), n);
        for (const double q : queries)
            values.push_back (table->lookup (q));
        result.add ("lowerSlope", table->lowerSlope)
            .add ("lowerIntercept", table->lowerIntercept)
            .add ("upperSlope", table->upperSlope)
            .add ("upperIntercept", table->upperIntercept);
    }
    // One value per query, in query order; without queries the list is empty and the table's end
    // values are still printed.
    result.add ("values", values);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
