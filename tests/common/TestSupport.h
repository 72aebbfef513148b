#pragma once

#include <string>

namespace tessivar::test
{

/** What a shell command printed on standard output, and how it ended. */
struct CommandResult
{
    int exitCode = -1;
    std::string output;
};

/** Runs a command through /bin/sh and collects its standard output. */
CommandResult runCommand (const std::string& command);

/** The Python interpreter with numpy and scipy, for independent reference values. */
std::string pythonExecutable();

/** True when the command can be found on PATH. */
bool hasProgram (const std::string& name);

/** A fresh, empty temporary folder, removed with the object. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    const std::string& path() const noexcept { return folder; }
    std::string file (const std::string& name) const { return folder + "/" + name; }

private:
    std::string folder;
};

} // namespace tessivar::test
