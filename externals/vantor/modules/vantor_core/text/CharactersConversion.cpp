/*
 * Reads numbers out of C strings through input streams fixed to the classic locale. The forms with
 * a length first cut the text with prefix(), then follow the same path as the others.
 * isWholeNumber() wants the whole text to be a number, while readNumber() takes what it can from
 * the start.
 */
#include "vantor_core/text/CharactersConversion.h"

#include <cstring>
#include <locale>
#include <sstream>
#include <string>

namespace Vantor::Characters
{
namespace
{

/** The first length bytes of the text, never reading past its terminator. */
std::string prefix (const char* text, int length)
{
    // A negative length would turn into a huge size_t, so it is caught here along with 0.
    if (length <= 0)
        return {};
    return std::string (text, strnlen (text, static_cast<size_t> (length)));
}

bool isWholeNumber (const std::string& text)
{
    std::istringstream stream (text);
    stream.imbue (std::locale::classic());
    double value = 0.0;
    stream >> value;
    // The end is reached only when nothing stopped the reading: "12" passes, while "12 " stops at
    // the space and fails.
    return !stream.fail() && stream.eof();
}

template <typename Number>
Number readNumber (const std::string& text)
{
    std::istringstream stream (text);
    stream.imbue (std::locale::classic());
    // Empty text fails before anything is stored, so this 0 is the result.
    Number value = 0;
    stream >> value; // on overflow the stream stores the nearest limit and sets failbit
    return value;
}

} // namespace

bool Conversion::isNumber (const char* text)
{
    return isWholeNumber (text);
}

bool Conversion::isNumber (const char* text, int length)
{
    return isWholeNumber (prefix (text, length));
}

template <>
int Conversion::toNumber<int> (const char* text)
{
    return readNumber<int> (text);
}

template <>
int Conversion::toNumber<int> (const char* text, int length)
{
    return readNumber<int> (prefix (text, length));
}

template <>
float Conversion::toNumber<float> (const char* text)
{
    return readNumber<float> (text);
}

template <>
float Conversion::toNumber<float> (const char* text, int length)
{
    return readNumber<float> (prefix (text, length));
}

} // namespace Vantor::Characters
