#include "utils/OutsideText.h"

namespace OutsideText
{

bool isValidUtf8 (const char* bytes, std::size_t size) noexcept
{
    const auto* text = reinterpret_cast<const unsigned char*> (bytes);
    std::size_t i = 0;
    while (i < size)
    {
        const unsigned lead = text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned lowest = 0; // the smallest allowed value of the second byte
        unsigned highest = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, lowest = 0x80;
        else if (lead == 0xE0)
            length = 3, lowest = 0xA0;
        else if (lead >= 0xE1 && lead <= 0xEF)
            length = 3, lowest = 0x80, highest = lead == 0xED ? 0x9F : 0xBF;
        else if (lead == 0xF0)
            length = 4, lowest = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF4)
            length = 4, lowest = 0x80, highest = lead == 0xF4 ? 0x8F : 0xBF;
        else
            return false;
        if (size - i < length || text[i + 1] < lowest || text[i + 1] > highest)
            return false;
        for (std::size_t k = 2; k < length; ++k)
            if (text[i + k] < 0x80 || text[i + k] > 0xBF)
                return false;
        i += length;
    }
    return true;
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
        digits = (*c >= '0' && *c <= '9') ? digits + 1 : 0;
        if (digits >= 19)
            return {};
    }
    return juce::JSON::parse (text);
}

} // namespace OutsideText
