#pragma once

#include "VantorLib/core/EncodingType.h"

namespace VantorLib
{

template <EncodingType type>
struct EncodingConverter;

/** Encodes single code points as UTF-8. */
template <>
struct EncodingConverter<EncodingType::UTF8>
{
    /** The largest code point that can be encoded. */
    static constexpr unsigned int maxCodePoint = 0x10FFFF;

    /** New heap bytes (C allocator; the caller frees them) holding the UTF-8 form of the code point: 1 byte
        below 0x80, 2 below 0x800, 3 below 0x10000, 4 up to 0x10FFFF, followed by a NUL when withTerminator is
        true. Null for a code point above 0x10FFFF. */
    static char* convertSingleChar (wchar_t codePoint, bool withTerminator) noexcept;

    /** Number of UTF-8 bytes of the code point, 0 when it cannot be encoded. */
    static int getEncodedSize (wchar_t codePoint) noexcept;

    /** Writes the UTF-8 bytes of the code point (no terminator) to dest and returns their number, 0 when it
        cannot be encoded. dest must have room for getEncodedSize (codePoint) bytes. */
    static int encode (wchar_t codePoint, char* dest) noexcept;
};

} // namespace VantorLib
