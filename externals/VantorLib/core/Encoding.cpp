/*
 * Steps through NUL-terminated UTF-8 text and decodes single characters from it. The trailing-byte
 * count of the lead byte drives both: nextCharacter turns it into a step, which countCharacters
 * repeats until it gets null, and decodeCharacter takes its mask and loop bound from it.
 */
#include "VantorLib/core/Encoding.h"

namespace VantorLib
{

// The lead byte is cast to unsigned char before it indexes the table, since a negative char would
// index before its start.
int Encoding<EncodingType::UTF8>::getNumTrailingBytes (char leadByte) noexcept
{
    // clang-format off
    static const unsigned char trailingBytes[256] = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5
    };
    // clang-format on
    return trailingBytes[static_cast<unsigned char> (leadByte)];
}

const char* Encoding<EncodingType::UTF8>::nextCharacter (const char* p) noexcept
{
    if (*p == 0)
        return nullptr;

    const int trailing = getNumTrailingBytes (*p);
    // Looks at each spanned byte before stepping, as a jump over the terminator would leave the
    // text.
    for (int i = 1; i <= trailing; ++i)
        if (p[i] == 0)
            return nullptr;

    return p + trailing + 1;
}

long long Encoding<EncodingType::UTF8>::countCharacters (const char* text) noexcept
{
    long long n = 0;
    // An empty text gives null at once and so 0; "a" followed by a lone 0xC3 counts 1.
    for (const char* p = nextCharacter (text); p != nullptr; p = nextCharacter (p))
        ++n;
    return n;
}

wchar_t Encoding<EncodingType::UTF8>::decodeCharacter (const char* p) noexcept
{
    const auto lead = static_cast<unsigned char> (*p);
    const int trailing = getNumTrailingBytes (*p);

    // Must come before the mask lookup: masks has entries only for counts 0 to 3.
    if (trailing >= 4)
        return 0;

    static const unsigned char masks[4] = { 0xFF, 0x1F, 0x0F, 0x07 };
    unsigned int value = lead & masks[trailing];

    // ASCII and stray continuation bytes skip the loop and keep their raw value.
    if (lead >= 0xC0)
    {
        const int maxFollowing = trailing > 1 ? trailing : 1;
        for (int i = 1; i <= maxFollowing; ++i)
        {
            const auto b = static_cast<unsigned char> (p[i]);
            if ((b & 0xC0) != 0x80) // also stops at the terminator
                break;
            // Each continuation byte adds six low bits: for 0xC3 0xA9 the mask leaves 3, then (3
            // << 6) + 0x29 = 0xE9.
            value = (value << 6) + (b & 0x3F);
        }
    }

    return static_cast<wchar_t> (value);
}

} // namespace VantorLib
