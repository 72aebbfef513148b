#pragma once

#include "vantor_core/files/File.h"

namespace Vantor
{

/** The Linux side of File's special locations.

    The user folders (documents, desktop, music, videos, pictures, user application data)
    are found exactly as JUCE finds them on Linux, so that code resolving a folder through JUCE
    and code resolving it through a File placeholder land in the same place: the matching
    entry of ~/.config/user-dirs.dirs when it names an existing folder, else the fixed
    fallback under the home folder. Nothing is cached except the executable's path. */
class LinuxFileHelper
{
public:
    /** The home folder text: $HOME when it is an absolute path, else the user database's
        entry for the real user id; the empty text when neither gives one. Doubled separators
        and "." / ".." parts are folded as JUCE folds them. */
    static String getHomeFolderText();

    /** The running executable (/proc/self/exe), read once per process; the null File when the
        system does not tell it. */
    static File getExecutableFile();

    /** The link /proc/self/exe as it reads now (read into an 8192-byte buffer); the empty text
        when it cannot be read. */
    static String readExecutableLink();

    /** The folder that the entry key (such as "XDG_DOCUMENTS_DIR") of ~/.config/user-dirs.dirs
        names, when one such line names an existing folder ("$HOME" replaced by the home
        folder, surrounding quotes removed); otherwise the fallback text (such as "~/Documents")
        made a path. */
    static File resolveUserFolder (const char* key, const char* fallback);

    /** The system-wide data folder of the installation, fixed when the library is built. */
    static String getCommonApplicationDataText();

    /** Folds a path text as JUCE's File constructor does before anything else: "/./" parts
        dropped, "x/.." pairs removed, doubled separators collapsed (a leading "//host" kept). */
    static String foldLikeJuce (const String& text);
};

} // namespace Vantor
