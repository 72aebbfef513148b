#pragma once

#include "vantor_core/text/String.h"

#include <juce_core/juce_core.h>

namespace Vantor::juce_ext
{

/** The text as a JUCE string (juce::String::fromUTF8 of the bytes); an empty JUCE string for the
    null String. */
juce::String toJuceString (const String& text);

/** The String of a JUCE string's UTF-8 bytes. */
String fromJuceString (const juce::String& text);

} // namespace Vantor::juce_ext
