/*
 * Stores written bytes in a block the caller owns, enlarging it only when a write ends beyond its
 * current size. The position moves only after a successful copy, so a failed write leaves it where
 * it was.
 */
#include "vantor_core/streams/MemoryOutputStream.h"

#include <cstring>
#include <limits>
#include <new>

namespace Vantor
{

MemoryOutputStream::MemoryOutputStream (HeapBlock<unsigned char>& target) : block (target) {}

bool MemoryOutputStream::write (const void* source, int64_t length)
{
    if (length <= 0)
        return true;
    // Compared by subtraction because position + length itself could overflow.
    if (source == nullptr || length > std::numeric_limits<int64_t>::max() - position)
        return false;

    const int64_t end = position + length;
    if (end > block.getSize())
    {
        try
        {
            block.resize (end);
        }
        catch (const std::bad_alloc&)
        {
            status = Result::failure ("Out of memory");
            return false;
        }
    }

    std::memcpy (block.getData() + position, source, static_cast<size_t> (length));
    position = end;
    return true;
}

bool MemoryOutputStream::setPosition (int64_t newPosition)
{
    if (newPosition < 0)
        return false;
    // The block is left alone here; a gap comes into being only with the next write.
    position = newPosition;
    return true;
}

} // namespace Vantor
