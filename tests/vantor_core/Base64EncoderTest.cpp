/*
 * Checks decoding of Base64 text and the lookup table behind it. The helpers pass a pointer and a
 * length, so a text may hold zero bytes. One returns the decoded bytes, the other turns the
 * message of a thrown runtime_error into a string the tests can compare.
 */
#include "vantor_core/crypto/Base64Encoder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace Base64EncoderTestFile
{

using Vantor::Base64Encoder;

namespace
{
std::string decode (const std::string& text)
{
    return Base64Encoder::decode (text.data(), text.size());
}

std::string errorOf (const std::string& text)
{
    try
    {
        decode (text);
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "no error";
}
} // namespace

TEST (Base64Encoder, DecodesTheRfc4648Vectors)
{
    // The expected six bytes include zeros, so that string is built with its length; a plain
    // literal would end at the first one.
    const std::pair<std::string, std::string> vectors[]{
        { "", "" },
        { "Zg==", "f" },
        { "Zm8=", "fo" },
        { "Zm9v", "foo" },
        { "Zm9vYg==", "foob" },
        { "Zm9vYmE=", "fooba" },
        { "Zm9vYmFy", "foobar" },
        { "AP8A/+/+", std::string ("\x00\xff\x00\xff\xef\xfe", 6) },
        { "+/+/", "\xfb\xff\xbf" },
    };
    for (const auto& [text, bytes] : vectors)
        EXPECT_EQ (decode (text), bytes) << text;
}

TEST (Base64Encoder, RejectsMalformedInput)
{
    EXPECT_EQ (errorOf ("Zm9vY"), "Base64::decode input data size is not a multiple of 4");
    EXPECT_EQ (errorOf ("Zg="), "Base64::decode input data size is not a multiple of 4");

    // Each text here is 4 or 8 bytes long, so the size check passes and the character itself must
    // cause the error.
    const std::string outsideAlphabet[]{ "Zm9v!A==", "Zm 9", "Zm9\x80", std::string ("Zm\0v", 4), "Zm-_" };
    for (const std::string& text : outsideAlphabet)
        EXPECT_EQ (errorOf (text), "Base64::decode input data contains a character outside the alphabet") << text;

    for (const std::string text : { "Zg=a", "=Zg=", "Z===", "====", "Zg==Zm9v", "Zm9v=A==" })
        EXPECT_EQ (errorOf (text), "Base64::decode input data has padding before its end") << text;
}

TEST (Base64Encoder, DecodingTableHoldsTheAlphabet)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int c = 0; c < 256; ++c)
    {
        const auto position = alphabet.find (static_cast<char> (c));
        // 64 marks a byte outside the alphabet, one above 63, the value of the last symbol '/'.
        const int expected = position == std::string::npos || c == 0 ? 64 : static_cast<int> (position);
        EXPECT_EQ (Base64Encoder::kDecodingTable[static_cast<size_t> (c)], expected) << c;
    }
}

} // namespace Base64EncoderTestFile
