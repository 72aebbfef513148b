/*
 * Operations on a terminated UTF-8 text that the object holds in a buffer from the malloc family.
 * Positions count characters, not bytes, so they are turned into byte pointers by walking the text
 * with UTF8Encoding. Searching and comparing leave the buffer alone; replace edits it in place and
 * may move it, which invalidates pointers obtained earlier. Lower-casing goes through wide
 * characters into a new object.
 */
#include "vantor_core/text/CharPointer.h"

#include "vantor_core/text/CharCaseMapper.h"
#include "vantor_core/text/Encoding.h"
#include "vantor_core/text/EncodingConverter.h"

#include <cstdlib>
#include <cstring>

namespace Vantor
{
namespace
{

/** True when the bytes at p begin with all bytes of the terminated needle. Stops at the first
    difference, so it never reads past the terminator of p. */
bool bytesStartWith (const char* p, const char* needle) noexcept
{
    for (; *needle != 0; ++p, ++needle)
        if (*p != *needle)
            return false;
    return true;
}

} // namespace

CharPointer<EncodingType::UTF8>::~CharPointer()
{
    std::free (bytes);
}

void CharPointer<EncodingType::UTF8>::onReferenceCountSetToZero()
{
    // Releases only the text; the object itself is not deleted here.
    clear();
}

const char* CharPointer<EncodingType::UTF8>::operator[] (long long index) const noexcept
{
    return UTF8Encoding::findCharacter (bytes, index);
}

const char* CharPointer<EncodingType::UTF8>::operator[] (int index) const noexcept
{
    return UTF8Encoding::findCharacter (bytes, index);
}

bool CharPointer<EncodingType::UTF8>::operator== (const CharPointer& other) const noexcept
{
    // Compares the buffers' addresses, not their contents: two equal texts in separate buffers
    // differ here, while equals finds them the same.
    return bytes == other.bytes;
}

long long CharPointer<EncodingType::UTF8>::lastIndexOf (const CharPointer& needle) const
{
    return lastIndexOf (needle, indexOfLastChar());
}

long long CharPointer<EncodingType::UTF8>::indexOfLastChar() const
{
    return UTF8Encoding::countCharacters (bytes) - 1;
}

wchar_t CharPointer<EncodingType::UTF8>::charAt (long long index) const
{
    return static_cast<wchar_t> (UTF8Encoding::readCharacter ((*this)[index]));
}

long long CharPointer<EncodingType::UTF8>::size (bool withTerminator) const
{
    // Counts bytes, unlike the character counts used for indexes: a text holding only U+00E9 has
    // size 2.
    return static_cast<long long> (std::strlen (bytes)) + (withTerminator ? 1 : 0);
}

void CharPointer<EncodingType::UTF8>::clear()
{
    std::free (bytes);
    // With the pointer null, the destructor's free has no effect.
    bytes = nullptr;
}

bool CharPointer<EncodingType::UTF8>::equals (const CharPointer& other) const
{
    return std::strcmp (bytes, other.bytes) == 0;
}

long long CharPointer<EncodingType::UTF8>::indexOf (const CharPointer& needle, long long from) const
{
    long long index = from < 0 ? 0 : from;
    return UTF8Encoding::findText ((*this)[index], needle.bytes, index) != nullptr ? index : -1;
}

// Scans forwards and remembers the latest match, since characters of varying width cannot be
// indexed directly. The whole needle must lie at or before from, not just its first character.
long long CharPointer<EncodingType::UTF8>::lastIndexOf (const CharPointer& needle, long long from) const
{
    const long long n = UTF8Encoding::countCharacters (bytes);
    const long long m = UTF8Encoding::countCharacters (needle.bytes);
    const long long limit = from < n - 1 ? from : n - 1;
    if (m > n || limit < 0 || m == 0)
        return -1;

    const int32_t first = UTF8Encoding::decodeCharacter (needle.bytes);
    long long found = -1;
    const char* p = bytes;
    for (long long j = 0; j <= limit; ++j, p = UTF8Encoding::nextCharacter (p))
    {
        if (UTF8Encoding::decodeCharacter (p) != first)
            continue;
        // Too few characters remain up to limit, and later positions have fewer still. For "abc"
        // in "abcabc" with from 4, the search stops at j = 3 (4 - 3 + 1 = 2) and returns 0; with
        // from 5 it returns 3.
        if (limit - j + 1 < m)
            break;
        if (bytesStartWith (p, needle.bytes))
            found = j;
    }
    return found;
}

bool CharPointer<EncodingType::UTF8>::replace (const CharPointer& target, const CharPointer& replacement,
                                               long long index)
{
    char* start = const_cast<char*> ((*this)[index]);
    // The target has to stand exactly at index; nothing is searched for. An empty target is
    // refused, and in both cases the text is still unchanged.
    if (target.bytes[0] == 0 || !bytesStartWith (start, target.bytes))
        return false;

    // Kept as an offset because realloc may move the buffer and leave start dangling.
    const size_t offset = static_cast<size_t> (start - bytes);
    const size_t total = std::strlen (bytes);
    const size_t targetSize = std::strlen (target.bytes);
    const size_t replacementSize = std::strlen (replacement.bytes);
    const size_t tailSize = total - offset - targetSize + 1; // with the terminator
    const size_t newTotal = total - targetSize + replacementSize;

    // A growing text needs the room before its tail moves up; a shrinking one must move its tail
    // down before the end is cut off. Replacing "-" by "--" in "a-b" moves 2 tail bytes, "b" and
    // the terminator, within 5 allocated bytes.
    if (replacementSize > targetSize)
    {
        bytes = static_cast<char*> (std::realloc (bytes, newTotal + 1));
        std::memmove (bytes + offset + replacementSize, bytes + offset + targetSize, tailSize);
    }
    else
    {
        std::memmove (bytes + offset + replacementSize, bytes + offset + targetSize, tailSize);
        bytes = static_cast<char*> (std::realloc (bytes, newTotal + 1));
    }
    std::memcpy (bytes + offset, replacement.bytes, replacementSize);
    return true;
}

CharPointer<EncodingType::UTF8>* CharPointer<EncodingType::UTF8>::cloneToLowerCase() const
{
    WideCharConverter decoder;
    // Can be changed in place because each code point maps to exactly one other, so the wide text
    // keeps its length. The UTF-8 length may change: U+0130 takes two bytes, its mapping U+0069
    // one.
    wchar_t* wide = const_cast<wchar_t*> (decoder.convert (bytes));
    for (wchar_t* w = wide; *w != 0; ++w)
        *w = CharCaseMapper::toLowerCase (*w);

    UTF8Converter encoder;
    encoder.convert (wide);
    // The object comes from new, so it is the caller's to release.
    return new CharPointer (encoder.release());
}

} // namespace Vantor
