#pragma once

#include "vantor_core/text/String.h"

namespace Vantor
{

/** The escaping of JSON string contents shared by the reader and the writer. Only two escapes
    exist in the documents of this system: backslash-quote and backslash-backslash. */
class JSONUtils
{
public:
    JSONUtils() = delete;

    /** Every backslash doubled, then every double quote preceded by a backslash; nothing else
        changes. A null text comes back null. */
    static String escape (const String& text);

    /** The escapes undone: \uXXXX sequences that are not preceded by an escaped backslash become
        their characters (unescapeUnicode), then every backslash-quote becomes a quote and every
        backslash-backslash one backslash. A null text comes back null. */
    static String unescape (const String& text);

    /** The text split at each backslash-backslash (the delimiters kept as tokens), every token
        passed through unescapeInternal and the results joined. */
    static String unescapeUnicode (const String& text);

    /** Replaces \uXXXX sequences (four hexadecimal digits) by their characters, one distinct
        sequence at a time from the first; stops at the first sequence that is cut short or does
        not hold four hexadecimal digits, leaving it and any later one unchanged. */
    static String unescapeInternal (const String& token);

    /** The UTF-8 text of one code point (surrogates encoded on their own as three bytes); "?"
        above U+10FFFF; the empty text for 0. */
    static String parseCodepoint (unsigned int codePoint);
};

} // namespace Vantor
