#pragma once

#include "vantor_core/text/EncodingType.h"

#include <cstdint>

namespace Vantor
{

/** Facts about one encoding. Only UTF-8 is defined. */
template <EncodingType Type>
class Encoding;

/** UTF-8: the lead-byte table and the walks built on it.

    Every walk over text steps from lead byte to lead byte with getStepLength() and never
    inspects the bytes it skips, but never steps past a zero byte (the terminator) either: a
    truncated sequence at the end of a text ends at the terminator. */
template <>
class Encoding<EncodingType::UTF8>
{
public:
    /** How many bytes follow the given byte when it starts a character:
        0x00-0xBF 0, 0xC0-0xDF 1, 0xE0-0xEF 2, 0xF0-0xF7 3, 0xF8-0xFB 4, 0xFC-0xFF 5. */
    static constexpr int getNumTrailingBytes (unsigned char leadByte) noexcept
    {
        if (leadByte < 0xC0)
            return 0;
        if (leadByte < 0xE0)
            return 1;
        if (leadByte < 0xF0)
            return 2;
        if (leadByte < 0xF8)
            return 3;
        if (leadByte < 0xFC)
            return 4;
        return 5;
    }

    /** How many bytes a walk steps over for the character that starts with the byte: trailing + 1,
        except that a lead byte 0xF8-0xFF, which starts no character the decoder can read, is
        stepped over alone, so that nothing after a stray byte is lost. */
    static constexpr int getStepLength (unsigned char leadByte) noexcept
    {
        return leadByte >= 0xF8 ? 1 : getNumTrailingBytes (leadByte) + 1;
    }

    /** The start of the character after the one at p: getStepLength() bytes further, or the
        terminator when it comes first. p must not point at the terminator. */
    static const char* nextCharacter (const char* p) noexcept
    {
        int remaining = getStepLength (static_cast<unsigned char> (*p)) - 1;
        ++p;
        while (remaining-- > 0 && *p != 0)
            ++p;
        return p;
    }

    /** The number of characters of a terminated text. */
    static long long countCharacters (const char* text) noexcept;

    /** The start of character index (0 or less: the start; past the end: the terminator). */
    static const char* findCharacter (const char* text, long long index) noexcept;

    /** The first character start at or after from (itself a character start) where the bytes
        begin with all bytes of the terminated needle, or null; the empty needle is never found.
        index, the character index of from on entry, becomes that of the occurrence. Searches
        that go on from where the last one stopped thus walk the text once. */
    static const char* findText (const char* from, const char* needle, long long& index) noexcept;

    /** The code point of the character at p as the decoder reads it: the data bits of the lead
        byte followed by 6 bits of each continuation byte, stopping early at the first byte that is
        not of the form 10xxxxxx. A stray 0x80-0xBF is taken whole; 0xF8-0xFF gives 0. */
    static int32_t decodeCharacter (const char* p) noexcept;

    /** The code point at p as charAt() reads it: as decodeCharacter(), except that a stray byte
        0x80-0xBF comes back sign-extended (a negative value). */
    static int32_t readCharacter (const char* p) noexcept
    {
        const auto lead = static_cast<unsigned char> (*p);
        if (lead >= 0x80 && lead < 0xC0)
            return static_cast<signed char> (lead);
        return decodeCharacter (p);
    }

    /** Tests size bytes for UTF-8 validity. A zero byte ends the walk; it is accepted anywhere
        when nulOnlyAtEnd is false, else only as the last byte. Stray 0x80-0xBF bytes, overlong
        forms and surrogates pass; 0xFC-0xFF and code points above U+10FFFF in four bytes fail. */
    static bool isValid (const char* bytes, int size, bool nulOnlyAtEnd) noexcept;
};

using UTF8Encoding = Encoding<EncodingType::UTF8>;

} // namespace Vantor
