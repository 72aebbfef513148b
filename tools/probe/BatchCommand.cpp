// Many runs of the other commands in one process: the reference checks ask for hundreds of small runs, and a
// process start costs more than most of them.

#include "Commands.h"

#include "vantor_core/json/JSONParser.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace probe
{

std::vector<std::string> requestArguments (const std::string& line)
{
    Vantor::Variant request;
    const auto parsed = Vantor::JSONParser::parse (Vantor::String (line.c_str()), request);
    if (!parsed.isOk())
        throw ProbeError ("bad JSON: " + parsed.getMessage().toStdString());
    if (!request.isArray())
        throw ProbeError ("a request is a JSON array of the command's arguments");
    std::vector<std::string> arguments;
    for (const auto& item : request.arrayValue())
    {
        if (!item.isString())
            throw ProbeError ("a request is a JSON array of texts");
        arguments.push_back (item.stringValue().toStdString());
    }
    return arguments;
}

namespace
{
// One run as main runs it: the command's output on standard output, an error on standard error; the exit status.
int runOne (const std::vector<std::string>& request)
{
    if (request.empty())
        throw ProbeError ("a request names a command");
    if (request[0] == "batch")
        throw ProbeError ("a batch does not nest");
    if (const Command* command = findCommand (request[0]))
        return runCommand (*command, std::vector<std::string> (request.begin() + 1, request.end()));
    throw ProbeError ("unknown command '" + request[0] + "'");
}
} // namespace

int runBatchCommand (const std::vector<std::string>& arguments)
{
    if (!arguments.empty())
        throw ProbeError ("takes no arguments: the requests come on standard input");
    std::string line;
    while (std::getline (std::cin, line))
    {
        if (line.empty())
            continue;
        int status = 2;
        try
        {
            status = runOne (requestArguments (line));
        }
        catch (const std::exception& e)
        {
            std::fprintf (stderr, "probe batch: error: %s\n", e.what());
        }
        std::cout.flush();
        std::fflush (stderr);
        std::printf ("#status %d\n", status);
        std::fflush (stdout);
    }
    return 0;
}

} // namespace probe
