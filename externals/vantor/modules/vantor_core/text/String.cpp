/*
 * Implements a text value: a shared, reference-counted UTF-8 buffer together with its length in
 * characters. New text is made by CharPointerFactory and enters through install(), which sets both
 * fields together, while copies share the buffer. Operations such as substring(), trim() and
 * replaceAll() return this String or a new one and leave the shared bytes alone. Indices count
 * characters and are turned into byte positions by walking the text; comparing and copying work on
 * bytes. A String without a buffer is null, which is distinct from empty: equals() and indexOf()
 * fail on it.
 */
#include "vantor_core/text/String.h"

#include "vantor_core/text/CharPointerFactory.h"
#include "vantor_core/text/CharactersConversion.h"
#include "vantor_core/text/Encoding.h"
#include "vantor_core/text/EncodingConverter.h"
#include "vantor_core/text/PermanentString.h"

#include <cstring>
#include <locale>
#include <ostream>
#include <sstream>
#include <vector>

namespace Vantor
{

//==============================================================================
// The two constants. They are constant-initialised (no code runs to build them) and never
// destroyed, so they are usable before any other code runs and after every other static object
// is gone. The empty text's buffer carries a permanent holder, so it is never freed.

struct StringConstants
{
    // A union does not destroy its member by itself, so the null String stays usable while other
    // static objects are being destroyed.
    union PermanentNull
    {
        constexpr PermanentNull() : value() {}
        ~PermanentNull() {}
        String value;
    };

