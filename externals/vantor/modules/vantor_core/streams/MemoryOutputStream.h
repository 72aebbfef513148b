#pragma once

#include "vantor_core/memory/HeapBlock.h"
#include "vantor_core/streams/OutputStream.h"

namespace Vantor
{

/** Writes into a caller's byte block, growing it as needed.

    Writing starts at position 0 and overwrites what the block holds; the block grows to exactly
    the end of the furthest write (a gap left by moving the position beyond the end is zero).
    The block is not owned and must outlive the stream. */
class MemoryOutputStream : public OutputStream
{
public:
    explicit MemoryOutputStream (HeapBlock<unsigned char>& block);

    using OutputStream::write;

    /** Copies the bytes at the position, growing the block first when needed; false only when
        memory runs out. */
    bool write (const void* source, int64_t length) override;

    /** Nothing waits: always true. */
    bool flush() override { return status.isOk(); }

    int64_t getPosition() const override { return position; }

    /** Any position of 0 or more (beyond the end too); a negative one is refused. */
    bool setPosition (int64_t newPosition) override;

    HeapBlock<unsigned char>& getBlock() noexcept { return block; }

private:
    int64_t position = 0;
    HeapBlock<unsigned char>& block;
};

} // namespace Vantor
