#pragma once

#include "VantorLib/stages/PentodeCurveGenerator.h"

#include <string>
#include <vector>

namespace VantorLib
{

/** One table set of a request file: the pentode type's name (el34, gc6l6, kt88, kt77, pentode4, pentode5,
    pentode6), the side (push or pull) and the sweep. */
struct PentodeCurveRequestEntry
{
    std::string typeName;
    std::string side;
    PentodeCurveRequest request;
    int line = 0;
};

/** The request files from which the amplifier models' curve tables are generated. Plain text, one statement a line,
    '#' starting a comment:

        components B+ Vss Rg Rs Rp Rk RLp RLk Cx spare spare2
        <type> <side> <law factor> <first x> <count> <grid-current first x> <grid-current count>

    A components line (eleven numbers) applies to the table lines after it. x values are volts with at most one
    decimal (-231, -231.0, -2.1), counts at least 2; a type and side appear once. The tables of a line are named
    <type>_plate_voltage_<side>_x and _y, <type>_screen_current_<side>_x and _y, <type>_grid_current_<side>_x
    and _y. */
struct PentodeCurveRequestFile
{
    /** The entries of the text in file order; false with a message naming the line when the text is malformed. */
    static bool parse (const std::string& text, std::vector<PentodeCurveRequestEntry>& entries, std::string& error);

    /** The type of a name, or -1. */
    static int typeOfName (const std::string& name) noexcept;

    static constexpr const char* typeNames[PentodeType::count] = { "el34",     "gc6l6",    "kt88",    "kt77",
                                                                   "pentode4", "pentode5", "pentode6" };
};

} // namespace VantorLib
