/*
 * Checks ZipFile against archives written by the zip command line tool and against damaged or
 * foreign blocks. The fixture writes a fresh folder of files for each test, makeArchive() packs
 * it, and the archive is read into a byte vector over which a ZipFile is built. zipinfo() and
 * unzip -p supply the expected directory and content, and extract() supplies what ZipFile makes of
 * them. Later tests patch header fields at offsets found by layoutOf(), cut an archive short or
 * flip single bits, and expect either a refusal or the true bytes. makeContent() gives the same
 * bytes again for the same arguments, so expected content is regenerated rather than stored.
 */
#include "FileTestSupport.h"

#include "vantor_core/streams/MemoryOutputStream.h"
#include "vantor_core/zip/ZipFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ZipFileTestFile
{

using tessivar::test::readFileBytes;
using tessivar::test::runCommand;
using tessivar::test::shellQuote;
using tessivar::test::TemporaryFolder;
using tessivar::test::TemporaryHome;
using tessivar::test::writeFileBytes;
using Vantor::HeapBlock;
using Vantor::MemoryOutputStream;
using Vantor::String;
using Vantor::ZipFile;
namespace fs = std::filesystem;

namespace
{
/** An entry as zipinfo describes it. */
struct Listed
{
    // The defaults keep an entry whose lines were not recognised from passing by accident: -1 is
    // not a method that an archive can hold.
    std::string name;
    int method = -1;
    uint32_t crc = 0;
    uint64_t compressedSize = 0, uncompressedSize = 0;
    std::string modified; // "2024 Jan 5 03:04:06"
};

// Returns what follows the first colon, without leading blanks, or an empty string if nothing but
// blanks follows. Without a colon, npos + 1 wraps round to 0 and the search starts at the
// beginning of the line.
std::string valueAfterColon (const std::string& line)
{
    const size_t colon = line.find (':');
    size_t start = line.find_first_not_of (' ', colon + 1);
    return start == std::string::npos ? std::string() : line.substr (start);
}

// Parses the verbose listing line by line. A heading opens a new entry, the next line long enough
// to hold a name supplies it, and the lines after that are recognised by their labels. Entries
// come back in central directory order, which lets the tests compare them with ZipFile by index.
std::vector<Listed> zipinfo (const std::string& archive)
{
    const auto result = runCommand ("zipinfo -v " + shellQuote (archive));
    EXPECT_EQ (result.exitCode, 0);
    std::vector<Listed> entries;
    std::istringstream lines (result.output);
    std::string line;
    bool wantName = false;
    while (std::getline (lines, line))
    {
        if (line.rfind ("Central directory entry #", 0) == 0)
        {
            // The heading and the line of dashes below it are both consumed here. Left in the
            // stream, the dashes would be longer than two characters and be taken for the name.
            entries.emplace_back();
            std::getline (lines, line); // the dashes
            wantName = true;
            continue;
        }
        // Text before the first heading describes the archive as a whole, and there is no entry
        // yet for back() to return.
        if (entries.empty())
            continue;
        Listed& entry = entries.back();
        // The blank line before the name is too short to match, so wantName stays set until the
        // name itself arrives. Testing this first also keeps a file name that contains one of the
        // labels below from being parsed as a field. In those labels the two blanks before
        // "compressed size:" matter, because the same words end "uncompressed size:". Methods
        // other than stored (0) and deflated (8) become 99.
        if (wantName && line.size() > 2)
        {
            // Names are indented by two blanks. Cutting exactly two, rather than trimming, keeps
            // names with blanks of their own intact, such as "irs/sub/zero too.wav".
            entry.name = line.substr (2);
            wantName = false;
        }
        else if (line.find ("compression method:") != std::string::npos)
            entry.method =
                valueAfterColon (line) == "none (stored)" ? 0 : (valueAfterColon (line) == "deflated" ? 8 : 99);
        else if (line.find ("32-bit CRC value (hex):") != std::string::npos)
            entry.crc = static_cast<uint32_t> (std::stoul (valueAfterColon (line), nullptr, 16));
        else if (line.find ("  compressed size:") != std::string::npos &&
                 line.find ("uncompressed") == std::string::npos)
            entry.compressedSize = std::stoull (valueAfterColon (line));
        else if (line.find ("uncompressed size:") != std::string::npos)
            entry.uncompressedSize = std::stoull (valueAfterColon (line));
        else if (line.find ("(DOS date/time):") != std::string::npos)
            entry.modified =
                line.substr (line.find ("):") + 2 + line.substr (line.find ("):") + 2).find_first_not_of (' '));
    }
    return entries;
}

/** The time as zipinfo prints a DOS time. */
std::string asZipinfoTime (int64_t seconds)
{
    // DOS times carry no time zone and are read as local time, so the seconds are converted back
    // with localtime_r. Using UTC would shift the text on machines in other zones.
    const time_t value = static_cast<time_t> (seconds);
    std::tm parts{};
    localtime_r (&value, &parts);
    char year[16], rest[16];
    std::strftime (year, sizeof (year), "%Y %b", &parts);
    std::strftime (rest, sizeof (rest), "%H:%M:%S", &parts);
    // The day goes through to_string because it has no leading zero in the listing, whereas %d
    // would give "05" for the fifth.
    return std::string (year) + " " + std::to_string (parts.tm_mday) + " " + rest;
}

/** Deterministic bytes: text-like (compressible) or noise. */
std::string makeContent (uint32_t seed, size_t size, bool noise)
{
    // The size is fixed up front, so size 0 skips the loop and gives an empty string.
    std::string bytes (size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        // A linear congruential step in 32-bit unsigned arithmetic, where overflow wraps and is
        // well defined. The sequence is therefore the same on every platform.
        state = state * 1664525u + 1013904223u;
        // Takes the top eight bits, since the low bits of such a generator repeat after short
        // periods. With seed 0 the state starts at 1 and steps to 1015568748, whose top byte is
        // 60: noise gives the byte 60, text gives 60 % 10 = 0 and so 'a'. Ten distinct characters
        // leave deflate plenty to gain, while noise leaves it almost nothing.
        bytes[i] = noise ? static_cast<char> (state >> 24) : "abcdefgh \n"[(state >> 24) % 10];
    }
    return bytes;
}

// Extracts one entry into memory and returns whatever was written, also when the extraction fails.
// Callers that care about success pass a result to receive the outcome; the others rely on
// comparing the bytes.
std::string extract (const ZipFile& zip, int index, Vantor::Result* result = nullptr)
{
    HeapBlock<unsigned char> block;
    MemoryOutputStream stream (block);
    const auto outcome = zip.extractEntryTo (index, stream);
    if (result != nullptr)
        *result = outcome;
    // The block must be exactly as long as what was written, because its size decides how many
    // bytes are copied into the returned string.
    EXPECT_EQ (stream.getPosition(), block.getSize());
    return std::string (reinterpret_cast<const char*> (block.getData()), static_cast<size_t> (block.getSize()));
}

/** A block holding exactly the archive's bytes on the heap, so that reading past it is caught. */
std::vector<unsigned char> bytesOf (const std::string& bytes)
{
    return std::vector<unsigned char> (bytes.begin(), bytes.end());
}

// GoogleTest builds a new fixture for each test, so a test may add files or alter archives without
// affecting the others.
class ZipFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp() keeps the test body from running, so a machine without
        // these tools reports the missing program instead of a string of confusing mismatches.
        ASSERT_TRUE (tessivar::test::hasProgram ("zip"));
        ASSERT_TRUE (tessivar::test::hasProgram ("zipinfo"));
        ASSERT_TRUE (tessivar::test::hasProgram ("unzip"));

        // A pack like the cabinet pack: a configuration, 120 impulse responses, folders and
        // empty files, compressible and incompressible content.
        const std::string root = folder.file ("pack");
        // Counting what zip -r stores: three folders (irs, irs/sub and the empty one), four single
        // files and 120 numbered ones make the 127 entries that the tests expect. Adding a file
        // here changes that number and the 128 in the test that appends one.
        fs::create_directories (root + "/irs/sub");
        fs::create_directories (root + "/empty folder");
        writeFileBytes (root + "/Config.json", "{ \"IRs\": {}, \"Load\": {}, \"Render\": {} }\n");
        writeFileBytes (root + "/zero.bin", "");
        writeFileBytes (root + "/irs/sub/zero too.wav", "");
        writeFileBytes (root + "/noise.bin", makeContent (7, 100000, true));
        for (int i = 0; i < 120; ++i)
        {
            // The sizes below run through i * 37 % 3000: 0 for the first file, 2997 for number 81,
            // then 34 for number 82. One file in three is noise, which leaves 80 text-like ones.
            char name[64];
            std::snprintf (name, sizeof (name), "/irs/IR_%03d.wav", i);
            writeFileBytes (root + name,
                            makeContent (static_cast<uint32_t> (i), static_cast<size_t> (i * 37 % 3000), i % 3 == 0));
        }
    }

    /** Zips the pack with the given options ("-0", "-9", ...) and returns the archive's path. */
    std::string makeArchive (const std::string& options)
    {
        // The archive lies beside the pack folder, not in it, so zip does not meet its own output
        // while it walks the folder.
        const std::string archive = folder.file ("pack" + options + ".zip");
        // Changing into the folder first makes the stored names relative to it, such as
        // "irs/IR_001.wav". The error output is merged in so that the check below can show why zip
        // failed.
        const auto result = runCommand ("cd " + shellQuote (folder.file ("pack")) + " && zip -q -r " + options + " " +
                                        shellQuote (archive) + " . 2>&1");
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return archive;
    }

    TemporaryHome home;
    TemporaryFolder folder;
};
} // namespace

