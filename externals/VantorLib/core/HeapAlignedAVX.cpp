/*
 * Supplies the zeroed, aligned storage behind the class-level new and delete.
 */
#include "VantorLib/core/HeapAlignedAVX.h"

#include <cstring>

namespace VantorLib
{

void* HeapAlignedAVX::allocate (std::size_t size, std::size_t bytesAlignment)
{
    void* storage = ::operator new (size, std::align_val_t (bytesAlignment));
    std::memset (storage, 0, size);
    return storage;
}

// The alignment must equal the one passed to allocate, as aligned operator delete requires.
void HeapAlignedAVX::release (void* storage, std::size_t bytesAlignment) noexcept
{
    ::operator delete (storage, std::align_val_t (bytesAlignment));
}

} // namespace VantorLib
