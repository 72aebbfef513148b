#pragma once

#include "vantor_audio/descriptors/AudioApplicationDescriptor.h"
#include "vantor_core/files/File.h"
#include "vantor_core/memory/Singleton.h"
#include "vantor_core/text/String.h"

/** What the product is and where its files live: the one process-wide descriptor, read-only once built.

    Name and description "Tessivar", vendor "Zarn Tones", version "2.0.2" (2020), two inputs, two outputs, single
    precision, 287 parameters; the bank-file extension keeps the framework's default. The folders and files are built
    once each, on the first call of their getter, from a special location and a fixed tail; the getters create
    nothing on disk, and only the resources folder checks one folder, once. Any thread: the instance and each file
    are initialised once, thread-safely, then only read. */
class PluginProperties : public Vantor::AudioApplicationDescriptor, public Vantor::Singleton<PluginProperties const>
{
public:
    ~PluginProperties() override;

    /** The user's documents folder + "/Zarn/Velmora/Brannoch/Banks" (a copy of the one file built on the first
        call). */
    Vantor::File getProgramBanksFolder() const override;

    /** The user's documents folder + "/Zarn/Velmora/Brannoch/Manual/Tessivar - User Manual.pdf". */
    const Vantor::File& getApplicationManualFile() const;

    /** Where the skin archives lie, shared by every user: "<folder above the running executable's
        folder>/share/tessivar/Zarn/Velmora/Brannoch/Resources" when that folder exists (the build folder, or an
        installation under any prefix), else the installation's data folder + "/Zarn/Velmora/Brannoch/Resources". */
    const Vantor::File& getBinaryResourcesFolder() const;

    /** "rsc": the skin archives' extension, without the dot. */
    Vantor::String getBinaryResourcesExtension() const;

    /** The user's documents folder + "/Zarn/Velmora/Brannoch/GlobalMidiBindings.rlmb". */
    const Vantor::File& getGlobalMidiBindingsFile() const;

    /** "rlmb": the MIDI bindings files' extension, without the dot. */
    Vantor::String getGlobalMidiBindingsFileExtension() const;

private:
    friend class Vantor::Singleton<PluginProperties const>;
    PluginProperties();
};
