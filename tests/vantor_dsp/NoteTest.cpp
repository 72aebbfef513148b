/*
 * Pins the table of 88 note names and the mapping from a note number to its pitch class, which is
 * 0 for numbers outside 1 .. 87.
 */
#include "vantor_dsp/tuner/Note.h"

#include <gtest/gtest.h>

#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace NoteTestFile
{

TEST (Note, TheEightyEightNames)
{
    // The octave digit goes up at C, not at A, so B0 is followed by C1; index 0 is A0 and index 87
    // is C8.
    const char* const expected[Vantor::Note::numNotes] = {
        "A0",  "A0#", "B0",  "C1",  "C1#", "D1",  "D1#", "E1",  "F1",  "F1#", "G1",  "G1#", "A1",  "A1#", "B1",
        "C2",  "C2#", "D2",  "D2#", "E2",  "F2",  "F2#", "G2",  "G2#", "A2",  "A2#", "B2",  "C3",  "C3#", "D3",
        "D3#", "E3",  "F3",  "F3#", "G3",  "G3#", "A3",  "A3#", "B3",  "C4",  "C4#", "D4",  "D4#", "E4",  "F4",
        "F4#", "G4",  "G4#", "A4",  "A4#", "B4",  "C5",  "C5#", "D5",  "D5#", "E5",  "F5",  "F5#", "G5",  "G5#",
        "A5",  "A5#", "B5",  "C6",  "C6#", "D6",  "D6#", "E6",  "F6",  "F6#", "G6",  "G6#", "A6",  "A6#", "B6",
        "C7",  "C7#", "D7",  "D7#", "E7",  "F7",  "F7#", "G7",  "G7#", "A7",  "A7#", "B7",  "C8",
    };
    const auto& names = Vantor::Note::getNames();
    // Fatal on a mismatch, since the loop runs to names.size() and a longer array would read past
    // the end of expected.
    ASSERT_EQ (names.size(), 88u);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ (std::string (names[i].getCharPointer()), expected[i]) << i;
    // Built once: every call returns the same array.
    EXPECT_EQ (&Vantor::Note::getNames(), &names);
}

TEST (Note, ClassOfANote)
{
    struct Case
    {
        int note, pitchClass;
    };
    // A result of 0 is ambiguous: 12 and 60 give it as multiples of 12, but 88 gives it for being
    // out of range, where 88 % 12 would be 4.
    for (const Case c : { Case{ 1, 1 }, Case{ 2, 2 }, Case{ 11, 11 }, Case{ 12, 0 }, Case{ 13, 1 }, Case{ 19, 7 },
                          Case{ 60, 0 }, Case{ 86, 2 }, Case{ 87, 3 },
                          // outside 1 .. 87
                          Case{ 0, 0 }, Case{ -1, 0 }, Case{ -13, 0 }, Case{ 88, 0 }, Case{ 89, 0 }, Case{ 1000, 0 } })
        EXPECT_EQ (Vantor::Note::Class::fromNote (c.note), c.pitchClass) << c.note;
    for (int note = 1; note < 88; ++note)
        EXPECT_EQ (Vantor::Note::Class::fromNote (note), note % 12) << note;
}

} // namespace NoteTestFile
