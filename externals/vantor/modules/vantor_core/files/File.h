#pragma once

#include "vantor_core/misc/Result.h"
#include "vantor_core/text/String.h"

#include <cstdint>

namespace Vantor
{

class FileIterator;

/** A path on the file system, held as UTF-8 text and nothing else.

    A File never keeps a file open and caches no file-system state: every disk query is a fresh
    system call. There are three kinds of value: the null File (no text, see File::null), the
    empty path and a path. Every path made from text by this class is absolute and has no
    trailing "/", except the root "/" itself and a "~user" text whose user is unknown (kept as
    it is). Nothing else is normalised: "." and ".." inside a path, doubled separators and
    symbolic links stay as written.

    A text may begin with one special-location placeholder such as "${documents}"; building a
    File replaces it with that folder ("${documents}/Zarn" is the documents folder, "/", Zarn).

    Path texts are handled as bytes: names that are not valid UTF-8 pass through unchanged. */
class File
{
public:
    /** The special folders. The numbers are part of the interface. */
    struct SpecialLocation
    {
        enum Value : int32_t
        {
            home = 0,                     // "${home}"
            documents = 1,                // "${documents}"
            desktop = 2,                  // "${desktop}"
            music = 3,                    // "${music}"
            videos = 4,                   // "${videos}"
            pictures = 5,                 // "${pictures}"
            userApplicationData = 6,      // "${user_application_data}"
            commonApplicationData = 7,    // "${common_application_data}"
            sharedUsers = 8,              // no placeholder
            programs = 9,                 // "${programs}"
            temp = 10,                    // "${temp}"
            currentExecutableFile = 11,   // "${current_executable_file}"
            currentApplicationFile = 12,  // "${current_application_file}"
            currentWorkingDirectory = 13, // "${current_working_directory}"
            invokedExecutableFile = 14,   // "${invoked_executable_file}"
            hostApplicationPath = 15      // "${host_application_path}"
        };

        /** The location whose placeholder equals the whole text exactly (braces included), or -1. */
        static Value fromSymbol (const String& symbol);
    };

    /** Orders folders before files, then by name ignoring case (CaseInsensitiveTypeAndNameComparator.h). */
    class CaseInsensitiveTypeAndNameComparator;

    /** The null File: no text. Never equal to anything, itself included. */
    static const File null;

    /** "/". Constant-initialised like String::empty: usable before any other code runs. */
    static const String& separatorString;

    /** The null File. */
    constexpr File() noexcept = default;

    /** The text with its placeholder replaced (replacePathPlaceholders), then made absolute
        (getAbsolutePath). Touches nothing on disk. */
    explicit File (const String& text);

    File (const File&) = default;
    File (File&&) noexcept = default;
    File& operator= (const File&) = default;
    File& operator= (File&&) noexcept = default;
    ~File() = default;

    /** False when either is null; otherwise the path texts compared byte for byte. */
    bool operator== (const File& other) const { return path.equals (other.path); }
    bool operator!= (const File& other) const { return !operator== (other); }

    //==============================================================================
    /** The text with a leading placeholder replaced by its folder's path, the rest of the text
        following directly. The same text when it is null, does not begin with "${", has no
        closing brace, or names no known location. */
    static String replacePathPlaceholders (const String& text);

    /** The text made a path: null or empty gives the empty path; "~" and "~/..." are taken in
        the home folder, "~user/..." in that user's home; "/..." stays; anything else is a
        child of the working directory. Trailing "/" are dropped (the root stays "/"). */
    static File getAbsolutePath (const String& text);

    /** The folder or file of a special location; the null File for an unknown number.
        Resolved afresh on every call (only the executable's path is kept once found). Asking
        for temp creates that folder when missing; nothing else is checked or created. */
    static File getSpecialLocation (SpecialLocation::Value location);

    /** The process's working directory; the null File when it cannot be read. */
    static File getCurrentWorkingDirectory();

    /** The text, followed by "/" unless it already ends with one. */
    static String addTrailingSeparator (const String& text);

    /** Creates one folder (mode 0777 less the creation mask) at the path text after trimming
        blanks (0x20) at both ends: "OK", or the system's error text. */
    static Result createDirectory (const String& path);

    //==============================================================================
    /** The path text (null for the null File). */
    const String& getFullPath() const noexcept { return path; }

    bool isNull() const noexcept { return path.isNull(); }

    /** The file a relative text names inside this folder. Leading "./" and "../" parts are
        resolved (never inner ones); a text beginning with "/" or "~" is a path of its own; the
        null or empty text gives this path. The null File has no children (null). */
    File getChildFile (const String& relativePath) const;

    /** For outside text (a name read from a file or typed by the user): the child named by
        exactly one legal component (see checkFileName), or the null File. */
    File getCheckedChildFile (const String& name) const;

    /** Whether a text is one legal file-name component: not empty, at most 255 bytes, no "/",
        and not beginning with "." (no hidden names, no "." or ".."). */
    static Result checkFileName (const String& name);

    /** The folder holding this path: "/" for a path directly under the root and for the root
        itself; the path itself when it holds no "/". */
    File getParentDirectory() const;

    /** The last component, with or without its extension ("<null>" for the null File). */
    String getFileName (bool withExtension) const;

    /** The text from the last "." of the last component, with or without the dot; empty when
        the last component has no dot. */
    String getFileExtension (bool withDot) const;

    /** The name begins with ".". */
    bool isHidden() const;

    /** An iterator over the entries of this folder (of the parent when this is not a folder). */
    FileIterator iterator() const;

    //==============================================================================
    /** Something exists at the path. */
    bool exists() const;

    /** Something exists at the path and it is not a directory. */
    bool isFile() const;
    bool existsAsFile() const { return isFile(); }

    /** A directory exists at the path. */
    bool existsAsDirectory() const;
    bool isDirectory() const;

    //==============================================================================
    /** Creates an empty file, creating missing folders above it first. Succeeds with "File
        already exists" when something is there already (left untouched). */
    Result create() const;

    /** Creates the folder, creating missing folders above it first. Succeeds with "Directory
        already exists" when it is there already. */
    Result createDirectory() const;

    /** Deletes the file, or the folder when it is an empty one. Nothing there counts as done
        ("OK"); a failure carries the system's error text. */
    Result remove() const;

private:
    String path;
};

} // namespace Vantor
