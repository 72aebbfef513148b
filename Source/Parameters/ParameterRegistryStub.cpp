// Throwaway stand-in for the registry tables until they land.
#include "Parameters/MetadataKeys.h"
#include "Parameters/ParameterRegistry.h"

#include "vantor_components/parameters/ParameterDescriptor.h"

#include <string>

// Builds the table on the first call and returns the same one afterwards; C++ runs the initialiser
// of a local static once, even when several threads call.
const std::array<ParameterRegistryEntry, 287>& parameterRegistry()
{
    static const std::array<ParameterRegistryEntry, 287> table = []
    {
        // The entries store bare c_str() pointers into these strings, so the strings must be
        // static: as locals they would die when the lambda returns and leave the table dangling.
        static std::string names[287];
        std::array<ParameterRegistryEntry, 287> entries{};
        for (int i = 0; i < 287; ++i)
        {
            names[i] = "Parameter " + std::to_string (i);
            // Index 250 gets version hint 1 and index 251 gets 2; identifier and display name are
            // the same text.
            entries[static_cast<size_t> (i)] = { names[i].c_str(), names[i].c_str(), 0.5f, i <= 250 ? 1 : 2 };
        }
        return entries;
    }();
    return table;
}

void registerParameterRegistry (Vantor::ParametricComponent& prototype)
{
    const Vantor::ParameterDescriptor descriptor =
        Vantor::ParameterDescriptor::Builder::continuous (0.0f, 1.0f, Vantor::linearScale, "", 2);
    // The table position is passed as the parameter id, so reordering the entries would renumber
    // the parameters that TessivarParameter names.
    for (int i = 0; i < 287; ++i)
    {
        const ParameterRegistryEntry& entry = parameterRegistry()[static_cast<size_t> (i)];
        prototype.registerParameter (i, entry.identifier, entry.defaultValue, descriptor, entry.displayName, false,
                                     entry.versionHint);
    }
}

const std::array<MetadataDefault, TessivarMetadata::numProgramKeys>& programMetadataDefaults()
{
    static const std::array<MetadataDefault, TessivarMetadata::numProgramKeys> defaults{
        MetadataDefault{ "InternalCabinetA", Vantor::Variant ("Cab 1") }, MetadataDefault{ "Routing", Vantor::Variant ("Mono") },
        MetadataDefault{ "Preset BPM", Vantor::Variant (120.0) }, MetadataDefault{ "MIDI Bindings", Vantor::Variant() }
    };
    return defaults;
}

const std::array<MetadataDefault, TessivarMetadata::numSessionKeys>& sessionMetadataDefaults()
{
    // "AmpA" is also the view the editor falls back to for a text it does not know.
    static const std::array<MetadataDefault, TessivarMetadata::numSessionKeys> defaults{
        MetadataDefault{ "InputLevel", Vantor::Variant (0.5) }, MetadataDefault{ "ActiveView", Vantor::Variant ("AmpA") }
    };
    return defaults;
}

void registerProgramMetadata (Vantor::ParametricComponent& prototype)
{
    for (const MetadataDefault& entry : programMetadataDefaults())
        prototype.registerMetadata (entry.key, entry.value);
}
