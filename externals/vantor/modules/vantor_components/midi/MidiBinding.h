#pragma once

#include "vantor_components/midi/MidiMessageType.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <cstdint>

namespace Vantor
{

/** One MIDI binding: which message (CC or PC and its number) drives which target (a parameter
    index of the application's programs, or one of the special functions), and how.

    A binding holds no MIDI channel: messages on every channel match it. Two bindings are equal
    when their targets are equal; nothing else is compared, so a set of bindings holds each target
    at most once.

    min and max are, for parameters, the normalised values that controller values 0 and 127 map
    to (min above max inverts the control); for tap bindings, the tap intervals in milliseconds
    that map to 0 and 1. data is free; "Preset - User selected" keeps {"Bank", "Preset"} in it.

    The record may be relocated with a byte copy and a zero-filled one is valid, so bindings live
    in Arrays and Sets. */
class MidiBinding
{
public:
    enum class Type : std::int32_t
    {
        preset = 0,
        global = 1
    };

    /** The special targets. */
    enum SpecialParameterId : std::int32_t
    {
        presetNext = 0x10000,
        presetPrevious = 0x10001,
        presetUserSelected = 0x10002,
        tunerShowHide = 0x10003,
        tapTempo = 0x10004
    };

    static constexpr std::int32_t firstSpecialParameterId = presetNext;
    static constexpr std::int32_t lastSpecialParameterId = tapTempo;

    /** The id of a special function whose name equals the text exactly ("Preset - Next",
        "Preset - Previous", "Preset - User selected", "Tuner - Show/Hide", "Tap Tempo"); -1 for
        any other text. */
    static int getIndex (const String& name);

    /** The name of a special id; the null String for any other target. */
    static String getSpecialParameterName (int target);

    /** True for a target in 0x10000..0x10004. */
    static bool isSpecialParameter (int target) noexcept
    {
        return target >= firstSpecialParameterId && target <= lastSpecialParameterId;
    }

    /** The blank binding: {preset, target -1, not learnt, number -1, min 0, max 1, null data, no tap}. */
    MidiBinding() noexcept = default;

    MidiBinding (Type type, int target, MidiMessageType messageType, int number, float min, float max,
                 const Variant& data, bool tap);

    /** Targets are compared, nothing else. */
    bool operator== (const MidiBinding& other) const noexcept { return target == other.target; }
    bool operator!= (const MidiBinding& other) const noexcept { return target != other.target; }

    bool isSpecial() const noexcept { return isSpecialParameter (target); }
    bool isGlobal() const noexcept { return type == Type::global; }

    /** The normalised parameter value for a controller position v (controller value / 127, taken
        as 0..1): min + (max - min) v when min <= max, else max + (min - max) (1 - v), the same
        line computed from its upper end. */
    float mapControllerValue (float v) const noexcept;

    /** The value a program change sets: with lo = smaller and hi = larger of min and max, lo when
        the current value is at or above hi, else hi. */
    float toggleValue (float currentValue) const noexcept;

    /** The parameter value of a tap interval r in ms: 1 above max, 0 below min, else the place of
        r between min and max; when max <= min (nothing lies between) 1 for r >= max and 0 below. */
    float mapTapInterval (double intervalMs) const noexcept;

    Type type = Type::preset;
    std::int32_t target = -1;
    MidiMessageType messageType = MidiMessageType::notLearnt;
    std::int32_t number = -1;
    float min = 0.0f;
    float max = 1.0f;
    Variant data{};
    bool tap = false;
};

} // namespace Vantor
