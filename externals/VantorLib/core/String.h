#pragma once

#include "VantorLib/core/CharPointer.h"

namespace VantorLib
{

/** An immutable, reference-counted UTF-8 text.

    A null String (no buffer) differs from an empty one (a buffer holding the empty text); a null String equals
    nothing, not even another null String, and no operation treats it as empty. Copies share the buffer, whose
    count changes atomically, so Strings may be shared between threads; every operation returns a new String. */
class String
{
public:
    using Buffer = CharPointer<EncodingType::UTF8>;

    /** The null String. */
    constexpr String() noexcept = default;

    /** A String from NUL-terminated UTF-8 (a null pointer gives the null String).

        Each character is decoded to a code point and encoded again, so well-formed UTF-8 is stored unchanged and
        a stray continuation byte 0x80–0xBF becomes the character of that code point (two bytes). A lead byte
        0xF8–0xFF, a decoded value of 0, or a sequence that the terminator cuts short ends the text; a code point
        above 0x10FFFF is left out. */
    String (const char* utf8);

    String (const String& other) noexcept;
    String (String&& other) noexcept;
    String& operator= (const String& other) noexcept;
    String& operator= (String&& other) noexcept;
    ~String();

    //==============================================================================
    /** This text followed by the other's; when the other's length is below 1 (empty or null) the result shares
        this String's buffer. A null receiver contributes no bytes. */
    String concat (const String& other) const;
    String concat (const char* other) const;

    /** As concat, but a null right operand is replaced by the text "<null>". */
    String operator+ (const String& other) const;

    /** Both have a buffer and the buffers hold the same bytes. */
    bool operator== (const String& other) const noexcept;

    /** The integer printed with the printf format (the library passes "%d"). */
    static String valueOf (int value, const char* format = "%d");

    /** "0" for a value equal to zero (either sign); otherwise the value printed with the format, which is always
        "%f" (six decimals). The decimal separator is always a point, whatever the process locale. */
    static String valueOf (double value, const char* format = "%f");

    //==============================================================================
    /** Number of characters. */
    long long length() const noexcept { return numChars; }

    bool isNull() const noexcept { return buffer == nullptr; }

    /** True for a String with a buffer and no characters; false for the null String. */
    bool isEmpty() const noexcept { return buffer != nullptr && numChars == 0; }

    /** The NUL-terminated bytes, or null for the null String. */
    const char* toUTF8() const noexcept { return buffer != nullptr ? buffer->getData() : nullptr; }

    /** The shared buffer, or null for the null String. */
    Buffer* getBuffer() const noexcept { return buffer; }

    /** Character index of the last occurrence of the other text, or −1 (also when either is null or empty). */
    long long lastIndexOf (const String& other) const noexcept;

    /** Code point of character i (0 past the end or for the null String). */
    wchar_t charAt (long long index) const noexcept;

    //==============================================================================
    static const String null;  ///< no buffer
    static const String empty; ///< a buffer holding the empty text

private:
    /** Takes the first reference to a new buffer over the given bytes and counts its characters. */
    explicit String (char* ownedBytes);

    Buffer* buffer = nullptr;
    long long numChars = 0;
};

} // namespace VantorLib
