#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace Vantor
{

/** A standard Base64 decoder (RFC 4648 alphabet, "=" padding). */
class Base64Encoder
{
public:
    Base64Encoder() = delete;

    /** Decodes a character range into bytes.

        Throws std::runtime_error when the length is not a multiple of 4, when a character lies
        outside the alphabet, or when "=" stands anywhere but in the one or two last places.
        The empty range decodes to the empty string. */
    static std::string decode (const char* data, std::size_t length);

    /** For each byte value, the 6-bit value of that Base64 character, or 64 for any other byte. */
    static constexpr std::array<unsigned char, 256> kDecodingTable = []
    {
        std::array<unsigned char, 256> table{};
        table.fill (64);
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (unsigned char value = 0; value < 64; ++value)
            table[static_cast<unsigned char> (alphabet[value])] = value;
        return table;
    }();
};

} // namespace Vantor
