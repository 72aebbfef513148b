#pragma once

#include "vantor_components/programs/Program.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <utility>
#include <vector>

struct TessivarMetadata
{
    static const Vantor::String Routing;
    static const Vantor::String PresetBPM;
    static const Vantor::String MidiBindings;

    struct Session
    {
        static const Vantor::String InputLevel;
    };
};

void registerProgramMetadata (Vantor::Program& prototype);

const std::vector<std::pair<Vantor::String, Vantor::Variant>>& sessionMetadataDefaults();
