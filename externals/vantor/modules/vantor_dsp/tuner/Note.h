#pragma once

#include "vantor_core/text/String.h"

#include <array>

namespace Vantor
{

/** The 88 notes of the tuner, A0 (index 0) to C8 (index 87), and their pitch classes. */
struct Note
{
    /** A note index, 0 .. 87. */
    using Value = int;

    static constexpr int numNotes = 88;

    /** "A0", "A0#", "B0", "C1", "C1#", … "B7", "C8": the class letter, the octave number, then "#"
        for a sharp. Built once, on first use. */
    static const std::array<String, numNotes>& getNames();

    /** Pitch classes: 0 = A, 1 = A#, 2 = B, 3 = C, … 11 = G#. */
    struct Class
    {
        /** The class of note i (i mod 12) for i in 1 .. 87; 0 for every other value. */
        static int fromNote (Value note) noexcept;
    };
};

} // namespace Vantor
