#pragma once

#include <cstdint>
#include <cstdio>

namespace Vantor
{

/** C streams over memory. */
struct CFileUtils
{
    /** A read/write C stream over the caller's block of size bytes (the callbacks of
        LegacyPortings through fopencookie). The block must stay alive until the stream is
        closed with fclose; the stream never grows or frees it. Null when the stream cannot be
        made. */
    static FILE* openFileInMemory (void* data, uint64_t size);
};

} // namespace Vantor
