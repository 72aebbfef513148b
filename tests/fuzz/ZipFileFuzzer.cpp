// Fuzzes the in-memory zip reader: any block of bytes lists as an archive, and every entry either
// extracts to exactly its stated size or answers "KO".

#include "vantor_core/streams/MemoryOutputStream.h"
#include "vantor_core/zip/ZipFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Vantor::ZipFile zip (data, size);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const Vantor::ZipFile::Entry* entry = zip.getEntry (i);
        // Entries that cannot be described are left out, so the directory index may run ahead.
        if (entry == nullptr || entry->getIndex() < i)
        {
            std::fprintf (stderr, "zip_file_fuzzer: entry %d is missing or misnumbered\n", i);
            std::abort();
        }
        zip.getEntry (entry->getName());
        Vantor::HeapBlock<unsigned char> block;
        Vantor::MemoryOutputStream stream (block);
        if (zip.extractEntryTo (entry->getIndex(), stream).isOk() &&
            static_cast<uint64_t> (stream.getPosition()) != entry->getUncompressedSize())
        {
            std::fprintf (stderr, "zip_file_fuzzer: entry %d extracted to a size other than its own\n", i);
            std::abort();
        }
    }
    Vantor::HeapBlock<unsigned char> block;
    Vantor::MemoryOutputStream stream (block);
    if (zip.extractEntryTo (-1, stream).isOk() || zip.extractEntryTo (std::numeric_limits<int>::max(), stream).isOk())
    {
        std::fprintf (stderr, "zip_file_fuzzer: an index outside the directory extracted\n");
        std::abort();
    }
    return 0;
}
