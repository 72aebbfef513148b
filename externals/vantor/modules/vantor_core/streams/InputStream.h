#pragma once

#include "vantor_core/memory/HeapBlock.h"
#include "vantor_core/text/String.h"

#include <cstdint>

namespace Vantor
{

/** A source of bytes with a position. Streams implement read and the position queries; the
    text and whole-stream operations are built on them here. */
class InputStream
{
public:
    virtual ~InputStream() = default;

    /** Reads up to count bytes into the destination; the number read (0 at the end or on
        failure). */
    virtual int64_t read (void* destination, int64_t count) = 0;

    virtual int64_t getPosition() const = 0;

    /** Moves the read position; whether the stream accepted it. */
    virtual bool setPosition (int64_t position) = 0;

    /** True once the position is at or beyond the total length. */
    virtual bool isExhausted() const = 0;

    virtual int64_t getTotalLength() const = 0;

    /** Reads count bytes and makes them a String as a C string: the text ends at the first
        zero byte. The empty text for a count of 0 or less. */
    virtual String readAsString (int64_t count);

    /** The next line, without its end: "\n", "\r\n", "\r", a zero byte or the end of the stream.
        The bytes are taken unchanged. */
    virtual String readNextLineAsString();

    /** Everything from the position to the end, as by readAsString. */
    virtual String readEntireStreamAsString();

    /** Appends everything from the position to the end to the block, reading chunks of at
        most maxChunk bytes. False when maxChunk is not positive or the stream ends early (the
        block then holds what was read). */
    virtual bool readEntireStreamIntoBuffer (HeapBlock<unsigned char>& block, int maxChunk);

    /** Whether the bytes from the position to the end are valid UTF-8; the position is kept. A NUL
        byte ends the test wherever it stands: the bytes before it decide. */
    virtual bool isEntireStreamAValidString();
};

} // namespace Vantor
