#pragma once

#include "vantor_core/text/String.h"

namespace Vantor
{

/** Splits a text at a delimiter, one token per nextToken() call.

    With returnDelimiters false the text is first trimmed of the delimiter at both ends and
    repeated delimiters give no empty tokens: "a,,b" at ',' yields "a", "b". With returnDelimiters
    true every delimiter comes back as a token of its own: "a", ",", ",", "b". The tokens of a
    text take one walk over it. Belongs to one thread at a time. */
class StringTokenizer
{
public:
    /** A null text gives no tokens. The delimiter must not be null. */
    StringTokenizer (const String& text, const String& delimiter, bool returnDelimiters);

    /** The delimiter is the one character whose code point is the byte value. */
    StringTokenizer (const String& text, char delimiter, bool returnDelimiters);

    bool hasMoreTokens() const noexcept { return position < text.length(); }

    String nextToken();

private:
    /** The token of the bytes from start to end of the text. */
    String tokenOf (const char* start, const char* end) const;

    String text;
    String delimiter;
    long long position = 0;   // in characters
    long long byteOffset = 0; // where character position starts
    bool returnDelimiters;
};

} // namespace Vantor
