/*
 * Converts UTF-8 to wide characters and back, into zero-filled blocks on the C heap. A converter
 * holds one block at a time: a new conversion frees the last one, so pointers taken from it
 * earlier end there. release() passes the block on and leaves the converter empty, and the
 * destructor frees what remains. Whole texts are measured in one pass and written in a second, and
 * the two passes must agree.
 */
#include "vantor_core/text/EncodingConverter.h"

#include "vantor_core/text/Encoding.h"

#include <cstdlib>

namespace Vantor
{

EncodingConverter<EncodingType::WideChar>::~EncodingConverter()
{
    std::free (block);
}

wchar_t* EncodingConverter<EncodingType::WideChar>::release() noexcept
{
    wchar_t* result = block;
    block = nullptr;
    return result;
}

const wchar_t* EncodingConverter<EncodingType::WideChar>::convert (const char* utf8)
{
    std::free (block);

    const long long count = UTF8Encoding::countCharacters (utf8);
    // Bytes 0xF8-0xFF are counted but write nothing, so they leave spare zeros at the end: "a",
    // F8, "b" takes 4 elements and fills 2.
    block = static_cast<wchar_t*> (std::calloc (static_cast<size_t> (count + 1), sizeof (wchar_t)));

    long long element = 0;
    for (const char* p = utf8; *p != 0; p = UTF8Encoding::nextCharacter (p))
    {
        if (static_cast<unsigned char> (*p) >= 0xF8)
            continue; // no character; the walk steps over the byte alone, as the count above does

        // C0 80 decodes to 0 and is stored as such, which ends the text for a reader that stops at
        // 0.
        block[element++] = static_cast<wchar_t> (UTF8Encoding::decodeCharacter (p));
    }
    return block;
}

EncodingConverter<EncodingType::UTF8>::~EncodingConverter()
{
    std::free (block);
}

char* EncodingConverter<EncodingType::UTF8>::release() noexcept
{
    char* result = block;
    block = nullptr;
    size = 0;
    return result;
}

int EncodingConverter<EncodingType::UTF8>::getNumBytes (wchar_t codePoint) noexcept
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    if (codePoint <= 0x10FFFF)
        return 4;
    return 0;
}

void EncodingConverter<EncodingType::UTF8>::writeBytes (wchar_t codePoint, char* dest) noexcept
{
    // A negative value counts as 1 byte and keeps its low 8 bits, so -128, which readCharacter()
    // gives for a stray 0x80, becomes the byte 0x80 again.
    const auto c = static_cast<uint32_t> (codePoint);
    switch (getNumBytes (codePoint))
    {
    case 1:
        dest[0] = static_cast<char> (c);
        break;
    case 2:
        // U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        dest[0] = static_cast<char> (0xC0 | (c >> 6));
        dest[1] = static_cast<char> (0x80 | (c & 0x3F));
        break;
    case 3:
        dest[0] = static_cast<char> (0xE0 | (c >> 12));
        dest[1] = static_cast<char> (0x80 | ((c >> 6) & 0x3F));
        dest[2] = static_cast<char> (0x80 | (c & 0x3F));
        break;
    case 4:
        dest[0] = static_cast<char> (0xF0 | (c >> 18));
        dest[1] = static_cast<char> (0x80 | ((c >> 12) & 0x3F));
        dest[2] = static_cast<char> (0x80 | ((c >> 6) & 0x3F));
        dest[3] = static_cast<char> (0x80 | (c & 0x3F));
        break;
    default:
        break;
    }
}

const char* EncodingConverter<EncodingType::UTF8>::convert (const wchar_t* wide)
{
    std::free (block);

    long long total = 0;
    // Code points above 0x10FFFF add 0 bytes here and write none below, so they drop out of the
    // text.
    for (const wchar_t* w = wide; *w != 0; ++w)
        total += getNumBytes (*w);

    block = static_cast<char*> (std::calloc (static_cast<size_t> (total + 2), 1));
    size = total;

    char* dest = block;
    for (const wchar_t* w = wide; *w != 0; ++w)
    {
        writeBytes (*w, dest);
        dest += getNumBytes (*w);
    }
    return block;
}

const char* EncodingConverter<EncodingType::UTF8>::convertSingleChar (wchar_t codePoint, bool withTerminator)
{
    std::free (block);
    // Cleared before the range check, so a refused code point leaves an empty converter and not a
    // freed pointer.
    block = nullptr;
    size = 0;

    const int numBytes = getNumBytes (codePoint);
    if (numBytes == 0)
        return nullptr;

    // Without the terminator the block ends with the character, so its length must be taken from
    // getSize().
    block = static_cast<char*> (std::calloc (static_cast<size_t> (numBytes + (withTerminator ? 1 : 0)), 1));
    writeBytes (codePoint, block);
    size = numBytes;
    return block;
}

} // namespace Vantor
