/*
 * Checks the UTF-8 helpers byte by byte: the length announced by a lead byte, the encoding of one
 * code point into a buffer the caller frees, and walking or decoding text that may be cut short.
 * The last test covers the reference-counted base class, using an event log that outlives the
 * counted object.
 */
#include "VantorLib/core/Encoding.h"
#include "VantorLib/core/EncodingConverter.h"
#include "VantorLib/core/ReferenceCountedObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace EncodingTestFile
{

using Encoding = VantorLib::Encoding<VantorLib::EncodingType::UTF8>;
using Converter = VantorLib::EncodingConverter<VantorLib::EncodingType::UTF8>;

TEST (VantorLibEncoding, TrailingByteTable)
{
    struct Range
    {
        int first, last, trailing;
    };
    // Continuation bytes 0x80 to 0xBF count as having no trailing bytes, and the old five- and
    // six-byte leads still announce 4 and 5.
    const Range ranges[] = { { 0x00, 0xBF, 0 }, { 0xC0, 0xDF, 1 }, { 0xE0, 0xEF, 2 },
                             { 0xF0, 0xF7, 3 }, { 0xF8, 0xFB, 4 }, { 0xFC, 0xFF, 5 } };

    for (const auto& r : ranges)
        for (int b = r.first; b <= r.last; ++b)
            EXPECT_EQ (Encoding::getNumTrailingBytes (static_cast<char> (b)), r.trailing) << "byte " << b;
}

TEST (VantorLibEncoding, ConvertSingleChar)
{
    struct Case
    {
        unsigned int codePoint;
        std::vector<unsigned char> bytes;
    };
    // The rows sit on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
    // and 0x10000.
    const Case cases[] = {
        { 0x00, { 0x00 } },
        { 0x41, { 0x41 } },
        { 0x7F, { 0x7F } },
        { 0x80, { 0xC2, 0x80 } },
        { 0x7FF, { 0xDF, 0xBF } },
        { 0x800, { 0xE0, 0xA0, 0x80 } },
        { 0x20AC, { 0xE2, 0x82, 0xAC } },
        { 0xFFFF, { 0xEF, 0xBF, 0xBF } },
        { 0x10000, { 0xF0, 0x90, 0x80, 0x80 } },
        { 0x10FFFF, { 0xF4, 0x8F, 0xBF, 0xBF } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.codePoint);
        for (const bool withTerminator : { false, true })
        {
            // The cast keeps code points from 0x10000 up only where wchar_t is wider than 16 bits.
            // The buffer belongs to the caller and is released with free, not delete.
            char* bytes = Converter::convertSingleChar (static_cast<wchar_t> (c.codePoint), withTerminator);
            ASSERT_NE (bytes, nullptr);
            for (size_t i = 0; i < c.bytes.size(); ++i)
                EXPECT_EQ (static_cast<unsigned char> (bytes[i]), c.bytes[i]);
            // Without a terminator the buffer need not extend past the sequence, so that byte is
            // read only when one was requested.
            if (withTerminator)
            {
                EXPECT_EQ (bytes[c.bytes.size()], 0);
            }
            std::free (bytes);
        }
    }

    EXPECT_EQ (Converter::convertSingleChar (static_cast<wchar_t> (0x110000), true), nullptr);
    EXPECT_EQ (Converter::convertSingleChar (static_cast<wchar_t> (-1), false), nullptr);
}

TEST (VantorLibEncoding, WalkingStopsAtTheTerminator)
{
    EXPECT_EQ (Encoding::countCharacters (""), 0);
    EXPECT_EQ (Encoding::countCharacters ("ab\xC3\xA9"), 3);
    EXPECT_EQ (Encoding::countCharacters ("ab\xC3"), 2);           // cut short: not counted, not overrun
    EXPECT_EQ (Encoding::countCharacters ("\xFC\x80\x80\x80"), 0); // the span of 6 bytes would pass the NUL
    EXPECT_EQ (Encoding::countCharacters ("\x80\x80"), 2);         // stray continuation bytes: one each

    // 0xC3 holds 3 in its low five bits; 0x61 is no continuation byte and adds nothing, so 3 comes
    // back.
    EXPECT_EQ (Encoding::decodeCharacter ("\xC3\x61"), 3);
    EXPECT_EQ (Encoding::decodeCharacter ("\xC3"), 3); // stops at the terminator
    EXPECT_EQ (Encoding::decodeCharacter ("\xF8\x80\x80\x80\x80"), 0);
}

namespace
{
struct Counted : VantorLib::ReferenceCountedObject<Counted>
{
    Counted (std::vector<std::string>& e) : events (e) {}
    ~Counted() override { events.push_back ("destroyed"); }
    // Only logs and does not delete, so the "destroyed" entry that follows shows that the release
    // itself destroys the object.
    void onReferenceCountSetToZero() override { events.push_back ("zero"); }

    std::vector<std::string>& events;
};
} // namespace

TEST (VantorLibEncoding, ReferenceCountReleaseProtocol)
{
    std::vector<std::string> events;
    // A new object starts at count 0 and stays alive; only a decrement that reaches 0 destroys it.
    auto* object = new Counted (events);
    EXPECT_EQ (object->getReferenceCount(), 0);

    object->incReferenceCount();
    object->incReferenceCount();
    object->decReferenceCount();
    EXPECT_TRUE (events.empty());
    EXPECT_EQ (object->getReferenceCount(), 1);

    // The object is gone after this call, so only the log may be read.
    object->decReferenceCount();
    EXPECT_EQ (events, (std::vector<std::string>{ "zero", "destroyed" }));
}

} // namespace EncodingTestFile
