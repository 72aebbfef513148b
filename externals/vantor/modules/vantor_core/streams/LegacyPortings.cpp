/*
 * Lets a C stream work on a fixed block of memory. The callbacks receive the same MemoryFileState
 * as their cookie: reads and writes advance its position, and a seek replaces it with what
 * resolveSeek computes. Position never passes size through these calls, and closing frees the
 * state but not the block.
 */
#include "vantor_core/streams/LegacyPortings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Vantor
{

ssize_t LegacyPortings::readfn (void* cookie, char* destination, size_t n)
{
    auto& state = *static_cast<MemoryFileState*> (cookie);
    // Must come before the subtraction below, which is unsigned and would wrap to a huge count if
    // position were beyond size.
    if (state.position >= state.size)
        return 0;
    // With size 10, position 8 and n 5, only 2 bytes are copied.
    const auto count = static_cast<size_t> (std::min<uint64_t> (n, state.size - state.position));
    if (count > 0)
        std::memcpy (destination, state.data + state.position, count);
    state.position += count;
    return static_cast<ssize_t> (count);
}

ssize_t LegacyPortings::writefn (void* cookie, const char* source, size_t n)
{
    auto& state = *static_cast<MemoryFileState*> (cookie);
    // A full block accepts nothing, and glibc takes a count of 0 from a write callback as an
    // error.
    if (state.position >= state.size)
        return 0;
    const auto count = static_cast<size_t> (std::min<uint64_t> (n, state.size - state.position));
    if (count > 0)
        std::memcpy (state.data + state.position, source, count);
    state.position += count;
    return static_cast<ssize_t> (count);
}

int64_t LegacyPortings::resolveSeek (const MemoryFileState& state, int64_t offset, int whence) noexcept
{
    // Everything is computed in 128 bits, so no offset can wrap around.
    __int128 target = 0;
    switch (whence)
    {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = static_cast<__int128> (state.position) + offset;
        break;
    case SEEK_END:
        target = static_cast<__int128> (state.size) + offset;
        break;
    default:
        return -1;
    }
    // Clamping here keeps negative results free to mean refusal. For size 10, SEEK_END with -3
    // gives 7, SEEK_CUR from 4 with -9 gives 0, and SEEK_SET with 11 gives -1.
    if (target < 0)
        target = 0;
    if (target > static_cast<__int128> (state.size))
        return -1;
    return static_cast<int64_t> (target);
}

int LegacyPortings::seekfn (void* cookie, off64_t* offset, int whence)
{
    auto& state = *static_cast<MemoryFileState*> (cookie);
    const int64_t target = resolveSeek (state, static_cast<int64_t> (*offset), whence);
    if (target < 0)
        return -1;
    state.position = static_cast<uint64_t> (target);
    *offset = static_cast<off64_t> (target);
    return 0;
}

int LegacyPortings::closefn (void* cookie)
{
    // The state must come from malloc or a relative of it, and no callback may use it afterwards.
    std::free (cookie);
    return 0;
}

} // namespace Vantor
