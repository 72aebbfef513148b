#include "vantor_core/json/JSONParser.h"

#include "vantor_core/json/JSONUtils.h"
#include "vantor_core/text/CharactersConversion.h"
#include "vantor_core/text/Encoding.h"

#include <cstring>
#include <map>
#include <string_view>
#include <utility>

namespace Vantor
{

const char* const JSONParser::depthExceededMessage = "JSON nesting deeper than 512 levels.";

/** A position in the borrowed bytes of the text, moved from lead byte to lead byte; it never
    moves past the end (the terminator), and it counts how deep the reader is nested. */
class JSONParser::Cursor
{
public:
    Cursor (const char* text, const char* textEnd) noexcept : position (text), end (textEnd) {}

    bool atEnd() const noexcept { return position >= end; }

    /** The byte at the position; 0 at the end. */
    unsigned char current() const noexcept { return atEnd() ? 0 : static_cast<unsigned char> (*position); }

    bool is (char c) const noexcept { return !atEnd() && *position == c; }

    /** Steps to the next lead byte (nothing at the end). */
    void advance() noexcept
    {
        if (!atEnd())
            position = UTF8Encoding::nextCharacter (position); // stops at the terminator, which is end
    }

    void skipWhiteSpace() noexcept
    {
        while (!atEnd() && isWhiteSpace (current()))
            advance();
    }

    /** Moves past the ASCII word when the text continues with all of it. */
    bool skipWord (const char* word) noexcept
    {
        const size_t length = std::strlen (word);
        if (static_cast<size_t> (end - position) < length || std::memcmp (position, word, length) != 0)
            return false;
        position += length;
        return true;
    }

    const char* getPosition() const noexcept { return position; }

    static bool isWhiteSpace (unsigned char c) noexcept { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

    int depth = 0;

private:
    const char* position;
    const char* end;
};

namespace
{

/** Counts one level of nesting for the lifetime of a container being read. */
class NestingLevel
{
public:
    template <typename CursorType>
    explicit NestingLevel (CursorType& cursor) noexcept : depth (cursor.depth)
    {
        ++depth;
    }
    ~NestingLevel() { --depth; }
    NestingLevel (const NestingLevel&) = delete;
    NestingLevel& operator= (const NestingLevel&) = delete;

    bool isTooDeep() const noexcept { return depth > JSONParser::maximumDepth; }

private:
    int& depth;
};

Result fail (Variant& output, const char* message)
{
    output = Variant();
    return Result::failure (message);
}

String rawText (const char* from, const char* to)
{
    String text;
    text.parseRawData (from, 0, to - from);
    return text;
}

/** Places the members of one object as they are read: a new name is appended, a repeated one
    gives its value to the member of its first appearance. Small objects are searched member by
    member; from 16 members on, the positions of the names are kept in an ordered map, so that
    each member is placed in logarithmic time however large the object. A hash map would be
    faster on average, but names made to collide could flood it. */
class MemberPlacer
{
public:
    explicit MemberPlacer (NamedVariantSet& target) noexcept : object (target) {}

    /** The name is the bytes from nameStart to nameEnd, which stay in place while the object is
        read. */
    void place (const char* nameStart, const char* nameEnd, Variant&& value)
    {
        if (positions.empty() && object.size() < directSearchLimit)
        {
            object.set (rawText (nameStart, nameEnd), std::move (value));
            return;
        }
        if (positions.empty())
            for (int i = 0; i < object.size(); ++i)
                positions.emplace (object.getNameAt (i).getCharPointer(), i);

        const auto [entry, isNew] = positions.try_emplace (
            std::string_view (nameStart, static_cast<size_t> (nameEnd - nameStart)), object.size());
        if (isNew)
            object.getProperties().add (NamedVariant (rawText (nameStart, nameEnd), Variant()));
        object.getVariantAt (entry->second) = std::move (value);
    }

private:
    static constexpr int directSearchLimit = 16;

