/*
 * Turns a String key into the signed 32-bit value from which HashMap picks a bucket.
 */
#include "VantorLib/core/DefaultHashGenerator.h"

namespace VantorLib
{

int32_t DefaultHashGenerator::hash (const String& key) noexcept
{
    // Unsigned, so that overflow wraps instead of being undefined; "ab" gives 97 × 31 + 98 = 3105.
    uint32_t h = 0;
    if (const char* p = key.toUTF8())
        for (; *p != 0; ++p)
            h = h * 31u + static_cast<uint32_t> (static_cast<int32_t> (static_cast<signed char> (*p)));
    return static_cast<int32_t> (h);
}

} // namespace VantorLib
