// probe pentode-curves: one side's curve tables from the pentode curve generator, as CSV.

#include "Commands.h"
#include "JsonInput.h"

#include "VantorLib/stages/PentodeCurveGenerator.h"
#include "VantorLib/stages/PentodeCurveRequestFile.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace probe
{
namespace
{
using namespace VantorLib;

/** A grid's first x (volts, at most one decimal) as tenths. */
std::int32_t tenthsMember (const Vantor::Variant& description, const char* name)
{
    const double volts = numberMember (description, name);
    const double tenths = std::nearbyint (volts * 10.0);
    // The first test is negated so that NaN fails it too, and it bounds the value before the cast
    // to 32 bits. The second allows for binary rounding: -12.5 V gives -125 and passes, while
    // -12.34 V gives -123.4, which is 0.4 away from -123, and is refused.
    if (!(std::abs (tenths) <= 1.0e7) || std::abs (volts * 10.0 - tenths) > 1e-6)
        throw ProbeError (std::string ("\"") + name + "\" must be volts with at most one decimal, within 1e6 V");
    return std::int32_t (tenths);
}

std::int32_t countMember (const Vantor::Variant& description, const char* name)
{
    const double count = numberMember (description, name);
    // NaN and infinities fail the range test, so the cast below sees a whole number that fits.
    // Zero is accepted.
    if (!(count >= 0.0 && count <= 1.0e7) || count != std::floor (count))
        throw ProbeError (std::string ("\"") + name + "\" must be a whole number from 0 to 10000000");
    return std::int32_t (count);
}

void printTable (const char* name, const std::vector<double>& x, const std::vector<double>& y)
{
    // The length of x drives the loop, so y must hold at least as many values. 17 significant
    // digits let a reader recover the exact doubles.
    for (size_t i = 0; i < x.size(); ++i)
        std::printf ("%s,%.17g,%.17g\n", name, x[i], y[i]);
}
} // namespace

int runPentodeCurvesCommand (const std::vector<std::string>& arguments)
{
    const Vantor::Variant description = parseJsonObject (arguments, "request");

    const std::vector<double> c = numberList (description, "components");
    if (c.size() != 11)
        throw ProbeError ("\"components\" needs eleven numbers: B+, Vss, Rg, Rs, Rp, Rk, RLp, RLk, Cx, two spares");
    PentodeCurveRequest request;
    request.components = { c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10] };
    // Indices 2 to 5 are Rg, Rs, Rp and Rk in the order the message above gives. The negated
    // comparison refuses NaN along with zero and negative values.
    for (int i = 2; i < 6; ++i)
        if (!(c[size_t (i)] > 0.0))
            throw ProbeError ("the resistances Rg, Rs, Rp and Rk must be positive");
    const std::string typeName = textMember (description, "type");
    const int type = PentodeCurveRequestFile::typeOfName (typeName);
    // An unknown name comes back negative, so this test has to precede the cast to the enum.
    if (type < 0)
        throw ProbeError ("unknown pentode type '" + typeName + "' (el34, gc6l6, kt88, kt77, pentode4 .. pentode6)");
    request.type = PentodeType::Value (type);
    request.lawFactor = numberMember (description, "factor");
    if (!(request.lawFactor > 0.0))
        throw ProbeError ("\"factor\" must be a positive number");
    request.mainGrid = { tenthsMember (description, "first"), countMember (description, "count") };
    request.gridCurrentGrid = { tenthsMember (description, "gridCurrentFirst"),
                                countMember (description, "gridCurrentCount") };

    const PentodeCurveSet set = PentodeCurveGenerator::generate (request);
    // Tested before the first line is printed: a single failed operating point ends the command
    // with an error and no partial CSV on the output.
    if (set.unconverged != 0)
        throw ProbeError (std::to_string (set.unconverged) + " of " + std::to_string (set.points) +
                          " operating points did not converge");
    // The three tables share one header, and the first column tells their rows apart.
    std::printf ("table,x,y\n");
    printTable ("plate_voltage", set.plateVoltageX, set.plateVoltageY);
    printTable ("screen_current", set.screenCurrentX, set.screenCurrentY);
    printTable ("grid_current", set.gridCurrentX, set.gridCurrentY);
    return 0;
}

} // namespace probe
