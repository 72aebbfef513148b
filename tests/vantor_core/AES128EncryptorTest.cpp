/*
 * Checks AES-128 from the inside out: first the lookup tables, then single blocks against
 * published vectors, then whole messages with padding in ECB mode. The hex helpers turn keys and
 * data into text, so that a failed comparison prints readable bytes. encryptBlock and decryptBlock
 * run the raw cipher without padding, and the message tests use them to predict or forge what the
 * padded functions see. The last test compares whole messages with the openssl program and is
 * skipped where that is not installed.
 */
#include "vantor_core/crypto/AES128Encryptor.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AES128EncryptorTestFile
{

using Vantor::AES128Encryptor;
using Block = AES128Encryptor::Block;
using Bytes = std::vector<unsigned char>;

namespace
{
// Reads two digits per byte. An odd last digit is dropped, and std::stoi throws if a pair does not
// start with a hex digit.
Bytes fromHex (const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back (static_cast<unsigned char> (std::stoi (hex.substr (i, 2), nullptr, 16)));
    return bytes;
}

// Writes the high half of each byte first, so 0x1b becomes "1b" and the result can be compared
// with the published strings.
std::string toHex (const unsigned char* data, std::int64_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::int64_t i = 0; i < size; ++i)
    {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    return hex;
}

std::string toHex (const Block& block)
{
    return toHex (block.getData(), block.getSize());
}

// The size is set before copying, so old contents of the block never lengthen the result. An empty
// vector may return a null data pointer, which memcpy must not be given even for zero bytes.
void fill (Block& block, const Bytes& bytes)
{
    block.resize (static_cast<std::int64_t> (bytes.size()));
    if (!bytes.empty())
        std::memcpy (block.getData(), bytes.data(), bytes.size());
}

// Makes repeatable bytes in steps of 7, modulo 256: sequence (3, 3) is 3, 10, 17. Because 7 is
// odd, no value repeats within 256 bytes, so swapped or misplaced bytes show up.
Bytes sequence (int size, int start = 0)
{
    Bytes bytes;
    for (int i = 0; i < size; ++i)
        bytes.push_back (static_cast<unsigned char> (start + 7 * i));
    return bytes;
}

// Encrypts exactly one block with no padding added. Both strings must hold at least 32 hex digits,
// because the cipher works on 16 bytes whatever the vector's size.
std::string encryptBlock (const std::string& keyHex, const std::string& plainHex)
{
    unsigned char schedule[AES128Encryptor::scheduleSize];
    AES128Encryptor::keyExpansion (fromHex (keyHex).data(), schedule);
    unsigned char out[16];
    AES128Encryptor::Encryptor::encrypt (fromHex (plainHex).data(), schedule, out);
    return toHex (out, 16);
}

// Decryption takes the same expanded key as encryption, so there is no separate schedule to
// prepare. The padding is left in the result for the caller to look at.
std::string decryptBlock (const std::string& keyHex, const std::string& cipherHex)
{
    unsigned char schedule[AES128Encryptor::scheduleSize];
    AES128Encryptor::keyExpansion (fromHex (keyHex).data(), schedule);
    unsigned char out[16];
    AES128Encryptor::Decryptor::decrypt (fromHex (cipherHex).data(), schedule, out);
    return toHex (out, 16);
}

// Shared by the vector, padding, refusal and openssl tests.
const std::string sp80038aKey = "2b7e151628aed2a6abf7158809cf4f3c";
} // namespace

TEST (AES128Encryptor, TablesMatchTheFieldArithmetic)
{
    // Entries of the published S-box and its inverse.
    EXPECT_EQ (AES128Encryptor::s[0x00], 0x63);
    // A few known entries fix the table's contents; the loop below then proves that the two tables
    // undo each other for every byte, which also means that no value occurs twice in s.
    EXPECT_EQ (AES128Encryptor::s[0x53], 0xed);
    EXPECT_EQ (AES128Encryptor::s[0xff], 0x16);
    EXPECT_EQ (AES128Encryptor::inv_s[0x00], 0x52);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ (AES128Encryptor::inv_s[AES128Encryptor::s[static_cast<size_t> (x)]], x);

    // Entry 0 is left out of the comparison. Each constant is the double of the one before; 0x80
    // doubled is 0x100, which reduces with 0x11b to 0x1b.
    const Bytes rcon{ 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36 };
    EXPECT_EQ (Bytes (AES128Encryptor::rcon.begin() + 1, AES128Encryptor::rcon.end()), rcon);

    // Multiplication tables against repeated doubling ({57} x {13} = {fe} from FIPS-197 4.2).
    auto times = [] (int a, int b)
    {
        // Adds, by XOR, the doublings of a selected by the bits of b. For 0x57 times 0x13 these
        // are 0x57, 0xae and 0x07 (bits 0, 1 and 4), which give 0xfe. The XOR with 0x11b clears
        // bit 8, so a stays within one byte.
        int product = 0;
        for (; b != 0; b >>= 1, a = (a & 0x80) ? ((a << 1) ^ 0x11b) : (a << 1))
            if (b & 1)
                product ^= a;
        return product;
    };
    EXPECT_EQ (times (0x57, 0x13), 0xfe);
    const std::pair<const std::array<unsigned char, 256>*, int> tables[]{
        { &AES128Encryptor::mul2, 2 },   { &AES128Encryptor::mul3, 3 },   { &AES128Encryptor::mul9, 9 },
        { &AES128Encryptor::mul11, 11 }, { &AES128Encryptor::mul13, 13 }, { &AES128Encryptor::mul14, 14 },
    };
    for (const auto& [table, factor] : tables)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ ((*table)[static_cast<size_t> (x)], times (x, factor)) << factor << " x " << x;
}

TEST (AES128Encryptor, BlockCipherPublishedVectors)
{
    struct Vector
    {
        const char* source;
        std::string key, plain, cipher;
    };
    const Vector vectors[]{
        { "FIPS-197 C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
          "69c4e0d86a7b0430d8cdb78070b4c55a" },
        { "FIPS-197 B", sp80038aKey, "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32" },
        { "SP 800-38A F.1.1 #1", sp80038aKey, "6bc1bee22e409f96e93d7e117393172a", "3ad77bb40d7a3660a89ecaf32466ef97" },
        { "SP 800-38A F.1.1 #2", sp80038aKey, "ae2d8a571e03ac9c9eb76fac45af8e51", "f5d3d58503b9699de785895a96fdbaaf" },
        { "SP 800-38A F.1.1 #3", sp80038aKey, "30c81c46a35ce411e5fbc1191a0a52ef", "43b1cd7f598ece23881b00e3ed030688" },
        { "SP 800-38A F.1.1 #4", sp80038aKey, "f69f2445df4f9b17ad2b417be66c3710", "7b0c785e27e8ad3f8223207104725dd4" },
    };
    for (const Vector& v : vectors)
    {
        // Each vector is tried in both directions, so an error that encryption and decryption
        // share cannot cancel itself out as it could in a round trip.
        EXPECT_EQ (encryptBlock (v.key, v.plain), v.cipher) << v.source;
        EXPECT_EQ (decryptBlock (v.key, v.cipher), v.plain) << v.source;
    }

    // FIPS-197 A.1: the last round key of the expansion of 2b7e1516...
    unsigned char schedule[AES128Encryptor::scheduleSize];
    AES128Encryptor::keyExpansion (fromHex (sp80038aKey).data(), schedule);
    // Ten round keys of 16 bytes come before the last one, hence offset 160.
    EXPECT_EQ (toHex (schedule + 160, 16), "d014f9a8c9ee2589e13f0cc8b6630ca6");
}

TEST (AES128Encryptor, PaddingShapesTheOutput)
{
    Block key, input, output;
    fill (key, fromHex (sp80038aKey));
    // PKCS#7 fills a whole extra block with the value 16 when the input ends on a block boundary.
    // ECB encrypts each block on its own, so this block looks the same after any input.
    const std::string fullPadBlock = encryptBlock (sp80038aKey, "10101010101010101010101010101010");

    fill (input, sequence (16));
    AES128Encryptor::encryptEBC (input, output, key);
    ASSERT_EQ (output.getSize(), 32);
    // Two hex digits per byte put the second block at character 32.
    EXPECT_EQ (toHex (output).substr (32), fullPadBlock);

    fill (input, {});
    AES128Encryptor::encryptEBC (input, output, key);
    EXPECT_EQ (toHex (output), fullPadBlock);

    fill (input, sequence (15));
    AES128Encryptor::encryptEBC (input, output, key);
    ASSERT_EQ (output.getSize(), 16);
    // One missing byte is padded with a single 01.
    EXPECT_EQ (decryptBlock (sp80038aKey, toHex (output)), toHex (input.getData(), 15) + "01");
}

TEST (AES128Encryptor, RoundTripsEveryLengthAndShapesTheKey)
{
    // The keys come in pairs that must act alike: longKey starts with the 16 bytes of key, and
    // paddedKey is shortKey followed by eleven zero bytes.
    Block key, shortKey, paddedKey, longKey, input, output, back;
    fill (key, sequence (16, 3));
    fill (shortKey, sequence (5, 3));
    Bytes padded = sequence (5, 3);
    padded.resize (16, 0);
    fill (paddedKey, padded);
    Bytes longer = sequence (16, 3);
    longer.insert (longer.end(), { 1, 2, 3, 4 });
    fill (longKey, longer);

    for (int length = 0; length <= 48; ++length)
    {
        fill (input, sequence (length, length));
        AES128Encryptor::encryptEBC (input, output, key);
        // There is always at least one pad byte: length 15 gives 16 bytes, while 0 gives 16 and 16
        // gives 32.
        EXPECT_EQ (output.getSize(), (length / 16 + 1) * 16);
        AES128Encryptor::decryptEBC (output, back, key);
        EXPECT_EQ (toHex (back), toHex (input)) << length;

        // A key longer than 16 bytes is cut; a shorter one is padded with zero bytes.
        AES128Encryptor::encryptEBC (input, back, longKey);
        // This has to come before the short key is tried, because output still holds the result
        // for key and is overwritten next.
        EXPECT_EQ (toHex (back), toHex (output)) << length;
        AES128Encryptor::encryptEBC (input, output, shortKey);
        AES128Encryptor::encryptEBC (input, back, paddedKey);
        EXPECT_EQ (toHex (back), toHex (output)) << length;

        // The output block may be the input block.
        AES128Encryptor::encryptEBC (input, back, key);
        // The separate result is made first, since encrypting in place destroys the input. For the
        // same reason the decrypted bytes are compared with a freshly made sequence.
        AES128Encryptor::encryptEBC (input, input, key);
        EXPECT_EQ (toHex (input), toHex (back));
        AES128Encryptor::decryptEBC (input, input, key);
        EXPECT_EQ (toHex (input), toHex (sequence (length, length).data(), length));
    }
}

TEST (AES128Encryptor, DecryptionRefusesWhatEncryptionCannotProduce)
{
    Block key, input, output;
    fill (key, fromHex (sp80038aKey));

    // None of these is a positive multiple of 16. Even empty input is refused, because encrypting
    // nothing yields a full block.
    for (int size : { 0, 1, 15, 17, 31, 47 })
    {
        fill (input, sequence (size));
        // The output starts with 8 bytes, so a size of 0 shows that a refusal empties it and
        // leaves no old data behind.
        fill (output, sequence (8));
        AES128Encryptor::decryptEBC (input, output, key);
        EXPECT_EQ (output.getSize(), 0) << "size " << size;
    }

    // Blocks whose plaintext ends in padding that PKCS#7 never writes.
    const std::string badTails[]{
        "000102030405060708090a0b0c0d0e00", // pad 0
        "000102030405060708090a0b0c0d0e11", // pad 17
        "ff0102030405060708090a0b0c0d0eff", // pad 255
        "000102030405060708090a0b0c030203", // pad 3 with unequal pad bytes
        "10101010101010101010101010100f10", // pad 16 with one unequal byte
    };
    for (const std::string& plain : badTails)
    {
        // The raw cipher adds no padding of its own, so the tail chosen above is exactly what
        // decryption finds.
        fill (input, fromHex (encryptBlock (sp80038aKey, plain)));
        AES128Encryptor::decryptEBC (input, output, key);
        EXPECT_EQ (output.getSize(), 0) << plain;
    }

    // A good tail decrypts: pad 2 removes two bytes.
    fill (input, fromHex (encryptBlock (sp80038aKey, "000102030405060708090a0b0c0d0202")));
    AES128Encryptor::decryptEBC (input, output, key);
    EXPECT_EQ (toHex (output), "000102030405060708090a0b0c0d");

    // A wrong key makes the padding fail.
    Block wrongKey;
    // Some wrong keys give a valid tail by chance, for example a last byte of 01. Fixed key and
    // data keep the outcome the same on each run; changing either may need another choice.
    fill (wrongKey, sequence (16, 1));
    fill (input, sequence (40));
    Block cipher;
    AES128Encryptor::encryptEBC (input, cipher, key);
    AES128Encryptor::decryptEBC (cipher, output, wrongKey);
    EXPECT_EQ (output.getSize(), 0);
}

TEST (AES128Encryptor, MatchesOpenSSLForEveryLength)
{
    if (!tessivar::test::hasProgram ("openssl"))
        GTEST_SKIP() << "openssl is not installed";

    tessivar::test::TemporaryFolder folder;
    Block key, input, output;
    fill (key, fromHex (sp80038aKey));
    for (int length = 0; length <= 48; ++length)
    {
        const Bytes plain = sequence (length, 11 * length);
        {
            // The inner scope closes the file, and so flushes it, before openssl reads it.
            std::ofstream file (folder.file ("plain"), std::ios::binary);
            file.write (reinterpret_cast<const char*> (plain.data()), static_cast<std::streamsize> (plain.size()));
        }
        // -K passes the key itself as hex, so no password derivation takes part, and openssl
        // applies PKCS#7 padding by default.
        const auto result =
            tessivar::test::runCommand ("openssl enc -aes-128-ecb -K " + sp80038aKey + " -nosalt -in '" +
                                        folder.file ("plain") + "' -out '" + folder.file ("cipher") + "'");
        ASSERT_EQ (result.exitCode, 0);
        std::ifstream file (folder.file ("cipher"), std::ios::binary);
        const Bytes expected ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

        fill (input, plain);
        AES128Encryptor::encryptEBC (input, output, key);
        EXPECT_EQ (toHex (output), toHex (expected.data(), static_cast<std::int64_t> (expected.size())))
            << "length " << length;
    }
}

} // namespace AES128EncryptorTestFile
