#include "vantor_core/files/AtomicFileWriter.h"

#include "vantor_core/files/PathText.h"
#include "vantor_core/streams/MemoryOutputStream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantor
{
namespace
{

Result errorResult (int errorNumber)
{
    return Result::failure (String (std::strerror (errorNumber)));
}

/** The path the save really replaces: the target of a symbolic link that resolves, else the
    path itself. */
std::string resolveTarget (const std::string& path)
{
    struct stat info;
    if (::lstat (path.c_str(), &info) != 0 || !S_ISLNK (info.st_mode))
        return path;
    char* resolved = ::realpath (path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    std::string result (resolved);
    std::free (resolved);
    return result;
}

/** A fresh name for the temporary file beside the target. */
std::string temporaryName (const std::string& folder, std::string_view name)
{
    static std::atomic<unsigned> counter{ 0 };
    timespec now{};
    ::clock_gettime (CLOCK_REALTIME, &now);
    char suffix[64];
    std::snprintf (suffix, sizeof (suffix), ".tmp-%ld-%u-%lx", static_cast<long> (::getpid()), counter++,
                   static_cast<unsigned long> (now.tv_nsec));
    // Keep the whole name within the system's limit of 255 bytes.
    return folder + "/." + std::string (name.substr (0, 160)) + suffix;
}

bool writeAll (int fd, const unsigned char* bytes, int64_t count)
{
    int64_t done = 0;
    while (done < count)
    {
        const ssize_t sent =
            ::write (fd, bytes + done, static_cast<size_t> (std::min<int64_t> (count - done, 0x7FFFF000)));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
        {
            if (sent == 0)
                errno = EIO;
            return false;
        }
        done += sent;
    }
    return true;
}

int syncDescriptor (int fd)
{
    int outcome = 0;
    do
        outcome = ::fsync (fd);
    while (outcome != 0 && errno == EINTR);
    return outcome;
}

} // namespace

Result AtomicFileWriter::replaceWithData (const File& target, const void* data, int64_t numBytes)
{
    if (target.getFullPath().isNullOrEmpty())
        return Result::failure ("No file to write");
    if (numBytes < 0 || (numBytes > 0 && data == nullptr))
        return Result::failure ("No data to write");

    const std::string path = resolveTarget (std::string (PathText::bytesOf (target.getFullPath())));
    const size_t slash = path.rfind ('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr (0, slash));
    const std::string_view name =
        slash == std::string::npos ? std::string_view (path) : std::string_view (path).substr (slash + 1);

    bool keepMode = false;
    mode_t mode = 0;
    struct stat info;
    if (::stat (path.c_str(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return errorResult (EISDIR);
        if (!S_ISREG (info.st_mode))
            return Result::failure ("Not a regular file");
        keepMode = true;
        mode = info.st_mode & 07777;
    }
    else if (errno != ENOENT)
    {
        return errorResult (errno);
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = temporaryName (folder, name);
        do
            fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            return errorResult (errno);
    }
    if (fd < 0)
        return errorResult (EEXIST);

    // Until the rename the target is untouched; any failure removes the temporary file.
    const auto abandon = [&] (int errorNumber)
    {
        if (fd >= 0)
            ::close (fd);
        ::unlink (temporary.c_str());
        return errorResult (errorNumber);
    };

    if (keepMode && ::fchmod (fd, mode) != 0)
        return abandon (errno);
    if (!writeAll (fd, static_cast<const unsigned char*> (data), numBytes))
        return abandon (errno);
    if (syncDescriptor (fd) != 0)
        return abandon (errno);
    const int closed = ::close (fd);
    fd = -1;
    if (closed != 0 && errno != EINTR)
        return abandon (errno);
    if (::rename (temporary.c_str(), path.c_str()) != 0)
        return abandon (errno);

    // The rename is only durable once the folder itself is on disk.
    const int folderDescriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0)
        return errorResult (errno);
    const int synced = syncDescriptor (folderDescriptor);
    const int syncError = errno;
    ::close (folderDescriptor);
    if (synced != 0 && syncError != EINVAL) // some file systems cannot sync folders
        return errorResult (syncError);
    return Result::success();
}

Result AtomicFileWriter::replaceWithText (const File& target, const String& text)
{
    HeapBlock<unsigned char> bytes;
    MemoryOutputStream stream (bytes);
    if (!stream.write (text))
        return stream.getStatus().isOk() ? Result::failure ("Out of memory") : stream.getStatus();
    return replaceWithData (target, bytes.getData(), bytes.getSize());
}

} // namespace Vantor
