/*
 * Checks a buffered file output stream by writing through it and looking at the file with separate
 * helpers. In text a lone LF turns into CRLF, numbers have a text and a binary form, and failures
 * show in return values and the status. Written bytes may wait in the buffer, so a test closes,
 * flushes or destroys the stream before it compares contents; until then the file size shows how
 * much has left the buffer.
 */
#include "FileTestSupport.h"

#include "vantor_core/files/File.h"
#include "vantor_core/streams/FileOutputStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace StreamFileOutputTestFile
{

using tessivar::test::readFileBytes;
using tessivar::test::runCommand;
using tessivar::test::runWithFileSizeLimit;
using tessivar::test::shellQuote;
using tessivar::test::TemporaryFolder;
using tessivar::test::TemporaryHome;
using tessivar::test::writeFileBytes;
using Vantor::File;
using Vantor::FileOutputStream;
using Vantor::String;
namespace fs = std::filesystem;

namespace
{
File fileAt (const std::string& path)
{
    return File (String (path.c_str()));
}

/** Mixed line ends, lone CRs, multi-byte characters and a long run. (Not a CR right before a
    CRLF: unix2dos adds a CR there, where the rule keeps the lone CR as it is; see below.) */
std::string sampleText()
{
    // A lone LF gains a CR, while CRLF and lone CR stay: "a\nb\r\nc\rd\n" has to become
    // "a\r\nb\r\nc\rd\r\n".
    std::string text = "a\nb\r\nc\rd\n\n\r\rx\r\n\rend\n\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\n";
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string (i) + (i % 7 == 0 ? "\r\n" : "\n");
    return text + "no newline at the end";
}

/** What unix2dos makes of the bytes. */
std::string unix2dos (const TemporaryFolder& folder, const std::string& bytes)
{
    writeFileBytes (folder.file ("unix.txt"), bytes);
    // -f converts even input that the tool takes for binary, and -n writes to the second name and
    // leaves the first file alone.
    const auto result = runCommand ("unix2dos -f -n " + shellQuote (folder.file ("unix.txt")) + " " +
                                    shellQuote (folder.file ("dos.txt")) + " 2>/dev/null");
    EXPECT_EQ (result.exitCode, 0);
    return readFileBytes (folder.file ("dos.txt"));
}

class StreamFileOutput : public ::testing::Test
{
protected:
    TemporaryHome home;
    TemporaryFolder folder;
};
} // namespace

TEST_F (StreamFileOutput, TextIsWrittenAsUnix2dosWritesIt)
{
    ASSERT_TRUE (tessivar::test::hasProgram ("unix2dos"));
    const std::string text = sampleText();
    const std::string expected = unix2dos (folder, text);
    // Makes sure the reference really was converted; otherwise a stream that adds no CR could
    // pass.
    ASSERT_GT (expected.size(), text.size());

    // Every buffer size gives the same bytes: unbuffered, tiny, odd and the callers' 16384.
    for (int64_t bufferSize : { 0, 1, 7, 4096, 16384 })
    {
        const std::string path = folder.file ("out" + std::to_string (bufferSize) + ".txt");
        writeFileBytes (path, "old content that must go");
        {
            FileOutputStream stream (fileAt (path), bufferSize);
            // Opening keeps the old content and starts at its end, so it has to be cut off first.
            ASSERT_TRUE (stream.truncateEntireFileContent().isOk());
            EXPECT_TRUE (stream.write (String (text.c_str())));
            EXPECT_TRUE (stream.close());
            EXPECT_TRUE (stream.getStatus().isOk());
        }
        const std::string written = readFileBytes (path);
        // The form with both ends stops at the shorter text, so files of different length can be
        // compared too.
        const auto difference = std::mismatch (written.begin(), written.end(), expected.begin(), expected.end());
        EXPECT_TRUE (written == expected)
            << "buffer " << bufferSize << ": sizes " << written.size() << " and " << expected.size()
            << ", first difference at " << (difference.first - written.begin());
    }

    // The C-string form follows the same rule; a lone CR before a CRLF stays as it is.
    {
        // No close here: the destructor at the end of the block has to write the waiting bytes
        // before the file is read.
        FileOutputStream stream (fileAt (folder.file ("c.txt")), 16384);
        EXPECT_TRUE (stream.write ("x\ny\r\n\r\r\n"));
    }
    EXPECT_EQ (readFileBytes (folder.file ("c.txt")), "x\r\ny\r\n\r\r\n");
}

TEST_F (StreamFileOutput, AppendsToAnExistingFileUntilTruncated)
{
    const std::string path = folder.file ("existing.bank");
    writeFileBytes (path, std::string (500, 'o'));

    FileOutputStream stream (fileAt (path), 16384);
    EXPECT_EQ (stream.getPosition(), 500);
    EXPECT_TRUE (stream.write ("tail"));
    EXPECT_EQ (stream.getPosition(), 504);

    // Must also do away with "tail", which may still wait in the buffer; if it survived, the file
    // would end up as more than "new".
    const auto truncated = stream.truncateEntireFileContent();
    EXPECT_TRUE (truncated.isOk());
    EXPECT_EQ (stream.getPosition(), 0);
    EXPECT_EQ (fs::file_size (path), 0u);

    EXPECT_TRUE (stream.write ("new"));
    EXPECT_TRUE (stream.close());
    EXPECT_EQ (readFileBytes (path), "new");
}

TEST_F (StreamFileOutput, MissingFilesAndFolders)
{
    const std::string path = folder.file ("created.bank");
    {
        FileOutputStream stream (fileAt (path), 16384);
        EXPECT_TRUE (stream.isOpen());
        EXPECT_EQ (stream.getPosition(), 0);
    }
    // umask can only be read by setting it, so the old value is put back at once. With a mask of
    // 022 the file gets 0644, with 077 it gets 0600.
    const mode_t mask = ::umask (022);
    ::umask (mask);
    struct stat info;
    ASSERT_EQ (::stat (path.c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0644u & ~mask);

    FileOutputStream orphan (fileAt (folder.file ("no/such/folder/x.bank")), 16384);
    EXPECT_FALSE (orphan.isOpen());
    EXPECT_FALSE (orphan.getStatus().isOk());
    EXPECT_EQ (orphan.getStatus().getMessage().toStdString(), std::strerror (ENOENT));
    const auto truncated = orphan.truncateEntireFileContent();
    EXPECT_FALSE (truncated.isOk());
    EXPECT_EQ (truncated.getMessage().toStdString(), std::strerror (ENOENT));
    EXPECT_TRUE (orphan.write ("kept in the buffer")); // accepted, but it can never arrive...
    EXPECT_FALSE (orphan.close());                     // ...which close reports
    EXPECT_FALSE (orphan.write (std::string (20000, 'x').data(), 20000));

    FileOutputStream onFolder (fileAt (folder.path()), 16384);
    EXPECT_FALSE (onFolder.isOpen());
    EXPECT_EQ (onFolder.getStatus().getMessage().toStdString(), std::strerror (EISDIR));
}

TEST_F (StreamFileOutput, BufferingBoundaries)
{
    const std::string path = folder.file ("buffered.bin");
    FileOutputStream stream (fileAt (path), 16384);

    const std::string ten (10, 't');
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (stream.write (ten.data(), 10));
    EXPECT_EQ (fs::file_size (path), 0u); // all waiting
    EXPECT_EQ (stream.getPosition(), 1000);

    const std::string large (20000, 'L');
    // The file gets 1000 + 20000 bytes; sent the other way round, the L bytes would stand before
    // the t bytes.
    EXPECT_TRUE (stream.write (large.data(), 20000)); // waiting bytes first, then straight through
    EXPECT_EQ (fs::file_size (path), 21000u);

    const std::string most (16000, 'm');
    EXPECT_TRUE (stream.write (most.data(), 16000));
    EXPECT_EQ (fs::file_size (path), 21000u);
    const std::string rest (384, 'r');
    EXPECT_TRUE (stream.write (rest.data(), 384)); // reaching exactly 16384 sends the waiting bytes
    // Only the 16000 earlier bytes have gone out, 21000 + 16000; the last 384 now wait themselves,
    // and the position counts them: 37000 + 384.
    EXPECT_EQ (fs::file_size (path), 37000u);
    EXPECT_EQ (stream.getPosition(), 37384);

    EXPECT_TRUE (stream.flush());
    EXPECT_EQ (fs::file_size (path), 37384u);

    // Moving back overwrites in place; a negative position is refused.
    EXPECT_TRUE (stream.setPosition (5));
    EXPECT_TRUE (stream.write ("XY"));
    EXPECT_TRUE (stream.close());
    const std::string written = readFileBytes (path);
    EXPECT_EQ (written.size(), 37384u);
    EXPECT_EQ (written.substr (0, 8), "tttttXYt");
    EXPECT_EQ (written.substr (1000, 3), "LLL");

    FileOutputStream again (fileAt (path), 16);
    EXPECT_FALSE (again.setPosition (-1));
    // After the refusal the position reads -1 and not the old one, unlike the input stream, which
    // clamps negative positions to 0.
    EXPECT_EQ (again.getPosition(), -1);
}

TEST_F (StreamFileOutput, NumbersAndTextForms)
{
    const std::string path = folder.file ("numbers.bin");
    {
        FileOutputStream stream (fileAt (path), 64);
        // In the text forms 1.5 and 2.25f get six decimals but 0.0 is just 0, bool gives a word,
        // wchar_t 65 its number and not a letter, and char 0xE9 is taken as a Latin-1 character
        // and becomes two UTF-8 bytes.
        stream << 1.5 << "|" << true << "|" << static_cast<wchar_t> (65) << "|" << -7 << "|" << 0.0 << "|"
               << static_cast<char> (0xE9) << "|" << 18446744073709551615ull << "|" << -9000000000ll << "|"
               << static_cast<unsigned short> (65535) << "|" << 2.25f << "|" << String ("s\n");
        // These write overloads put out the value's own bytes, lowest first, with 2, 4, 8 and 4
        // bytes here; the argument's type picks the width, so the casts matter.
        EXPECT_TRUE (stream.write (static_cast<short> (0x0102)));
        EXPECT_TRUE (stream.write (0x03040506));
        EXPECT_TRUE (stream.write (1.0));
        EXPECT_TRUE (stream.write (static_cast<wchar_t> (0x1F600)));
        EXPECT_TRUE (stream.close());
    }
    const std::string expectedText =
        "1.500000|true|65|-7|0|\xc3\xa9|18446744073709551615|-9000000000|65535|2.250000|s\r\n";
    const std::string bytes = readFileBytes (path);
    ASSERT_EQ (bytes.size(), expectedText.size() + 2 + 4 + 8 + 4);
    EXPECT_EQ (bytes.substr (0, expectedText.size()), expectedText);
    // The length is given because the bytes contain zeros, where a plain C string would end.
    // 0x0102 appears as 02 01, and 1.0 as six zero bytes, f0 and 3f.
    EXPECT_EQ (bytes.substr (expectedText.size()),
               std::string ("\x02\x01\x06\x05\x04\x03\x00\x00\x00\x00\x00\x00\xf0\x3f\x00\xf6\x01\x00", 18));
}

TEST_F (StreamFileOutput, Utf16Form)
{
    const std::string path = folder.file ("utf16.txt");
    {
        FileOutputStream stream (fileAt (path), 16384);
        EXPECT_TRUE (stream.write (String ("a\nb\r\n\xc3\xa9\xf0\x9f\x98\x80"), true, true));
    }
    // A byte order mark, then UTF-16 with the low byte first: the first LF gains a CR, the
    // accented letter takes one unit and the emoji a surrogate pair, d83d de00. That makes 2 + 7 *
    // 2 + 4 = 20 bytes.
    EXPECT_EQ (readFileBytes (path), std::string ("\xff\xfe"
                                                  "a\0\r\0\n\0b\0\r\0\n\0\xe9\0\x3d\xd8\x00\xde",
                                                  20));
}

TEST_F (StreamFileOutput, FailedWritesAreReportedAndShortWritesRetried)
{
    // The files may grow to 10000 bytes: like a disk that fills up in the middle of a write.
    const std::string direct = folder.file ("direct.bin");
    const std::string answer = runWithFileSizeLimit (10000,
                                                     [&]
                                                     {
                                                         FileOutputStream stream (fileAt (direct), 16384);
                                                         const std::string big (20000, 'b');
                                                         // More than the buffer holds, so it goes straight to
                                                         // the file. The system takes 10000 bytes, and just
                                                         // the follow-up write for the rest fails with EFBIG;
                                                         // without that retry the reason would stay unknown.
                                                         const bool written = stream.write (big.data(), 20000);
                                                         return std::string (written ? "written" : "refused") + "|" +
                                                                std::to_string (stream.getPosition()) + "|" +
                                                                stream.getStatus().getMessage().toStdString();
                                                     });
    EXPECT_EQ (answer, std::string ("refused|10000|") + std::strerror (EFBIG));
    EXPECT_EQ (fs::file_size (direct), 10000u); // the partial write was followed up, not dropped

    const std::string buffered = folder.file ("buffered.bin");
    const std::string closing = runWithFileSizeLimit (10000,
                                                      [&]
                                                      {
                                                          FileOutputStream stream (fileAt (buffered), 16384);
                                                          const std::string chunk (6000, 'c');
                                                          stream.write (chunk.data(), 6000);
                                                          stream.write (chunk.data(), 6000); // both wait in the buffer
                                                          // The 12000 waiting bytes first meet the limit of
                                                          // 10000 here, so close is the call that must report
                                                          // the failure.
                                                          const bool closed = stream.close();
                                                          return std::string (closed ? "closed" : "failed") + "|" +
                                                                 stream.getStatus().getMessage().toStdString();
                                                      });
    EXPECT_EQ (closing, std::string ("failed|") + std::strerror (EFBIG));
}

} // namespace StreamFileOutputTestFile
