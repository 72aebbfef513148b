/*
 * Walks, searches, decodes and checks UTF-8 bytes. Counting, finding and searching move with
 * nextCharacter(), so a character index means the same place to each of them. decodeCharacter()
 * turns one character into a code point and tolerates broken sequences. isValid() stands apart: it
 * goes by a byte count rather than a terminator and rejects sequences that are cut short.
 */
#include "vantor_core/text/Encoding.h"

namespace Vantor
{

long long Encoding<EncodingType::UTF8>::countCharacters (const char* text) noexcept
{
    long long count = 0;
    while (*text != 0)
    {
        text = nextCharacter (text);
        ++count;
    }
    return count;
}

const char* Encoding<EncodingType::UTF8>::findCharacter (const char* text, long long index) noexcept
{
    for (; index > 0 && *text != 0; --index)
        text = nextCharacter (text);
    return text;
}

const char* Encoding<EncodingType::UTF8>::findText (const char* from, const char* needle, long long& index) noexcept
{
    const char first = needle[0];
    if (first == 0)
        return nullptr;

    // Counted apart from index, which keeps the caller's value when nothing is found.
    long long count = index;
    for (const char* p = from; *p != 0; p = nextCharacter (p), ++count)
    {
        if (*p != first)
            continue;
        // Stops at the first difference, so it never reads past the terminator of the text.
        const char* q = p + 1;
        const char* n = needle + 1;
        while (*n != 0 && *q == *n)
        {
            ++q;
            ++n;
        }
        if (*n == 0)
        {
            index = count;
            return p;
        }
    }
    return nullptr;
}

int32_t Encoding<EncodingType::UTF8>::decodeCharacter (const char* p) noexcept
{
    const auto lead = static_cast<unsigned char> (*p);
    // These bytes have 4 or 5 trailing bytes in the table, beyond the four entries of leadMasks.
    if (lead >= 0xF8)
        return 0;

    const int trailing = getNumTrailingBytes (lead);
    static constexpr unsigned char leadMasks[] = { 0xFF, 0x1F, 0x0F, 0x07 };
    int32_t codePoint = lead & leadMasks[trailing];

    for (int i = 1; i <= trailing; ++i)
    {
        const auto next = static_cast<unsigned char> (p[i]);
        if ((next & 0xC0) != 0x80) // also stops at the terminator
            break;
        // E2 82 AC starts with 0x02 from the lead, becomes 0x82 after the second byte and 0x20AC
        // after the third.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return codePoint;
}

bool Encoding<EncodingType::UTF8>::isValid (const char* bytes, int size, bool nulOnlyAtEnd) noexcept
{
    int i = 0;
    while (i < size)
    {
        const auto lead = static_cast<unsigned char> (bytes[i]);
        // Bytes after a zero byte are not looked at. With nulOnlyAtEnd, "ab" and its terminator
        // pass at size 3, because i is 2 there.
        if (lead == 0)
            return !nulOnlyAtEnd || i == size - 1;

        if (lead < 0xC0) // ASCII, or a stray continuation byte taken as one character
        {
            ++i;
            continue;
        }

        if (lead >= 0xFC)
            return false;

        const int needed = getNumTrailingBytes (lead);
        static constexpr unsigned char leadMasks[] = { 0xFF, 0x1F, 0x0F, 0x07, 0x03 };
        int64_t codePoint = lead & leadMasks[needed];

        for (int k = 1; k <= needed; ++k)
        {
            // Checked before the byte is read, so a sequence cut off by size fails without a read
            // beyond it.
            if (i + k >= size)
                return false;
            const auto next = static_cast<unsigned char> (bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }

        // Four bytes can hold up to 0x1FFFFF: F4 90 80 80 gives 0x110000 and fails.
        if (needed == 3 && codePoint > 0x10FFFF)
            return false;

        i += needed + 1;
    }
    return true;
}

} // namespace Vantor
