#pragma once

#include <cstdint>

namespace Vantor
{

/** The kind of MIDI message a binding reacts to, as stored in bindings. */
enum class MidiMessageType : std::int32_t
{
    controllerChange = 0, ///< CC: a controller number and a value 0..127
    programChange = 1,    ///< PC: a program number
    notLearnt = 3         ///< a binding whose message is still to be learnt
};

/** Names the message of an existing binding: its type and its number (0..127). */
struct MidiMessageReference
{
    MidiMessageType type = MidiMessageType::notLearnt;
    std::uint8_t number = 0;
};

/** The message a learn is committed with. value is the controller value divided by 127 (0 for a
    program change) and velocity what the MIDI message reports (0 for a program change); a learn
    uses only the type and the number. */
struct MidiLearnMessage
{
    MidiMessageType type = MidiMessageType::notLearnt;
    std::uint8_t number = 0;
    float value = 0.0f;
    float velocity = 0.0f;
};

} // namespace Vantor
