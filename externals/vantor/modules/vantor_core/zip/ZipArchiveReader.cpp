/*
 * Finds the central directory of a zip block, turns it into records and unpacks single entries.
 * The open call stores the block's address and size, then has the directory parsed into the record
 * list; a failure partway leaves that list empty. Extraction starts from a record, checks it
 * against the block, copies or inflates the bytes and compares their CRC-32. Names and comments
 * are views into the block, and extraction reads it again, so it must stay unchanged.
 */
#include "vantor_core/zip/ZipArchiveReader.h"

#include <algorithm>
#include <ctime>
#include <new>
#include <zlib.h>

namespace Vantor
{
namespace
{

constexpr uint32_t endOfDirectorySignature = 0x06054b50;
constexpr uint32_t centralHeaderSignature = 0x02014b50;
constexpr uint32_t localHeaderSignature = 0x04034b50;

constexpr size_t endOfDirectorySize = 22;
constexpr size_t centralHeaderSize = 46;
constexpr size_t localHeaderSize = 30;
constexpr size_t maxCommentSize = 0xFFFF;

/** Deflate cannot shrink data by more than about 1032:1; a stored size beyond that is a lie. */
constexpr uint64_t maxDeflateRatio = 1032;

uint16_t read16 (const unsigned char* p) noexcept
{
    return static_cast<uint16_t> (p[0] | (p[1] << 8));
}

uint32_t read32 (const unsigned char* p) noexcept
{
    // Each byte is widened to unsigned before its shift, because 0x80 or more shifted left by 24
    // would overflow a signed int. Bytes 50 4B 05 06 give 0x06054B50.
    return static_cast<uint32_t> (p[0]) | (static_cast<uint32_t> (p[1]) << 8) | (static_cast<uint32_t> (p[2]) << 16) |
           (static_cast<uint32_t> (p[3]) << 24);
}

/** Inflates a raw deflate stream into exactly output.size bytes; false unless the stream ends
    there, inside the input, and produces exactly that many bytes. */
bool inflateRaw (const unsigned char* input, uint64_t inputSize, unsigned char* output, uint64_t outputSize)
{
    unsigned char scratch = 0; // a stream must still be checked when nothing is expected
    z_stream stream{};
    // Negative window bits select raw deflate, since zip entries carry no zlib header or trailer.
    if (inflateInit2 (&stream, -MAX_WBITS) != Z_OK)
        return false;

    stream.next_in = const_cast<Bytef*> (input);
    stream.avail_in = static_cast<uInt> (inputSize);
    stream.next_out = outputSize > 0 ? output : &scratch;
    // With nothing expected, one byte of room is still offered; a stream that fills it ends with
    // total_out 1, not 0, and is refused.
    stream.avail_out = outputSize > 0 ? static_cast<uInt> (outputSize) : 1;

    const int outcome = inflate (&stream, Z_FINISH);
    const bool complete = outcome == Z_STREAM_END && stream.total_out == outputSize;
    inflateEnd (&stream);
    return complete;
}

} // namespace

bool ZipArchiveReader::Record::isReadable() const noexcept
{
    // All ones in a 32-bit field is the ZIP64 mark for a value kept elsewhere. Refusing it also
    // keeps both sizes within zlib's 32-bit counters.
    return compressedSize != 0xFFFFFFFFu && uncompressedSize != 0xFFFFFFFFu && localHeaderOffset != 0xFFFFFFFFu;
}

int64_t ZipArchiveReader::Record::getTime() const
{
    std::tm parts{};
    // tm_year counts from 1900 and the DOS year from 1980: a field of 45 gives 125, meaning 2025.
    parts.tm_year = ((dosDate >> 9) & 127) + 1980 - 1900;
    parts.tm_mon = ((dosDate >> 5) & 15) - 1;
    parts.tm_mday = dosDate & 31;
    parts.tm_hour = (dosTime >> 11) & 31;
    parts.tm_min = (dosTime >> 5) & 63;
    parts.tm_sec = (dosTime << 1) & 62;
    parts.tm_isdst = -1;
    return static_cast<int64_t> (std::mktime (&parts));
}

//==============================================================================
bool ZipArchiveReader::open (const void* block, size_t blockSize)
{
    data = static_cast<const unsigned char*> (block);
    size = data != nullptr ? blockSize : 0;
    records.clear();
    opened = readCentralDirectory();
    if (!opened)
        records.clear();
    return opened;
}

bool ZipArchiveReader::readCentralDirectory()
{
    if (size < endOfDirectorySize)
        return false;

    // The end record sits at the very end, followed only by the archive comment.
    size_t end = size - endOfDirectorySize;
    // For a block of 100000 bytes the search runs from 99978 down to 34443, the furthest a
    // 65535-byte comment can push the record.
    const size_t lowest = end > maxCommentSize ? end - maxCommentSize : 0;
    for (;; --end)
    {
        // A signature alone may be chance bytes inside the comment, so the comment length read at
        // offset 20 must also fit in the block.
        if (read32 (data + end) == endOfDirectorySignature &&
            end + endOfDirectorySize + read16 (data + end + 20) <= size)
            break;
        if (end == lowest)
            return false;
    }

    const unsigned char* record = data + end;
    const uint16_t disk = read16 (record + 4);
    const uint16_t directoryDisk = read16 (record + 6);
    const uint16_t entriesHere = read16 (record + 8);
    const uint16_t entries = read16 (record + 10);
    const uint64_t directorySize = read32 (record + 12);
    const uint64_t directoryOffset = read32 (record + 16);

    if (disk != 0 || directoryDisk != 0 || entriesHere != entries)
        return false;
    // The directory must end at or before the end record. Testing the offset first keeps the
    // unsigned subtraction from wrapping.
    if (directoryOffset > end || directorySize > end - directoryOffset)
        return false;
    // Bounds the count before memory is reserved for it: 3 entries need at least 138 bytes of
    // directory.
    if (static_cast<uint64_t> (entries) * centralHeaderSize > directorySize)
        return false;

    records.reserve (entries);
    const size_t directoryEnd = static_cast<size_t> (directoryOffset + directorySize);
    size_t at = static_cast<size_t> (directoryOffset);
    for (unsigned i = 0; i < entries; ++i)
    {
        if (directoryEnd - at < centralHeaderSize)
            return false;
        const unsigned char* header = data + at;
        if (read32 (header) != centralHeaderSignature)
            return false;

        const size_t nameLength = read16 (header + 28);
        const size_t extraLength = read16 (header + 30);
        const size_t commentLength = read16 (header + 32);
        const size_t total = centralHeaderSize + nameLength + extraLength + commentLength;
        if (directoryEnd - at < total)
            return false;

        Record entry;
        entry.flags = read16 (header + 8);
        entry.method = read16 (header + 10);
        entry.dosTime = read16 (header + 12);
        entry.dosDate = read16 (header + 14);
        entry.crc32 = read32 (header + 16);
        entry.compressedSize = read32 (header + 20);
        entry.uncompressedSize = read32 (header + 24);
        entry.localHeaderOffset = read32 (header + 42);
        entry.name = std::string_view (reinterpret_cast<const char*> (header + centralHeaderSize), nameLength);
        entry.comment = std::string_view (
            reinterpret_cast<const char*> (header + centralHeaderSize + nameLength + extraLength), commentLength);
        records.push_back (entry);

        at += total;
    }
    return true;
}

bool ZipArchiveReader::extract (size_t index, HeapBlock<unsigned char>& content) const
{
    content.resize (0);
    if (!opened || index >= records.size())
        return false;

    const Record& entry = records[index];
    if (!entry.isReadable() || (entry.flags & 1) != 0 || (entry.method != 0 && entry.method != 8))
        return false;

    // The local header is skipped by its own name and extra lengths.
    const uint64_t local = entry.localHeaderOffset;
    if (local > size || size - local < localHeaderSize || read32 (data + local) != localHeaderSignature)
        return false;
    // The local extra field may differ in length from the central one, so the lengths are read
    // again here. With local 100, a name of 8 and an extra field of 4, the data starts at 142.
    const uint64_t start = local + localHeaderSize + read16 (data + local + 26) + read16 (data + local + 28);
    if (start > size || entry.compressedSize > size - start)
        return false;

    // Runs before the allocation, so that a false size cannot claim huge memory: 10 deflated bytes
    // may declare at most 10 * 1032 + 1024 = 11344.
    if (entry.method == 0 ? entry.compressedSize != entry.uncompressedSize
                          : entry.uncompressedSize > entry.compressedSize * maxDeflateRatio + 1024)
        return false;

    try
    {
        content.resize (static_cast<int64_t> (entry.uncompressedSize), false);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    const unsigned char* source = data + start;
    bool ok = true;
    if (entry.method == 0)
    {
        if (entry.uncompressedSize > 0)
            std::copy (source, source + entry.uncompressedSize, content.getData());
    }
    else
    {
        ok = inflateRaw (source, entry.compressedSize, content.getData(), entry.uncompressedSize);
    }

    if (ok)
    {
        // The starting value is 0, so an empty entry passes only when its record also says 0.
        uLong checksum = ::crc32 (0L, Z_NULL, 0);
        if (entry.uncompressedSize > 0)
            checksum = ::crc32 (checksum, content.getData(), static_cast<uInt> (entry.uncompressedSize));
        ok = checksum == entry.crc32;
    }

    if (!ok)
        content.resize (0);
    return ok;
}

} // namespace Vantor
