#pragma once

#include "VantorLib/core/String.h"

#include <cstdint>

namespace VantorLib
{

/** Hash of a String key: h = 0, then for each byte c of its UTF-8 text, taken as a signed 8-bit value,
    h = h × 31 + c in 32-bit wrapping arithmetic. The null String hashes to 0. */
struct DefaultHashGenerator
{
    static int32_t hash (const String& key) noexcept;
};

} // namespace VantorLib
