#pragma once

#include "VantorLib/core/EncodingType.h"

namespace VantorLib
{

template <EncodingType type>
struct Encoding;

/** Character walking over NUL-terminated UTF-8.

    A character starts at a lead byte and spans getNumTrailingBytes (lead) + 1 bytes; a stray continuation byte
    found as a lead is a character of one byte. The walk never reads past the terminator: a character whose span
    the terminator cuts short ends the text and is not counted. */
template <>
struct Encoding<EncodingType::UTF8>
{
    /** Number of bytes that follow a lead byte: 0x00–0xBF 0, 0xC0–0xDF 1, 0xE0–0xEF 2, 0xF0–0xF7 3,
        0xF8–0xFB 4, 0xFC–0xFF 5. */
    static int getNumTrailingBytes (char leadByte) noexcept;

    /** Start of the character after the one at p, or null when p is at the terminator or the terminator falls
        inside the character's span. */
    static const char* nextCharacter (const char* p) noexcept;

    /** Number of characters before the terminator. */
    static long long countCharacters (const char* text) noexcept;

    /** The code point of the character at p: the lead byte masked by its trailing count (0: unmasked; 1: low 5
        bits; 2: low 4 bits; 3: low 3 bits), then up to max (1, trailing count) following continuation bytes,
        stopping at the first byte that is not one. A lead byte 0xF8–0xFF gives 0. */
    static wchar_t decodeCharacter (const char* p) noexcept;
};

} // namespace VantorLib
