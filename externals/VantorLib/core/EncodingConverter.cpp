/*
 * Turns one code point into UTF-8 bytes, either in a caller's buffer or in a new heap block.
 * getEncodedSize alone decides length and range: encode switches on its result and
 * convertSingleChar sizes the block by it, so a changed limit there must still match the bytes
 * encode writes.
 */
#include "VantorLib/core/EncodingConverter.h"

#include <cstdlib>

namespace VantorLib
{

int EncodingConverter<EncodingType::UTF8>::getEncodedSize (wchar_t codePoint) noexcept
{
    // Where wchar_t is signed, a negative value becomes a huge unsigned one here and ends at 0
    // instead of passing as one byte.
    const auto c = static_cast<unsigned int> (codePoint);
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0x10000)
        return 3;
    if (c <= maxCodePoint)
        return 4;
    return 0;
}

int EncodingConverter<EncodingType::UTF8>::encode (wchar_t codePoint, char* dest) noexcept
{
    const auto c = static_cast<unsigned int> (codePoint);
    auto* d = reinterpret_cast<unsigned char*> (dest);

    switch (getEncodedSize (codePoint))
    {
    case 1:
        d[0] = static_cast<unsigned char> (c);
        return 1;
    case 2:
        d[0] = static_cast<unsigned char> (0xC0 | (c >> 6));
        d[1] = static_cast<unsigned char> (0x80 | (c & 0x3F));
        return 2;
    case 3:
        // For 0x20AC the three bytes are 0xE0 | 2 = 0xE2, 0x80 | 2 = 0x82 and 0x80 | 0x2C = 0xAC.
        d[0] = static_cast<unsigned char> (0xE0 | (c >> 12));
        d[1] = static_cast<unsigned char> (0x80 | ((c >> 6) & 0x3F));
        d[2] = static_cast<unsigned char> (0x80 | (c & 0x3F));
        return 3;
    case 4:
        d[0] = static_cast<unsigned char> (0xF0 | (c >> 18));
        d[1] = static_cast<unsigned char> (0x80 | ((c >> 12) & 0x3F));
        d[2] = static_cast<unsigned char> (0x80 | ((c >> 6) & 0x3F));
        d[3] = static_cast<unsigned char> (0x80 | (c & 0x3F));
        return 4;
    default:
        return 0;
    }
}

char* EncodingConverter<EncodingType::UTF8>::convertSingleChar (wchar_t codePoint, bool withTerminator) noexcept
{
    const int size = getEncodedSize (codePoint);
    // Returns before allocating, so null always means an unencodable code point; a failed
    // allocation aborts instead.
    if (size == 0)
        return nullptr;

    auto* bytes = static_cast<char*> (std::malloc (static_cast<std::size_t> (size + (withTerminator ? 1 : 0))));
    if (bytes == nullptr)
        std::abort();

    encode (codePoint, bytes);
    if (withTerminator)
        bytes[size] = 0;
    return bytes;
}

} // namespace VantorLib
