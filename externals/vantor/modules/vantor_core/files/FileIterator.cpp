/*
 * Keeps the listing one entry ahead of the caller: construction already reads the first entry, and
 * each next() hands out the stored path, then fetches its successor. That stored entry is what
 * lets hasNext() answer without a system call. A folder that cannot be opened behaves like a
 * finished listing.
 */
#include "vantor_core/files/FileIterator.h"

#include "vantor_core/files/PathText.h"

#include <string>

namespace Vantor
{

FileIterator::FileIterator (const File& file) : directory (file.existsAsDirectory() ? file : file.getParentDirectory())
{
    // A null or empty path names no folder (an empty one would otherwise list the root).
    if (directory.getFullPath().isNullOrEmpty())
        return;

    listing = ::opendir (File::addTrailingSeparator (directory.getFullPath()).getCharPointer());
    readNextEntry();
}

FileIterator::FileIterator (FileIterator&& other) noexcept
    : directory (std::move (other.directory)), listing (other.listing), nextAvailable (other.nextAvailable),
      nextEntry (std::move (other.nextEntry))
{
    // The source must give up the handle, or both destructors would close the same listing.
    other.listing = nullptr;
    other.nextAvailable = false;
}

FileIterator::~FileIterator()
{
    if (listing != nullptr)
        ::closedir (listing);
}

void FileIterator::readNextEntry()
{
    const dirent* entry = listing != nullptr ? ::readdir (listing) : nullptr;
    nextAvailable = entry != nullptr;
    if (!nextAvailable)
    {
        nextEntry = String::null;
        return;
    }

    std::string text (PathText::bytesOf (File::addTrailingSeparator (directory.getFullPath())));
    text.append (entry->d_name);
    nextEntry = PathText::fromBytes (text);
}

File FileIterator::next()
{
    if (!nextAvailable)
        return File::null;
    // Taken before readNextEntry(), which overwrites nextEntry.
    const File result = File::getAbsolutePath (nextEntry);
    readNextEntry();
    return result;
}

} // namespace Vantor
