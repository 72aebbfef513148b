#pragma once

#include "vantor_core/misc/Result.h"
#include "vantor_core/variant/Variant.h"

namespace Vantor
{

/** Reads JSON text into a Variant tree: the one reader of banks, programs, the saved state and
    MIDI bindings.

    The grammar is a lenient subset of JSON, made to read back what JSONSerializer writes:
    - the root is an object or an array; empty or all-white text is a valid document (null);
      text after the root is not examined;
    - member names are taken raw up to the next double quote (no escapes, not empty), and any
      bytes between a name and its ':' are skipped; a repeated name keeps its first position and
      takes the last value;
    - string values know two escapes only, backslash-quote and backslash-backslash; control
      characters and UTF-8 validity are not checked;
    - a number runs up to white space, ',', '}', ']' or the end, must read whole as a double,
      and is a double when it holds '.', 'e' or 'E', otherwise an int clamped to 32 bits;
    - a comma before '}' or ']' is accepted;
    - objects and arrays nest at most maximumDepth levels.

    The text is visited from lead byte to lead byte with the UTF-8 step of the String walks, so
    a truncated sequence never steps past the terminator. */
class JSONParser
{
public:
    JSONParser() = delete;

    /** The deepest nesting of objects and arrays the reader accepts; deeper text fails with
        depthExceededMessage instead of exhausting the stack. */
    static constexpr int maximumDepth = 512;

    /** The failure message of text nested deeper than maximumDepth. */
    static const char* const depthExceededMessage;

    /** Reads the text into the output. Success has the message "OK"; a failure carries one fixed
        message and code 0, and leaves in the output what was completed before the error (the
        value being read set to null), except for "Not a valid JSON root.", which leaves the
        output unchanged. A null text reads as the empty text. */
    static Result parse (const String& text, Variant& output);

private:
    class Cursor;

    static Result parseObject (Cursor& cursor, Variant& output);
    static Result parseArray (Cursor& cursor, Variant& output);
    static Result parseValue (Cursor& cursor, Variant& output);
    static Result parseString (Cursor& cursor, Variant& output);
    static Result parseNumber (Cursor& cursor, Variant& output);
};

} // namespace Vantor
