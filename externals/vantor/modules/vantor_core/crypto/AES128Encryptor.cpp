/*
 * Encrypts and decrypts byte blocks of any length with AES-128, each 16-byte block independently
 * of its neighbours and with PKCS#7 padding. Both directions first turn the key into a 176-byte
 * schedule of eleven round keys, which encryption reads from front to back and decryption from
 * back to front. The helpers change a 16-byte state in place, stored column by column, so byte 4 *
 * column + row is one cell. Input is copied before the output is resized, so both may be the same
 * block.
 */
#include "vantor_core/crypto/AES128Encryptor.h"

#include <algorithm>
#include <cstring>

namespace Vantor
{

namespace
{
using Block = AES128Encryptor::Block;

void addRoundKey (unsigned char* state, const unsigned char* roundKey)
{
    for (int i = 0; i < 16; ++i)
        state[i] ^= roundKey[i];
}

void subBytes (unsigned char* state)
{
    for (int i = 0; i < 16; ++i)
        state[i] = AES128Encryptor::s[state[i]];
}

void inverseSubBytes (unsigned char* state)
{
    for (int i = 0; i < 16; ++i)
        state[i] = AES128Encryptor::inv_s[state[i]];
}

/** Row r of the state (bytes r, r + 4, r + 8, r + 12) rotates left by r. */
void shiftRows (unsigned char* state)
{
    // A scratch copy is needed because cells move between columns and would be overwritten before
    // being read. For example, shifted[13] (column 3, row 1) wraps round to state[1].
    unsigned char shifted[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            shifted[4 * column + row] = state[4 * ((column + row) % 4) + row];
    std::memcpy (state, shifted, 16);
}

// Uses the index mapping of shiftRows with source and destination exchanged: shiftRows brings byte
// 5 to byte 1, and this sends byte 1 back to byte 5.
void inverseShiftRows (unsigned char* state)
{
    unsigned char shifted[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            shifted[4 * ((column + row) % 4) + row] = state[4 * column + row];
    std::memcpy (state, shifted, 16);
}

/** The 16-byte key: the caller's key bytes, zero-padded or cut to 16. */
void prepareSchedule (const Block& key, unsigned char* schedule)
{
    unsigned char keyBytes[AES128Encryptor::keySize] = {};
    if (key.getData() != nullptr && key.getSize() > 0)
        std::memcpy (keyBytes, key.getData(),
                     static_cast<size_t> (std::min<std::int64_t> (key.getSize(), AES128Encryptor::keySize)));
    AES128Encryptor::keyExpansion (keyBytes, schedule);
}

/** A copy of the input, so that the output block may be the input block itself. */
void copyInto (const Block& input, Block& copy)
{
    copy.resize (input.getSize());
    if (input.getSize() > 0)
        std::memcpy (copy.getData(), input.getData(), static_cast<size_t> (input.getSize()));
}
} // namespace

// Fills 44 four-byte words: the key gives words 0 to 3, and each later word is the XOR of the word
// four places back with the preceding one, which is transformed first at every fourth word. The
// schedule must have room for 176 bytes.
void AES128Encryptor::keyExpansion (const unsigned char* key, unsigned char* schedule)
{
    std::memcpy (schedule, key, keySize);
    for (int word = 4; word < 44; ++word)
    {
        unsigned char temp[4];
        std::memcpy (temp, schedule + 4 * (word - 1), 4);
        if (word % 4 == 0)
        {
            // RotWord, SubWord and the round constant.
            const unsigned char first = temp[0];
            // The round constant index runs from 1 (word 4) to 10 (word 40). temp[0] is
            // overwritten here, which is why its old value was saved for temp[3].
            temp[0] = static_cast<unsigned char> (s[temp[1]] ^ rcon[static_cast<size_t> (word / 4)]);
            temp[1] = s[temp[2]];
            temp[2] = s[temp[3]];
            temp[3] = s[first];
        }
        for (int i = 0; i < 4; ++i)
            schedule[4 * word + i] = static_cast<unsigned char> (schedule[4 * (word - 4) + i] ^ temp[i]);
    }
}

void AES128Encryptor::Encryptor::mixColumns (unsigned char* state)
{
    for (int column = 0; column < 4; ++column)
    {
        unsigned char* c = state + 4 * column;
        // All four bytes are read first, since every output byte depends on the whole old column.
        const unsigned char a0 = c[0], a1 = c[1], a2 = c[2], a3 = c[3];
        c[0] = static_cast<unsigned char> (mul2[a0] ^ mul3[a1] ^ a2 ^ a3);
        c[1] = static_cast<unsigned char> (a0 ^ mul2[a1] ^ mul3[a2] ^ a3);
        c[2] = static_cast<unsigned char> (a0 ^ a1 ^ mul2[a2] ^ mul3[a3]);
        c[3] = static_cast<unsigned char> (mul3[a0] ^ a1 ^ a2 ^ mul2[a3]);
    }
}

void AES128Encryptor::Encryptor::round (unsigned char* state, const unsigned char* roundKey)
{
    subBytes (state);
    shiftRows (state);
    mixColumns (state);
    addRoundKey (state, roundKey);
}

void AES128Encryptor::Encryptor::encrypt (const unsigned char* input, const unsigned char* schedule,
                                          unsigned char* output)
{
    unsigned char state[16];
    std::memcpy (state, input, 16);
    addRoundKey (state, schedule);
    for (int r = 1; r < 10; ++r)
        round (state, schedule + 16 * r);
    // The tenth round leaves out mixColumns, so it is written out here instead of calling round;
    // its key starts at byte 160.
    subBytes (state);
    shiftRows (state);
    addRoundKey (state, schedule + 160);
    std::memcpy (output, state, 16);
}

void AES128Encryptor::Decryptor::inverseMixColumns (unsigned char* state)
{
    for (int column = 0; column < 4; ++column)
    {
        unsigned char* c = state + 4 * column;
        const unsigned char a0 = c[0], a1 = c[1], a2 = c[2], a3 = c[3];
        c[0] = static_cast<unsigned char> (mul14[a0] ^ mul11[a1] ^ mul13[a2] ^ mul9[a3]);
        c[1] = static_cast<unsigned char> (mul9[a0] ^ mul14[a1] ^ mul11[a2] ^ mul13[a3]);
        c[2] = static_cast<unsigned char> (mul13[a0] ^ mul9[a1] ^ mul14[a2] ^ mul11[a3]);
        c[3] = static_cast<unsigned char> (mul11[a0] ^ mul13[a1] ^ mul9[a2] ^ mul14[a3]);
    }
}

// Undoes one encryption round by applying the inverse steps in reverse order, so the round key
// comes off before the columns are unmixed.
void AES128Encryptor::Decryptor::round (unsigned char* state, const unsigned char* roundKey)
{
    addRoundKey (state, roundKey);
    inverseMixColumns (state);
    inverseShiftRows (state);
    inverseSubBytes (state);
}

void AES128Encryptor::Decryptor::decrypt (const unsigned char* input, const unsigned char* schedule,
                                          unsigned char* output)
{
    unsigned char state[16];
    std::memcpy (state, input, 16);
    // The last encryption round had no column mixing, so it is undone separately before the loop
    // takes rounds 9 to 1.
    addRoundKey (state, schedule + 160);
    inverseShiftRows (state);
    inverseSubBytes (state);
    for (int r = 9; r >= 1; --r)
        round (state, schedule + 16 * r);
    addRoundKey (state, schedule);
    std::memcpy (output, state, 16);
}

void AES128Encryptor::encryptEBC (const Block& input, Block& output, const Block& key)
{
    unsigned char schedule[scheduleSize];
    prepareSchedule (key, schedule);

    const std::int64_t size = std::max<std::int64_t> (input.getSize(), 0);
    // The pad is 1 to 16 bytes, never 0: 20 input bytes get 12 and become 32, while 32 bytes get a
    // full 16 and become 48. Empty input becomes one block of padding.
    const int pad = blockSize - static_cast<int> (size % blockSize);
    Block plain (size + pad);
    if (size > 0)
        std::memcpy (plain.getData(), input.getData(), static_cast<size_t> (size));
    std::memset (plain.getData() + size, pad, static_cast<size_t> (pad));

    output.resize (plain.getSize());
    for (std::int64_t offset = 0; offset < plain.getSize(); offset += blockSize)
        Encryptor::encrypt (plain.getData() + offset, schedule, output.getData() + offset);
}

void AES128Encryptor::decryptEBC (const Block& input, Block& output, const Block& key)
{
    const std::int64_t size = input.getSize();
    // Encrypted data is at least one whole block, so any other length gives an empty output before
    // the key is used.
    if (size <= 0 || size % blockSize != 0)
    {
        output.resize (0);
        return;
    }

    unsigned char schedule[scheduleSize];
    prepareSchedule (key, schedule);

    Block cipher;
    copyInto (input, cipher);
    output.resize (size);
    for (std::int64_t offset = 0; offset < size; offset += blockSize)
        Decryptor::decrypt (cipher.getData() + offset, schedule, output.getData() + offset);

    // PKCS#7: 1 to 16 bytes, each holding the pad length. Anything else means a wrong key or
    // damaged data, and nothing of it is handed back.
    const unsigned char* plain = output.getData();
    const int pad = plain[size - 1];
    bool padded = pad >= 1 && pad <= blockSize;
    // Checks the pad bytes from the end backwards and stops at the first mismatch. pad is at most
    // 16 and size at least 16, so the index stays inside the data.
    for (int i = 1; padded && i <= pad; ++i)
        padded = plain[size - i] == pad;

    // With 32 bytes ending in twelve bytes of value 12, 20 remain. A valid pad filling a single
    // block also leaves size 0, the same result as a rejected pad.
    output.resize (padded ? size - pad : 0);
}

} // namespace Vantor
