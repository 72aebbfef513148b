#pragma once

#include "vantor_core/containers/OwnedPointersArray.h"
#include "vantor_core/memory/ScopedPointer.h"
#include "vantor_core/misc/Result.h"
#include "vantor_core/streams/OutputStream.h"
#include "vantor_core/text/String.h"
#include "vantor_core/zip/OptionalPointer.h"

#include <cstddef>
#include <cstdint>

namespace Vantor
{

class ZipArchiveReader;

/** A zip archive already held in memory, read-only.

    The directory is read once by the constructor; an empty, damaged or foreign block simply
    gives an archive without entries, whose every extraction answers "KO". The block belongs to
    the caller and must stay alive and unchanged while the ZipFile lives. One thread at a time. */
class ZipFile
{
public:
    /** One file of the archive, as its central directory describes it. */
    class Entry
    {
    public:
        const ZipFile& getZipFile() const noexcept { return zipFile; }

        /** The index in the central directory (the index extractEntryTo takes). */
        int getIndex() const noexcept { return index; }

        /** The name as stored, with its folder part ("/" separated); bytes unchanged. */
        const String& getName() const noexcept { return name; }
        const String& getComment() const noexcept { return comment; }
        uint64_t getUncompressedSize() const noexcept { return uncompressedSize; }
        uint64_t getCompressedSize() const noexcept { return compressedSize; }
        uint64_t getCrc32() const noexcept { return crc32; }

        /** 0 stored, 8 deflated (as stored in the archive). */
        int getMethod() const noexcept { return method; }

        /** The modification time, seconds since 1970 (the archive's local time). */
        int64_t getTime() const noexcept { return time; }

    private:
        friend class ZipFile;
        Entry (const ZipFile& owner, int indexInDirectory) : zipFile (owner), index (indexInDirectory) {}

        const ZipFile& zipFile;
        int index;
        String name;
        String comment;
        uint64_t uncompressedSize = 0;
        uint64_t compressedSize = 0;
        uint64_t crc32 = 0;
        int method = 0;
        int64_t time = 0;
    };

    /** Lists the entries of the archive in the block of size bytes. */
    ZipFile (const void* data, std::size_t size);
    virtual ~ZipFile();

    ZipFile (const ZipFile&) = delete;
    ZipFile& operator= (const ZipFile&) = delete;

    /** "IN_MEMORY_FILE". */
    const String& getName() const noexcept { return name; }

    int getNumEntries() const noexcept { return entries.getSize(); }

    /** The entry at a position of the list; the caller keeps 0 <= index < getNumEntries(). */
    Entry* getEntry (int index) const { return entries[index]; }

    /** The first entry whose whole name equals the text byte for byte;
        OptionalPointer<Entry>::empty when there is none or the text is null. */
    Entry* getEntry (const String& entryName) const;

    /** Writes the whole uncompressed entry to the stream in one write. "KO" for an index that
        is not in the directory, an entry that cannot be read (unsupported, damaged, sizes that
        do not fit the archive, CRC mismatch); otherwise the stream's status. */
    Result extractEntryTo (int index, OutputStream& stream) const;

private:
    void initInMemory (const void* data, std::size_t size);

    String name;
    OwnedPointersArray<Entry> entries;
    ScopedPointer<ZipArchiveReader> archive;
};

} // namespace Vantor
