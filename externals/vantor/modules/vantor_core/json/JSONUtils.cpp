#include "vantor_core/json/JSONUtils.h"

#include "vantor_core/text/Encoding.h"
#include "vantor_core/text/StringBuilder.h"
#include "vantor_core/text/StringTokenizer.h"

namespace Vantor
{
namespace
{

// Gives -1 for anything but a hexadecimal digit, which makes unescapeInternal stop decoding.
int hexDigitValue (wchar_t c) noexcept
{
    if (c >= '0' && c <= '9')
        return static_cast<int> (c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int> (c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return static_cast<int> (c - 'A') + 10;
    return -1;
}

} // namespace

String JSONUtils::escape (const String& text)
{
    if (text.isNull())
        return text;
    // Backslashes go first: otherwise the backslash put before a quote would itself be doubled,
    // and the quote would end the string on reading.
    return text.replaceAll ("\\", "\\\\").replaceAll ("\"", "\\\"");
}

String JSONUtils::unescape (const String& text)
{
    if (text.isNull())
        return text;
    // Three backslashes and a quote become two and a quote, then one and a quote.
    return unescapeUnicode (text).replaceAll ("\\\"", "\"").replaceAll ("\\\\", "\\");
}

String JSONUtils::unescapeUnicode (const String& text)
{
    // Without a backslash-u anywhere, no token holds one either: every token comes back as it
    // is, and the joined tokens are the text itself, made a String as the builder makes it.
    long long index = 0;
    if (!text.isNull() && UTF8Encoding::findText (text.getCharPointer(), "\\u", index) == nullptr)
        return String (text.getCharPointer());

    StringTokenizer tokenizer (text, String ("\\\\"), true);
    StringBuilder builder;
    while (tokenizer.hasMoreTokens())
        builder.append (unescapeInternal (tokenizer.nextToken()));
    return builder.toString();
}

String JSONUtils::unescapeInternal (const String& token)
{
    static const String marker ("\\u");
    if (token.isNull())
        return token;

    // Each round replaces six characters by one, so the loop ends.
    String result = token;
    for (;;)
    {
        const long long index = result.indexOf (marker);
        if (index < 0 || result.length() - index < 6)
            break;

        unsigned int codePoint = 0;
        bool allHex = true;
        for (long long k = index + 2; k < index + 6 && allHex; ++k)
        {
            const int digit = hexDigitValue (result.charAt (k));
            allHex = digit >= 0;
            // Each digit shifts in four bits, so 00e9 gives 0xE9. A bad digit spoils codePoint,
            // but the check below leaves before it is used.
            codePoint = (codePoint << 4) | static_cast<unsigned int> (digit);
        }
        if (!allHex)
            break;

        result = result.replaceAll (result.substring (index, index + 6), parseCodepoint (codePoint));
    }
    return result;
}

String JSONUtils::parseCodepoint (unsigned int codePoint)
{
    if (codePoint > 0x10FFFF)
        return String ("?");
    // A zero byte would act as the terminator wherever the text is read as a C string.
    if (codePoint == 0)
        return String::empty;

    unsigned char bytes[4] = {};
    int count = 0;
    if (codePoint < 0x80)
    {
        bytes[count++] = static_cast<unsigned char> (codePoint);
    }
    else if (codePoint < 0x800)
    {
        // For example, 0xE9 gives the bytes C3 A9.
        bytes[count++] = static_cast<unsigned char> (0xC0 | (codePoint >> 6));
        bytes[count++] = static_cast<unsigned char> (0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        // For example, 0x20AC gives E2 82 AC.
        bytes[count++] = static_cast<unsigned char> (0xE0 | (codePoint >> 12));
        bytes[count++] = static_cast<unsigned char> (0x80 | ((codePoint >> 6) & 0x3F));
        bytes[count++] = static_cast<unsigned char> (0x80 | (codePoint & 0x3F));
    }
    else
    {
        bytes[count++] = static_cast<unsigned char> (0xF0 | (codePoint >> 18));
        bytes[count++] = static_cast<unsigned char> (0x80 | ((codePoint >> 12) & 0x3F));
        bytes[count++] = static_cast<unsigned char> (0x80 | ((codePoint >> 6) & 0x3F));
        bytes[count++] = static_cast<unsigned char> (0x80 | (codePoint & 0x3F));
    }

    String text;
    // The count is needed because the array has no terminator once all four bytes are filled.
    text.parseRawData (bytes, 0, count);
    return text;
}

} // namespace Vantor
