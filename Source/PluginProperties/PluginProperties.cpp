/*
 * Fills the framework's application descriptor with the product's fixed facts and works out where
 * its files lie. The constructor sets the facts; each path getter joins a special location, the
 * shared product tail and its own ending, and keeps the result in a function-local static, so
 * later calls return what the first one built. The skin folder is the only path that depends on
 * what is found on disk.
 */
#include "PluginProperties/PluginProperties.h"

namespace
{
/** A special location's path followed by a tail, resolved as a File (nothing on disk is touched). */
Vantor::File propertiesFileBelow (Vantor::File::SpecialLocation::Value location, const Vantor::String& tail)
{
    // Plain text joining adds no separator, so the tail has to start with its own slash.
    return Vantor::File (Vantor::File::getSpecialLocation (location).getFullPath() + tail);
}

constexpr const char* productFolderTail = "/Zarn/Velmora/Brannoch";
} // namespace

PluginProperties::PluginProperties() : Vantor::AudioApplicationDescriptor (false)
{
    setName ("Tessivar");
    setDescription ("Tessivar");
    setVendor ("Zarn Tones");
    setVersionFromString ("2.0.2");
    setNumInputChannels (2);
    setNumOutputChannels (2);
    setDoublePrecision (false);
    setNumParameters (287);
}

PluginProperties::~PluginProperties() = default;

Vantor::File PluginProperties::getProgramBanksFolder() const
{
    static const Vantor::File folder =
        propertiesFileBelow (Vantor::File::SpecialLocation::documents, Vantor::String (productFolderTail) + "/Banks");
    return folder;
}

const Vantor::File& PluginProperties::getApplicationManualFile() const
{
    static const Vantor::File file =
        propertiesFileBelow (Vantor::File::SpecialLocation::documents,
                             Vantor::String (productFolderTail) + "/Manual/Tessivar - User Manual.pdf");
    return file;
}

const Vantor::File& PluginProperties::getBinaryResourcesFolder() const
{
    static const Vantor::File folder = []
    {
        // The skins beside the program first (a build folder, or an installation under any prefix), then the
        // installation's data folder.
        const Vantor::File executable =
            Vantor::File::getSpecialLocation (Vantor::File::SpecialLocation::currentExecutableFile);
        // Two parents up from the executable: /opt/demo/bin/app gives /opt/demo, and so
        // /opt/demo/share/tessivar/Zarn/Velmora/Brannoch/Resources.
        const Vantor::File beside (executable.getParentDirectory().getParentDirectory().getFullPath() +
                                   "/share/tessivar" + productFolderTail + "/Resources");
        // The choice holds for the life of the process: a folder that appears after the first call
        // is not picked up.
        if (beside.isDirectory())
            return beside;
        return propertiesFileBelow (Vantor::File::SpecialLocation::commonApplicationData,
                                    Vantor::String (productFolderTail) + "/Resources");
    }();
    return folder;
}

Vantor::String PluginProperties::getBinaryResourcesExtension() const
{
    return Vantor::String ("rsc");
}

const Vantor::File& PluginProperties::getGlobalMidiBindingsFile() const
{
    // The name ends in a dot because the extension getter returns its text without one, which
    // gives GlobalMidiBindings.rlmb.
    static const Vantor::File file = propertiesFileBelow (Vantor::File::SpecialLocation::documents,
                                                          Vantor::String (productFolderTail) + "/GlobalMidiBindings." +
                                                              getGlobalMidiBindingsFileExtension());
    return file;
}

Vantor::String PluginProperties::getGlobalMidiBindingsFileExtension() const
{
    return Vantor::String ("rlmb");
}
