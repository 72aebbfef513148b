#pragma once

namespace Vantor::Characters
{

/** Reading numbers from text. Every reader is a standard input string stream imbued with the
    classic locale, so '.' is the decimal point whatever locale the process has set.
    C strings must not be null. */
class Conversion
{
public:
    /** True when a double can be read from the whole text and the reading stops exactly at its
        end. Leading white space is skipped; trailing characters of any kind make it false. */
    static bool isNumber (const char* text);

    /** The same for the first length bytes (fewer when a zero byte comes first). */
    static bool isNumber (const char* text, int length);

    /** The number read from the start of the text; reading stops at the first character that
        cannot continue it ("12abc" gives 12). 0 when nothing can be read; for int, values outside
        the range come back clamped to it. Defined for int and float. */
    template <typename Number>
    static Number toNumber (const char* text);

    /** The same from the first length bytes (fewer when a zero byte comes first). */
    template <typename Number>
    static Number toNumber (const char* text, int length);
};

template <>
int Conversion::toNumber<int> (const char* text);
template <>
int Conversion::toNumber<int> (const char* text, int length);
template <>
float Conversion::toNumber<float> (const char* text);
template <>
float Conversion::toNumber<float> (const char* text, int length);

} // namespace Vantor::Characters
