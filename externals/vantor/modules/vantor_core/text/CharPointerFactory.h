#pragma once

#include "vantor_core/text/CharPointer.h"

namespace Vantor
{

/** Makes new UTF-8 buffers (count 0) for Strings.

    Numbers are written with the caller's printf format by the C library's snprintf, always in
    the "C" locale whatever locale the process has set, so the decimal point is always '.'. Each
    overload hands the format its own argument type: callers pass "%i" or "%d" with int, "%u"
    with unsigned int, "%lld" with long long, "%llu" with unsigned long long, "%f" with double. */
class CharPointerFactory
{
public:
    /** The text normalised: decoded to code points and encoded again. Well-formed UTF-8 comes out
        byte for byte; a stray 0x80-0xBF becomes two bytes; the text ends at the first decoded
        code point 0. */
    static UTF8CharPointer* createFromText (const char* text);

    /** numBytes bytes copied unchanged, followed by a terminator. */
    static UTF8CharPointer* createFromBytes (const char* bytes, long long numBytes);

    /** One code point (up to U+10FFFF); null above it. */
    static UTF8CharPointer* createFromCharacter (wchar_t codePoint);

    static UTF8CharPointer* createFromNumber (int value, const char* format);
    static UTF8CharPointer* createFromNumber (unsigned int value, const char* format);
    static UTF8CharPointer* createFromNumber (long long value, const char* format);
    static UTF8CharPointer* createFromNumber (unsigned long long value, const char* format);

    /** As above, but a value equal to 0.0 (0.0 and -0.0) gives "0" whatever the format. */
    static UTF8CharPointer* createFromNumber (double value, const char* format);

    /** "true"/"false" when asWord is true, else "1"/"0". */
    static UTF8CharPointer* createFromBoolean (bool value, bool asWord);
};

} // namespace Vantor
