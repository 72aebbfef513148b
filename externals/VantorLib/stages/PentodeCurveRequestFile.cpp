/*
 * Turns the text of a curve request into checked table entries, or into one error message. Each
 * line loses its comment, is split into words and is then handled as a components statement or a
 * table line. A table line takes a copy of the latest components, so the order of lines matters.
 * The helpers check the numbers and keep grid positions as integer tenths of a volt. The first
 * error ends the parse and leaves no entries.
 */
#include "VantorLib/stages/PentodeCurveRequestFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace VantorLib
{

namespace
{
constexpr std::int64_t largestTenths = 10'000'000; // 1e6 V
constexpr std::int64_t largestCount = 10'000'000;

bool parseNumber (const std::string& word, double& value)
{
    if (word.empty())
        return false;
    // strtod sets errno on a range error but never clears it, so a stale value would reject a good
    // word.
    errno = 0;
    char* end = nullptr;
    value = std::strtod (word.c_str(), &end);
    // The end check refuses trailing characters, as in 4700k, and isfinite refuses inf and nan,
    // which strtod accepts.
    return errno == 0 && end == word.c_str() + word.size() && std::isfinite (value);
}

bool parseDigits (const std::string& digits, std::int64_t& value)
{
    // Nine digits give at most 999999999, so neither this sum nor the later times ten in
    // parseTenths can overflow 64 bits.
    if (digits.empty() || digits.size() > 9)
        return false;
    value = 0;
    for (const char c : digits)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

/** Volts with at most one decimal, exactly, as tenths. */
bool parseTenths (const std::string& word, std::int32_t& tenths)
{
    // The sign is kept apart from the digits because a whole part of 0 would lose it: -0.5 must
    // become -5 tenths.
    const bool negative = !word.empty() && word[0] == '-';
    const std::string body = negative ? word.substr (1) : word;
    const size_t point = body.find ('.');
    std::int64_t whole = 0, fraction = 0;
    // Without a point, substr takes the whole body. An empty whole part fails, so .5 is refused
    // and 0.5 accepted.
    if (!parseDigits (body.substr (0, point), whole))
        return false;
    if (point != std::string::npos)
    {
        const std::string decimals = body.substr (point + 1);
        if (decimals.size() != 1 || !parseDigits (decimals, fraction))
            return false;
    }
    // For -2.1 this is 2 * 10 + 1 = 21, stored as -21.
    const std::int64_t magnitude = whole * 10 + fraction;
    if (magnitude > largestTenths)
        return false;
    tenths = std::int32_t (negative ? -magnitude : magnitude);
    return true;
}

bool parseCount (const std::string& word, std::int32_t& count)
{
    std::int64_t value = 0;
    if (!parseDigits (word, value) || value < 2 || value > largestCount)
        return false;
    count = std::int32_t (value);
    return true;
}
} // namespace

int PentodeCurveRequestFile::typeOfName (const std::string& name) noexcept
{
    for (int k = 0; k < PentodeType::count; ++k)
        if (name == typeNames[k])
            return k;
    return -1;
}

bool PentodeCurveRequestFile::parse (const std::string& text, std::vector<PentodeCurveRequestEntry>& entries,
                                     std::string& error)
{
    entries.clear();
    std::istringstream lines (text);
    std::string line;
    int number = 0;
    bool haveComponents = false;
    PentodeStageComponents components;
    // Returns false so that callers can return it directly, and drops the entries already read so
    // that no partial list escapes.
    const auto fail = [&] (const std::string& message)
    {
        error = "line " + std::to_string (number) + ": " + message;
        entries.clear();
        return false;
    };

    while (std::getline (lines, line))
    {
        // Counts blank and comment lines too, so messages match the line numbers of the text,
        // starting at 1.
        ++number;
        const size_t hash = line.find ('#');
        // When there is no '#', hash is npos and the whole line is kept.
        std::istringstream in (line.substr (0, hash));
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back (word);
        if (words.empty())
            continue;

        if (words[0] == "components")
        {
            if (words.size() != 12)
                return fail ("components needs eleven numbers: B+ Vss Rg Rs Rp Rk RLp RLk Cx spare spare2");
            double values[11];
            for (int i = 0; i < 11; ++i)
                if (!parseNumber (words[size_t (i) + 1], values[i]))
                    return fail ("'" + words[size_t (i) + 1] + "' is not a finite number");
            // Filled by position, so the word order must match the field order of
            // PentodeStageComponents.
            components = { values[0], values[1], values[2], values[3], values[4], values[5],
                           values[6], values[7], values[8], values[9], values[10] };
            // Only these four are checked for sign; the supplies, loads and Cx may be zero or
            // negative.
            for (const double r : { components.gridResistance, components.screenResistance, components.plateResistance,
                                    components.cathodeResistance })
                if (!(r > 0.0))
                    return fail ("the resistances Rg, Rs, Rp and Rk must be positive");
            haveComponents = true;
            continue;
        }

        const int type = typeOfName (words[0]);
        if (type < 0)
            return fail ("unknown statement or pentode type '" + words[0] +
                         "' (components, el34, gc6l6, kt88, kt77, pentode4, pentode5, pentode6)");
        if (words.size() != 7)
            return fail ("a table line is: <type> <push|pull> <law factor> <first x> <count> <grid-current first x> "
                         "<grid-current count>");
        if (!haveComponents)
            return fail ("a components line must come before the first table line");
        PentodeCurveRequestEntry entry;
        entry.typeName = words[0];
        entry.side = words[1];
        entry.line = number;
        if (entry.side != "push" && entry.side != "pull")
            return fail ("the side must be push or pull, not '" + entry.side + "'");
        for (const auto& other : entries)
            if (other.typeName == entry.typeName && other.side == entry.side)
                return fail (entry.typeName + " " + entry.side + " is already requested on line " +
                             std::to_string (other.line));
        PentodeCurveRequest& r = entry.request;
        // A copy, so a later components line changes only the tables after it.
        r.components = components;
        r.type = PentodeType::Value (type);
        if (!parseNumber (words[2], r.lawFactor) || !(r.lawFactor > 0.0))
            return fail ("the law factor must be a positive number, not '" + words[2] + "'");
        if (!parseTenths (words[3], r.mainGrid.firstTenths) || !parseTenths (words[5], r.gridCurrentGrid.firstTenths))
            return fail ("a first x is volts with at most one decimal, within +-1e6 V");
        if (!parseCount (words[4], r.mainGrid.count) || !parseCount (words[6], r.gridCurrentGrid.count))
            return fail ("a count is a whole number from 2 to 10000000");
        // parseTenths bounds only the first x; the far end also depends on the count, so it is
        // checked once both are known.
        if (r.mainGrid.endTenths() > largestTenths || r.gridCurrentGrid.endTenths() > largestTenths)
            return fail ("a grid runs beyond 1e6 V");
        entries.push_back (entry);
    }
    // Reached by text that is empty or holds only comments and components; no single line is at
    // fault, so the message carries no number.
    if (entries.empty())
    {
        error = "the request names no table";
        return false;
    }
    return true;
}

} // namespace VantorLib
