/*
 * Turns a row's message into its display text and supplies the two sort orders, by name and by
 * that text.
 */
#include "graphics/popups/MidiSettingsTableCommons.h"

namespace MidiSettingsTableCommons
{
namespace
{
int sign (int value) noexcept
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}
} // namespace

Vantor::String DataEntry::getMessageName() const
{
    // Tested before the type, so a row without a message reads "None" whatever its type is.
    if (number >= 128)
        return "None";
    const char* typeName = "N.A.";
    switch (static_cast<unsigned int> (messageType))
    {
    case 0:
        typeName = "CC";
        break;
    case 1:
        typeName = "PC";
        break;
    case 2:
        typeName = "EXP";
        break;
    case 3:
        typeName = "";
        break;
    default:
        break;
    }
    // Type 0 with number 7 gives "CC # 7"; type 3 has an empty name and gives " # 7".
    return Vantor::String (typeName) + " # " + Vantor::String::valueOf (static_cast<unsigned int> (number), "%u");
}

int MidiBindingsParameterNameComparator::compare (const DataEntry& first, const DataEntry& second) const
{
    return sign (first.name.compareTo (second.name, 0));
}

bool MidiBindingsParameterNameComparator::equals (const DataEntry& first, const DataEntry& second) const
{
    // Does not agree with compare: two parameters sharing a name compare as 0 but are not equal.
    return first.parameterIndex == second.parameterIndex;
}

int MidiBindingsMidiMessageComparator::compare (const DataEntry& first, const DataEntry& second) const
{
    return sign (first.getMessageName().compareTo (second.getMessageName(), 0));
}

bool MidiBindingsMidiMessageComparator::equals (const DataEntry& first, const DataEntry& second) const
{
    return first.parameterIndex == second.parameterIndex;
}
} // namespace MidiSettingsTableCommons
