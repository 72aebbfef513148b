#pragma once

#include "vantor_core/memory/HeapBlock.h"
#include "vantor_core/memory/StandardAllocator.h"

#include <array>
#include <cstdint>

namespace Vantor
{

namespace detail
{
/** Multiplication in GF(2^8) with the AES polynomial x^8 + x^4 + x^3 + x + 1. */
constexpr unsigned char gfMultiply (unsigned a, unsigned b) noexcept
{
    unsigned product = 0;
    for (int bit = 0; bit < 8; ++bit)
    {
        if ((b & 1u) != 0)
            product ^= a;
        a = (a & 0x80u) != 0 ? ((a << 1) ^ 0x11bu) : (a << 1);
        b >>= 1;
    }
    return static_cast<unsigned char> (product);
}

constexpr std::array<unsigned char, 256> makeMultiplicationTable (unsigned factor) noexcept
{
    std::array<unsigned char, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
        table[i] = gfMultiply (i, factor);
    return table;
}

/** The S-box: the multiplicative inverse in GF(2^8) followed by the affine transformation. */
constexpr std::array<unsigned char, 256> makeSubstitutionBox() noexcept
{
    std::array<unsigned char, 256> box{};
    for (unsigned x = 0; x < 256; ++x)
    {
        // x^254 is the inverse of x (and 0 for 0).
        unsigned inverse = 1;
        for (int i = 0; i < 254; ++i)
            inverse = gfMultiply (inverse, x);
        unsigned result = 0x63;
        for (int shift = 0; shift < 5; ++shift)
            result ^= ((inverse << shift) | (inverse >> (8 - shift))) & 0xffu;
        box[x] = static_cast<unsigned char> (result);
    }
    return box;
}

constexpr std::array<unsigned char, 256> makeInverseSubstitutionBox() noexcept
{
    const auto box = makeSubstitutionBox();
    std::array<unsigned char, 256> inverse{};
    for (unsigned x = 0; x < 256; ++x)
        inverse[box[x]] = static_cast<unsigned char> (x);
    return inverse;
}
} // namespace detail

/** The AES-128 block cipher with whole-buffer ECB operations and PKCS#7 padding.

    Keys are 16 bytes: a shorter key block is padded with zero bytes, a longer one cut. All
    operations are static and keep no state; the output block of the whole-buffer operations
    is replaced and may be the input block itself. */
class AES128Encryptor
{
public:
    using Block = HeapBlock<unsigned char, StandardAllocator>;

    static constexpr int blockSize = 16;
    static constexpr int keySize = 16;
    static constexpr int scheduleSize = 176;

    AES128Encryptor() = delete;

    /** Encrypts the input with PKCS#7 padding (1 to 16 bytes, each holding the pad length)
        into an output of the padded size. */
    static void encryptEBC (const Block& input, Block& output, const Block& key);

    /** Decrypts the input and removes its padding. An input that cannot be the output of
        encryptEBC with this key (a size that is not a positive multiple of 16, or padding
        that is not 1 to 16 bytes each holding the pad length) gives an empty output. */
    static void decryptEBC (const Block& input, Block& output, const Block& key);

    /** Expands 16 key bytes into the 176-byte schedule of 11 round keys. */
    static void keyExpansion (const unsigned char* key, unsigned char* schedule);

    /** The forward cipher on one 16-byte block. */
    class Encryptor
    {
    public:
        Encryptor() = delete;

        static void encrypt (const unsigned char* input, const unsigned char* schedule, unsigned char* output);

        /** SubBytes, ShiftRows, MixColumns and AddRoundKey on the state. */
        static void round (unsigned char* state, const unsigned char* roundKey);

        static void mixColumns (unsigned char* state);
    };

    /** The inverse cipher on one 16-byte block. */
    class Decryptor
    {
    public:
        Decryptor() = delete;

        static void decrypt (const unsigned char* input, const unsigned char* schedule, unsigned char* output);

        /** AddRoundKey, InvMixColumns, InvShiftRows and InvSubBytes on the state. */
        static void round (unsigned char* state, const unsigned char* roundKey);

        static void inverseMixColumns (unsigned char* state);
    };

    static constexpr std::array<unsigned char, 256> s = detail::makeSubstitutionBox();
    static constexpr std::array<unsigned char, 256> inv_s = detail::makeInverseSubstitutionBox();
    static constexpr std::array<unsigned char, 11> rcon{ 0x8d, 0x01, 0x02, 0x04, 0x08, 0x10,
                                                         0x20, 0x40, 0x80, 0x1b, 0x36 };
    static constexpr std::array<unsigned char, 256> mul2 = detail::makeMultiplicationTable (2);
    static constexpr std::array<unsigned char, 256> mul3 = detail::makeMultiplicationTable (3);
    static constexpr std::array<unsigned char, 256> mul9 = detail::makeMultiplicationTable (9);
    static constexpr std::array<unsigned char, 256> mul11 = detail::makeMultiplicationTable (11);
    static constexpr std::array<unsigned char, 256> mul13 = detail::makeMultiplicationTable (13);
    static constexpr std::array<unsigned char, 256> mul14 = detail::makeMultiplicationTable (14);
};

} // namespace Vantor