TEST_F (ZipFileTest, ListsAndExtractsWhatInfoZipWrote)
{
    // -0 stores everything, while -9 deflates what gets smaller, so both extraction paths see the
    // same content.
    for (const std::string options : { "-0", "-9" })
    {
        const std::string archive = makeArchive (options);
        // Declared before zip, hence destroyed after it: the bytes stay valid for as long as the
        // ZipFile exists.
        const std::vector<unsigned char> block = bytesOf (readFileBytes (archive));
        const ZipFile zip (block.data(), block.size());
        const std::vector<Listed> expected = zipinfo (archive);

        EXPECT_EQ (zip.getName().toStdString(), "IN_MEMORY_FILE");
        // These two are assertions because the loop indexes expected with the ZipFile's own entry
        // numbers. A differing count would read past the end of the vector.
        ASSERT_EQ (expected.size(), 127u) << options;
        ASSERT_EQ (zip.getNumEntries(), static_cast<int> (expected.size())) << options;
        int deflated = 0;
        std::string everything;
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const ZipFile::Entry& entry = *zip.getEntry (i);
            const Listed& listed = expected[size_t (i)];
            SCOPED_TRACE (options + " " + listed.name);
            EXPECT_EQ (entry.getIndex(), i);
            // Compares addresses: an entry has to refer back to this very ZipFile, not to an equal
            // one.
            EXPECT_EQ (&entry.getZipFile(), &zip);
            EXPECT_EQ (entry.getName().toStdString(), listed.name);
            EXPECT_EQ (entry.getMethod(), listed.method);
            EXPECT_EQ (entry.getCrc32(), listed.crc);
            EXPECT_EQ (entry.getCompressedSize(), listed.compressedSize);
            EXPECT_EQ (entry.getUncompressedSize(), listed.uncompressedSize);
            EXPECT_EQ (asZipinfoTime (entry.getTime()), listed.modified);
            EXPECT_TRUE (entry.getComment().isEmpty());
            deflated += entry.getMethod() == 8 ? 1 : 0;

            // Starts out as a failure, so the success checked below has to come from the
            // extraction.
            Vantor::Result result (false, "", 0);
            const std::string content = extract (zip, i, &result);
            EXPECT_TRUE (result.isOk());
            EXPECT_EQ (result.getMessage().toStdString(), "OK");
            EXPECT_EQ (content.size(), listed.uncompressedSize);
            everything += content;
        }
        // With -9 most of the 80 text-like files shrink and are deflated, whereas noise, empty
        // files and folders stay stored. The limit of 60 leaves room for tiny files that do not
        // gain. With -0 the count is 0, so both sides are false.
        EXPECT_EQ (deflated > 60, options == "-9");

        // unzip -p prints every entry in directory order: the same bytes as ours, end to end.
        const auto unzipped = runCommand ("unzip -p " + shellQuote (archive));
        EXPECT_EQ (unzipped.exitCode, 0);
        // The size is compared separately, and the content through EXPECT_TRUE, so that a mismatch
        // does not print the whole binary output.
        EXPECT_EQ (unzipped.output.size(), everything.size());
        EXPECT_TRUE (unzipped.output == everything) << "extracted bytes differ from unzip -p";

        // And one entry on its own.
        const auto config = runCommand ("unzip -p " + shellQuote (archive) + " Config.json");
        EXPECT_EQ (extract (zip, zip.getEntry (String ("Config.json"))->getIndex()), config.output);
    }
}

