#pragma once

#include "vantor_core/text/Encoding.h"
#include "vantor_core/text/String.h"

#include <cstring>
#include <random>
#include <string>

namespace tessivar::test
{

/** A String of exactly these bytes, without normalisation: malformed UTF-8 stays malformed. */
inline Vantor::String raw (const std::string& bytes)
{
    Vantor::String text;
    text.parseRawData (bytes.data(), 0, static_cast<long long> (bytes.size()));
    return text;
}

/** The bytes of a String; "<null>" for the null String. */
inline std::string bytesOf (const Vantor::String& text)
{
    return text.isNull() ? std::string ("<null>") : std::string (text.getCharPointer());
}

/** Up to maxPieces pieces, each picked at random. */
template <size_t numPieces>
std::string randomPieces (std::mt19937& random, const char* const (&pieces)[numPieces], int maxPieces)
{
    std::string bytes;
    for (int n = std::uniform_int_distribution<int> (0, maxPieces) (random); n > 0; --n)
        bytes += pieces[std::uniform_int_distribution<size_t> (0, numPieces - 1) (random)];
    return bytes;
}

/** The first occurrence of the needle at character from (0 or more) or later, or -1, found by a
    walk from the start of the text: both lengths counted first, then every character start from
    character from on compared byte by byte, giving up where fewer characters remain than the
    needle has. The reference for the searches that go on from a kept byte position. */
inline long long indexOfByWalkingFromTheStart (const char* text, const char* needle, long long from)
{
    using Vantor::UTF8Encoding;
    const long long n = UTF8Encoding::countCharacters (text);
    const long long m = UTF8Encoding::countCharacters (needle);
    if (from >= n || m > n || m == 0)
        return -1;
    long long index = from;
    for (const char* p = UTF8Encoding::findCharacter (text, from); *p != 0;
         p = UTF8Encoding::nextCharacter (p), ++index)
    {
        if (*p != needle[0])
            continue;
        if (n - index < m)
            return -1;
        if (std::strncmp (p, needle, std::strlen (needle)) == 0)
            return index;
    }
    return -1;
}

} // namespace tessivar::test
