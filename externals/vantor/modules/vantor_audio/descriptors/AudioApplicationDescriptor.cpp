/*
 * Holds an audio application's channel counts, sample precision and program bank location as plain
 * settings. The setters store what they are given without checking it; only the banks folder is
 * tested, and that happens when it is read.
 */
#include "vantor_audio/descriptors/AudioApplicationDescriptor.h"

namespace Vantor
{

AudioApplicationDescriptor::AudioApplicationDescriptor (bool threePartVersionScheme)
    : ApplicationDescriptor (threePartVersionScheme), programBanksFolder (String ("")), programBanksExtension ("json")
{
}

AudioApplicationDescriptor::~AudioApplicationDescriptor() = default;

int AudioApplicationDescriptor::getNumInputChannels() const
{
    return numInputChannels;
}

int AudioApplicationDescriptor::getNumOutputChannels() const
{
    return numOutputChannels;
}

bool AudioApplicationDescriptor::isDoublePrecision() const
{
    return doublePrecision;
}

File AudioApplicationDescriptor::getProgramBanksFolder() const
{
    // Tested on every call, so a configured folder that is created later takes effect then, and
    // one that disappears gives way to the fallback.
    if (!programBanksFolder.getFullPath().isNullOrEmpty() && programBanksFolder.existsAsDirectory())
        return programBanksFolder;

    // Made once, from the first descriptor that needs it, under the guard of static objects.
    static const File fallback (String ("${documents}/") + getVendor() + "/" + getName() + "/Banks");
    // Later changes of vendor or name do not alter this path.
    return fallback;
}

const String& AudioApplicationDescriptor::getProgramBanksExtension() const
{
    return programBanksExtension;
}

void AudioApplicationDescriptor::setNumInputChannels (int count)
{
    numInputChannels = count;
}

void AudioApplicationDescriptor::setNumOutputChannels (int count)
{
    numOutputChannels = count;
}

void AudioApplicationDescriptor::setDoublePrecision (bool shouldUseDoublePrecision)
{
    doublePrecision = shouldUseDoublePrecision;
}

void AudioApplicationDescriptor::setProgramBanksFolder (const File& folder)
{
    programBanksFolder = folder;
}

void AudioApplicationDescriptor::setProgramBanksExtension (const String& extension)
{
    // Stored as given: no leading dot is added or removed, and the default "json" has none.
    programBanksExtension = extension;
}

} // namespace Vantor
