// probe: runs the DSP units outside the application for the reference checks and benchmarks.
// Usage: probe <command> [options]; "probe help" lists the commands.

#include "Commands.h"

#include <cstdio>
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

    if (const probe::Command* command = probe::findCommand (name))
        return probe::runCommand (*command, std::vector<std::string> (argv + 2, argv + argc));

    std::fprintf (stderr, "probe: unknown command '%s'\n", name.c_str());
    printHelp (stderr);
    return 2;
}