TEST_F (ZipFileTest, LookupsAndBadIndices)
{
    const std::string archive = makeArchive ("-9");
    const std::vector<unsigned char> block = bytesOf (readFileBytes (archive));
    const ZipFile zip (block.data(), block.size());

    const ZipFile::Entry* config = zip.getEntry (String ("Config.json"));
    ASSERT_NE (config, nullptr);
    EXPECT_EQ (extract (zip, config->getIndex()), "{ \"IRs\": {}, \"Load\": {}, \"Render\": {} }\n");
    // Lookup is case-sensitive: the entry is called "Config.json".
    EXPECT_EQ (zip.getEntry (String ("config.json")), Vantor::OptionalPointer<ZipFile::Entry>::empty);
    EXPECT_EQ (zip.getEntry (String ("")), nullptr);
    EXPECT_EQ (zip.getEntry (String()), nullptr);
    EXPECT_EQ (zip.getEntry (String ("IR_001.wav")), nullptr); // the folder part belongs to the name
    ASSERT_NE (zip.getEntry (String ("irs/IR_001.wav")), nullptr);
    // Folders are entries too and are found under their name with the trailing slash.
    EXPECT_NE (zip.getEntry (String ("irs/")), nullptr);

    // One below the range, one past its end and a number far outside it. Each must be refused
    // before anything reaches the stream, which the size of out confirms.
    for (int bad : { -1, zip.getNumEntries(), 1 << 30 })
    {
        HeapBlock<unsigned char> out;
        MemoryOutputStream stream (out);
        const auto result = zip.extractEntryTo (bad, stream);
        EXPECT_FALSE (result.isOk());
        EXPECT_EQ (result.getMessage().toStdString(), "KO");
        EXPECT_EQ (result.getCode(), 0);
        EXPECT_EQ (out.getSize(), 0);
    }

    // An empty entry succeeds and writes nothing; the same entry twice gives the same bytes.
    const ZipFile::Entry* zero = zip.getEntry (String ("zero.bin"));
    ASSERT_NE (zero, nullptr);
    Vantor::Result result (false, "", 0);
    EXPECT_EQ (extract (zip, zero->getIndex(), &result), "");
    EXPECT_TRUE (result.isOk());
    const int noise = zip.getEntry (String ("noise.bin"))->getIndex();
    EXPECT_EQ (extract (zip, noise), extract (zip, noise));
    // Comparing two extractions would not notice the same mistake made twice, so the content is
    // also checked against the arguments used in SetUp().
    EXPECT_EQ (extract (zip, noise), makeContent (7, 100000, true));
}

