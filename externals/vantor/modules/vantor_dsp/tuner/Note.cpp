/*
 * Builds the table of note names once and reduces a note index to its pitch class by modulo 12.
 */
#include "vantor_dsp/tuner/Note.h"

namespace Vantor
{

const std::array<String, Note::numNotes>& Note::getNames()
{
    static const std::array<String, numNotes> names = []
    {
        static constexpr const char* letters[12] = { "A", "A", "B", "C", "C", "D", "D", "E", "F", "F", "G", "G" };
        static constexpr bool sharps[12] = { false, true,  false, false, true,  false,
                                             true,  false, false, true,  false, true };
        std::array<String, numNotes> built;
        for (int i = 0; i < numNotes; ++i)
        {
            const int pitchClass = i % 12;
            // Adding 9 moves the octave step from A to C: index 2 gives 11 / 12 = 0, hence B0, and
            // index 3 gives 12 / 12 = 1, hence C1.
            String name = String (letters[pitchClass]) + String ((i + 9) / 12, "%i");
            built[static_cast<std::size_t> (i)] = sharps[pitchClass] ? name + "#" : name;
        }
        return built;
    }();
    return names;
}

int Note::Class::fromNote (Value note) noexcept
{
    return note >= 1 && note < numNotes ? note % 12 : 0;
}

} // namespace Vantor
