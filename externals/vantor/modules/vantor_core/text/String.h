#pragma once

#include "vantor_core/text/CharPointer.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace juce
{
class String;
}

namespace Vantor
{

/** The text type: a pointer to a shared, reference-counted UTF-8 buffer plus the cached length
    of its text in code points.

    Copies share the buffer, and no operation changes a buffer that a String holds, so Strings are
    values that may be copied and destroyed on any thread (the count is atomic). The null String
    (no buffer) and the empty String (a buffer holding only the terminator) differ: isNull() tells
    them apart, isEmpty() is true for both, and a null String equals nothing, itself included.

    Positions, lengths and search results are counted in code points unless bytes are named.
    The class is two plain words, so it may be relocated with a byte copy and a zero-filled
    String is the null String. */
class String
{
public:
    using CharPointerType = UTF8CharPointer;

    /** No buffer. Exists before any other code runs and until the very end of the process. */
    static const String& null;

    /** The empty text. Exists before any other code runs and until the very end of the process. */
    static const String& empty;

    /** The null String. */
    constexpr String() noexcept = default;

    /** The UTF-8 text, normalised by decoding and encoding it again; a null pointer gives the
        null String. */
    String (const char* text);

    /** The same for the bytes of a standard string. */
    String (const std::string& text);

    /** The same for the UTF-8 bytes of a JUCE string. Defined with the JUCE glue (target
        vantor_audio_juce), so only code linked with JUCE may call it. */
    String (const juce::String& text);

    /** The integer written with a printf format (callers pass "%i"). */
    String (int value, const char* format);

    /** The number written with a printf format (callers pass "%f"); 0.0 and -0.0 give "0". */
    String (double value, const char* format);

    /** "true"/"false" when asWord is true, else "1"/"0". */
    String (bool value, bool asWord);

    String (const String& other) noexcept;
    String (String&& other) noexcept;
    ~String();

    String& operator= (const String& other);
    String& operator= (String&& other) noexcept;

    /** Nothing happens when both are null or the argument is this String's own bytes; otherwise
        the String takes a new normalised buffer made from the text (the null String for null). */
    String& operator= (const char* text);

    static String valueOf (int value, const char* format);
    static String valueOf (unsigned int value, const char* format);

    /** The float is widened to double first, so a zero gives "0". */
    static String valueOf (float value, const char* format);

    /** This String becomes the one character (up to U+10FFFF; the empty String above). */
    void parseChar (wchar_t codePoint);

    /** This String becomes the bytes [from, to) of the block, copied unchanged (no
        normalisation) into a new terminated buffer. */
    void parseRawData (const char* block, long long from, long long to);
    void parseRawData (const unsigned char* block, long long from, long long to);

    long long length() const noexcept { return numChars; }
    bool isNull() const noexcept { return buffer == nullptr; }
    bool isEmpty() const noexcept { return numChars <= 0; }
    bool isNullOrEmpty() const noexcept { return isNull() || isEmpty(); }

    /** The terminated UTF-8 bytes, or null for the null String. */
    const char* getCharPointer() const noexcept { return buffer != nullptr ? buffer->getData() : nullptr; }

    long long getSizeInBytes (bool withTerminator) const;

    /** The code point at the index (see CharPointer::charAt); 0 at index length(). */
    wchar_t charAt (long long index) const;

    /** h = 31 h + b over the bytes taken as signed 8-bit values, wrapping in 32 bits. */
    int32_t hashCode() const;

    std::string toStdString() const;

    /** The text as a JUCE string; an empty one for the null String. Defined with the JUCE glue
        (target vantor_audio_juce). */
    juce::String toJuceString() const;

    /** The text read as an int by Characters::Conversion::toNumber. */
    int toInteger() const;

    /** The text read as a double by a string stream (classic locale); 0.0 when nothing can be read. */
    double toDouble() const;

    /** False when either is null, otherwise byte equality. */
    bool equals (const String& other) const;
    bool equalsIgnoreCase (const String& other) const;

    /** Same as equals(): a null String equals nothing. */
    bool operator== (const String& other) const { return equals (other); }

    /** -1, 0 or 1 from strcmp of the text from character from with the whole other text. */
    int compareTo (const String& other, long long from = 0) const;
    int compareToIgnoreCase (const String& other) const;

    /** True when the text at character from begins with all bytes of the prefix. */
    bool startsWith (const String& prefix, long long from = 0) const;
    bool startsWithChar (wchar_t codePoint) const;
    bool endsWith (const String& suffix) const;
    bool endsWithChar (wchar_t codePoint) const;

    /** The first occurrence at or after from (0 or more), or -1; the empty needle gives -1. */
    long long indexOf (const String& needle, long long from = 0) const;
    bool contains (const String& needle, long long from = 0) const;
    bool contains (wchar_t codePoint, long long from = 0) const;

    /** Characters start ... end - 1; a start or end of 0 or less counts as 0. */
    String substring (long long start, long long end) const;

    /** Characters from start to the end. */
    String substring (long long start) const;

    /** The text up to the first occurrence of the needle (with it when includeOccurrence is
        true); this String itself when the needle does not occur. */
    String substringToFirstOccurrenceOf (const String& needle, bool includeOccurrence) const;

    /** Without leading and trailing runs of the character. */
    String trim (wchar_t codePoint) const;

    /** Without leading and trailing repetitions of the delimiter. */
    String trim (const String& delimiter) const;

    /** Every occurrence replaced, left to right; inserted text is not searched again. This String
        itself when nothing changes. */
    String replaceAll (const String& target, const String& replacement) const;

    /** This text followed by the other; shares this buffer when the other is null or empty. */
    String concat (const String& other) const;
    String concat (const char* other) const;
    String operator+ (const char* other) const { return concat (other); }

    /** As concat(), but a null right operand is appended as "<null>". */
    String operator+ (const String& other) const;

    /** This text followed by the integer written with "%i". */
    String operator+ (int value) const;

    String toLowerCase() const;

    friend std::ostream& operator<< (std::ostream& stream, const String& text);

private:
    friend struct StringConstants;
    friend struct PermanentString;

    constexpr String (CharPointerType* permanentBuffer, long long length) noexcept
        : buffer (permanentBuffer), numChars (length)
    {
    }

    /** A String holding a new buffer (null allowed). */
    static String fromBuffer (CharPointerType* newBuffer);

    /** Takes a new buffer (null allowed) in place of the current one and counts its characters. */
    void install (CharPointerType* newBuffer);

    /** The first byte of character index, or an empty text for the null String. */
    const char* characterStart (long long index) const noexcept;

    /** The bytes, or an empty text for the null String. */
    const char* bytes() const noexcept { return buffer != nullptr ? buffer->getData() : ""; }

    CharPointerType* buffer = nullptr;
    long long numChars = 0;
};

} // namespace Vantor
