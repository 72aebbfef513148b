#pragma once

#include "vantor_core/text/String.h"

#include <string_view>

namespace Vantor::PathText
{

/** The bytes of a String (empty for the null String). */
inline std::string_view bytesOf (const String& text) noexcept
{
    const char* data = text.getCharPointer();
    if (data == nullptr)
        return {};
    return std::string_view (data, static_cast<size_t> (text.getSizeInBytes (false)));
}

/** A String holding exactly these bytes, unchanged (the empty text for none). Paths go through
    here rather than through the C-string constructor, which would re-encode invalid UTF-8. */
inline String fromBytes (std::string_view bytes)
{
    String text;
    text.parseRawData (bytes.data(), 0, static_cast<long long> (bytes.size()));
    return text;
}

} // namespace Vantor::PathText
