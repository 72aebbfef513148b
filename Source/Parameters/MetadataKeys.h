#pragma once

#include "vantor_components/parameters/ParametricComponent.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <array>

struct TessivarMetadata
{
    static constexpr const char* InternalCabinetA = "InternalCabinetA";
    static constexpr const char* Routing = "Routing";
    static constexpr const char* PresetBPM = "Preset BPM";
    static constexpr const char* MidiBindings = "MIDI Bindings";

    struct Session
    {
        static constexpr const char* InputLevel = "InputLevel";
        static constexpr const char* ActiveView = "ActiveView";
    };

    static constexpr int numProgramKeys = 4;
    static constexpr int numSessionKeys = 2;
};

struct MetadataDefault
{
    Vantor::String key;
    Vantor::Variant value;
};

const std::array<MetadataDefault, TessivarMetadata::numProgramKeys>& programMetadataDefaults();
const std::array<MetadataDefault, TessivarMetadata::numSessionKeys>& sessionMetadataDefaults();
void registerProgramMetadata (Vantor::ParametricComponent& prototype);
