/*
 * Reads a regular file by way of a descriptor and a logical position kept beside it. The
 * constructor publishes the descriptor only after every check has passed, so the other methods
 * need just test for a negative value. Setting the position makes no seek; it raises a flag, and
 * the next read seeks before it fetches bytes. Failures to open or read are stored in the status.
 */
#include "vantor_core/streams/FileInputStream.h"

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

/** The most one read call is asked for. */
constexpr int64_t maxReadSize = 0x7FFFF000;

Result errorResult (int errorNumber)
{
    return Result::failure (String (std::strerror (errorNumber)));
}

} // namespace

FileInputStream::FileInputStream (const File& fileToRead) : file (fileToRead), status (Result::success())
{
    const char* path = file.isNull() ? "" : file.getFullPath().getCharPointer();

    int fd = -1;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type check below then
    // turns it away.
    do
        fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
    {
        status = errorResult (errno);
        return;
    }

    struct stat info;
    if (::fstat (fd, &info) != 0)
    {
        // The error is recorded before close, which may overwrite errno.
        status = errorResult (errno);
        ::close (fd);
        return;
    }
    if (!S_ISREG (info.st_mode))
    {
        status = S_ISDIR (info.st_mode) ? errorResult (EISDIR) : Result::failure ("Not a regular file");
        ::close (fd);
        return;
    }

    descriptor = fd;
}

FileInputStream::~FileInputStream()
{
    close();
}

void FileInputStream::close()
{
    if (descriptor >= 0)
        ::close (static_cast<int> (descriptor));
    descriptor = -1;
}

int64_t FileInputStream::read (void* destination, int64_t count)
{
    if (descriptor < 0 || destination == nullptr || count <= 0)
        return 0;

    const int fd = static_cast<int> (descriptor);
    if (needsSeek)
    {
        // If the seek fails the flag stays set, so the next read tries again.
        if (position < 0 || ::lseek (fd, static_cast<off_t> (position), SEEK_SET) != position)
            return 0;
        needsSeek = false;
    }

    ssize_t got = -1;
    do
        got = ::read (fd, destination, static_cast<size_t> (std::min (count, maxReadSize)));
    while (got < 0 && errno == EINTR);

    if (got < 0)
    {
        status = errorResult (errno);
        return 0;
    }
    // Advances by what arrived, which may be less than count; 0 at the end of the file leaves the
    // position as it was.
    position += got;
    return got;
}

bool FileInputStream::setPosition (int64_t newPosition)
{
    if (newPosition == position)
        return true;

    // For a file of 100 bytes, 250 becomes 100 and -5 becomes 0.
    const int64_t clamped = std::clamp<int64_t> (newPosition, 0, std::max<int64_t> (getTotalLength(), 0));
    if (clamped != position)
        needsSeek = true;
    position = clamped;
    return true;
}

bool FileInputStream::isExhausted() const
{
    return position >= getTotalLength();
}

int64_t FileInputStream::getTotalLength() const
{
    // The open file is asked rather than the path: the path may meanwhile name a replacement.
    struct stat info;
    if (descriptor >= 0)
        return ::fstat (static_cast<int> (descriptor), &info) == 0 ? static_cast<int64_t> (info.st_size) : 0;
    if (file.getFullPath().isNullOrEmpty() || ::stat (file.getFullPath().getCharPointer(), &info) != 0)
        return 0;
    return static_cast<int64_t> (info.st_size);
}

} // namespace Vantor