    static char emptyText[1];
    static PermanentNull nullString;
    static PermanentString emptyString;
};

constinit char StringConstants::emptyText[1] = { 0 };
constinit StringConstants::PermanentNull StringConstants::nullString{};
constinit PermanentString StringConstants::emptyString{ StringConstants::emptyText, 0 };

constinit const String& String::null = StringConstants::nullString.value;
constinit const String& String::empty = StringConstants::emptyString.text;

//==============================================================================
namespace
{

/** True when text begins with the numBytes bytes of prefix; stops at the first difference, so it
    never reads past the terminator of text. */
bool bytesStartWith (const char* text, const char* prefix, size_t numBytes) noexcept
{
    for (size_t i = 0; i < numBytes; ++i)
        if (text[i] != prefix[i])
            return false;
    return true;
}

// strcmp() promises only the sign of its result; this brings it to -1, 0 or 1.
int sign (int value) noexcept
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

/** How many bytes the last character of the text lacks: a lead byte near the end that promises
    more bytes than follow it. Placed before other text, that character takes in as many of the
    bytes after it. */
size_t trailingBytesMissingAtEnd (const char* text) noexcept
{
    if (*text == 0)
        return 0;
    const char* last = text;
    for (const char* next = UTF8Encoding::nextCharacter (last); *next != 0; next = UTF8Encoding::nextCharacter (next))
        last = next;
    // For "a", E2, 82 the last character starts at E2: 1 byte follows it, 2 are wanted, so 1 is
    // missing.
    const auto present = static_cast<int> (std::strlen (last)) - 1;
    const int wanted = UTF8Encoding::getStepLength (static_cast<unsigned char> (*last)) - 1;
    return wanted > present ? static_cast<size_t> (wanted - present) : 0;
}

/** The text after count bytes, or its terminator when it is shorter. */
const char* skipBytes (const char* text, size_t count) noexcept
{
    for (; count > 0 && *text != 0; --count)
        ++text;
    return text;
}

UTF8CharPointer* joinBytes (const char* first, size_t firstSize, const char* second, size_t secondSize)
{
    std::string joined;
    joined.reserve (firstSize + secondSize);
    joined.append (first, firstSize).append (second, secondSize);
    return CharPointerFactory::createFromBytes (joined.data(), static_cast<long long> (joined.size()));
}

} // namespace

//==============================================================================
String String::fromBuffer (CharPointerType* newBuffer)
{
    String result;
    result.install (newBuffer);
    return result;
}

void String::install (CharPointerType* newBuffer)
{
    // numChars must match the buffer at all times, because substring() and endsWith() compute
    // positions from it. A null newBuffer gives the null String with length 0.
    CharPointerType::repoint (buffer, newBuffer);
    numChars = buffer != nullptr ? UTF8Encoding::countCharacters (buffer->getData()) : 0;
}

const char* String::characterStart (long long index) const noexcept
{
    // The null String reads as empty text here, so callers such as startsWith() need no null check
    // for this side.
    return buffer != nullptr ? (*buffer)[index] : "";
}

String::String (const char* text)
{
    if (text != nullptr)
        install (CharPointerFactory::createFromText (text));
}

// Goes through c_str(), so a zero byte inside the std::string ends the text.
String::String (const std::string& text) : String (text.c_str()) {}

String::String (int value, const char* format)
{
    install (CharPointerFactory::createFromNumber (value, format));
}

String::String (double value, const char* format)
{
    install (CharPointerFactory::createFromNumber (value, format));
}

String::String (bool value, bool asWord)
{
    install (CharPointerFactory::createFromBoolean (value, asWord));
}

String::String (const String& other) noexcept : buffer (other.buffer), numChars (other.numChars)
{
    CharPointerType::acquire (buffer);
}

String::String (String&& other) noexcept : buffer (other.buffer), numChars (other.numChars)
{
    // The hold on the buffer passes over without a change to the count, so other must forget the
    // buffer or it would be released twice.
    other.buffer = nullptr;
    other.numChars = 0;
}

String::~String()
{
    CharPointerType::release (buffer);
}

String& String::operator= (const String& other)
{
    CharPointerType::repoint (buffer, other.buffer);
    numChars = other.numChars;
    return *this;
}

String& String::operator= (String&& other) noexcept
{
    // Moving a String onto itself would release the buffer and then go on using it.
    if (this != &other)
    {
        CharPointerType::release (buffer);
        buffer = other.buffer;
        numChars = other.numChars;
        other.buffer = nullptr;
        other.numChars = 0;
    }
    return *this;
}

String& String::operator= (const char* text)
{
    if (text == nullptr && buffer == nullptr)
        return *this;
    if (buffer != nullptr && text == buffer->getData())
        return *this;

    // The new buffer is complete before install() drops the old one, so text may point into this
    // String's own bytes.
    install (text != nullptr ? CharPointerFactory::createFromText (text) : nullptr);
    return *this;
}

String String::valueOf (int value, const char* format)
{
    return fromBuffer (CharPointerFactory::createFromNumber (value, format));
}

String String::valueOf (unsigned int value, const char* format)
{
    return fromBuffer (CharPointerFactory::createFromNumber (value, format));
}

String String::valueOf (float value, const char* format)
{
    return fromBuffer (CharPointerFactory::createFromNumber (static_cast<double> (value), format));
}

void String::parseChar (wchar_t codePoint)
{
    CharPointerType* character = CharPointerFactory::createFromCharacter (codePoint);
    // A code point above 0x10FFFF gives no buffer; the result is then the empty text, not the null
    // String.
    install (character != nullptr ? character : CharPointerFactory::createFromBytes ("", 0));
}

void String::parseRawData (const char* block, long long from, long long to)
{
    // The range stops before to: 2 and 5 copy bytes 2, 3 and 4. An unusable range gives the empty
    // text, not null. The bytes are taken as they are, without the normalising that
    // createFromText() does.
    if (block == nullptr || from < 0 || to <= from)
        install (CharPointerFactory::createFromBytes ("", 0));
    else
        install (CharPointerFactory::createFromBytes (block + from, to - from));
}

void String::parseRawData (const unsigned char* block, long long from, long long to)
{
    parseRawData (reinterpret_cast<const char*> (block), from, to);
}

//==============================================================================
long long String::getSizeInBytes (bool withTerminator) const
{
    // Null gives 0 even when the terminator is asked for, while the empty text then gives 1.
    return buffer != nullptr ? buffer->size (withTerminator) : 0;
}

wchar_t String::charAt (long long index) const
{
    return buffer != nullptr ? buffer->charAt (index) : 0;
}

int32_t String::hashCode() const
{
    uint32_t hash = 0;
    // Unsigned arithmetic lets the overflow wrap, and the cast to signed char gives bytes from
    // 0x80 up the same value whatever the sign of char on the platform. "ab" gives 97 * 31 + 98 =
    // 3105.
    for (const char* p = bytes(); *p != 0; ++p)
        hash = hash * 31u + static_cast<uint32_t> (static_cast<int32_t> (static_cast<signed char> (*p)));
    return static_cast<int32_t> (hash);
}

std::string String::toStdString() const
{
    return std::string (bytes());
}

int String::toInteger() const
{
    return Characters::Conversion::toNumber<int> (bytes());
}

double String::toDouble() const
{
    std::istringstream stream (bytes());
    stream.imbue (std::locale::classic());
    double value = 0.0;
    stream >> value;
    return value;
}

//==============================================================================
bool String::equals (const String& other) const
{
    // A null String equals nothing, not even another null one.
    if (buffer == nullptr || other.buffer == nullptr)
        return false;
    return buffer == other.buffer || buffer->equals (*other.buffer);
}

bool String::equalsIgnoreCase (const String& other) const
{
    if (buffer == nullptr || other.buffer == nullptr)
        return false;
    return toLowerCase().equals (other.toLowerCase());
}

int String::compareTo (const String& other, long long from) const
{
    // Only this text is shortened by from; other is compared whole, so "abc" from 1 equals "bc".
    // strcmp() compares bytes as unsigned, which puts well-formed UTF-8 in code point order.
    return sign (std::strcmp (characterStart (from), other.bytes()));
}

int String::compareToIgnoreCase (const String& other) const
{
    return sign (std::strcmp (toLowerCase().bytes(), other.toLowerCase().bytes()));
}

bool String::startsWith (const String& prefix, long long from) const
{
    // A from past the end gives the terminator, where only the empty prefix matches.
    const char* text = characterStart (from);
    const char* start = prefix.bytes();
    return bytesStartWith (text, start, std::strlen (start));
}

bool String::startsWithChar (wchar_t codePoint) const
{
    UTF8Converter encoder;
    if (encoder.convertSingleChar (codePoint, true) == nullptr)
        return false;
    return bytesStartWith (bytes(), encoder.getData(), static_cast<size_t> (encoder.getSize()));
}

bool String::endsWith (const String& suffix) const
{
    // In "hello" the suffix "llo" is compared from character 5 - 3 = 2 to the end. A longer suffix
    // is refused first, since a negative index would be taken as the start of the text.
    if (suffix.numChars > numChars)
        return false;
    return std::strcmp (characterStart (numChars - suffix.numChars), suffix.bytes()) == 0;
}

bool String::endsWithChar (wchar_t codePoint) const
{
    if (numChars <= 0)
        return false;
    UTF8Converter encoder;
    if (encoder.convertSingleChar (codePoint, true) == nullptr)
        return false;
    return std::strcmp (characterStart (numChars - 1), encoder.getData()) == 0;
}

long long String::indexOf (const String& needle, long long from) const
{
    // Null on either side finds nothing. Nor is the empty needle ever found, so contains() is
    // false for it where startsWith() is true.
    if (buffer == nullptr || needle.buffer == nullptr)
        return -1;
    return buffer->indexOf (*needle.buffer, from);
}

bool String::contains (const String& needle, long long from) const
{
    return indexOf (needle, from) >= 0;
}

bool String::contains (wchar_t codePoint, long long from) const
{
    // A code point that cannot be encoded gives a null needle, which indexOf() answers with -1.
    return indexOf (fromBuffer (CharPointerFactory::createFromCharacter (codePoint)), from) >= 0;
}

//==============================================================================
String String::substring (long long start, long long end) const
{
    if (buffer == nullptr)
        return *this;

    // end is limited first because start is then limited by it. In "hello", 3 to 99 becomes 3 to 5
    // and gives "lo"; 4 to 2 becomes 2 to 2 and gives the empty text.
    end = end < 0 ? 0 : (end > numChars ? numChars : end);
    start = start < 0 ? 0 : (start > end ? end : start);

    const char* first = (*buffer)[start];
    const char* last = (*buffer)[end];
    return fromBuffer (CharPointerFactory::createFromBytes (first, last - first));
}

String String::substring (long long start) const
{
    if (start <= 0)
        return *this;
    return substring (start, numChars);
}

String String::substringToFirstOccurrenceOf (const String& needle, bool includeOccurrence) const
{
    const long long index = indexOf (needle, 0);
    // Without an occurrence the whole text comes back. For "=" in "a=b" the index is 1, giving
    // "a", or "a=" with the occurrence.
    if (index < 0)
        return *this;
    return substring (0, index + (includeOccurrence ? needle.numChars : 0));
}

String String::trim (wchar_t codePoint) const
{
    if (buffer == nullptr || numChars <= 0)
        return *this;

    // start: the first character that differs, but never beyond the last character
    long long start = 0;
    const char* p = bytes();
    // Stopping at the last character covers a text made only of codePoint: "---" leaves start at
    // 2, the walk below finds nothing that differs, and 2 to 2 is the empty text.
    while (start < numChars - 1 && UTF8Encoding::readCharacter (p) == codePoint)
    {
        p = UTF8Encoding::nextCharacter (p);
        ++start;
    }

    // end: one past the last character at or after start that differs
    long long end = start;
    // One forward walk finds the end: in "--a-" start is 2, the "a" sets end to 3 and the last "-"
    // leaves it there.
    long long index = start;
    for (; *p != 0; p = UTF8Encoding::nextCharacter (p), ++index)
        if (UTF8Encoding::readCharacter (p) != codePoint)
            end = index + 1;

    return substring (start, end);
}

String String::trim (const String& delimiter) const
{
    // An empty delimiter would match everywhere with a step of 0, and the loops below would never
    // end.
    if (buffer == nullptr || delimiter.numChars <= 0)
        return *this;

    // Byte offsets of every character start, and of the terminator.
    std::vector<const char*> starts;
    starts.reserve (static_cast<size_t> (numChars) + 1);
    for (const char* p = bytes(); *p != 0; p = UTF8Encoding::nextCharacter (p))
        starts.push_back (p);
    // The terminator needs an entry too, because last begins at numChars and is used as an index.
    starts.push_back (bytes() + std::strlen (bytes()));

    const char* delimiterBytes = delimiter.bytes();
    const size_t delimiterSize = std::strlen (delimiterBytes);
    const long long step = delimiter.numChars;

    long long first = 0;
    long long last = numChars; // one past the last character of the current result

    // The front is trimmed first, occurrence by occurrence: "--a--" with "-" moves first to 2. The
    // step is cut at last, so first never passes it.
    while (first < last && bytesStartWith (starts[size_t (first)], delimiterBytes, delimiterSize))
        first = first + step < last ? first + step : last;

    // Looks only at characters the front pass has left, so none is removed twice; in "--a--" last
    // goes from 5 to 3.
    while (last - first >= step)
    {
        const char* tail = starts[size_t (last - step)];
        // The last step characters must span exactly as many bytes as the delimiter; otherwise a
        // match could end before last or run past it.
        if (static_cast<size_t> (starts[size_t (last)] - tail) != delimiterSize ||
            !bytesStartWith (tail, delimiterBytes, delimiterSize))
            break;
        last -= step;
    }

    return substring (first, last);
}

String String::replaceAll (const String& target, const String& replacement) const
{
    if (buffer == nullptr || target.buffer == nullptr || replacement.buffer == nullptr)
        return *this;

    const char* text = bytes();
    const char* targetBytes = target.bytes();
    long long index = 0;
    const char* found = UTF8Encoding::findText (text, targetBytes, index);
    // The first search comes before any copying, so a text without the target, or a replacement
    // equal to it, needs no new buffer.
    if (found == nullptr || target.buffer->equals (*replacement.buffer))
        return *this;

    // One walk over the text: the bytes up to each occurrence and the replacement are appended,
    // and the search goes on after the replacement's characters.
    const size_t targetSize = std::strlen (targetBytes);
    const char* replacementBytes = replacement.bytes();
    const size_t replacementSize = std::strlen (replacementBytes);
    // A replacement whose last character is cut off draws in bytes that follow it. The search must
    // skip those, because no character starts there in the new text.
    const size_t overreach = trailingBytesMissingAtEnd (replacementBytes);

    std::string result;
    result.reserve (std::strlen (text));
    const char* copied = text;
    // Replacing "-" by "+" in "a-b-c" appends "a+", then "b+", and the rest, "c", after the loop.
    // The search reads only the old text, so putting "aa" for "a" does not find its own output.
    while (found != nullptr)
    {
        result.append (copied, static_cast<size_t> (found - copied)).append (replacementBytes, replacementSize);
        copied = found + targetSize;
        // The skip moves only the search; copied stays put, so the skipped bytes still reach the
        // result. The count in index is not used here, but findText() needs it.
        found = UTF8Encoding::findText (skipBytes (copied, overreach), targetBytes, index);
    }
    result.append (copied);
    return fromBuffer (CharPointerFactory::createFromBytes (result.data(), static_cast<long long> (result.size())));
}

String String::concat (const String& other) const
{
    if (other.isNullOrEmpty())
        return *this;

    const char* left = bytes();
    const char* right = other.bytes();
    // The new length is counted from the joined bytes rather than added up, since a cut-off
    // character at the end of left can take in bytes of right: E2 82 and AC make one character,
    // not two.
    return fromBuffer (joinBytes (left, std::strlen (left), right, std::strlen (right)));
}

String String::concat (const char* other) const
{
    if (other == nullptr || *other == 0)
        return *this;
    // A C string is normalised on its way into a String, whereas the overload for Strings appends
    // the bytes as they are.
    return concat (String (other));
}

String String::operator+ (const String& other) const
{
    // concat() passes over a null other, but this operator spells it out, so "a" plus null gives
    // "a<null>".
    return other.isNull() ? concat ("<null>") : concat (other);
}

String String::operator+ (int value) const
{
    return concat (String (value, "%i"));
}

String String::toLowerCase() const
{
    if (buffer == nullptr)
        return *this;
    // The clone comes with count 0, and fromBuffer() makes the new String its holder and counts
    // the characters again, as lower-casing may change byte lengths.
    return fromBuffer (buffer->cloneToLowerCase());
}

std::ostream& operator<< (std::ostream& stream, const String& text)
{
    return stream << (text.isNull() ? "<null>" : text.getCharPointer());
}

} // namespace Vantor
