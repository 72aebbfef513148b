/*
 * Works out the service folder's path from the environment or the home folder and makes the folder
 * ready. ensureExists() creates what is missing, then checks type, owner and mode in that order,
 * so the mode is changed only on a folder the user owns.
 */
#include "utils/SwapfieldServiceFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

juce::Result systemFailure (const juce::String& what, const juce::File& folder, int errorNumber)
{
    return juce::Result::fail (what + " " + folder.getFullPathName() + ": " + juce::String (std::strerror (errorNumber)));
}

} // namespace

juce::File SwapfieldServiceFolder::dataFolder()
{
    const char* dataHome = std::getenv ("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return juce::File (juce::String::fromUTF8 (dataHome));
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
}

juce::File SwapfieldServiceFolder::location()
{
    return dataFolder().getChildFile ("Zarn").getChildFile ("Velmora").getChildFile ("Brannoch");
}

juce::Result SwapfieldServiceFolder::ensureExists()
{
    const juce::File folder = location();
    const std::string path = folder.getFullPathName().toStdString();

    struct stat info;
    if (::stat (path.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
            return systemFailure ("Cannot examine", folder, errno);

        // Each missing folder of the chain, from the top down, made for this user alone.
        juce::Array<juce::File> missing;
        // Stops at the first existing entry or at the root, which is its own parent. mkdir makes
        // one level at a time, so parents go to the front of the list.
        for (juce::File step = folder; !step.exists() && step != step.getParentDirectory(); step = step.getParentDirectory())
            missing.insert (0, step);
        for (const auto& step : missing)
        {
            // EEXIST is accepted because another process may have made the folder since the walk;
            // the checks below still apply to the last one.
            if (::mkdir (step.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
                return systemFailure ("Cannot create", step, errno);
        }
        if (::stat (path.c_str(), &info) != 0)
            return systemFailure ("Cannot examine", folder, errno);
    }

    if (!S_ISDIR (info.st_mode))
        return juce::Result::fail ("Not a folder: " + folder.getFullPathName());
    if (info.st_uid != ::geteuid())
        return juce::Result::fail ("The folder belongs to another user: " + folder.getFullPathName());
    // The mask includes the set-ID and sticky bits, so 02700 is narrowed just as 0755 is.
    if ((info.st_mode & 07777) != 0700 && ::chmod (path.c_str(), 0700) != 0)
        return systemFailure ("Cannot restrict", folder, errno);
    return juce::Result::ok();
}
