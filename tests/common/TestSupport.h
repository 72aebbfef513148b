#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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
    the real home, and unsets XDG_DATA_HOME and XDG_CONFIG_HOME meanwhile, so that no test reads or
    writes the real data and configuration folders through them; the previous values come back
    afterwards. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        for (auto& variable : variables)
        {
            if (const char* previous = std::getenv (variable.name))
                variable.saved = previous;
        }
        ::setenv ("HOME", folder.path().c_str(), 1);
        ::unsetenv ("XDG_DATA_HOME");
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    ~TemporaryHome()
    {
        for (const auto& variable : variables)
        {
            if (variable.saved)
                ::setenv (variable.name, variable.saved->c_str(), 1);
            else
                ::unsetenv (variable.name);
        }
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    const std::string& path() const noexcept { return folder.path(); }
    std::string file (const std::string& name) const { return folder.file (name); }

private:
    struct Variable
    {
        const char* name;
        std::optional<std::string> saved;
    };

    TemporaryFolder folder;
    Variable variables[3] = { { "HOME", {} }, { "XDG_DATA_HOME", {} }, { "XDG_CONFIG_HOME", {} } };
};

/** Sets an environment variable for the life of the object; the earlier value (or its absence) comes back
    afterwards. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const std::string& value) : name (variableName)
    {
        if (const char* previous = std::getenv (name))
            saved = previous;
        ::setenv (name, value.c_str(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (saved)
            ::setenv (name, saved->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> saved;
};

/** True inside a child process that runChild started with this variable. */
inline bool isChild (const char* childVariable)
{
    return std::getenv (childVariable) != nullptr;
}

/** Runs the tests matching the filter in a fresh process of this executable (never a fork: it would carry JUCE's and
    curl's state half-made), HOME at the folder given and the child variable set, and returns what they printed and
    how they ended. */
inline CommandResult runChild (const std::string& filter, const std::string& homeFolder, const char* childVariable)
{
    // The child runs exactly the filtered tests: a sharded parent's GoogleTest shard settings are not passed on.
    const std::string command = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_SHARD_STATUS_FILE HOME='" +
                                homeFolder + "' " + childVariable + "=1 /proc/" + std::to_string (::getpid()) +
                                "/exe --gtest_filter='" + filter + "' 2>&1";
    return runCommand (command);
}

/** The same without waiting: starts the child with its standard output and error in `outputFile` and returns its
    process id (-1 when it could not be started), for a test that ends the child itself. */
inline pid_t startChild (const std::string& filter, const std::string& homeFolder, const char* childVariable,
                         const std::string& outputFile)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        const std::string name = text.substr (0, text.find ('='));
        if (name != "HOME" && name != childVariable && name.rfind ("GTEST_", 0) != 0)
            variables.push_back (text);
    }
    variables.push_back ("HOME=" + homeFolder);
    variables.push_back (std::string (childVariable) + "=1");
    std::vector<char*> environment;
    for (auto& variable : variables)
        environment.push_back (variable.data());
    environment.push_back (nullptr);

    std::string executable = "/proc/" + std::to_string (::getpid()) + "/exe";
    std::string filterArgument = "--gtest_filter=" + filter;
    char* arguments[] = { executable.data(), filterArgument.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t child = -1;
    if (::posix_spawn (&child, executable.c_str(), &actions, nullptr, arguments, environment.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy (&actions);
    return child;
}

} // namespace tessivar::test
