/*
 * Presents a zip block as a list of entries and writes chosen ones to a stream. The constructor
 * has the archive reader parse the block once, then builds an Entry for each readable record.
 * Extraction goes back to the same reader by directory index, so the reader is kept as long as the
 * list.
 */
#include "vantor_core/zip/ZipFile.h"

#include "vantor_core/files/PathText.h"
#include "vantor_core/zip/ZipArchiveReader.h"

namespace Vantor
{
namespace
{

Result failure()
{
    return Result::failure ("KO");
}

} // namespace

ZipFile::ZipFile (const void* data, std::size_t size) : name ("IN_MEMORY_FILE"), entries (16)
{
    initInMemory (data, size);
}

ZipFile::~ZipFile() = default;

void ZipFile::initInMemory (const void* data, std::size_t size)
{
    archive = new ZipArchiveReader();
    if (!archive->open (data, size))
        return;

    for (size_t i = 0; i < archive->getNumFiles(); ++i)
    {
        const ZipArchiveReader::Record& record = archive->getRecord (i);
        if (!record.isReadable())
            continue; // an entry that cannot be described is left out

        // The entry keeps its directory index, not its list position: if record 1 is skipped,
        // record 2 sits at position 1 but still extracts as 2.
        auto* entry = new Entry (*this, static_cast<int> (i));
        entry->name = PathText::fromBytes (record.name);
        entry->comment = PathText::fromBytes (record.comment);
        entry->uncompressedSize = record.uncompressedSize;
        entry->compressedSize = record.compressedSize;
        entry->crc32 = record.crc32;
        entry->method = record.method;
        entry->time = record.getTime();
        entries.add (entry);
    }
}

ZipFile::Entry* ZipFile::getEntry (const String& entryName) const
{
    if (entryName.isNull())
        return OptionalPointer<Entry>::empty;

    const std::string_view wanted = PathText::bytesOf (entryName);
    for (Entry* entry : entries)
        if (PathText::bytesOf (entry->getName()) == wanted)
            return entry;
    return OptionalPointer<Entry>::empty;
}

Result ZipFile::extractEntryTo (int index, OutputStream& stream) const
{
    // The cast turns a negative index into a huge one, so -1 becomes 4294967295 and fails the same
    // upper bound.
    if (!archive || !archive->isOpen() || static_cast<unsigned> (index) >= archive->getNumFiles())
        return failure();

    HeapBlock<unsigned char> content;
    if (!archive->extract (static_cast<size_t> (index), content))
        return failure();

    // A refused write that left the stream's status ok must still be reported; otherwise the
    // stream's own error is passed on.
    if (!stream.write (content.getData(), content.getSize()) && stream.getStatus().isOk())
        return failure();
    return stream.getStatus();
}

} // namespace Vantor
