#pragma once

#include "vantor_core/variant/Variant.h"

/** What a MIDI-aware control asks for when the user picks "MIDI Learn - Preset" (type 0) or
    "MIDI Learn - Global" (type 1) from its menu: the target to bind and how. */
struct MidiLearnRequest
{
    struct Data
    {
        int target = -1;
        float min = 0.0f;
        float max = 1.0f;
        Vantor::Variant data{};
        bool tap = false;
    };

    int type = 0;
    Data data;
};

/** Receives learn requests from the controls (implemented by the application bridge). */
class MidiLearnListener
{
public:
    virtual ~MidiLearnListener() = default;
    virtual void onMidiLearn (const MidiLearnRequest& request) = 0;
};
