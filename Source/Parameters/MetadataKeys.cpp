/*
 * Holds the default values of the program and session metadata and registers the program set on a
 * prototype. Each list is a function-local static, built on the first call and then shared by
 * reference, so callers never get a copy. registerProgramMetadata() walks the program list, which
 * makes the order of the entries the order of registration; the session list is only handed out
 * here.
 */
#include "Parameters/MetadataKeys.h"

const std::array<MetadataDefault, TessivarMetadata::numProgramKeys>& programMetadataDefaults()
{
    using M = TessivarMetadata;
    // Initialisation of a local static is thread-safe, and the returned reference stays valid
    // until static objects are destroyed at exit. The size comes from numProgramKeys: an extra
    // entry does not compile, but a missing one does and leaves a default-constructed entry at the
    // end, so change the count together with the list.
    static const std::array<MetadataDefault, M::numProgramKeys> defaults = { {
        { M::InternalCabinetA, Vantor::Variant ("Cab 1") },
        { M::IRPathA, Vantor::Variant ("") },
        { M::AmpCabinetALocked, Vantor::Variant (true) },
        { M::InternalCabinetB, Vantor::Variant ("Cab 1") },
        { M::IRPathB, Vantor::Variant ("") },
        { M::AmpCabinetBLocked, Vantor::Variant (true) },
        { M::InternalCabinetA2, Vantor::Variant ("Cab 1") },
        { M::IRPathA2, Vantor::Variant ("") },
        { M::InternalCabinetB2, Vantor::Variant ("Cab 1") },
        { M::IRPathB2, Vantor::Variant ("") },
        { M::CabsALinkDistance, Vantor::Variant (false) },
        { M::CabsALinkHPF, Vantor::Variant (false) },
        { M::CabsALinkLPF, Vantor::Variant (false) },
        { M::CabsBLinkDistance, Vantor::Variant (false) },
        { M::CabsBLinkHPF, Vantor::Variant (false) },
        { M::CabsBLinkLPF, Vantor::Variant (false) },
        { M::Routing, Vantor::Variant (M::Value::RoutingMono) },
        { M::PresetBPM, Vantor::Variant (120.0) },
        { M::MidiBindings, Vantor::Variant() },
    } };
    return defaults;
}

const std::array<MetadataDefault, TessivarMetadata::numSessionKeys>& sessionMetadataDefaults()
{
    using S = TessivarMetadata::Session;
    // The same rule ties this list to numSessionKeys. "RoutingLocked" has an empty Variant, so it
    // starts with no value rather than with false.
    static const std::array<MetadataDefault, TessivarMetadata::numSessionKeys> defaults = { {
        { S::InputLevel, Vantor::Variant (0.5) },
        { S::TunerMute, Vantor::Variant (false) },
        { S::TunerFrequency, Vantor::Variant (440.0) },
        { S::TunerSensitivity, Vantor::Variant (0.5) },
        { S::TunerMiniVisibility, Vantor::Variant (false) },
        { S::GUIScalingFactor, Vantor::Variant (0.75) },
        { S::RoutingLocked, Vantor::Variant() },
        { S::ActiveView, Vantor::Variant (S::Value::ActiveViewAmpA) },
    } };
    return defaults;
}

void registerProgramMetadata (Vantor::ParametricComponent& prototype)
{
    // Key and default come from the same entry, so a new program key needs only a new entry and a
    // higher count to be registered.
    for (const MetadataDefault& entry : programMetadataDefaults())
        prototype.registerMetadata (entry.key, entry.value);
}
