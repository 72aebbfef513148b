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
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantor
{
namespace
{

Result errnoResult (int errorNumber)
{
    return Result::failure (String (std::strerror (errorNumber)));
}

/** The folder part of an absolute path ("/" for a path directly under the root). */
std::string folderOf (const std::string& path)
{
    const size_t slash = path.rfind ('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr (0, slash));
}

/** Where a symbolic link leads when the file at the end of its chain does not exist: that file,
    in the folder the last link names, as opening the link to create a file would find it. The
    folder must exist. */
Result missingLinkTarget (const std::string& link, std::string& resolved)
{
    constexpr int maximumLinks = 40; // as the system follows them
    std::string current = link;
    for (int followed = 0; followed <= maximumLinks; ++followed)
    {
        char target[PATH_MAX];
        const ssize_t length = ::readlink (current.c_str(), target, sizeof (target));
        if (length < 0 && errno == ENOENT)
        {
            const size_t slash = current.rfind ('/');
            const std::string name = current.substr (slash + 1);
            if (name.empty())
                return errnoResult (EISDIR);
            char* folder = ::realpath (folderOf (current).c_str(), nullptr);
            if (folder == nullptr)
                return errnoResult (errno);
            resolved = std::string (folder) + (folder[1] == 0 ? "" : "/") + name;
            std::free (folder);
            return Result::success();
        }
        if (length < 0)
            return errnoResult (errno);
        if (static_cast<size_t> (length) == sizeof (target))
            return errnoResult (ENAMETOOLONG);
        const std::string next (target, static_cast<size_t> (length));
        current = next.front() == '/' ? next : folderOf (current) + "/" + next;
    }
    return errnoResult (ELOOP);
}

/** The path the save really replaces: the path itself, or for a symbolic link the file its chain
    of links leads to, existing or not. Fails, leaving everything as it was, when a link leads
    into a folder that does not exist or cannot be followed. */
Result resolveTarget (const std::string& path, std::string& resolved)
{
    struct stat info;
    if (::lstat (path.c_str(), &info) != 0 || !S_ISLNK (info.st_mode))
    {
        resolved = path;
        return Result::success();
    }
    char* real = ::realpath (path.c_str(), nullptr);
    if (real == nullptr)
        return errno == ENOENT ? missingLinkTarget (path, resolved) : errnoResult (errno);
    resolved = real;
    std::free (real);
    return Result::success();
}

/** The start of the names of the temporary files of a target: a dot, the target's name (its
    first 160 bytes, so that the whole stays within the system's limit of 255) and ".tmp-". */
std::string temporaryPrefix (std::string_view name)
{
    return "." + std::string (name.substr (0, 160)) + ".tmp-";
}

/** A fresh name for the temporary file beside the target: the prefix followed by the process
    id, a counter and the nanoseconds of the clock, "<decimal>-<decimal>-<hex>". */
std::string temporaryName (const std::string& folder, std::string_view name)
{
    static std::atomic<unsigned> counter{ 0 };
    timespec now{};
    ::clock_gettime (CLOCK_REALTIME, &now);
    char suffix[64];
    std::snprintf (suffix, sizeof (suffix), "%ld-%u-%lx", static_cast<long> (::getpid()), counter++,
                   static_cast<unsigned long> (now.tv_nsec));
    return (folder == "/" ? "" : folder) + "/" + temporaryPrefix (name) + suffix;
}

/** True when the text is what temporaryName() puts after the prefix. */
bool isTemporarySuffix (std::string_view text)
{
    const auto isDecimal = [] (char c) { return c >= '0' && c <= '9'; };
    const auto isHex = [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    const auto takeRun = [&text] (auto isDigit)
    {
        size_t length = 0;
        while (length < text.size() && isDigit (text[length]))
            ++length;
        text.remove_prefix (length);
        return length > 0;
    };
    const auto takeDash = [&text]
    {
        if (text.empty() || text.front() != '-')
            return false;
        text.remove_prefix (1);
        return true;
    };
    return takeRun (isDecimal) && takeDash() && takeRun (isDecimal) && takeDash() && takeRun (isHex) && text.empty();
}

/** Removes the temporary files that earlier saves of the target left behind when they were
    killed: regular files named as temporaryName() names them that no save is writing (a save
    holds a lock on its temporary file until the rename). Links are never followed; whatever
    cannot be opened or locked stays where it is. */
void removeLeftovers (const std::string& folder, std::string_view name)
{
    DIR* listing = ::opendir (folder.c_str());
    if (listing == nullptr)
        return;
    const int folderDescriptor = ::dirfd (listing);
    const std::string prefix = temporaryPrefix (name);
    while (const dirent* entry = ::readdir (listing))
    {
        const std::string_view entryName (entry->d_name);
        if (!entryName.starts_with (prefix) || !isTemporarySuffix (entryName.substr (prefix.size())))
            continue;

        struct stat named;
        if (::fstatat (folderDescriptor, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG (named.st_mode))
            continue;
        int fd = ::openat (folderDescriptor, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::openat (folderDescriptor, entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        if (::fstat (fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            ::flock (fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat (folderDescriptor, entry->d_name, 0);
        ::close (fd);
    }
    ::closedir (listing);
}

/** True when the path still names the open file: a cleanup by another save may have removed it
    between its creation and its lock. */
bool namesOpenFile (const std::string& path, int fd)
{
    struct stat named;
    struct stat opened;
    return ::lstat (path.c_str(), &named) == 0 && ::fstat (fd, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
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

/** The new file's permission bits: those of the old file, or the caller's. */
struct Permissions
{
    bool given = false;
    mode_t bits = 0;
};

Result replace (const File& target, const void* data, int64_t numBytes, Permissions permissions);

} // namespace

Result AtomicFileWriter::replaceWithData (const File& target, const void* data, int64_t numBytes)
{
    return replace (target, data, numBytes, {});
}

Result AtomicFileWriter::replaceWithData (const File& target, const void* data, int64_t numBytes, unsigned permissions)
{
    return replace (target, data, numBytes, { true, static_cast<mode_t> (permissions & 07777) });
}

namespace
{

Result replace (const File& target, const void* data, int64_t numBytes, Permissions permissions)
{
    if (target.getFullPath().isNullOrEmpty())
        return Result::failure ("No file to write");
    if (numBytes < 0 || (numBytes > 0 && data == nullptr))
        return Result::failure ("No data to write");

    std::string path;
    if (const Result resolved = resolveTarget (std::string (PathText::bytesOf (target.getFullPath())), path);
        !resolved.isOk())
        return resolved;
    const size_t slash = path.rfind ('/');
    const std::string folder = folderOf (path);
    const std::string_view name =
        slash == std::string::npos ? std::string_view (path) : std::string_view (path).substr (slash + 1);

    bool keepMode = false;
    mode_t mode = 0;
    struct stat info;
    if (::stat (path.c_str(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return errnoResult (EISDIR);
        if (!S_ISREG (info.st_mode))
            return Result::failure ("Not a regular file");
        keepMode = true;
        mode = info.st_mode & 07777;
    }
    else if (errno != ENOENT)
    {
        return errnoResult (errno);
    }

    removeLeftovers (folder, name);

    // The temporary file stays locked until it has been renamed, through a second descriptor
    // that outlives the first one's close, so that no other save takes it for a leftover.
    std::string temporary;
    int fd = -1;
    int lockDescriptor = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = temporaryName (folder, name);
        do
            fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                         permissions.given ? (permissions.bits & 0777) : 0644);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            return errnoResult (errno);
        if (fd < 0)
            continue;

        int locked = 0;
        do
            locked = ::flock (fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked == 0 && !namesOpenFile (temporary, fd))
        {
            ::close (fd);
            fd = -1;
            continue;
        }
        if (locked == 0)
            lockDescriptor = ::fcntl (fd, F_DUPFD_CLOEXEC, 0);
    }
    if (fd < 0)
        return errnoResult (EEXIST);

    // Until the rename the target is untouched; any failure removes the temporary file.
    const auto abandon = [&] (int errorNumber)
    {
        if (fd >= 0)
            ::close (fd);
        ::unlink (temporary.c_str());
        if (lockDescriptor >= 0)
            ::close (lockDescriptor);
        return errnoResult (errorNumber);
    };

    if (permissions.given)
    {
        keepMode = true;
        mode = permissions.bits;
    }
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
    if (lockDescriptor >= 0)
        ::close (lockDescriptor);

    // The rename is only durable once the folder itself is on disk.
    const int folderDescriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0)
        return errnoResult (errno);
    const int synced = syncDescriptor (folderDescriptor);
    const int syncError = errno;
    ::close (folderDescriptor);
    if (synced != 0 && syncError != EINVAL) // some file systems cannot sync folders
        return errnoResult (syncError);
    return Result::success();
}

} // namespace

Result AtomicFileWriter::replaceWithText (const File& target, const String& text)
{
    HeapBlock<unsigned char> bytes;
    MemoryOutputStream stream (bytes);
    if (!stream.write (text))
        return stream.getStatus().isOk() ? Result::failure ("Out of memory") : stream.getStatus();
    return replaceWithData (target, bytes.getData(), bytes.getSize());
}

} // namespace Vantor
