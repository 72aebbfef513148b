/*
 * Splits the words after a subcommand into named values and switches, and turns text into numbers
 * on request. The constructor fills two maps and checks only names and the presence of values; the
 * text stays unconverted until a command asks for it. The numeric getters fetch it through text()
 * and hand it to parseNumber or parseInteger, with the option's name for the message. A malformed
 * number is therefore reported when it is read, not when the arguments are parsed.
 */
#include "Options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace probe
{

Options::Options (const std::vector<std::string>& arguments, const std::vector<std::string>& valueNames,
                  const std::vector<std::string>& flagNames)
{
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument.rfind ("--", 0) != 0)
            throw ProbeError ("unexpected argument '" + argument + "'");

        const std::string name = argument.substr (2);
        // Flags are looked up first, so a name in both lists would count as a flag and leave the
        // next word alone.
        if (std::find (flagNames.begin(), flagNames.end(), name) != flagNames.end())
        {
            flags[name] = true;
            continue;
        }
        if (std::find (valueNames.begin(), valueNames.end(), name) == valueNames.end())
            throw ProbeError ("unknown option '" + argument + "'");
        if (i + 1 >= arguments.size())
            throw ProbeError ("option '" + argument + "' needs a value");
        // The next word is taken as it stands, even if it begins with "--", and the index moves
        // past it. A repeated option keeps its last value.
        values[name] = arguments[++i];
    }
}

std::string Options::text (const std::string& name) const
{
    const auto found = values.find (name);
    if (found == values.end())
        throw ProbeError ("missing option '--" + name + "'");
    return found->second;
}

std::string Options::text (const std::string& name, const std::string& fallback) const
{
    // The fallback stands in only for an absent option. One given with empty text returns that
    // empty text.
    return has (name) ? text (name) : fallback;
}

double Options::number (const std::string& name) const
{
    return parseNumber (text (name), "--" + name);
}

double Options::number (const std::string& name, double fallback) const
{
    return has (name) ? number (name) : fallback;
}

int Options::integer (const std::string& name) const
{
    return parseInteger (text (name), "--" + name);
}

int Options::integer (const std::string& name, int fallback) const
{
    return has (name) ? integer (name) : fallback;
}

// Keeps empty items: "1,,2" gives "1", "" and "2", and an empty list gives one empty item, so the
// result has at least one entry. The number parsers then reject the empty ones.
static std::vector<std::string> splitList (const std::string& list)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = list.find (',', start);
        items.push_back (list.substr (start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

std::vector<double> Options::numbers (const std::string& name) const
{
    std::vector<double> result;
    for (const auto& item : splitList (text (name)))
        result.push_back (parseNumber (item, "--" + name));
    return result;
}

std::vector<int> Options::integers (const std::string& name) const
{
    std::vector<int> result;
    for (const auto& item : splitList (text (name)))
        result.push_back (parseInteger (item, "--" + name));
    return result;
}

double parseNumber (const std::string& text, const std::string& what)
{
    if (text.empty())
        throw ProbeError ("empty number in " + what);
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);
    // strtod stops at the first character it cannot use, so the whole text counts as a number only
    // if it stopped at the end: "1.5x" is refused.
    if (end != text.c_str() + text.size())
        throw ProbeError ("'" + text + "' in " + what + " is not a number");
    return value;
}

int parseInteger (const std::string& text, const std::string& what)
{
    if (text.empty())
        throw ProbeError ("empty integer in " + what);
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would make a
    // good number fail. The range test matters where long is wider than int: 3000000000 fits 64
    // bits but not a 32-bit int.
    errno = 0;
    const long value = std::strtol (text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno != 0 || value < INT_MIN || value > INT_MAX)
        throw ProbeError ("'" + text + "' in " + what + " is not an integer");
    return static_cast<int> (value);
}

} // namespace probe
