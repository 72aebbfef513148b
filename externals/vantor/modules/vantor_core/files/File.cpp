/*
 * Turns path text into absolute paths, derives other paths from them and asks the system about the
 * files they name. Text given to the constructor goes through replacePathPlaceholders() and then
 * getAbsolutePath(), which in turn use getSpecialLocation() and getCurrentWorkingDirectory(), so
 * these functions call each other. The path operations work on the text and do not resolve
 * symbolic links. The queries and the create and remove calls ask the system anew each time, so an
 * answer can be out of date by the next call.
 */
#include "vantor_core/files/File.h"

#include "vantor_core/files/FileIterator.h"
#include "vantor_core/files/LinuxFileHelper.h"
#include "vantor_core/files/PathText.h"
#include "vantor_core/streams/FileOutputStream.h"
#include "vantor_core/text/PermanentString.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Vantor
{
namespace
{

using PathText::bytesOf;
using PathText::fromBytes;

// Counted in bytes, not characters: a name of 128 two-byte UTF-8 characters has 256 bytes and is
// refused.
constexpr size_t maxFileNameBytes = 255;

/** The placeholder symbols, indexed by location value (value 8 has none). */
constexpr const char* symbols[] = { "${home}",
                                    "${documents}",
                                    "${desktop}",
                                    "${music}",
                                    "${videos}",
                                    "${pictures}",
                                    "${user_application_data}",
                                    "${common_application_data}",
                                    nullptr,
                                    "${programs}",
                                    "${temp}",
                                    "${current_executable_file}",
                                    "${current_application_file}",
                                    "${current_working_directory}",
                                    "${invoked_executable_file}",
                                    "${host_application_path}" };

constexpr int numLocations = static_cast<int> (sizeof (symbols) / sizeof (symbols[0]));

/** The user's home folder from the user database, or the empty text when the user is unknown. */
std::string homeOfUser (const std::string& name)
{
    // The strings of the entry, pw_dir among them, live in this buffer, so the folder is returned
    // as a copy. An entry that needs more than 16384 bytes makes the lookup fail and counts as an
    // unknown user.
    std::vector<char> scratch (16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwnam_r also returns 0 for a name that is not in the database and shows this only by
    // leaving found null, so both are tested.
    if (::getpwnam_r (name.c_str(), &entry, scratch.data(), scratch.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return {};
    return found->pw_dir;
}

/** The text without trailing "/" (the root stays "/"). */
std::string_view dropTrailingSeparators (std::string_view text) noexcept
{
    // Stopping at one character keeps the root: "/a//" becomes "/a", but "///" becomes "/".
    while (text.size() > 1 && text.back() == '/')
        text.remove_suffix (1);
    return text;
}

Result resultForReturnValue (int value)
{
    // errno still has to be that of the failed call, so nothing that may change it can come
    // between that call and this function.
    if (value == -1)
        return Result::failure (String (std::strerror (errno)));
    return Result::success();
}

bool statPath (const String& path, struct stat& info)
{
    // stat follows symbolic links, so the information is that of the file a link leads to.
    return !path.isNullOrEmpty() && ::stat (path.getCharPointer(), &info) == 0;
}

/** The folder text of a user folder, or the null File for the locations handled elsewhere. */
File userFolder (File::SpecialLocation::Value location)
{
    switch (location)
    {
    case File::SpecialLocation::documents:
        return LinuxFileHelper::resolveUserFolder ("XDG_DOCUMENTS_DIR", "~/Documents");
    case File::SpecialLocation::desktop:
        return LinuxFileHelper::resolveUserFolder ("XDG_DESKTOP_DIR", "~/Desktop");
    case File::SpecialLocation::music:
        return LinuxFileHelper::resolveUserFolder ("XDG_MUSIC_DIR", "~/Music");
    case File::SpecialLocation::videos:
        return LinuxFileHelper::resolveUserFolder ("XDG_VIDEOS_DIR", "~/Videos");
    case File::SpecialLocation::pictures:
        return LinuxFileHelper::resolveUserFolder ("XDG_PICTURES_DIR", "~/Pictures");
    case File::SpecialLocation::userApplicationData:
        return LinuxFileHelper::resolveUserFolder ("XDG_CONFIG_HOME", "~/.config");
    default:
        return File::null;
    }
}

/** A location given by a folder text: the null File for an empty text, else the text made a
    path (placeholders, then the tilde and absolute-path rules). */
File locationFromText (const String& text)
{
    // Without this test an empty text would give a File holding String::empty instead of
    // File::null.
    if (text.isNullOrEmpty())
        return File::null;
    return File (text);
}

} // namespace

//==============================================================================
namespace
{
// The length of 1 counts the slash without its terminating zero.
constinit char separatorBytes[] = "/";
constinit PermanentString separator{ separatorBytes, 1 };
} // namespace

// constinit makes the compiler set both up before any code runs, so initialisers of static objects
// in other source files can already use them.
constinit const File File::null{};
constinit const String& File::separatorString = separator.text;

File::SpecialLocation::Value File::SpecialLocation::fromSymbol (const String& symbol)
{
    const std::string_view text = bytesOf (symbol);
    // The index of the matching entry is the location value itself, so the order of the table must
    // follow the enumeration. The entry without a symbol is skipped because a null pointer cannot
    // be compared as text; -1 means that no symbol matched.
    if (!symbol.isNull())
        for (int i = 0; i < numLocations; ++i)
            if (symbols[i] != nullptr && text == symbols[i])
                return static_cast<Value> (i);
    return static_cast<Value> (-1);
}

// Placeholders have to be replaced first: getAbsolutePath() would take a leading "${home}" for a
// relative name and put it below the working folder.
File::File (const String& text) : path (getAbsolutePath (replacePathPlaceholders (text)).path) {}

//==============================================================================
String File::replacePathPlaceholders (const String& text)
{
    const std::string_view bytes = bytesOf (text);
    // Only a placeholder at the very start counts; one further along, as in "/a/${home}", remains
    // ordinary text.
    if (text.isNull() || bytes.substr (0, 2) != "${")
        return text;

    const size_t brace = bytes.find ('}');
    if (brace == std::string_view::npos)
        return text;

    const SpecialLocation::Value location = SpecialLocation::fromSymbol (fromBytes (bytes.substr (0, brace + 1)));
    if (location < 0)
        return text; // an unknown symbol is ordinary text

    const File folder = getSpecialLocation (location);
    std::string joined (bytesOf (folder.path));
    // The rest is appended as it stands, its own "/" included: with the home folder "/home/u",
    // "${home}/x" becomes "/home/u" followed by "/x".
    joined.append (bytes.substr (brace + 1));
    return fromBytes (joined);
}

// Chooses by the first character: "~" is expanded to a home folder, "/" is already absolute, and
// anything else is placed below the working folder. Only trailing separators are cleaned up; a
// "//" or ".." inside an absolute text stays.
File File::getAbsolutePath (const String& text)
{
    File result;
    const std::string_view bytes = bytesOf (text);
    if (bytes.empty())
    {
        result.path = String::empty;
        return result;
    }

    std::string expanded;
    if (bytes[0] == '~')
    {
        if (bytes.size() == 1 || bytes[1] == '/')
        {
            expanded = bytesOf (getSpecialLocation (SpecialLocation::home).path);
            expanded.append (bytes.substr (1));
        }
        else
        {
            // For "~guest/x" the slash is at index 6, so the name is the 5 characters from index
            // 1. Without a slash the name runs to the end of the text.
            const size_t slash = bytes.find ('/');
            const std::string name (
                bytes.substr (1, slash == std::string_view::npos ? std::string_view::npos : slash - 1));
            const std::string home = homeOfUser (name);
            if (home.empty())
            {
                result.path = text; // an unknown user: the text stays as it is
                return result;
            }
            // The separator is added here and the one in the text skipped, so a home folder with
            // or without a trailing "/" gives the same path. For "~guest" alone the added "/" is
            // dropped again at the end.
            expanded = home;
            if (expanded.back() != '/')
                expanded += '/';
            if (slash != std::string_view::npos)
                expanded.append (bytes.substr (slash + 1));
        }
    }
    else if (bytes[0] == '/')
    {
        const std::string_view trimmed = dropTrailingSeparators (bytes);
        // Text that needed no trimming is reused as it is instead of being built again from its
        // bytes.
        result.path = trimmed.size() == bytes.size() ? text : fromBytes (trimmed);
        return result;
    }
    else
    {
        // The joined text starts with the working folder's "/", so the next pass through this
        // function takes the absolute branch. If the working folder is unknown, getChildFile() on
        // the null File returns the null File.
        return getCurrentWorkingDirectory().getChildFile (text);
    }

    result.path = fromBytes (dropTrailingSeparators (expanded));
    return result;
}

String File::addTrailingSeparator (const String& text)
{
    const std::string_view bytes = bytesOf (text);
    if (!bytes.empty() && bytes.back() == '/')
        return text;
    std::string joined (bytes);
    joined += '/';
    return fromBytes (joined);
}

File File::getCurrentWorkingDirectory()
{
    std::vector<char> buffer (1023);
    // ERANGE means that the buffer is too small, so it grows from 1023 to 4096, then 5120 and on
    // by 1024 until the path fits. Any other error, such as a working folder that has been
    // deleted, gives the null File.
    while (::getcwd (buffer.data(), buffer.size()) == nullptr)
    {
        if (errno != ERANGE)
            return null;
        buffer.resize (buffer.size() < 4096 ? 4096 : buffer.size() + 1024);
    }
    // Linux can report a path that starts with "(unreachable)". The File constructor would treat
    // that as relative and ask for the working folder again, without end.
    if (buffer[0] != '/')
        return null; // not a reachable folder
    return File (fromBytes (buffer.data()));
}

File File::getSpecialLocation (SpecialLocation::Value location)
{
    switch (location)
    {
    case SpecialLocation::home:
    {
        // The home text is absolute, so only the trailing separators change.
        const String home = LinuxFileHelper::getHomeFolderText();
        // getAbsolutePath() is called directly, so a "${" in the home text is not looked up as a
        // placeholder. It must not start with "~", which would lead straight back to this case.
        return home.isEmpty() ? null : getAbsolutePath (home);
    }

    case SpecialLocation::documents:
    case SpecialLocation::desktop:
    case SpecialLocation::music:
    case SpecialLocation::videos:
    case SpecialLocation::pictures:
    case SpecialLocation::userApplicationData:
        return userFolder (location);

    case SpecialLocation::commonApplicationData:
        return locationFromText (LinuxFileHelper::getCommonApplicationDataText());

    case SpecialLocation::sharedUsers:
        return null; // no shared users folder on this system yet

    case SpecialLocation::programs:
        return locationFromText ("/usr");

    case SpecialLocation::temp:
    {
        const File executable = LinuxFileHelper::getExecutableFile();
        const String name = executable.isNull() ? String::empty : executable.getFileName (false);
        const File folder = locationFromText (String ("~/.cache/").concat (name));
        // Asking for this location has a side effect: even building a File from "${temp}/x"
        // creates the folder. The outcome is not passed on, so a caller that needs the folder has
        // to check for it.
        folder.createDirectory();
        return folder;
    }

    case SpecialLocation::currentExecutableFile:
    case SpecialLocation::invokedExecutableFile:
        return LinuxFileHelper::getExecutableFile();

    case SpecialLocation::currentApplicationFile:
    {
        const File executable = LinuxFileHelper::getExecutableFile();
        const File folder = executable.getParentDirectory();
        // An executable inside an application bundle stands for the whole bundle:
        // "/x/App.app/Contents/MacOS/tool" has the folder "/x/App.app/Contents/MacOS", and two
        // steps up from there is "/x/App.app".
        if (!executable.isNull() && bytesOf (folder.path).ends_with ("Contents/MacOS"))
            return folder.getParentDirectory().getParentDirectory();
        return executable;
    }

    case SpecialLocation::currentWorkingDirectory:
        return getCurrentWorkingDirectory();

    case SpecialLocation::hostApplicationPath:
        return locationFromText (LinuxFileHelper::readExecutableLink());

    default:
        return null;
    }
}

//==============================================================================
File File::getChildFile (const String& relativePath) const
{
    if (path.isNull())
        return null;

    const std::string_view relative = bytesOf (relativePath);
    if (relative.empty())
        return getAbsolutePath (path);
    // An absolute or "~" text ignores this folder and is resolved on its own, so the result need
    // not lie below it. getCheckedChildFile() is the strict form.
    if (relative[0] == '/' || relative[0] == '~')
        return File (relativePath);

    std::string_view base = bytesOf (path);
    std::string_view child = relative;
    // Leading "./" and "../" steps are taken off one by one, each "../" cutting the last part of
    // the base. From "/a/b", "../../x" shortens the base to "/a" and then to the empty text,
    // leaving "x". Further "../" steps change nothing, so the path cannot climb above the root.
    // Dots after the first ordinary name are not resolved.
    while (!child.empty() && child[0] == '.')
    {
        if (child.starts_with ("./"))
        {
            child.remove_prefix (2);
        }
        else if (child.starts_with ("../") || child == "..")
        {
            const size_t slash = base.rfind ('/');
            if (slash != std::string_view::npos)
                base = base.substr (0, slash);
            child.remove_prefix (child.size() == 2 ? 2 : 3);
        }
        else
        {
            break; // a hidden name, or two dots followed by something else
        }
    }

    std::string joined (base);
    // The base is empty once the steps have climbed to the root; the "/" added here makes the
    // result absolute again, "/x" in the example above.
    if (joined.empty() || joined.back() != '/')
        joined += '/';
    joined.append (child);
    return File (fromBytes (joined));
}

Result File::checkFileName (const String& name)
{
    const std::string_view bytes = bytesOf (name);
    if (bytes.empty())
        return Result::failure ("The name is empty");
    if (bytes.size() > maxFileNameBytes)
        return Result::failure ("The name is too long");
    if (bytes.find ('/') != std::string_view::npos)
        return Result::failure ("The name contains a path separator");
    // This refuses "." and ".." as well as hidden names, so an accepted name cannot lead to the
    // folder itself or its parent.
    if (bytes[0] == '.')
        return Result::failure ("The name begins with a dot");
    return Result::success();
}

File File::getCheckedChildFile (const String& name) const
{
    if (path.isNull() || !checkFileName (name).isOk())
        return null;
    std::string joined (bytesOf (path));
    if (joined.empty() || joined.back() != '/')
        joined += '/';
    joined.append (bytesOf (name));
    // The path is set directly rather than through the File constructor, so a name such as "~x" is
    // taken literally: below "/a" it gives "/a/~x".
    File child;
    child.path = fromBytes (joined);
    return child;
}

// Cuts the text at its last "/": "/a/b" gives "/a", "/a" gives "/", and the root gives itself.
// create() and createDirectory() rely on that last result to recognise a path with nothing above
// it.
File File::getParentDirectory() const
{
    if (path.isNull())
        return null;

    const std::string_view bytes = bytesOf (path);
    const size_t slash = bytes.rfind ('/');
    if (slash == std::string_view::npos)
        return getAbsolutePath (path);
    if (slash == 0)
        return getAbsolutePath (fromBytes ("/"));
    return getAbsolutePath (fromBytes (bytes.substr (0, slash)));
}

String File::getFileName (bool withExtension) const
{
    if (path.isNull())
        return String ("<null>");

    const std::string_view bytes = bytesOf (path);
    const size_t slash = bytes.rfind ('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view name = bytes.substr (start);
    if (withExtension)
        return fromBytes (name);

    const size_t dot = name.rfind ('.');
    // A dot at the start marks a hidden name, not an extension, so ".profile" stays whole, while
    // "a.tar.gz" loses only ".gz".
    if (dot == std::string_view::npos || dot == 0)
        return fromBytes (name);
    return fromBytes (name.substr (0, dot));
}

String File::getFileExtension (bool withDot) const
{
    const std::string_view bytes = bytesOf (path);
    const size_t dot = bytes.rfind ('.');
    const size_t slash = bytes.rfind ('/');
    // A dot before the last separator belongs to a folder: "/a.b/c" has its dot at index 2 and its
    // slash at 4, so there is no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return String::empty;
    return fromBytes (bytes.substr (withDot ? dot : dot + 1));
}

bool File::isHidden() const
{
    return !path.isNull() && bytesOf (getFileName (true)).starts_with ('.');
}

FileIterator File::iterator() const
{
    return FileIterator (*this);
}

//==============================================================================
bool File::exists() const
{
    // access follows symbolic links, so a link whose target is missing does not exist by this
    // test.
    return !path.isNullOrEmpty() && ::access (path.getCharPointer(), F_OK) == 0;
}

bool File::isFile() const
{
    if (!exists())
        return false;
    struct stat info;
    // Anything that exists and is not a folder counts as a file, including devices and FIFOs, and
    // so does a path whose details cannot be read.
    return !statPath (path, info) || !S_ISDIR (info.st_mode);
}

bool File::existsAsDirectory() const
{
    return exists() && isDirectory();
}

bool File::isDirectory() const
{
    struct stat info;
    return statPath (path, info) && S_ISDIR (info.st_mode);
}

//==============================================================================
Result File::create() const
{
    // An existing path, even a folder, is a success and is left untouched.
    if (exists())
        return Result (true, "File already exists", 0);

    const File parent = getParentDirectory();
    // A path that is its own parent is the root or a text without any "/", and nothing can be
    // created above it.
    if (path.isNullOrEmpty() || bytesOf (parent.path) == bytesOf (path))
        return Result::failure ("Cannot create parent directory");

    const Result folder = parent.createDirectory();
    if (!folder.isOk())
        return folder;

    FileOutputStream stream (*this, 8);
    stream.close();
    // The status is read after close() so that it can include an error met while closing.
    return stream.getStatus();
}

Result File::createDirectory() const
{
    if (isDirectory())
        return Result (true, "Directory already exists", 0);

    const File parent = getParentDirectory();
    if (path.isNullOrEmpty() || bytesOf (parent.path) == bytesOf (path))
        return Result::failure ("Cannot create parent directory");

    // Calls itself upwards until it meets an existing folder, then creates downwards. For "/a/b/c"
    // with only "/a" present it goes up to "/a", then makes "/a/b" and "/a/b/c". If a later step
    // fails, folders already made stay.
    const Result above = parent.createDirectory();
    if (!above.isOk())
        return above;

    std::string_view bytes = bytesOf (path);
    while (!bytes.empty() && bytes.back() == '/')
        bytes.remove_suffix (1);
    return createDirectory (fromBytes (bytes));
}

Result File::createDirectory (const String& folderPath)
{
    std::string_view bytes = bytesOf (folderPath);
    while (!bytes.empty() && bytes.front() == ' ')
        bytes.remove_prefix (1);
    while (!bytes.empty() && bytes.back() == ' ')
        bytes.remove_suffix (1);
    const std::string text (bytes);
    // The mode is only an upper limit, since the process's file-creation mask takes bits away from
    // it.
    return resultForReturnValue (::mkdir (text.c_str(), 0777));
}

Result File::remove() const
{
    // A path that is already gone is a success, so removing twice does no harm.
    if (!exists())
        return Result::success();

    struct stat info;
    // rmdir removes only an empty folder, so a folder with content stays and the caller gets the
    // system's reason.
    const int outcome = statPath (path, info) && S_ISDIR (info.st_mode) ? ::rmdir (path.getCharPointer())
                                                                        : std::remove (path.getCharPointer());
    // A failure carries the system's reason, so that callers never show an empty message.
    return resultForReturnValue (outcome == 0 ? 0 : -1);
}

} // namespace Vantor
