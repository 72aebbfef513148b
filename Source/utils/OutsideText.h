#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Checks for text that comes from outside the program (service tokens and answers, files). */
namespace OutsideText
{

/** True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF); a zero byte
    counts as a character. */
bool isValidUtf8 (const char* bytes, std::size_t size) noexcept;

/** The bytes as text, each byte that does not belong to a well-formed UTF-8 character read as U+FFFD (JUCE's own
    conversion reads past the end of a cut-off character). A zero byte is kept. */
juce::String fromUtf8 (const char* bytes, std::size_t size);

/** juce::JSON::parse of the text, except that a number of 19 or more digits outside quoted text gives a void value:
    JUCE's parser reads such a number into a 64-bit integer that overflows. Digits inside strings are left alone. */
juce::var parseJson (const juce::String& text);

} // namespace OutsideText
