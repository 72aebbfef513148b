#include "VantorLib/core/String.h"

#include "VantorLib/core/Encoding.h"
#include "VantorLib/core/EncodingConverter.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace VantorLib
{

namespace
{
using UTF8 = Encoding<EncodingType::UTF8>;
using Converter = EncodingConverter<EncodingType::UTF8>;

char* allocateBytes (std::size_t n, bool zeroed)
{
    void* p = zeroed ? std::calloc (n, 1) : std::malloc (n);
    if (p == nullptr)
        std::abort();
    return static_cast<char*> (p);
}

/** Decodes the character at p for the construction of a String. Returns false when the text ends here: at the
    terminator, at a sequence cut short by the terminator, at a lead byte 0xF8–0xFF, or at a decoded 0.
    Otherwise stores the code point and advances p by the lead's trailing count + 1. */
bool decodeNext (const char*& p, wchar_t& codePoint) noexcept
{
    const char* next = UTF8::nextCharacter (p);
    if (next == nullptr || UTF8::getNumTrailingBytes (*p) >= 4)
        return false;

    codePoint = UTF8::decodeCharacter (p);
    if (codePoint == 0)
        return false;

    p = next;
    return true;
}

/** The C locale for number formatting, so that a process locale never changes the decimal separator. */
locale_t numericLocale() noexcept
{
    static const locale_t c = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (nullptr));
    return c;
}

/** printf into a new exactly-sized buffer, in the C locale. */
template <typename Value>
char* printToNewBytes (const char* format, Value value)
{
    const locale_t c = numericLocale();
    const locale_t previous = c != nullptr ? uselocale (c) : nullptr;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf (nullptr, 0, format, value);
    char* bytes = allocateBytes (static_cast<std::size_t> (n > 0 ? n : 0) + 1, true);
    if (n > 0)
        std::snprintf (bytes, static_cast<std::size_t> (n) + 1, format, value);
#pragma GCC diagnostic pop

    if (c != nullptr)
        uselocale (previous);
    return bytes;
}
} // namespace

//==============================================================================
String::String (const char* utf8)
{
    if (utf8 == nullptr)
        return;

    // First pass: the exact number of bytes the decoded characters take again.
    std::size_t total = 0;
    wchar_t codePoint = 0;
    for (const char* p = utf8; decodeNext (p, codePoint);)
        total += static_cast<std::size_t> (Converter::getEncodedSize (codePoint));

    // Second pass: write them; code points that cannot be encoded are neither counted nor written.
    char* bytes = allocateBytes (total + 2, true);
    char* out = bytes;
    for (const char* p = utf8; decodeNext (p, codePoint);)
        out += Converter::encode (codePoint, out);

    buffer = new Buffer (bytes);
    buffer->incReferenceCount();
    numChars = UTF8::countCharacters (bytes);
}

String::String (char* ownedBytes)
{
    buffer = new Buffer (ownedBytes);
    buffer->incReferenceCount();
    numChars = UTF8::countCharacters (ownedBytes);
}

String::String (const String& other) noexcept : buffer (other.buffer), numChars (other.numChars)
{
    if (buffer != nullptr)
        buffer->incReferenceCount();
}

String::String (String&& other) noexcept : buffer (other.buffer), numChars (other.numChars)
{
    other.buffer = nullptr;
    other.numChars = 0;
}

String& String::operator= (const String& other) noexcept
{
    if (other.buffer != nullptr)
        other.buffer->incReferenceCount();

    Buffer* previous = buffer;
    buffer = other.buffer;
    numChars = other.numChars;

    if (previous != nullptr)
        previous->decReferenceCount();
    return *this;
}

String& String::operator= (String&& other) noexcept
{
    if (this != &other)
    {
        Buffer* previous = buffer;
        buffer = other.buffer;
        numChars = other.numChars;
        other.buffer = nullptr;
        other.numChars = 0;

        if (previous != nullptr)
            previous->decReferenceCount();
    }
    return *this;
}

String::~String()
{
    if (buffer != nullptr)
        buffer->decReferenceCount();
}

//==============================================================================
String String::concat (const String& other) const
{
    if (other.numChars < 1)
        return *this;

    const auto ownBytes = static_cast<std::size_t> (buffer != nullptr ? buffer->size (false) : 0);
    const auto otherBytes = static_cast<std::size_t> (other.buffer->size (true));

    char* bytes = allocateBytes (ownBytes + otherBytes, false);
    if (ownBytes > 0)
        std::memcpy (bytes, buffer->getData(), ownBytes);
    std::memcpy (bytes + ownBytes, other.buffer->getData(), otherBytes);
    return String (bytes);
}

String String::concat (const char* other) const
{
    return concat (String (other));
}

String String::operator+ (const String& other) const
{
    if (other.buffer == nullptr)
        return concat (String ("<null>"));
    return concat (other);
}

bool String::operator== (const String& other) const noexcept
{
    return buffer != nullptr && other.buffer != nullptr && buffer->equals (*other.buffer);
}

String String::valueOf (int value, const char* format)
{
    return String (printToNewBytes (format != nullptr ? format : "%d", value));
}

String String::valueOf (double value, const char* format)
{
    if (value == 0.0)
        return String (printToNewBytes ("%i", 0));
    return String (printToNewBytes (format != nullptr ? format : "%f", value));
}

long long String::lastIndexOf (const String& other) const noexcept
{
    if (buffer == nullptr || other.buffer == nullptr)
        return -1;
    return buffer->lastIndexOf (*other.buffer);
}

wchar_t String::charAt (long long index) const noexcept
{
    return buffer != nullptr ? buffer->charAt (index) : 0;
}

} // namespace VantorLib
