#include "vantor_core/text/StringTokenizer.h"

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
    const auto codePoint = static_cast<wchar_t> (static_cast<unsigned char> (delimiterByte));
    delimiter.parseChar (codePoint);
    if (!returnDelimiters && !text.isNull())
        text = text.trim (codePoint);
}

String StringTokenizer::nextToken()
{
    const long long start = position;
    const long long end = text.length();
    const long long step = delimiter.length();
    const long long found = text.indexOf (delimiter, start);

    if (returnDelimiters)
    {
        if (found == start)
        {
            position = start + step;
            return delimiter;
        }
        position = found < 0 ? end : found;
        return text.substring (start, position);
    }

    if (found < 0)
    {
        position = end;
        return text.substring (start, end);
    }

    position = found + step;
    while (position < end && text.startsWith (delimiter, position))
        position += step;
    return text.substring (start, found);
}

} // namespace Vantor
