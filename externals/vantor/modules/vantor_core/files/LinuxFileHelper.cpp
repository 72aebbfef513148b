/*
 * Builds folder paths from the environment, the user database, the /proc/self/exe link and the
 * lines of user-dirs.dirs. Home and user-folder texts pass through the same folding of dots and
 * separators before use, because File itself leaves inner "." and ".." parts as written. Looking
 * up a user folder needs the home folder first, both to locate the configuration file and to
 * replace "$HOME" in its values. The trimming helpers return views into their argument, so the
 * underlying text must outlive the result.
 */
#include "vantor_core/files/LinuxFileHelper.h"

#include "vantor_core/files/PathText.h"
#include "vantor_core/streams/FileInputStream.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef VANTOR_COMMON_APPLICATION_DATA_FOLDER
#define VANTOR_COMMON_APPLICATION_DATA_FOLDER "/usr/share/tessivar"
#endif

namespace Vantor
{
namespace
{

using PathText::bytesOf;
using PathText::fromBytes;

bool isAsciiWhitespace (char c) noexcept
{
    // 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isQuote (char c) noexcept
{
    return c == '"' || c == '\'';
}

std::string_view trimStart (std::string_view text) noexcept
{
    while (!text.empty() && isAsciiWhitespace (text.front()))
        text.remove_prefix (1);
    return text;
}

std::string_view trim (std::string_view text) noexcept
{
    text = trimStart (text);
    while (!text.empty() && isAsciiWhitespace (text.back()))
        text.remove_suffix (1);
    return text;
}

// Searches only the original text, continuing behind each match, so a replacement that itself
// contains the target is not expanded again. The target must not be empty, or the search would
// never advance.
std::string replaceAll (std::string_view text, std::string_view target, std::string_view replacement)
{
    std::string result;
    size_t from = 0;
    for (size_t at = text.find (target); at != std::string_view::npos; at = text.find (target, from))
    {
        result.append (text.substr (from, at - from)).append (replacement);
        from = at + target.size();
    }
    result.append (text.substr (from));
    return result;
}

/** The home directory of the real user from the user database, or the empty text. */
std::string homeFromUserDatabase()
{
    std::vector<char> scratch (16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is reported as success with found left null, so both are tested.
    // pw_dir points into scratch; returning a std::string copies it before the buffer goes away.
    if (::getpwuid_r (::getuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return {};
    return found->pw_dir;
}

/** Drops "." parts and "x/.." pairs the way JUCE does (only when the text holds "./"). */
std::string removeDotParts (std::string_view text)
{
    // "../" contains "./" too, so "/a/../b" is processed, while a text such as "/a/.." is returned
    // unchanged.
    if (text.find ("./") == std::string_view::npos)
        return std::string (text);

    std::vector<std::string> parts;
    for (size_t start = 0;;)
    {
        const size_t end = text.find ('/', start);
        parts.emplace_back (text.substr (start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }

    bool changed = false;
    // Starts at 1 because each part is judged with its predecessor; the first part is never tested
    // itself. The index is signed so that stepping back cannot wrap.
    for (int i = 1; i < static_cast<int> (parts.size()); ++i)
    {
        if (parts[size_t (i)] == ".." && parts[size_t (i - 1)] != "..")
        {
            changed = true;
            parts.erase (parts.begin() + (i - 1), parts.begin() + (i + 1));
            // Steps back so that the loop's increment lands on the part that moved into the gap,
            // now beside a new predecessor. In "/a/b/../../c" removing "b/.." leaves "/a/../c",
            // and the next pass removes "a/..", giving "/c".
            i = std::max (0, i - 2);
        }
        else if (parts[size_t (i)] == ".")
        {
            changed = true;
            parts.erase (parts.begin() + i);
            --i;
        }
    }

    if (!changed)
        return std::string (text);

    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            joined += '/';
        joined += parts[i];
    }
    return joined;
}

/** Collapses doubled separators; a leading "//" followed by a host name is kept. */
std::string collapseSeparators (std::string text)
{
    // "//host/x" counts as a host path, "///x" does not and becomes "/x". The two slashes are set
    // aside here so that the loop below cannot collapse them, and are put back at the end.
    const bool hostPath = text.size() > 2 && text[0] == '/' && text[1] == '/' && text[2] != '/';
    if (hostPath)
        text.erase (0, 2);

    size_t at = 0;
    // The position stays put after an erase, so longer runs shrink fully: "a///b" becomes "a//b",
    // then "a/b".
    while ((at = text.find ("//", at)) != std::string::npos)
        text.erase (at, 1);

    return hostPath ? "//" + text : text;
}

} // namespace

//==============================================================================
String LinuxFileHelper::foldLikeJuce (const String& text)
{
    return fromBytes (collapseSeparators (removeDotParts (bytesOf (text))));
}

String LinuxFileHelper::getHomeFolderText()
{
    std::string home;
    if (const char* variable = std::getenv ("HOME"); variable != nullptr && variable[0] == '/')
        home = variable;
    else
        home = homeFromUserDatabase();

    // The database entry gets the same test as the variable: a home that is not absolute counts as
    // none.
    if (home.empty() || home[0] != '/')
        return String::empty;
    return foldLikeJuce (fromBytes (home));
}

String LinuxFileHelper::readExecutableLink()
{
    std::vector<char> buffer (8192);
    const ssize_t length = ::readlink ("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts long targets silently, so a completely filled buffer is
    // treated as a failure rather than as a possibly shortened path.
    if (length <= 0 || static_cast<size_t> (length) >= buffer.size())
        return String::empty;
    return fromBytes (std::string_view (buffer.data(), static_cast<size_t> (length)));
}

File LinuxFileHelper::getExecutableFile()
{
    // The running image never changes, so the link is read once (thread-safe static).
    static const String executable = readExecutableLink();
    // A failed read is kept as well: the static then holds the empty text, and later calls also
    // return the null File.
    if (executable.isEmpty())
        return File::null;
    return File::getCurrentWorkingDirectory().getChildFile (executable);
}

String LinuxFileHelper::getCommonApplicationDataText()
{
    return String (VANTOR_COMMON_APPLICATION_DATA_FOLDER);
}

// Reads the configuration again on each call. The first matching line whose value is an existing
// folder wins; a line with an empty value or a missing folder is passed over and the search goes
// on.
File LinuxFileHelper::resolveUserFolder (const char* key, const char* fallback)
{
    const String home = File::getSpecialLocation (File::SpecialLocation::home).getFullPath();
    const File configuration (home.concat ("/.config/user-dirs.dirs"));

    if (configuration.existsAsFile())
    {
        FileInputStream input (configuration);
        const String content = input.readEntireStreamAsString();

        std::string_view text = bytesOf (content);
        // A UTF-8 byte order mark is not whitespace to trimStart, so leaving it would keep a key
        // on the first line from matching.
        if (text.substr (0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix (3);

        const std::string_view wanted (key);
        while (!text.empty())
        {
            // Lines end at "\n", "\r\n" or "\r".
            const size_t end = text.find_first_of ("\r\n");
            const std::string_view rawLine = text.substr (0, end);
            if (end == std::string_view::npos)
                text = {};
            else
                text.remove_prefix (end +
                                    (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1));

            const std::string_view line = trimStart (rawLine);
            // The key must open the line, leading blanks aside, so lines commented out with "#" do
            // not match.
            if (line.substr (0, wanted.size()) != wanted)
                continue;

            // e.g. XDG_MUSIC_DIR="$HOME/Music" -> /home/user/Music
            const std::string expanded = replaceAll (line, "$HOME", bytesOf (home));
            const size_t equals = expanded.find ('=');
            std::string_view value = equals == std::string::npos
                                         ? std::string_view()
                                         : trim (std::string_view (expanded).substr (equals + 1));
            if (!value.empty() && isQuote (value.front()))
            {
                const bool closingQuote = isQuote (value.back());
                // The closing quote is optional: "/m/a" in quotes has 6 characters and yields the
                // 4 from index 1, while without the closing quote 5 characters also yield 4. A
                // lone quote would count as both opening and closing, hence its own case.
                value =
                    value.size() == 1 ? std::string_view() : value.substr (1, value.size() - (closingQuote ? 2 : 1));
            }
            if (value.empty())
                continue;

            const File folder = File::getAbsolutePath (foldLikeJuce (fromBytes (value)));
            if (folder.isDirectory())
                return folder;
        }
    }

    // The File constructor expands a leading "~". Unlike a configured folder, the fallback is
    // returned without checking that it exists.
    return File (String (fallback));
}

} // namespace Vantor
