#pragma once

namespace VantorLib
{

/** The text encodings; UTF-8 (0) is the only one the library instantiates. */
enum class EncodingType : int
{
    UTF8 = 0
};

} // namespace VantorLib
