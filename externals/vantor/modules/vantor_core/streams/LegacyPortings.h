#pragma once

#include <cstdint>
#include <cstdio>
#include <sys/types.h>

namespace Vantor
{

/** The state of a C stream over a memory block (see CFileUtils::openFileInMemory). */
struct MemoryFileState
{
    uint64_t position;   // current offset
    uint64_t size;       // size of the block
    unsigned char* data; // first byte of the block (not owned)
};

/** The callbacks of a C stream over a MemoryFileState, in the form glibc's fopencookie takes.
    Reads and writes stay inside the block (the block never grows); seeks land inside it or
    exactly at its end. */
struct LegacyPortings
{
    /** Copies up to n bytes from the position; the count copied (0 at the end). */
    static ssize_t readfn (void* state, char* destination, size_t n);

    /** Copies up to n bytes to the position, never past the end; the count copied. */
    static ssize_t writefn (void* state, const char* source, size_t n);

    /** SEEK_SET, SEEK_CUR or SEEK_END; a target below 0 lands on 0, one beyond the end (or any
        other whence) is refused with -1 and leaves the position. On success the new position
        is stored in *offset and 0 returned. */
    static int seekfn (void* state, off64_t* offset, int whence);

    /** Frees the state. */
    static int closefn (void* state);

    /** The new position for a seek, or -1 when it is refused. */
    static int64_t resolveSeek (const MemoryFileState& state, int64_t offset, int whence) noexcept;
};

} // namespace Vantor
