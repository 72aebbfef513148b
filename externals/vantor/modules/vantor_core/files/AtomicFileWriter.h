#pragma once

#include "vantor_core/files/File.h"
#include "vantor_core/misc/Result.h"
#include "vantor_core/text/String.h"

#include <cstdint>

namespace Vantor
{

/** Whole-file saves that never leave a truncated or half-written file behind.

    The new content goes to a hidden temporary file in the target's folder, which is written,
    flushed and synced to disk, given the target's permission bits, and then renamed over the
    target; the folder is synced last so the rename itself is on disk. Until the rename the
    old file is untouched: on any failure it stays as it was, the temporary file is removed,
    and the caller gets a failed Result with the system's reason. A symbolic link is followed
    (its target is replaced, the link stays). A folder, FIFO or device at the path is refused.

    Every writer of a whole file (banks, MIDI bindings, state) saves through here. */
class AtomicFileWriter
{
public:
    /** Replaces the file's content with the bytes; "OK", or the reason it failed. */
    static Result replaceWithData (const File& target, const void* data, int64_t numBytes);

    /** Replaces the file's content with the text as UTF-8, without byte-order mark, each "\n"
        that does not follow a "\r" written as "\r\n" (as OutputStream writes text). */
    static Result replaceWithText (const File& target, const String& text);
};

} // namespace Vantor