TEST_F (ZipFileTest, ArchiveCommentAndEntriesAddedLater)
{
    const std::string archive = makeArchive ("-9");
    writeFileBytes (folder.file ("late.txt"), "added later\n");
    ASSERT_EQ (runCommand ("cd " + shellQuote (folder.path()) + " && zip -q -0 " + shellQuote (archive) + " late.txt")
                   .exitCode,
               0);
    // The archive comment is stored after the fixed part of the end record, which therefore no
    // longer occupies the last 22 bytes. The reader has to search backwards for its signature.
    ASSERT_EQ (runCommand ("echo 'an archive comment' | zip -q -z " + shellQuote (archive)).exitCode, 0);

    const std::vector<unsigned char> block = bytesOf (readFileBytes (archive));
    const ZipFile zip (block.data(), block.size());
    ASSERT_EQ (zip.getNumEntries(), 128);
    const ZipFile::Entry* late = zip.getEntry (String ("late.txt"));
    ASSERT_NE (late, nullptr);
    // Added with -0, so this entry is stored although the rest of the archive was made with -9.
    // The method has to be read for each entry.
    EXPECT_EQ (late->getMethod(), 0);
    EXPECT_EQ (extract (zip, late->getIndex()), "added later\n");
}

TEST_F (ZipFileTest, ForeignAndEmptyBlocksHaveNoEntries)
{
    // The strings that contain zero bytes are built with explicit lengths or counts, since a plain
    // literal would end at its first zero. The empty archive is 4 + 18 = 22 bytes, the size of an
    // end record without a comment.
    const std::vector<std::string> blocks = {
        "",
        "not a zip at all",
        makeContent (3, 5000, true),
        std::string ("PK\x05\x06", 4) + std::string (18, '\0'), // an empty archive
        std::string ("PK\x05\x06", 4) + std::string (6, '\0') + "\x01\x00\x01\x00" + std::string (8, '\xff'),
    };
    for (const auto& bytes : blocks)
    {
        const std::vector<unsigned char> block = bytesOf (bytes);
        const ZipFile zip (block.data(), block.size());
        EXPECT_EQ (zip.getNumEntries(), 0);
        HeapBlock<unsigned char> out;
        MemoryOutputStream stream (out);
        EXPECT_EQ (zip.extractEntryTo (0, stream).getMessage().toStdString(), "KO");
    }
    // A null pointer with a size that is not zero: checking the size alone would not be enough to
    // reject it.
    const ZipFile none (nullptr, 100);
    EXPECT_EQ (none.getNumEntries(), 0);
}

