#pragma once

#include <juce_core/juce_core.h>

/** The names of the twelve note classes the tuner reports (0 = A, up to 11 = G#); "Error" for any class outside
    0..11, which never indexes the table. */
struct TunerNoteClassNames
{
    static constexpr const char* names[12] = { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };

    static juce::String get (int noteClass)
    {
        if (noteClass < 0 || noteClass > 11)
            return "Error";
        return names[noteClass];
    }
};
