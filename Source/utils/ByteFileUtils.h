#pragma once

#include "vantor_core/memory/HeapBlock.h"

#include <juce_core/juce_core.h>

/** Raw bytes between files, byte blocks and text. No state, no lock: each call works on its arguments alone. */
namespace ByteFileUtils
{

/** Writes the block's bytes to the file through a 16384-byte buffered stream: appended after the present content, or
    with truncate as the file's whole content (the file is cut to 0 first, in place). A missing file is created, a
    missing folder is not. Fails with the stream's own error when the cut fails (a file that cannot be opened, with
    truncate) and with "Error writing file: " + the full path when the write fails. */
juce::Result writeToFile (const juce::File& file, const Vantor::HeapBlock<unsigned char>& data, bool truncate);

/** Replaces the block with the file's bytes: sized to the file, at most that many bytes read into it (a file that
    grows meanwhile is not read past the block). A missing file gives an empty block; bytes that cannot be read stay
    as the resize left them. */
void readFromFile (const juce::File& file, Vantor::HeapBlock<unsigned char>& data);

/** The block's bytes as UTF-8 text; a zero byte ends the text, and a byte that is not part of a well-formed UTF-8
    character reads as U+FFFD. */
juce::String parseByteBlock (const Vantor::HeapBlock<unsigned char>& data);

/** Replaces the block with the text's UTF-8 bytes, without a terminating zero. */
void copyIntoByteBlock (const juce::String& text, Vantor::HeapBlock<unsigned char>& data);

} // namespace ByteFileUtils
