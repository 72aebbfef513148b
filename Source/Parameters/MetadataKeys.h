#pragma once

#include "vantor_components/parameters/ParametricComponent.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <array>

/** The names of the processor's named values besides its parameters: the program metadata every preset carries, the
    routing texts, and the session metadata saved with the processor state. */
struct TessivarMetadata
{
    // Program metadata keys, in registration order.
    static constexpr const char* InternalCabinetA = "InternalCabinetA";
    static constexpr const char* IRPathA = "IRPathA";
    static constexpr const char* AmpCabinetALocked = "AmpCabinetALocked";
    static constexpr const char* InternalCabinetB = "InternalCabinetB";
    static constexpr const char* IRPathB = "IRPathB";
    static constexpr const char* AmpCabinetBLocked = "AmpCabinetBLocked";
    static constexpr const char* InternalCabinetA2 = "InternalCabinetA2";
    static constexpr const char* IRPathA2 = "IRPathA2";
    static constexpr const char* InternalCabinetB2 = "InternalCabinetB2";
    static constexpr const char* IRPathB2 = "IRPathB2";
    static constexpr const char* CabsALinkDistance = "CabsALinkDistance";
    static constexpr const char* CabsALinkHPF = "CabsALinkHPF";
    static constexpr const char* CabsALinkLPF = "CabsALinkLPF";
    static constexpr const char* CabsBLinkDistance = "CabsBLinkDistance";
    static constexpr const char* CabsBLinkHPF = "CabsBLinkHPF";
    static constexpr const char* CabsBLinkLPF = "CabsBLinkLPF";
    static constexpr const char* Routing = "Routing";
    static constexpr const char* PresetBPM = "Preset BPM";
    static constexpr const char* MidiBindings = "MIDI Bindings";

    /** The texts "Routing" takes. */
    struct Value
    {
        static constexpr const char* RoutingMono = "Mono";
        static constexpr const char* RoutingMonoToStereo = "Mono/Stereo";
        static constexpr const char* RoutingStereo = "Stereo";
    };

    /** Session metadata keys, in registration order. */
    struct Session
    {
        static constexpr const char* InputLevel = "InputLevel";
        static constexpr const char* TunerMute = "TunerMute";
        static constexpr const char* TunerFrequency = "TunerFrequency";
        static constexpr const char* TunerSensitivity = "TunerSensitivity";
        static constexpr const char* TunerMiniVisibility = "TunerMiniVisibility";
        static constexpr const char* GUIScalingFactor = "GUIScalingFactor";
        static constexpr const char* RoutingLocked = "RoutingLocked";
        static constexpr const char* ActiveView = "ActiveView";

        /** The texts "ActiveView" takes. */
        struct Value
        {
            static constexpr const char* ActiveViewStomps = "Stomps";
            static constexpr const char* ActiveViewAmpA = "AmpA";
            static constexpr const char* ActiveViewCabA = "CabA";
            static constexpr const char* ActiveViewAmpB = "AmpB";
            static constexpr const char* ActiveViewCabB = "CabB";
            static constexpr const char* ActiveViewEQ = "EQ";
            static constexpr const char* ActiveViewMixer = "Mixer";
        };
    };

    static constexpr int numProgramKeys = 19;
    static constexpr int numSessionKeys = 8;
};

/** A metadata key with its default, as registered. */
struct MetadataDefault
{
    Vantor::String key;
    Vantor::Variant value;
};

/** The program metadata keys in registration order with their defaults ("Preset BPM" a real, "MIDI Bindings" null). */
const std::array<MetadataDefault, TessivarMetadata::numProgramKeys>& programMetadataDefaults();

/** The session metadata keys in registration order with their defaults, for the application's
    registerSessionMetadata. */
const std::array<MetadataDefault, TessivarMetadata::numSessionKeys>& sessionMetadataDefaults();

/** Registers the program metadata keys in order, with their defaults and no flags. A Vantor::Program is the usual
    prototype; the registration itself belongs to its base class. */
void registerProgramMetadata (Vantor::ParametricComponent& prototype);
