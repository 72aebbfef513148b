/*
 * Turns text and numbers into bytes for a sink that supplies the raw write. The write overloads
 * for values send the memory image, while operator<< first makes text of its argument and sends it
 * through the String overload. Both routes end in the virtual write of a pointer and a length.
 * Text gets its line ends converted on the way, raw bytes do not.
 */
#include "vantor_core/streams/OutputStream.h"

#include "vantor_core/text/EncodingConverter.h"

#include <cstdio>
#include <cstring>

namespace Vantor
{
namespace
{

/** An integer written with a printf format (integers do not depend on the locale). */
template <typename Number>
String formatInteger (const char* format, Number value)
{
    // The longest 64-bit decimal, -9223372036854775808, needs 20 characters and a terminator. The
    // format must match the type of value, since snprintf cannot convert it.
    char buffer[32] = {};
    std::snprintf (buffer, sizeof (buffer), format, value);
    return String (buffer);
}

} // namespace

OutputStream::OutputStream() : status (Result::success()) {}

OutputStream::~OutputStream() = default;

bool OutputStream::close()
{
    return flush();
}

void OutputStream::failWithError (int errorNumber)
{
    status = Result::failure (String (std::strerror (errorNumber)));
}

//==============================================================================
bool OutputStream::write (const String& text, bool asUTF16, bool withByteOrderMark)
{
    if (asUTF16)
        return writeUTF16 (text, withByteOrderMark);

    const char* bytes = text.getCharPointer();
    if (bytes == nullptr)
        return true;

    // Runs between line feeds go out unchanged; a bare "\n" becomes "\r\n".
    const char* runStart = bytes;
    const char* p = bytes;
    for (; *p != 0; ++p)
    {
        // Testing p == bytes first keeps p[-1] inside the text. Only this text is examined, so a
        // leading "\n" gets its "\r" whatever an earlier call wrote. In "a\nb\r\nc" the first line
        // feed is expanded, and "b\r\nc" goes out as one run.
        if (*p == '\n' && (p == bytes || p[-1] != '\r'))
        {
            if (p > runStart && !write (static_cast<const void*> (runStart), p - runStart))
                return false;
            if (!write (static_cast<const void*> ("\r\n"), 2))
                return false;
            // The next run starts behind the line feed, which has already gone out as part of
            // "\r\n".
            runStart = p + 1;
        }
    }
    // Sends what follows the last expanded line feed, or the whole text if there was none.
    if (p > runStart && !write (static_cast<const void*> (runStart), p - runStart))
        return false;
    return true;
}

bool OutputStream::writeUTF16 (const String& text, bool withByteOrderMark)
{
    // Comes before the null test, so a null text still produces the mark when one is asked for.
    if (withByteOrderMark && !write (static_cast<const void*> ("\xFF\xFE"), 2))
        return false;
    if (text.isNull())
        return true;

    WideCharConverter decoder;
    const wchar_t* characters = decoder.convert (text.getCharPointer());
    wchar_t previous = 0;
    // previous starts as 0, so a line feed at the very beginning also gets its carriage return.
    for (const wchar_t* c = characters; *c != 0; previous = *c, ++c)
    {
        if (*c == L'\n' && previous != L'\r' && !write (static_cast<short> (13)))
            return false;

        const auto codePoint = static_cast<uint32_t> (*c);
        if (codePoint > 0xFFFF && codePoint <= 0x10FFFF)
        {
            // One 16-bit unit cannot hold it: a surrogate pair.
            const uint32_t offset = codePoint - 0x10000;
            // The upper ten bits of the offset go first, then the lower ten. U+1F600 has offset
            // 0xF600, which gives 0xD83D and 0xDE00.
            if (!write (static_cast<short> (0xD800 + (offset >> 10))) ||
                !write (static_cast<short> (0xDC00 + (offset & 0x3FF))))
                return false;
        }
        else if (!write (static_cast<short> (codePoint & 0xFFFF)))
        {
            return false;
        }
    }
    return true;
}

bool OutputStream::write (const String& text)
{
    // Goes through the virtual three-argument form, so a subclass that overrides that one changes
    // this one too.
    return write (text, false, false);
}

bool OutputStream::write (bool value)
{
    // writeValue passes the address and size of its own copy to the raw write; the number of bytes
    // is therefore sizeof the type, which for wchar_t depends on the platform.
    return writeValue (value);
}
bool OutputStream::write (short value)
{
    return writeValue (value);
}
bool OutputStream::write (unsigned short value)
{
    return writeValue (value);
}
bool OutputStream::write (int value)
{
    return writeValue (value);
}
bool OutputStream::write (unsigned int value)
{
    return writeValue (value);
}
bool OutputStream::write (long long value)
{
    return writeValue (value);
}
bool OutputStream::write (unsigned long long value)
{
    return writeValue (value);
}
bool OutputStream::write (float value)
{
    return writeValue (value);
}
bool OutputStream::write (double value)
{
    return writeValue (value);
}
bool OutputStream::write (char value)
{
    return writeValue (value);
}
bool OutputStream::write (unsigned char value)
{
    return writeValue (value);
}
bool OutputStream::write (wchar_t value)
{
    return writeValue (value);
}

bool OutputStream::write (const char* text)
{
    if (text == nullptr)
        return true;
    // Goes straight to the raw write, so "\n" stays a single byte here, unlike in the String
    // overload.
    return write (static_cast<const void*> (text), static_cast<int64_t> (std::strlen (text)));
}

//==============================================================================
OutputStream& OutputStream::operator<< (bool value)
{
    // The result of write is dropped because the operator has to return the stream for chaining.
    write (String (value ? "true" : "false"));
    return *this;
}

OutputStream& OutputStream::operator<< (short value)
{
    // Widened to int to match "%i"; the other small integer types are widened in the same way.
    return *this << formatInteger ("%i", static_cast<int> (value));
}
OutputStream& OutputStream::operator<< (unsigned short value)
{
    return *this << formatInteger ("%u", static_cast<unsigned int> (value));
}
OutputStream& OutputStream::operator<< (int value)
{
    return *this << formatInteger ("%i", value);
}
OutputStream& OutputStream::operator<< (unsigned int value)
{
    return *this << formatInteger ("%u", value);
}
OutputStream& OutputStream::operator<< (long long value)
{
    return *this << formatInteger ("%lld", value);
}
OutputStream& OutputStream::operator<< (unsigned long long value)
{
    return *this << formatInteger ("%llu", value);
}
OutputStream& OutputStream::operator<< (float value)
{
    return *this << String (static_cast<double> (value), "%f");
}
OutputStream& OutputStream::operator<< (double value)
{
    return *this << String (value, "%f");
}
OutputStream& OutputStream::operator<< (wchar_t value)
{
    // Written as a number: L'A' gives "65", whereas the char overload gives "A".
    return *this << formatInteger ("%i", static_cast<int> (value));
}

OutputStream& OutputStream::operator<< (char value)
{
    // The cast keeps bytes above 0x7F from becoming negative code points where char is signed:
    // 0xE9 becomes 233, not -23.
    return *this << static_cast<unsigned char> (value);
}

OutputStream& OutputStream::operator<< (unsigned char value)
{
    String character;
    character.parseChar (static_cast<wchar_t> (value));
    write (character);
    return *this;
}

OutputStream& OutputStream::operator<< (const char* text)
{
    // Wrapped in a String to get the line-end conversion that write (const char*) does not do.
    write (String (text));
    return *this;
}

OutputStream& OutputStream::operator<< (const String& text)
{
    write (text);
    return *this;
}

} // namespace Vantor
