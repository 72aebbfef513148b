// Throwaway stand-in for the registry tables until they land.
#include "Parameters/MetadataKeys.h"
#include "Parameters/ParameterRegistry.h"

#include "vantor_components/parameters/ParameterDescriptor.h"

#include <string>

const std::array<ParameterRegistryEntry, 287>& parameterRegistry()
{
    static const std::array<ParameterRegistryEntry, 287> table = []
    {
        static std::string names[287];
        std::array<ParameterRegistryEntry, 287> entries{};
        for (int i = 0; i < 287; ++i)
        {
            names[i] = "Parameter " + std::to_string (i);
            entries[static_cast<size_t> (i)] = { names[i].c_str(), names[i].c_str(), 0.5f, i <= 250 ? 1 : 2 };
        }
        return entries;
    }();
    return table;
}

void registerParameterRegistry (Vantor::Program& prototype)
{
    const Vantor::ParameterDescriptor descriptor =
        Vantor::ParameterDescriptor::Builder::continuous (0.0f, 1.0f, Vantor::linearScale, "", 2);
    for (int i = 0; i < 287; ++i)
    {
        const ParameterRegistryEntry& entry = parameterRegistry()[static_cast<size_t> (i)];
        prototype.registerParameter (i, entry.identifier, entry.defaultValue, descriptor, entry.displayName, false,
                                     entry.versionHint);
    }
}

const Vantor::String TessivarMetadata::Routing ("Routing");
const Vantor::String TessivarMetadata::PresetBPM ("Preset BPM");
const Vantor::String TessivarMetadata::MidiBindings ("MIDI Bindings");
const Vantor::String TessivarMetadata::Session::InputLevel ("InputLevel");

void registerProgramMetadata (Vantor::Program& prototype)
{
    prototype.registerMetadata ("InternalCabinetA", Vantor::Variant ("Cab 1"));
    prototype.registerMetadata ("Routing", Vantor::Variant ("Mono"));
    prototype.registerMetadata ("Preset BPM", Vantor::Variant (120.0));
    prototype.registerMetadata ("MIDI Bindings", Vantor::Variant());
}

const std::vector<std::pair<Vantor::String, Vantor::Variant>>& sessionMetadataDefaults()
{
    static const std::vector<std::pair<Vantor::String, Vantor::Variant>> defaults{
        { "InputLevel", Vantor::Variant (0.5) }, { "ActiveView", Vantor::Variant ("AmpA") }
    };
    return defaults;
}
