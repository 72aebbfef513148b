/*
 * Steps through UTF-8 text one character at a time. The check and the conversion both ask one
 * helper for the length of the character at the current position and move on by it; a length of 0
 * ends the check with false, while the conversion puts in a replacement and carries on. The JSON
 * entry scans for long digit runs before JUCE's parser sees the text.
 */
#include "utils/OutsideText.h"

#include <string>

namespace OutsideText
{

namespace
{

/** The length of the well-formed UTF-8 character at the start of the bytes, or 0 when there is none. */
std::size_t characterLength (const unsigned char* text, std::size_t size) noexcept
{
    const unsigned lead = text[0];
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned lowest = 0x80; // the range of the second byte
    unsigned highest = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead == 0xE0)
        length = 3, lowest = 0xA0; // no overlong forms
    else if (lead >= 0xE1 && lead <= 0xEF)
        length = 3, highest = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    else if (lead == 0xF0)
        length = 4, lowest = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF4)
        length = 4, highest = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    else
        return 0;
    // The size is tested first, so a cut-off character is refused before a byte past the end is
    // read: E2 82 alone needs 3 bytes and has 2.
    if (size < length || text[1] < lowest || text[1] > highest)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (text[k] < 0x80 || text[k] > 0xBF)
            return 0;
    return length;
}

} // namespace

bool isValidUtf8 (const char* bytes, std::size_t size) noexcept
{
    const auto* text = reinterpret_cast<const unsigned char*> (bytes);
    for (std::size_t i = 0; i < size;)
    {
        const std::size_t length = characterLength (text + i, size - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

juce::String fromUtf8 (const char* bytes, std::size_t size)
{
    const auto* text = reinterpret_cast<const unsigned char*> (bytes);
    std::string valid;
    valid.reserve (size);
    for (std::size_t i = 0; i < size;)
    {
        const std::size_t length = characterLength (text + i, size - i);
        if (length == 0)
        {
            valid += "\xef\xbf\xbd"; // U+FFFD
            // Only one byte is passed over, so E2 82 41 gives two U+FFFD and then "A".
            ++i;
            continue;
        }
        valid.append (bytes + i, length);
        i += length;
    }
    return juce::String::fromUTF8 (valid.data(), static_cast<int> (valid.size()));
}

juce::var parseJson (const juce::String& text)
{
    // JUCE's parser takes strings in double and in single quotes, with backslash escapes.
    const char* c = text.toRawUTF8();
    char quote = 0;
    int digits = 0;
    for (; *c != 0; ++c)
    {
        if (quote != 0)
        {
            // An escaped quote must not end the string; testing c[1] keeps the skip from jumping
            // over the terminating zero.
            if (*c == '\\' && c[1] != 0)
                ++c;
            else if (*c == quote)
                quote = 0;
            continue;
        }
        if (*c == '"' || *c == '\'')
        {
            quote = *c;
            digits = 0;
            continue;
        }
        // Any other character restarts the run, so 1234567890.1234567890 counts ten digits twice
        // and passes.
        digits = (*c >= '0' && *c <= '9') ? digits + 1 : 0;
        if (digits >= 19)
            return {};
    }
    return juce::JSON::parse (text);
}

} // namespace OutsideText
