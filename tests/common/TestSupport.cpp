#include "TestSupport.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>

namespace tessivar::test
{
CommandResult runCommand (const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen (command.c_str(), "r");
    if (pipe == nullptr)
        return result;

    std::array<char, 4096> buffer {};
    size_t n = 0;
    while ((n = std::fread (buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append (buffer.data(), n);

    const int status = ::pclose (pipe);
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

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tessivar-test-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary folder");
    folder = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}
} // namespace tessivar::test
