// probe: runs the DSP units outside the application for the reference checks and benchmarks.
// Usage: probe <command> [options]; "probe help" lists the commands.

#include "Commands.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace
{
void printHelp (std::FILE* stream)
{
    std::fprintf (stream, "usage: probe <command> [options]\n\ncommands:\n");
    for (const auto& command : probe::commands())
        std::fprintf (stream, "  %s %s\n\n", command.name, command.usage);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        printHelp (stderr);
        return 2;
    }

    const std::string name = argv[1];
    if (name == "help" || name == "--help")
    {
        printHelp (stdout);
        return 0;
    }

    const std::vector<std::string> arguments (argv + 2, argv + argc);
    for (const auto& command : probe::commands())
    {
        if (name != command.name)
            continue;
        try
        {
            return command.run (arguments);
        }
        catch (const std::exception& e)
        {
            std::fprintf (stderr, "probe %s: error: %s\n", command.name, e.what());
            return 2;
        }
    }

    std::fprintf (stderr, "probe: unknown command '%s'\n", name.c_str());
    printHelp (stderr);
    return 2;
}
