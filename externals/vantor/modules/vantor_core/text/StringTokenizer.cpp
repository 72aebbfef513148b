/*
 * Cuts a text into tokens from left to right and keeps its place twice, as a character position
 * and as a byte offset, so that a call resumes where the last one stopped. nextToken() looks for
 * the next delimiter from there, moves on and returns the bytes before it as a new String. The two
 * places must move together: hasMoreTokens() compares the first with the text length, while the
 * search starts from the second.
 */
#include "vantor_core/text/StringTokenizer.h"

#include "vantor_core/text/Encoding.h"

#include <cstring>

namespace Vantor
{

StringTokenizer::StringTokenizer (const String& textToSplit, const String& delimiterText, bool returnDelimitersToo)
    : text (textToSplit), delimiter (delimiterText), returnDelimiters (returnDelimitersToo)
{
    if (!returnDelimiters && !text.isNull() && !delimiter.isNull())
        text = text.trim (delimiter);
}

StringTokenizer::StringTokenizer (const String& textToSplit, char delimiterByte, bool returnDelimitersToo)
    : text (textToSplit), returnDelimiters (returnDelimitersToo)
{
    // Going through unsigned char keeps a byte above 127 from being sign-extended where char is
    // signed.
    const auto codePoint = static_cast<wchar_t> (static_cast<unsigned char> (delimiterByte));
    delimiter.parseChar (codePoint);
    if (!returnDelimiters && !text.isNull())
        text = text.trim (codePoint);
}

String StringTokenizer::tokenOf (const char* start, const char* end) const
{
    if (text.isNull())
        return text;
    String token;
    token.parseRawData (start, 0, end - start);
    return token;
}

String StringTokenizer::nextToken()
{
    const char* bytes = text.isNull() ? "" : text.getCharPointer();
    const char* delimiterBytes = delimiter.isNull() ? "" : delimiter.getCharPointer();
    const char* start = bytes + byteOffset;
    const long long step = delimiter.length();

    long long found = position;
    const char* foundAt = UTF8Encoding::findText (start, delimiterBytes, found);

    if (returnDelimiters)
    {
        // A delimiter right at the current place is the token; one further on is left unread, so
        // the next call meets it here.
        if (foundAt == start)
        {
            position += step;
            byteOffset = UTF8Encoding::findCharacter (start, step) - bytes;
            return delimiter;
        }
        const char* tokenEnd = foundAt != nullptr ? foundAt : start + std::strlen (start);
        position = foundAt != nullptr ? found : text.length();
        byteOffset = tokenEnd - bytes;
        return tokenOf (start, tokenEnd);
    }

    if (foundAt == nullptr)
    {
        const char* end = start + std::strlen (start);
        position = text.length();
        byteOffset = end - bytes;
        return tokenOf (start, end);
    }

    // Past the delimiter and every one that follows it directly.
    const size_t delimiterSize = std::strlen (delimiterBytes);
    const char* next = UTF8Encoding::findCharacter (foundAt, step);
    position = found + step;
    // In "a,,b" the delimiter is found at 1, position becomes 2, a second one there moves it to 3,
    // and "b" comes next.
    while (position < text.length() && std::strncmp (next, delimiterBytes, delimiterSize) == 0)
    {
        next = UTF8Encoding::findCharacter (next, step);
        position += step;
    }
    byteOffset = next - bytes;
    return tokenOf (start, foundAt);
}

} // namespace Vantor
