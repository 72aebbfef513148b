#pragma once

#include "vantor_core/memory/HeapBlock.h"
#include "vantor_core/memory/Uncopyable.h"
#include "vantor_core/text/String.h"

namespace Vantor
{

/** A growable UTF-8 text, used to write long texts such as JSON documents piece by piece.

    The bytes live in a zero-filled block of 128 bytes at first; every byte at or after the used
    length is zero, so the block is always a terminated C string. When an append reaches the
    capacity, the new capacity starts at 2 * capacity - 2, doubles until it holds the text and
    gains one byte: 128, 255, 509, 1017 and so on. Belongs to one thread at a time. */
class StringBuilder : public Uncopyable
{
public:
    StringBuilder();
    virtual ~StringBuilder();

    /** Appends the bytes of the text from a byte offset on (callers pass 0). A null String or an
        empty remainder changes nothing. */
    StringBuilder& append (const String& text, int offset = 0);
    StringBuilder& append (const char* text, int offset = 0);

    /** The String built from the bytes. */
    String toString() const;

    /** The used length in bytes. */
    long long getLength() const noexcept { return length; }

    /** The size of the block in bytes. */
    long long getCapacity() const noexcept { return bytes.getSize(); }

private:
    void appendBytes (const char* text, long long numBytes);

    HeapBlock<char, StandardAllocator> bytes;
    long long length = 0;
};

} // namespace Vantor
