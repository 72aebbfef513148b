#pragma once

#include "vantor_core/memory/HeapBlock.h"

#include <juce_cryptography/juce_cryptography.h>

#include <optional>

/** The encrypted session file: one line of text, AES-128 (ECB, PKCS#7) under a key made from the file's own path, so
    that a file can be read only at the path it was written to. Its privacy comes from its mode, 0600, in the
    service folder, 0700. */
namespace SessionFile
{

/** The largest session file that is read. */
inline constexpr std::int64_t maximumSize = 64 * 1024;

/** The key: the first 16 characters of the lower-case hexadecimal MD5 digest of the file's full path (UTF-8), as
    bytes. */
void makeKey (const juce::File& file, Vantor::HeapBlock<unsigned char>& key);

/** The decrypted line, or nothing: for a missing file, anything but a regular file, a size that is 0, not a multiple
    of 16 or over maximumSize, content that does not decrypt with this path's key, or text that is not UTF-8. */
std::optional<juce::String> readLine (const juce::File& file);

/** Replaces the file with the encrypted line, atomically and with mode 0600 (the old file stays on any failure).
    When the file lies in the service folder, that folder is made sure of first (created 0700 when missing). */
juce::Result writeLine (const juce::File& file, const juce::String& line);

} // namespace SessionFile
