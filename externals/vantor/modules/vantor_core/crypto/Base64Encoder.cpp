/*
 * Decodes Base64 text in two passes: the first checks every character ahead of the padding, so a
 * bad input throws before any output is built and the second pass never meets the table's 64
 * marker.
 */
#include "vantor_core/crypto/Base64Encoder.h"

#include <stdexcept>

namespace Vantor
{

std::string Base64Encoder::decode (const char* data, std::size_t length)
{
    if (length % 4 != 0)
        throw std::runtime_error ("Base64::decode input data size is not a multiple of 4");
    if (length == 0)
        return {};

    std::size_t padding = 0;
    // The length is at least 4 here, so reading the last two characters stays in range.
    if (data[length - 1] == '=')
        padding = data[length - 2] == '=' ? 2 : 1;

    for (std::size_t i = 0; i < length - padding; ++i)
    {
        const auto c = static_cast<unsigned char> (data[i]);
        if (c == '=')
            throw std::runtime_error ("Base64::decode input data has padding before its end");
        if (kDecodingTable[c] == 64)
            throw std::runtime_error ("Base64::decode input data contains a character outside the alphabet");
    }

    // Each "=" stands for one missing byte: "TWE=" has length 4 and padding 1, which gives 3 - 1 =
    // 2 bytes.
    const std::size_t outputLength = (length / 4) * 3 - padding;
    std::string output (outputLength, '\0');
    std::size_t stored = 0;
    for (std::size_t i = 0; i < length; i += 4)
    {
        unsigned long group = 0;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const auto c = static_cast<unsigned char> (data[i + k]);
            group = (group << 6) | (c == '=' ? 0u : kDecodingTable[c]);
        }
        for (int shift = 16; shift >= 0 && stored < outputLength; shift -= 8)
            output[stored++] = static_cast<char> ((group >> shift) & 0xffu);
    }
    return output;
}

} // namespace Vantor
