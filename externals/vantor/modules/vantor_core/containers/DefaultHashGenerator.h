#pragma once

#include "vantor_core/text/String.h"

#include <cstdint>
#include <limits>

namespace Vantor
{

/** The hash policy of the maps: turns a key into a signed hash.

    The maps reduce the hash modulo their capacity with a truncating division before mixing
    the bits, so the sign of the hash matters. Every hash fits a signed 64-bit integer; only
    pointer keys use more than 32 bits. */
struct DefaultHashGenerator
{
    /** h = h * 31 + b over the UTF-8 bytes, each byte taken as a signed 8-bit value, with 32-bit
        wrap-around; the empty text gives 0. */
    static std::int64_t generateHash (const String& key) { return key.hashCode(); }

    /** The absolute value in 32-bit arithmetic; the most negative int stays as it is. */
    static std::int64_t generateHash (int key) noexcept
    {
        if (key == std::numeric_limits<int>::min())
            return key;
        return key < 0 ? -key : key;
    }

    /** The value itself, 0 to 255. */
    static std::int64_t generateHash (unsigned char key) noexcept { return key; }

    /** The address, taken as a signed 64-bit integer. */
    static std::int64_t generateHash (const void* key) noexcept
    {
        return static_cast<std::int64_t> (reinterpret_cast<std::intptr_t> (key));
    }
};

} // namespace Vantor