namespace
{
/** Offsets of the first central header and its local header in an archive. */
struct Layout
{
    size_t central = 0, local = 0;
};

// Follows the offsets that the format stores: the end record gives the central directory, whose
// first header gives the local header. The block must hold at least 22 bytes and a complete
// directory.
Layout layoutOf (const std::vector<unsigned char>& zip)
{
    // Holds just for archives without a comment, where the 22-byte end record comes last. The
    // check on 'P' reports a wrong position.
    const size_t eocd = zip.size() - 22;
    EXPECT_EQ (zip[eocd], 'P');
    // Little-endian: the bytes 10 01 00 00 (hex) give 0x110, that is 272. The top byte is widened
    // before its shift because a value of 0x80 or more, shifted by 24, does not fit an int.
    const size_t central =
        zip[eocd + 16] | (zip[eocd + 17] << 8) | (zip[eocd + 18] << 16) | (size_t (zip[eocd + 19]) << 24);
    const size_t local =
        zip[central + 42] | (zip[central + 43] << 8) | (zip[central + 44] << 16) | (size_t (zip[central + 45]) << 24);
    return { central, local };
}

// Writes the lowest byte first, as zip headers do: 4001 is 0x0FA1 and becomes A1 0F 00 00. The
// four bytes from at onwards must lie within the vector.
void put32 (std::vector<unsigned char>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t (i)] = static_cast<unsigned char> (value >> (8 * i));
}
} // namespace

