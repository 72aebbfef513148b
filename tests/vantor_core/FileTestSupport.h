#pragma once

#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

namespace tessivar::test
{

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

} // namespace tessivar::test
