/*
 * Converts text between the two string classes by way of UTF-8; the members and the free functions
 * forward to one another.
 */
#include "vantor_audio/juce_ext/JuceStrings.h"

namespace Vantor
{

String::String (const juce::String& text) : String (text.toRawUTF8()) {}

juce::String String::toJuceString() const
{
    return juce_ext::toJuceString (*this);
}

namespace juce_ext
{

juce::String toJuceString (const String& text)
{
    if (text.isNull())
        return {};
    // The length -1 makes JUCE read up to the terminating zero.
    return juce::String::fromUTF8 (text.getCharPointer(), -1);
}

String fromJuceString (const juce::String& text)
{
    return String (text);
}

} // namespace juce_ext
} // namespace Vantor
