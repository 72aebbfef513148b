#pragma once

namespace Vantor
{

/** The encodings of text buffers and conversions. Every String buffer is UTF-8; wide characters
    (one 32-bit code point per element) are only the intermediate form of conversions. */
enum class EncodingType : int
{
    UTF8 = 0,
    WideChar = 2
};

} // namespace Vantor
