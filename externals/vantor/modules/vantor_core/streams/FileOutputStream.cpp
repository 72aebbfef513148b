/*
 * Writes a file through a descriptor, with a buffer that gathers small writes. Data goes from
 * write() into the buffer, or past it when large, and reaches the system through writeToFile().
 * The position counts waiting bytes too, so it runs ahead of the descriptor's offset until
 * writeOutBuffer() has sent them. Anything that moves the offset or syncs the file therefore
 * empties the buffer first.
 */
#include "vantor_core/streams/FileOutputStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantor
{
namespace
{

constexpr int64_t maxWriteSize = 0x7FFFF000;

} // namespace

// With a size of 0 or less the buffer has no storage, and both size tests in write() hold for any
// positive length, so nothing is ever copied into it.
FileOutputStream::FileOutputStream (const File& fileToWrite, int64_t size)
    : file (fileToWrite), buffer (size > 0 ? size : 0), bufferSize (size)
{
    const char* path = file.isNull() ? "" : file.getFullPath().getCharPointer();

    int fd = -1;
    // The file is opened without O_APPEND, so bytes land at the descriptor's offset and
    // setPosition() can go back over existing content.
    do
        fd = ::open (path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
    {
        failWithError (errno);
        return;
    }

    // An existing file is appended to; a new one is empty, so its end is 0.
    const off_t end = ::lseek (fd, 0, SEEK_END);
    if (end < 0)
    {
        failWithError (errno);
        ::close (fd);
        return;
    }

    descriptor = fd;
    position = end;
}

FileOutputStream::~FileOutputStream()
{
    if (descriptor >= 0)
        close();
}

bool FileOutputStream::writeToFile (const void* source, int64_t length, int64_t& written)
{
    written = 0;
    // With no file, only an empty request counts as done.
    if (descriptor < 0)
        return length <= 0;

    const auto* bytes = static_cast<const char*> (source);
    while (written < length)
    {
        // A write may take fewer bytes than asked, so each pass continues after those already
        // sent.
        const ssize_t sent = ::write (static_cast<int> (descriptor), bytes + written,
                                      static_cast<size_t> (std::min (length - written, maxWriteSize)));
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            failWithError (errno);
            return false;
        }
        if (sent == 0)
        {
            failWithError (EIO);
            return false;
        }
        written += sent;
    }
    return true;
}

bool FileOutputStream::writeOutBuffer()
{
    const int64_t waiting = bytesInBuffer;
    // The count is cleared before sending, so bytes of a failed write are not sent a second time.
    bytesInBuffer = 0;
    if (waiting <= 0)
        return true;
    int64_t written = 0;
    return writeToFile (buffer.getData(), waiting, written);
}

bool FileOutputStream::write (const void* source, int64_t length)
{
    if (length <= 0)
        return true;
    if (source == nullptr)
        return false;

    // With a buffer of 8 and 5 bytes waiting, a write of 3 reaches 8: the 5 are sent, then the 3
    // are copied to the start of the buffer. A write of 8 or more goes directly to the file.
    if (length + bytesInBuffer >= bufferSize)
    {
        if (!writeOutBuffer())
            return false;

        if (length >= bufferSize)
        {
            int64_t written = 0;
            const bool complete = writeToFile (source, length, written);
            // Counts the bytes that got out even when the write failed partway.
            position += written;
            return complete;
        }
    }

    std::memcpy (buffer.getData() + bytesInBuffer, source, static_cast<size_t> (length));
    bytesInBuffer += length;
    position += length;
    return true;
}

bool FileOutputStream::write (const char* text)
{
    return OutputStream::write (String (text), false, false);
}

bool FileOutputStream::flush()
{
    if (descriptor < 0)
    {
        // Small writes are buffered even without a file, so waiting bytes here are lost and make
        // the answer false.
        const bool nothingLost = bytesInBuffer == 0;
        bytesInBuffer = 0;
        return nothingLost && status.isOk();
    }

    bool ok = writeOutBuffer();

    // The sync runs even if sending failed, for the bytes that did get out.
    int outcome = 0;
    do
        outcome = ::fsync (static_cast<int> (descriptor));
    while (outcome != 0 && errno == EINTR);
    if (outcome != 0)
    {
        failWithError (errno);
        ok = false;
    }
    return ok;
}

bool FileOutputStream::close()
{
    bool ok = flush();
    if (descriptor >= 0)
    {
        // An interrupted close is not counted as a failure and is not repeated.
        if (::close (static_cast<int> (descriptor)) != 0 && errno != EINTR)
        {
            failWithError (errno);
            ok = false;
        }
        descriptor = -1;
    }
    return ok;
}

bool FileOutputStream::setPosition (int64_t newPosition)
{
    if (newPosition == position)
        return true;

    writeOutBuffer();
    const bool moved =
        descriptor >= 0 && newPosition >= 0 &&
        ::lseek (static_cast<int> (descriptor), static_cast<off_t> (newPosition), SEEK_SET) == newPosition;
    position = moved ? newPosition : -1;
    return moved;
}

Result FileOutputStream::truncateEntireFileContent()
{
    // If the position is already 0 this returns early, but then nothing is waiting, since waiting
    // bytes count in the position.
    setPosition (0);
    if (descriptor < 0)
        return status;

    flush();
    int outcome = 0;
    do
        outcome = ::ftruncate (static_cast<int> (descriptor), static_cast<off_t> (position));
    while (outcome != 0 && errno == EINTR);
    if (outcome != 0)
        return Result::failure (String (std::strerror (errno)));
    return Result::success();
}

} // namespace Vantor
