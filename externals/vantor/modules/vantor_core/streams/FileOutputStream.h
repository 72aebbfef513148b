#pragma once

#include "vantor_core/files/File.h"
#include "vantor_core/memory/HeapBlock.h"
#include "vantor_core/memory/Uncopyable.h"
#include "vantor_core/streams/OutputStream.h"

namespace Vantor
{

/** Writes a file through a POSIX descriptor and a write buffer.

    A missing file is created (mode 0644 less the creation mask); an existing one is opened at
    its end, so a rewrite calls truncateEntireFileContent() first. Small writes wait in the
    buffer; a write that would fill it first sends the waiting bytes, and a write at least as
    large as the buffer goes straight to the file. Every system write is repeated until all
    bytes are out (or a real error), and every flush ends with fsync.

    Whole-file saves should go through AtomicFileWriter, which never leaves a half-written
    file behind; this class is for callers that append or manage the file themselves.

    Check the answer of close() (or flush()): a failure there means the file is incomplete. The
    destructor closes too, but has nobody to tell. */
class FileOutputStream : public OutputStream, public Uncopyable
{
public:
    /** Opens (or creates) the file; bufferSize 0 or less writes every call straight through. */
    FileOutputStream (const File& file, int64_t bufferSize);

    /** Sends the waiting bytes, flushes and closes. */
    ~FileOutputStream() override;

    using OutputStream::write;

    bool write (const void* source, int64_t length) override;

    /** The text through the newline rule, as write (String). */
    bool write (const char* text) override;

    /** Sends the waiting bytes and syncs the file to disk; false when either failed or bytes
        could not be sent because no file is open. */
    bool flush() override;

    /** flush(), then closes the file; false when anything failed. */
    bool close() override;

    /** Where the next byte lands, counting the bytes still waiting. */
    int64_t getPosition() const override { return position; }

    /** Sends the waiting bytes, then moves the file offset; false (position -1) when the
        system refuses. */
    bool setPosition (int64_t newPosition) override;

    /** Empties the file: position 0, nothing waiting, length 0. "OK", or the failure (the
        open failure when no file is open). */
    Result truncateEntireFileContent();

    /** True while a file is open. */
    bool isOpen() const noexcept { return descriptor >= 0; }

    const File& getFile() const noexcept { return file; }

private:
    /** Sends bytes to the file until all are out; false at a real failure (status set). */
    bool writeToFile (const void* source, int64_t length, int64_t& written);

    /** Sends the waiting bytes; they are dropped either way. */
    bool writeOutBuffer();

    File file;
    int64_t descriptor = -1; // -1: no open file
    HeapBlock<char> buffer;
    int64_t bufferSize;
    int64_t position = 0;
    int64_t bytesInBuffer = 0;
};

} // namespace Vantor