TEST_F (ZipFileTest, SizesAndChecksumsThatLieAreRefused)
{
    // One deflated and one stored file, each alone in an archive.
    writeFileBytes (folder.file ("one.txt"), makeContent (11, 4000, false));
    for (const std::string options : { "-9", "-0" })
    {
        const std::string archive = folder.file ("one" + options + ".zip");
        ASSERT_EQ (runCommand ("cd " + shellQuote (folder.path()) + " && zip -q -X " + options + " " +
                               shellQuote (archive) + " one.txt")
                       .exitCode,
                   0);
        const std::vector<unsigned char> original = bytesOf (readFileBytes (archive));
        const Layout layout = layoutOf (original);

        struct Patch
        {
            const char* what;
            size_t offset; // in the central header
            uint32_t value;
        };
        // Offsets count from the start of the central header, and the local header keeps its true
        // values. The file has 4000 bytes, so 4001 and 3999 are the closest wrong sizes: they
        // catch a reader that stops at the declared length without noticing that the data goes on
        // or ends early.
        const Patch patches[] = {
            { "CRC", 16, 0x12345678 },
            { "compressed size beyond the block", 20, 0x7FFFFFF0 },
            { "uncompressed size far too large", 24, 0xFFFFFFF0 },
            { "uncompressed size one byte larger", 24, 4001 },
            { "uncompressed size one byte smaller", 24, 3999 },
            { "local header offset beyond the block", 42, 0x00FFFFFF },
            { "unknown method", 10, 0 }, // patched below
        };
        for (const auto& patch : patches)
        {
            std::vector<unsigned char> damaged = original;
            // The method field is two bytes wide. put32() would also overwrite the two bytes of
            // the modification time behind it, so both bytes are set by hand.
            if (patch.offset == 10)
            {
                damaged[layout.central + 10] = 12; // bzip2
                damaged[layout.central + 11] = 0;
            }
            else
            {
                put32 (damaged, layout.central + patch.offset, patch.value);
            }
            const ZipFile zip (damaged.data(), damaged.size());
            // The directory can still be listed, so the refusal has to come from the extraction.
            ASSERT_EQ (zip.getNumEntries(), 1) << patch.what;
            // Starts as a success, the opposite of what is expected. The output must also be
            // empty, even where the mismatch shows up after data has been decoded.
            Vantor::Result result (true, "", 0);
            EXPECT_TRUE (extract (zip, 0, &result).empty()) << options << " " << patch.what;
            EXPECT_EQ (result.getMessage().toStdString(), "KO") << options << " " << patch.what;
        }

        // A local header whose name length runs past the end.
        std::vector<unsigned char> damaged = original;
        // Bytes 26 and 27 of a local header hold the name length. 0xFFFF moves the start of the
        // data 65535 bytes on, far past the end of an archive of about 4000 bytes.
        damaged[layout.local + 26] = 0xFF;
        damaged[layout.local + 27] = 0xFF;
        const ZipFile zip (damaged.data(), damaged.size());
        Vantor::Result result (true, "", 0);
        EXPECT_TRUE (extract (zip, 0, &result).empty());
        EXPECT_EQ (result.getMessage().toStdString(), "KO");

        // And the untouched archive still extracts.
        const ZipFile intact (original.data(), original.size());
        // Shows that the refusals above were caused by the patches and not by the archive itself.
        EXPECT_EQ (extract (intact, 0), makeContent (11, 4000, false));
    }
}

TEST_F (ZipFileTest, TruncatedAndBitFlippedArchivesNeverReadOutside)
{
    writeFileBytes (folder.file ("a.txt"), makeContent (1, 300, false));
    writeFileBytes (folder.file ("b.bin"), makeContent (2, 200, true));
    const std::string archive = folder.file ("small.zip");
    ASSERT_EQ (
        runCommand ("cd " + shellQuote (folder.path()) + " && zip -q -X -9 " + shellQuote (archive) + " a.txt b.bin")
            .exitCode,
        0);
    const std::string original = readFileBytes (archive);
    const std::map<std::string, std::string> contents = { { "a.txt", makeContent (1, 300, false) },
                                                          { "b.bin", makeContent (2, 200, true) } };

    // Whatever the damage: no entries, or entries whose extraction fails or gives the true bytes.
    const auto check = [&] (const std::vector<unsigned char>& block, const std::string& what)
    {
        const ZipFile zip (block.data(), block.size());
        // The assertion leaves just the lambda, so the loops below carry on with the next damaged
        // block.
        ASSERT_LE (zip.getNumEntries(), 2) << what;
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            Vantor::Result result (false, "", 0);
            const std::string content = extract (zip, zip.getEntry (i)->getIndex(), &result);
            if (!result.isOk())
                continue;
            // A flipped bit may have changed the name, in which case there is no known content to
            // compare with.
            const auto known = contents.find (zip.getEntry (i)->getName().toStdString());
            if (known != contents.end())
            {
                EXPECT_TRUE (content == known->second) << what;
            }
        }
    };

    // Covers each length from 0 to one byte short of the whole. The vector is built at exactly
    // that length, so the missing bytes are not in memory behind it.
    for (size_t length = 0; length < original.size(); ++length)
    {
        const std::vector<unsigned char> truncated (original.begin(), original.begin() + long (length));
        check (truncated, "truncated to " + std::to_string (length));
    }
    // One bit at a time, across headers, data and end record. A CRC-32 detects any single flipped
    // bit in the content, while a flip in a field such as the time may leave the extraction
    // successful. That is why check() accepts both outcomes.
    for (size_t at = 0; at < original.size(); ++at)
        for (int bit = 0; bit < 8; ++bit)
        {
            std::vector<unsigned char> flipped = bytesOf (original);
            flipped[at] ^= static_cast<unsigned char> (1 << bit);
            check (flipped, "bit " + std::to_string (bit) + " of byte " + std::to_string (at));
        }
}

} // namespace ZipFileTestFile
