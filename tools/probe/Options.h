#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace probe
{

/** A failure the probe reports on standard error before it exits with status 2. */
struct ProbeError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** The "--name value" options and "--flag" switches that follow a subcommand. */
class Options
{
public:
    /** Parses the arguments; names listed in flags take no value. Throws ProbeError on a stray argument, an
        unknown name or a missing value. */
    Options (const std::vector<std::string>& arguments, const std::vector<std::string>& valueNames,
             const std::vector<std::string>& flagNames);

    bool has (const std::string& name) const { return values.count (name) != 0; }
    bool flag (const std::string& name) const { return flags.count (name) != 0; }

    std::string text (const std::string& name) const;
    std::string text (const std::string& name, const std::string& fallback) const;
    double number (const std::string& name) const;
    double number (const std::string& name, double fallback) const;
    int integer (const std::string& name) const;
    int integer (const std::string& name, int fallback) const;

    /** A comma-separated list of numbers ("nan" and "inf" allowed). */
    std::vector<double> numbers (const std::string& name) const;
    std::vector<int> integers (const std::string& name) const;

private:
    std::map<std::string, std::string> values;
    std::map<std::string, bool> flags;
};

double parseNumber (const std::string& text, const std::string& what);
int parseInteger (const std::string& text, const std::string& what);

} // namespace probe
