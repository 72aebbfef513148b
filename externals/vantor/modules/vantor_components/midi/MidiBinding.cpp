/*
 * Turns controller positions, program changes and tap intervals into parameter values within a
 * binding's min and max, and translates special function ids to names and back. The value
 * functions change nothing in the binding; the caller applies the result.
 */
#include "vantor_components/midi/MidiBinding.h"

#include <algorithm>

namespace Vantor
{

namespace
{
// Indexed by id minus firstSpecialParameterId, so the order must follow the enum. Binding files
// store these names: after a rename, elements saved under the old name are skipped on import.
const char* const specialParameterNames[] = { "Preset - Next", "Preset - Previous", "Preset - User selected",
                                              "Tuner - Show/Hide", "Tap Tempo" };
} // namespace

int MidiBinding::getIndex (const String& name)
{
    for (int i = 0; i <= lastSpecialParameterId - firstSpecialParameterId; ++i)
        if (name.equals (String (specialParameterNames[i])))
            return firstSpecialParameterId + i;
    return -1;
}

String MidiBinding::getSpecialParameterName (int target)
{
    if (!isSpecialParameter (target))
        return String();
    return String (specialParameterNames[target - firstSpecialParameterId]);
}

MidiBinding::MidiBinding (Type typeToUse, int targetToUse, MidiMessageType messageTypeToUse, int numberToUse,
                          float minToUse, float maxToUse, const Variant& dataToUse, bool tapToUse)
    : type (typeToUse),
      target (targetToUse),
      messageType (messageTypeToUse),
      number (numberToUse),
      min (minToUse),
      max (maxToUse),
      data (dataToUse),
      tap (tapToUse)
{
}

float MidiBinding::mapControllerValue (float v) const noexcept
{
    if (min <= max)
        return min + (max - min) * v;
    // With min 0.8, max 0.2 and v 0.25 this gives 0.2 + 0.6 * 0.75 = 0.65.
    return max + (min - max) * (1.0f - v);
}

float MidiBinding::toggleValue (float currentValue) const noexcept
{
    const float lo = std::min (min, max);
    const float hi = std::max (min, max);
    // A value between the ends goes up first: with 0.2 and 0.8, 0.5 becomes 0.8, and the next call
    // gives 0.2.
    return currentValue >= hi ? lo : hi;
}

float MidiBinding::mapTapInterval (double intervalMs) const noexcept
{
    if (intervalMs > max)
        return 1.0f;
    if (intervalMs < min)
        return 0.0f;
    // Here min <= r <= max. With max <= min the span is empty or negative: nothing lies strictly
    // between the ends, so the interval counts as having reached the top end.
    if (max <= min)
        return intervalMs >= max ? 1.0f : 0.0f;
    // With min 200 and max 1000, an interval of 400 ms gives 200 / 800 = 0.25.
    return static_cast<float> ((intervalMs - min) / (static_cast<double> (max) - min));
}

} // namespace Vantor