    NamedVariantSet& object;
    std::map<std::string_view, int> positions;
};

} // namespace

//==============================================================================
Result JSONParser::parse (const String& text, Variant& output)
{
    const char* bytes = text.isNull() ? "" : text.getCharPointer();
    Cursor cursor (bytes, bytes + std::strlen (bytes));

    cursor.skipWhiteSpace();
    if (cursor.atEnd())
    {
        output = Variant::null;
        return Result::success();
    }
    if (cursor.is ('{'))
    {
        cursor.advance();
        return parseObject (cursor, output);
    }
    if (cursor.is ('['))
    {
        cursor.advance();
        return parseArray (cursor, output);
    }
    return Result::failure ("Not a valid JSON root.");
}

Result JSONParser::parseObject (Cursor& cursor, Variant& output)
{
    const NestingLevel level (cursor);
    if (level.isTooDeep())
        return fail (output, depthExceededMessage);

    output = Variant (Variant::Type::Object);
    MemberPlacer members (output.objectValue());

    for (;;)
    {
        cursor.skipWhiteSpace();
        if (cursor.atEnd())
            return fail (output, "Unexpected end-of-input in object declaration");
        if (cursor.is ('}'))
        {
            cursor.advance();
            return Result::success();
        }
        if (!cursor.is ('"'))
            return fail (output, "Expected object member declaration.");

        cursor.advance();
        const char* nameStart = cursor.getPosition();
        while (!cursor.atEnd() && !cursor.is ('"'))
            cursor.advance();
        if (cursor.atEnd())
            return fail (output, "Expected terminating \" char.");
        const char* nameEnd = cursor.getPosition();
        cursor.advance();

        if (nameEnd == nameStart)
            return fail (output, "Expected object member declaration.");

        cursor.skipWhiteSpace();
        while (!cursor.atEnd() && !cursor.is (':'))
            cursor.advance();
        if (cursor.atEnd())
            return fail (output, "Expected ':' char.");
        cursor.advance();

        Variant value;
        const Result result = parseValue (cursor, value);
        if (!result.isOk())
            return result;
        members.place (nameStart, nameEnd, std::move (value));

        cursor.skipWhiteSpace();
        const unsigned char next = cursor.current();
        if (cursor.atEnd() || (next != ',' && next != '}'))
            return fail (output, "Expected object member declaration.");
        cursor.advance();
        if (next == '}')
            return Result::success();
    }
}

Result JSONParser::parseArray (Cursor& cursor, Variant& output)
{
    const NestingLevel level (cursor);
    if (level.isTooDeep())
        return fail (output, depthExceededMessage);

    output = Variant (Variant::Type::Array);
    Array<Variant>& array = output.arrayValue();

    for (;;)
    {
        cursor.skipWhiteSpace();
        if (cursor.atEnd())
            return fail (output, "Unexpected end-of-input in object declaration.");
        if (cursor.is (']'))
        {
            cursor.advance();
            return Result::success();
        }

        Variant value;
        const Result result = parseValue (cursor, value);
        if (!result.isOk())
            return result;
        array.add (Variant());
        array[array.getSize() - 1] = std::move (value);

        cursor.skipWhiteSpace();
        const unsigned char next = cursor.current();
        if (cursor.atEnd() || (next != ',' && next != ']'))
            return fail (output, "Expected end of array character ']'.");
        cursor.advance();
        if (next == ']')
            return Result::success();
    }
}

Result JSONParser::parseValue (Cursor& cursor, Variant& output)
{
    cursor.skipWhiteSpace();
    if (cursor.atEnd())
        return fail (output, "Unexpected value.");

    switch (cursor.current())
    {
    case '"':
        cursor.advance();
        return parseString (cursor, output);
    case '+':
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return parseNumber (cursor, output);
    case '{':
        cursor.advance();
        return parseObject (cursor, output);
    case '[':
        cursor.advance();
        return parseArray (cursor, output);
    // A literal is taken from its first letter; the cursor moves past it only when it is
    // complete, otherwise the enclosing container fails on the letter.
    case 't':
        output = true;
        cursor.skipWord ("true");
        return Result::success();
    case 'f':
        output = false;
        cursor.skipWord ("false");
        return Result::success();
    case 'n':
        output = Variant();
        cursor.skipWord ("null");
        return Result::success();
    default:
        return fail (output, "Unexpected value.");
    }
}

Result JSONParser::parseString (Cursor& cursor, Variant& output)
{
    const char* start = cursor.getPosition();
    bool escaped = false;
    bool hasEscapes = false;

    for (;;)
    {
        if (cursor.atEnd())
            return fail (output, "Expected end of string character '\"'.");

        const unsigned char c = cursor.current();
        if (escaped)
        {
            if (c != '"' && c != '\\')
                return fail (output, "Invalid character escaping sequence.");
            escaped = false;
        }
        else if (c == '\\')
        {
            escaped = true;
            hasEscapes = true;
        }
        else if (c == '"')
        {
            break;
        }
        cursor.advance();
    }

    String text = rawText (start, cursor.getPosition());
    if (hasEscapes)
        text = JSONUtils::unescape (text);
    cursor.advance();
    output = std::move (text);
    return Result::success();
}

Result JSONParser::parseNumber (Cursor& cursor, Variant& output)
{
    const char* start = cursor.getPosition();
    while (!cursor.atEnd())
    {
        const unsigned char c = cursor.current();
        if (Cursor::isWhiteSpace (c) || c == ',' || c == '}' || c == ']')
            break;
        cursor.advance();
    }

    const String text = rawText (start, cursor.getPosition());
    if (!Characters::Conversion::isNumber (text.getCharPointer()))
    {
        output = Variant();
        return Result::failure (String ("Number format not valid: ") + text);
    }

    if (std::strpbrk (text.getCharPointer(), ".eE") != nullptr)
        output = text.toDouble();
    else
        output = text.toInteger();
    return Result::success();
}

} // namespace Vantor
