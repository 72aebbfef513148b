/*
 * Keeps one line of text on disk, encrypted under a key derived from the file's path, with no
 * state held between calls. Reading goes through checking the file, loading all of it, decrypting
 * and testing the text; a failure at any of these steps gives nothing rather than an error.
 * Writing encrypts in memory first and then replaces the file in one step. Both directions build
 * the key from the full path, so a moved or renamed file no longer decrypts.
 */
#include "usage_reporting/SessionFile.h"

#include "utils/ByteFileUtils.h"
#include "utils/OutsideText.h"
#include "utils/SwapfieldServiceFolder.h"
#include "vantor_core/crypto/AES128Encryptor.h"
#include "vantor_core/files/AtomicFileWriter.h"
#include "vantor_core/files/PathText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SessionFile
{
namespace
{

/** The file's bytes when it is a regular file of a size the cipher can have come from; never blocks on a FIFO or a
    device. */
bool readCipherText (const juce::File& file, Vantor::HeapBlock<unsigned char>& data)
{
    // O_NONBLOCK lets the open return at once on a FIFO without a writer, so that the type check
    // below gets to refuse it.
    int fd = -1;
    do
        fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;

    bool ok = false;
    struct stat info;
    // Asked of the open descriptor, not the path, so the file checked is the file read. Padding
    // fills whole blocks: a 20-byte line gives 32 bytes, while a file of 30 is refused.
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size > 0 && info.st_size <= maximumSize
        && info.st_size % Vantor::AES128Encryptor::blockSize == 0)
    {
        data.resize (info.st_size);
        std::int64_t done = 0;
        // A read may return less than asked for. If the file shrank after fstat, read gives 0, the
        // loop ends early and ok stays false.
        while (done < data.getSize())
        {
            const ssize_t got = ::read (fd, data.getData() + done, static_cast<size_t> (data.getSize() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        ok = done == data.getSize();
    }
    ::close (fd);
    return ok;
}

} // namespace

void makeKey (const juce::File& file, Vantor::HeapBlock<unsigned char>& key)
{
    const juce::String path = file.getFullPathName();
    const juce::MD5 digest (path.toRawUTF8(), path.getNumBytesAsUTF8());
    ByteFileUtils::copyIntoByteBlock (digest.toHexString(), key);
    // The digest text has 32 characters; AES-128 takes a 16-byte key.
    key.resize (16);
}

std::optional<juce::String> readLine (const juce::File& file)
{
    Vantor::HeapBlock<unsigned char> cipherText;
    if (!readCipherText (file, cipherText))
        return std::nullopt;

    Vantor::HeapBlock<unsigned char> key;
    makeKey (file, key);
    Vantor::HeapBlock<unsigned char> plainText;
    Vantor::AES128Encryptor::decryptEBC (cipherText, plainText, key);
    // This test must come before parseByteBlock, which would turn invalid bytes into U+FFFD and
    // return garbage as a line.
    if (plainText.getSize() == 0
        || !OutsideText::isValidUtf8 (reinterpret_cast<const char*> (plainText.getData()),
                                      static_cast<std::size_t> (plainText.getSize())))
        return std::nullopt;
    return ByteFileUtils::parseByteBlock (plainText);
}

juce::Result writeLine (const juce::File& file, const juce::String& line)
{
    // Applies only to a file directly in the service folder; no other parent folder is created
    // here.
    if (file.getParentDirectory() == SwapfieldServiceFolder::location())
    {
        if (const juce::Result folder = SwapfieldServiceFolder::ensureExists(); folder.failed())
            return folder;
    }

    Vantor::HeapBlock<unsigned char> key;
    makeKey (file, key);
    Vantor::HeapBlock<unsigned char> plainText;
    ByteFileUtils::copyIntoByteBlock (line, plainText);
    Vantor::HeapBlock<unsigned char> cipherText;
    Vantor::AES128Encryptor::encryptEBC (plainText, cipherText, key);

    const Vantor::File target (Vantor::PathText::fromBytes (file.getFullPathName().toStdString()));
    const Vantor::Result written =
        Vantor::AtomicFileWriter::replaceWithData (target, cipherText.getData(), cipherText.getSize(), 0600);
    if (!written.isOk())
        return juce::Result::fail ("Error writing file: " + file.getFullPathName() + " ("
                                   + juce::String::fromUTF8 (written.getMessage().getCharPointer()) + ")");
    return juce::Result::ok();
}

} // namespace SessionFile
