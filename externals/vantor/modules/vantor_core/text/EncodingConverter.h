#pragma once

#include "vantor_core/memory/Uncopyable.h"
#include "vantor_core/text/EncodingType.h"

#include <cstdint>

namespace Vantor
{

/** Converts text into the encoding of its argument. The converted block lives on the C heap:
    release() hands it to the caller, who frees it with std::free; a block that was not released
    is freed with the converter. */
template <EncodingType Target>
class EncodingConverter;

/** UTF-8 into wide characters, one code point per element. */
template <>
class EncodingConverter<EncodingType::WideChar> : public Uncopyable
{
public:
    EncodingConverter() = default;
    ~EncodingConverter();

    /** Decodes a terminated UTF-8 text into count + 1 zero-filled elements, count being the
        number of characters. Each character gives the data bits of its lead byte followed by
        6 bits from each continuation byte (stopping early at the first byte that is not one);
        a stray 0x80-0xBF is taken whole as U+0080-U+00BF; a lead byte 0xF8-0xFF gives no
        element. Counting and decoding step alike, and never past the terminator. */
    const wchar_t* convert (const char* utf8);

    const wchar_t* getData() const noexcept { return block; }
    wchar_t* release() noexcept;

private:
    wchar_t* block = nullptr;
};

/** Wide characters into UTF-8. */
template <>
class EncodingConverter<EncodingType::UTF8> : public Uncopyable
{
public:
    EncodingConverter() = default;
    ~EncodingConverter();

    /** Bytes needed for one code point: 1 below 0x80 (negative values included), 2 below 0x800,
        3 below 0x10000, 4 up to 0x10FFFF, 0 above (such code points are not encoded). */
    static int getNumBytes (wchar_t codePoint) noexcept;

    /** Writes the UTF-8 bytes of one code point (getNumBytes() of them) to dest. */
    static void writeBytes (wchar_t codePoint, char* dest) noexcept;

    /** Encodes the wide text up to its first 0 element; the block holds the bytes followed by
        2 zero bytes. */
    const char* convert (const wchar_t* wide);

    /** Encodes one code point, followed by a zero byte when withTerminator is true. Gives no
        block (null) for code points above 0x10FFFF. */
    const char* convertSingleChar (wchar_t codePoint, bool withTerminator);

    const char* getData() const noexcept { return block; }

    /** The number of encoded bytes in the block, zero bytes after them not counted. */
    long long getSize() const noexcept { return size; }

    char* release() noexcept;

private:
    char* block = nullptr;
    long long size = 0;
};

using UTF8Converter = EncodingConverter<EncodingType::UTF8>;
using WideCharConverter = EncodingConverter<EncodingType::WideChar>;

} // namespace Vantor
