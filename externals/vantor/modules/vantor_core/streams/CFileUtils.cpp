/*
 * Wraps a caller's memory block in a C stream by giving fopencookie a small heap-allocated state
 * and the four callbacks that work on it.
 */
#include "vantor_core/streams/CFileUtils.h"

#include "vantor_core/streams/LegacyPortings.h"

#include <cstdlib>

namespace Vantor
{

FILE* CFileUtils::openFileInMemory (void* data, uint64_t size)
{
    auto* state = static_cast<MemoryFileState*> (std::calloc (1, sizeof (MemoryFileState)));
    if (state == nullptr)
        return nullptr;

    // A null block counts as size 0, whatever size was passed.
    state->size = data != nullptr ? size : 0;
    state->data = static_cast<unsigned char*> (data);

    const cookie_io_functions_t callbacks{ LegacyPortings::readfn, LegacyPortings::writefn, LegacyPortings::seekfn,
                                           LegacyPortings::closefn };
    FILE* stream = ::fopencookie (state, "r+", callbacks);
    // Without a stream the close callback is never called, so the state is freed here.
    if (stream == nullptr)
        std::free (state);
    return stream;
}

} // namespace Vantor
