/*
 * Implements the UTF-8 string holder: character-indexed access, search, comparison and release of
 * one C heap block. Positions count characters, so each lookup walks from the start through the
 * Encoding helpers, while size and the comparisons work on bytes. A null block is a valid state
 * that every method accepts.
 */
#include "VantorLib/core/CharPointer.h"

#include "VantorLib/core/Encoding.h"

#include <cstdlib>
#include <cstring>

namespace VantorLib
{

using UTF8 = Encoding<EncodingType::UTF8>;

CharPointer<EncodingType::UTF8>::~CharPointer()
{
    clear();
}

void CharPointer<EncodingType::UTF8>::onReferenceCountSetToZero()
{
    clear();
}

const char* CharPointer<EncodingType::UTF8>::operator[] (long long index) const noexcept
{
    if (data == nullptr)
        return nullptr;

    // UTF-8 characters differ in width, so the cost grows with the index; an index of 0 or below
    // yields the first character.
    const char* p = data;
    for (long long i = 0; i < index; ++i)
    {
        const char* next = UTF8::nextCharacter (p);
        if (next == nullptr)
            return p + std::strlen (p); // past the last character: the terminator
        p = next;
    }
    return p;
}

const char* CharPointer<EncodingType::UTF8>::operator[] (int index) const noexcept
{
    return (*this)[static_cast<long long> (index)];
}

bool CharPointer<EncodingType::UTF8>::operator== (const CharPointer& other) const noexcept
{
    // Compares identity, not text: two nulls are unequal, and equal text in separate blocks is
    // left to equals.
    return data != nullptr && data == other.data;
}

long long CharPointer<EncodingType::UTF8>::lastIndexOf (const CharPointer& needle) const noexcept
{
    if (data == nullptr || needle.data == nullptr || *data == 0 || *needle.data == 0)
        return -1;

    if (needle.indexOfLastChar() > indexOfLastChar())
        return -1;

    const wchar_t first = UTF8::decodeCharacter (needle.data);
    const std::size_t needleBytes = std::strlen (needle.data);
    const std::size_t totalBytes = std::strlen (data);

    // Scans forward and keeps overwriting the match, so overlaps count: "aa" in "aaa" matches at
    // 0, then 1, and returns 1.
    long long found = -1;
    long long index = 0;
    for (const char* p = data; p != nullptr && *p != 0; p = UTF8::nextCharacter (p), ++index)
    {
        const auto offset = static_cast<std::size_t> (p - data);
        // The remaining-bytes test must precede memcmp, which would otherwise read beyond the
        // terminator.
        if (UTF8::decodeCharacter (p) == first && totalBytes - offset >= needleBytes &&
            std::memcmp (p, needle.data, needleBytes) == 0)
            found = index;
    }
    return found;
}

long long CharPointer<EncodingType::UTF8>::indexOfLastChar() const noexcept
{
    if (data == nullptr)
        return -1;
    return UTF8::countCharacters (data) - 1;
}

wchar_t CharPointer<EncodingType::UTF8>::charAt (long long index) const noexcept
{
    const char* p = (*this)[index];
    if (p == nullptr || *p == 0 || UTF8::nextCharacter (p) == nullptr)
        return 0;
    return UTF8::decodeCharacter (p);
}

long long CharPointer<EncodingType::UTF8>::size (bool withTerminator) const noexcept
{
    if (data == nullptr)
        return 0;
    return static_cast<long long> (std::strlen (data)) + (withTerminator ? 1 : 0);
}

void CharPointer<EncodingType::UTF8>::clear() noexcept
{
    std::free (data);
    // Nulling lets the destructor run clear again after onReferenceCountSetToZero without a double
    // free.
    data = nullptr;
}

bool CharPointer<EncodingType::UTF8>::equals (const CharPointer& other) const noexcept
{
    if (data == nullptr || other.data == nullptr)
        return false;

    // Counting the terminator keeps n at least 1, so two empty strings are equal.
    const long long n = size (true);
    return n == other.size (true) && std::memcmp (data, other.data, static_cast<std::size_t> (n)) == 0;
}

} // namespace VantorLib
