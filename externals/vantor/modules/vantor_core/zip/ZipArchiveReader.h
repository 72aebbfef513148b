#pragma once

#include "vantor_core/memory/HeapBlock.h"
#include "vantor_core/memory/Uncopyable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Vantor
{

/** Reads the directory of a zip archive held in memory and inflates its entries.

    Only what an archive's central directory says is trusted, and only after checking it
    against the block: the end record is searched from the end of the block, every central
    header must lie inside the directory, and an entry's data must lie inside the block
    before anything is read. Entries are stored (method 0) or deflated (method 8, raw inflate
    through zlib); their CRC-32 is checked. No multi-disk archives, no ZIP64, no encryption. */
class ZipArchiveReader : public Uncopyable
{
public:
    /** One central-directory record; the texts point into the archive's block. */
    struct Record
    {
        std::string_view name;
        std::string_view comment;
        uint64_t uncompressedSize = 0;
        uint64_t compressedSize = 0;
        uint32_t crc32 = 0;
        uint16_t method = 0;
        uint16_t flags = 0;
        uint16_t dosTime = 0;
        uint16_t dosDate = 0;
        uint64_t localHeaderOffset = 0;

        /** False when the record needs what this reader does not read (ZIP64 sizes). */
        bool isReadable() const noexcept;

        /** The modification time, seconds since 1970, read as local time. */
        int64_t getTime() const;
    };

    /** Reads the directory of the block (which must outlive the reader). False, with no
        records, when the block holds no readable directory. */
    bool open (const void* data, size_t size);

    bool isOpen() const noexcept { return opened; }

    /** The number of records in the central directory. */
    size_t getNumFiles() const noexcept { return records.size(); }

    const Record& getRecord (size_t index) const { return records[index]; }

    /** The whole uncompressed content of a record into a fresh block of exactly its size.
        False for a bad index, unsupported or damaged data, sizes that do not fit the block, or
        a CRC mismatch; the block is then empty. */
    bool extract (size_t index, HeapBlock<unsigned char>& content) const;

private:
    bool readCentralDirectory();

    const unsigned char* data = nullptr;
    size_t size = 0;
    bool opened = false;
    std::vector<Record> records;
};

} // namespace Vantor
