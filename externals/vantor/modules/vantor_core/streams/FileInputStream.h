#pragma once

#include "vantor_core/files/File.h"
#include "vantor_core/memory/Uncopyable.h"
#include "vantor_core/streams/InputStream.h"

namespace Vantor
{

/** Reads a regular file through a POSIX descriptor.

    The file is opened read-only and without blocking, and only a regular file is accepted: a
    folder, a FIFO or a device named like a data file leaves the stream without a file. A stream
    that could not open stays usable but inert: reads give 0 bytes, readEntireStreamAsString
    the empty text, and getStatus() the reason. */
class FileInputStream : public InputStream, public Uncopyable
{
public:
    explicit FileInputStream (const File& file);
    ~FileInputStream() override;

    /** Closes the file (again harmless). */
    void close();

    /** Reads with one system call (repeated only when a signal interrupts it). */
    int64_t read (void* destination, int64_t count) override;

    int64_t getPosition() const override { return position; }

    /** Moves the position, clamped to 0 ... getTotalLength(); always true. */
    bool setPosition (int64_t newPosition) override;

    bool isExhausted() const override;

    /** The size of the open file, or of the path when no file is open; 0 when unknown. */
    int64_t getTotalLength() const override;

    /** True while a file is open. */
    bool isOpen() const noexcept { return descriptor >= 0; }

    /** "OK", or the last failure. */
    const Result& getStatus() const noexcept { return status; }

    const File& getFile() const noexcept { return file; }

private:
    File file;
    int64_t descriptor = -1; // -1: no open file
    int64_t position = 0;
    bool needsSeek = true;
    Result status;
};

} // namespace Vantor
