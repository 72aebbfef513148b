#pragma once

#include "vantor_core/files/File.h"
#include "vantor_core/memory/Uncopyable.h"

#include <dirent.h>

namespace Vantor
{

/** Walks the entries of one folder, in the order the system lists them.

    Nothing is filtered or sorted: the folder's own entry "." and its parent ".." come too, as
    do hidden files and sub-folders (callers filter with getFileExtension, isHidden or
    isDirectory, and sort). The listing stays open until the iterator is destroyed.

        for (auto entries = folder.iterator(); entries.hasNext();)
            use (entries.next()); */
class FileIterator : public Uncopyable
{
public:
    /** Lists the folder, or the folder holding the file when it is not an existing folder. */
    explicit FileIterator (const File& file);
    FileIterator (FileIterator&& other) noexcept;
    ~FileIterator();

    FileIterator& operator= (FileIterator&&) = delete;

    /** True while next() has an entry to give. */
    bool hasNext() const noexcept { return nextAvailable; }

    /** The next entry as a path; File::null once the listing is done. */
    File next();

    /** The folder being listed. */
    const File& getDirectory() const noexcept { return directory; }

private:
    void readNextEntry();

    File directory;
    DIR* listing = nullptr;
    bool nextAvailable = false;
    String nextEntry;
};

} // namespace Vantor
