/*
 * Gives tests what they need from the operating system: shell commands with their output, lookups
 * of programs and locales, and temporary folders that last as long as their object. The program
 * lookup is itself a shell command run through runCommand.
 */
#include "TestSupport.h"

#include "AllocationCounter.h"

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <sys/wait.h>

namespace tessivar::test
{
std::ostream& operator<< (std::ostream& stream, const RealtimeCounts& counts)
{
    return stream << "allocations " << counts.allocations << ", frees " << counts.frees << ", locks " << counts.locks
                  << ", system calls " << counts.systemCalls << ", semaphore posts " << counts.semaphorePosts;
}

CommandResult runCommand (const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen (command.c_str(), "r");
    if (pipe == nullptr)
        return result;

    std::array<char, 4096> buffer{};
    size_t n = 0;
    // Reads to the end of the output before closing, so the command can finish writing. Only
    // standard output is captured.
    while ((n = std::fread (buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append (buffer.data(), n);

    const int status = ::pclose (pipe);
    // An exit code exists only after a normal exit; a shell killed by a signal gives -1.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return result;
}

std::string pythonExecutable()
{
#ifdef TESSIVAR_PYTHON
    return TESSIVAR_PYTHON;
#else
    return "/usr/bin/python3";
#endif
}

bool hasProgram (const std::string& name)
{
    return runCommand ("command -v '" + name + "' >/dev/null 2>&1 && echo yes").output == "yes\n";
}

const char* commaDecimalLocale()
{
    // Copied, because later setlocale calls may overwrite the returned string. The locale is
    // process-wide, so it is put back before returning; null means no candidate uses a comma.
    const std::string previous = std::setlocale (LC_NUMERIC, nullptr);
    const char* found = nullptr;
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "it_IT.UTF-8",
                              "es_ES.UTF-8", "pt_BR.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR" })
    {
        if (std::setlocale (LC_NUMERIC, name) != nullptr && *std::localeconv()->decimal_point == ',')
        {
            found = name;
            break;
        }
    }
    std::setlocale (LC_NUMERIC, previous.c_str());
    return found;
}

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp replaces the X's in place, hence the writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "tessivar-test-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary folder");
    folder = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    // With an error code, a failed removal is not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}
} // namespace tessivar::test
