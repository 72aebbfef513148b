#pragma once

#include <cstdlib>
#include <optional>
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

/** The name of an installed C locale whose decimal point is a comma (scripts/install-deps makes
    de_DE.UTF-8), or null when there is none. The C locale in force is the same afterwards. */
const char* commaDecimalLocale();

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

/** Points HOME at a fresh temporary folder for the life of the object, so that no test touches
    the real home; the previous value comes back afterwards. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* previous = std::getenv ("HOME"))
            saved = previous;
        ::setenv ("HOME", folder.path().c_str(), 1);
    }

    ~TemporaryHome()
    {
        if (saved)
            ::setenv ("HOME", saved->c_str(), 1);
        else
            ::unsetenv ("HOME");
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    const std::string& path() const noexcept { return folder.path(); }
    std::string file (const std::string& name) const { return folder.file (name); }

private:
    TemporaryFolder folder;
    std::optional<std::string> saved;
};

} // namespace tessivar::test
