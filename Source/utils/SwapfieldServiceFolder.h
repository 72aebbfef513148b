#pragma once

#include <juce_core/juce_core.h>

/** The folder of the online services' own files: the session file ".sf", the usage database ".dbsf" and the image
    cache "img_cache", in "Zarn/Velmora/Brannoch" under the user's data folder ($XDG_DATA_HOME when it is an absolute
    path, else ~/.local/share). It belongs to one user: nobody else may read a session or the usage rows. */
class SwapfieldServiceFolder
{
public:
    SwapfieldServiceFolder() = delete;

    /** The user's data folder the service folder lies in; computed on every call. */
    static juce::File dataFolder();

    /** The service folder itself; computed on every call, nothing is created. */
    static juce::File location();

    /** Makes sure the service folder exists and is the user's own: creates the missing folders of its chain with
        mode 0700 and narrows the service folder to 0700. Refuses, creating nothing, when something that is not a
        folder stands at its path or the folder belongs to another user. */
    static juce::Result ensureExists();
};
