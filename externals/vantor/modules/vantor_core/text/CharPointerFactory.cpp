/*
 * Makes the UTF-8 buffers behind Strings from text, raw bytes, a code point, a number or a
 * boolean. Each buffer takes over a terminated block on the C heap. Numbers go through
 * formatNumber(), which holds a CLocaleScope while snprintf runs, so the thread has its own locale
 * back on return. Text goes through both converters, decoded first and then encoded.
 */
#include "vantor_core/text/CharPointerFactory.h"

#include "vantor_core/text/EncodingConverter.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace Vantor
{
namespace
{

/** Switches the calling thread to the "C" locale for its lifetime, so that the C library formats
    numbers the same way whatever locale the process has set. */
class CLocaleScope
{
public:
    CLocaleScope() noexcept
    {
        // Made once, on first use, and kept for later calls. If newlocale() fails, the switch is
        // left out and previous stays null, so the destructor restores nothing.
        static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (nullptr));
        if (cLocale != static_cast<locale_t> (nullptr))
            previous = uselocale (cLocale);
    }

    ~CLocaleScope()
    {
        if (previous != static_cast<locale_t> (nullptr))
            uselocale (previous);
    }

    CLocaleScope (const CLocaleScope&) = delete;
    CLocaleScope& operator= (const CLocaleScope&) = delete;

private:
    locale_t previous = static_cast<locale_t> (nullptr);
};

template <typename Number>
UTF8CharPointer* formatNumber (const char* format, Number value)
{
    CLocaleScope locale;
    // The first pass only measures: 42 with "%i" gives 2, so the block gets 3 bytes and the second
    // pass fills them.
    int size = std::snprintf (nullptr, 0, format, value);
    if (size < 0)
        size = 0;

    auto* block = static_cast<char*> (std::calloc (static_cast<size_t> (size) + 1, 1));
    if (size > 0)
        std::snprintf (block, static_cast<size_t> (size) + 1, format, value);
    return new UTF8CharPointer (block);
}

} // namespace

UTF8CharPointer* CharPointerFactory::createFromText (const char* text)
{
    WideCharConverter decoder;
    decoder.convert (text);
    UTF8Converter encoder;
    encoder.convert (decoder.getData());
    // release() empties the encoder, whose destructor would otherwise free the block that the new
    // buffer now owns.
    return new UTF8CharPointer (encoder.release());
}

UTF8CharPointer* CharPointerFactory::createFromBytes (const char* bytes, long long numBytes)
{
    if (numBytes < 0)
        numBytes = 0;
    auto* block = static_cast<char*> (std::calloc (static_cast<size_t> (numBytes) + 1, 1));
    // With no bytes to copy the source is not touched, and the zeroed block is already the empty
    // text.
    if (numBytes > 0)
        std::memcpy (block, bytes, static_cast<size_t> (numBytes));
    return new UTF8CharPointer (block);
}

UTF8CharPointer* CharPointerFactory::createFromCharacter (wchar_t codePoint)
{
    UTF8Converter encoder;
    if (encoder.convertSingleChar (codePoint, true) == nullptr)
        return nullptr;
    return new UTF8CharPointer (encoder.release());
}

UTF8CharPointer* CharPointerFactory::createFromNumber (int value, const char* formatText)
{
    return formatNumber (formatText, value);
}

UTF8CharPointer* CharPointerFactory::createFromNumber (unsigned int value, const char* formatText)
{
    return formatNumber (formatText, value);
}

UTF8CharPointer* CharPointerFactory::createFromNumber (long long value, const char* formatText)
{
    return formatNumber (formatText, value);
}

UTF8CharPointer* CharPointerFactory::createFromNumber (unsigned long long value, const char* formatText)
{
    return formatNumber (formatText, value);
}

UTF8CharPointer* CharPointerFactory::createFromNumber (double value, const char* formatText)
{
    // Both zeros compare equal to 0.0, so "%f" gives "0" here rather than "0.000000" or
    // "-0.000000".
    if (value == 0.0)
        return formatNumber ("%i", 0);
    return formatNumber (formatText, value);
}

UTF8CharPointer* CharPointerFactory::createFromBoolean (bool value, bool asWord)
{
    const char* text = asWord ? (value ? "true" : "false") : (value ? "1" : "0");
    return createFromBytes (text, static_cast<long long> (std::strlen (text)));
}

} // namespace Vantor
