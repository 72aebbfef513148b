#pragma once

#include "vantor_components/descriptors/ApplicationDescriptor.h"
#include "vantor_core/files/File.h"

namespace Vantor
{

/** The identity of an audio application (see ApplicationDescriptor) with its channel counts,
    sample precision and the folder and extension of its program banks.

    Defaults: 2 inputs, 2 outputs, single precision, no banks folder, extension "json". */
class AudioApplicationDescriptor : public ApplicationDescriptor
{
public:
    /** threePartVersionScheme selects the version scheme (see ApplicationDescriptor). */
    explicit AudioApplicationDescriptor (bool threePartVersionScheme);
    ~AudioApplicationDescriptor() override;

    AudioApplicationDescriptor (const AudioApplicationDescriptor&) = default;
    AudioApplicationDescriptor& operator= (const AudioApplicationDescriptor&) = default;

    virtual int getNumInputChannels() const;
    virtual int getNumOutputChannels() const;
    virtual bool isDoublePrecision() const;

    /** The configured folder when it exists as a folder; otherwise the fallback
        "${documents}/" + vendor + "/" + name + "/Banks". The fallback is made once per process,
        from the descriptor that first needs it, and shared by every descriptor afterwards. */
    virtual File getProgramBanksFolder() const;

    virtual const String& getProgramBanksExtension() const;

    virtual void setNumInputChannels (int count);
    virtual void setNumOutputChannels (int count);
    virtual void setDoublePrecision (bool shouldUseDoublePrecision);
    virtual void setProgramBanksFolder (const File& folder);
    virtual void setProgramBanksExtension (const String& extension);

private:
    int numInputChannels = 2;
    int numOutputChannels = 2;
    bool doublePrecision = false;
    File programBanksFolder;
    String programBanksExtension;
};

} // namespace Vantor
