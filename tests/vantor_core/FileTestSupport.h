#pragma once

#include "TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessivar::test
{

/** Makes a folder the working directory for the life of the object. */
class WorkingDirectory
{
public:
    explicit WorkingDirectory (const std::string& folder)
    {
        char buffer[4096];
        if (::getcwd (buffer, sizeof (buffer)) != nullptr)
            saved = buffer;
        if (::chdir (folder.c_str()) != 0)
            std::abort();
    }

    ~WorkingDirectory()
    {
        if (!saved.empty() && ::chdir (saved.c_str()) != 0)
            std::abort();
    }

    WorkingDirectory (const WorkingDirectory&) = delete;
    WorkingDirectory& operator= (const WorkingDirectory&) = delete;

private:
    std::string saved;
};

inline void writeFileBytes (const std::string& path, const std::string& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readFileBytes (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

/** A text quoted for /bin/sh. */
inline std::string shellQuote (const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return quoted + "'";
}

/** Runs the function in a child process whose files may grow to at most maxFileSize bytes
    (writes beyond fail with EFBIG, as on a full disk), and returns what the function returned;
    "<crashed>" when the child did not finish normally. */
template <typename Function>
std::string runWithFileSizeLimit (rlim_t maxFileSize, Function function)
{
    int pipeEnds[2];
    if (::pipe (pipeEnds) != 0)
        return "<no pipe>";

    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close (pipeEnds[0]);
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit{ maxFileSize, maxFileSize };
        ::setrlimit (RLIMIT_FSIZE, &limit);
        const std::string answer = function();
        const ssize_t ignored = ::write (pipeEnds[1], answer.data(), answer.size());
        (void)ignored;
        ::_exit (0);
    }

    ::close (pipeEnds[1]);
    std::string answer;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read (pipeEnds[0], buffer, sizeof (buffer))) > 0)
        answer.append (buffer, static_cast<size_t> (got));
    ::close (pipeEnds[0]);

    int status = 0;
    ::waitpid (child, &status, 0);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? answer : "<crashed>";
}

} // namespace tessivar::test
