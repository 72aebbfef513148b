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
    and the caller gets a failed Result with the system's reason. A folder, FIFO or device at
    the path is refused.

    A symbolic link is followed, link by link, and its target is replaced while the link stays.
    When the target does not exist it is created where the link points, as writing through the
    link would; when the folder it would go in does not exist either, the save fails with the
    system's reason and the link is left as it was.

    A save that is killed leaves its temporary file behind (".<name>.tmp-<pid>-<count>-<hex>").
    Each save first removes those of its own target that no save is still writing: a save keeps
    its temporary file locked until the rename. Only regular files named that way go; links are
    never followed.

    Every writer of a whole file (banks, MIDI bindings, state) saves through here. */
class AtomicFileWriter
{
public:
    /** Replaces the file's content with the bytes; "OK", or the reason it failed. */
    static Result replaceWithData (const File& target, const void* data, int64_t numBytes);

    /** The same, but the new file gets the given permission bits (0600 for a file only its owner may read),
        whatever the old file's were and whatever the process's file-creation mask says. */
    static Result replaceWithData (const File& target, const void* data, int64_t numBytes, unsigned permissions);

    /** Replaces the file's content with the text as UTF-8, without byte-order mark, each "\n"
        that does not follow a "\r" written as "\r\n" (as OutputStream writes text). */
    static Result replaceWithText (const File& target, const String& text);
};

} // namespace Vantor
