#include "utils/ByteFileUtils.h"

#include "utils/OutsideText.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ByteFileUtils
{

juce::Result writeToFile (const juce::File& file, const Vantor::HeapBlock<unsigned char>& data, bool truncate)
{
    juce::FileOutputStream stream (file, 16384);
    if (truncate)
    {
        stream.setPosition (0);
        const juce::Result truncated = stream.truncate();
        if (truncated.failed())
            return truncated;
    }
    // An empty block has no storage to hand to the stream (it would copy from a null pointer).
    const bool written = data.getSize() > 0 ? stream.write (data.getData(), static_cast<size_t> (data.getSize()))
                                            : stream.openedOk();
    if (!written)
        return juce::Result::fail ("Error writing file: " + file.getFullPathName());
    return juce::Result::ok();
}

void readFromFile (const juce::File& file, Vantor::HeapBlock<unsigned char>& data)
{
    juce::FileInputStream stream (file);
    data.resize (file.getSize());
    // The block's own size bounds the read: the file may have grown since it was measured.
    const auto count = std::min<std::int64_t> (data.getSize(), std::numeric_limits<int>::max());
    if (count > 0 && stream.openedOk())
        stream.read (data.getData(), static_cast<int> (count));
}

juce::String parseByteBlock (const Vantor::HeapBlock<unsigned char>& data)
{
    // The text ends at the first zero byte; bytes that are not UTF-8 read as U+FFFD.
    const auto* bytes = reinterpret_cast<const char*> (data.getData());
    const auto size = static_cast<std::size_t> (std::max<std::int64_t> (data.getSize(), 0));
    const auto* end = size > 0 ? static_cast<const char*> (std::memchr (bytes, 0, size)) : nullptr;
    return OutsideText::fromUtf8 (bytes, end != nullptr ? static_cast<std::size_t> (end - bytes) : size);
}

void copyIntoByteBlock (const juce::String& text, Vantor::HeapBlock<unsigned char>& data)
{
    const auto count = static_cast<std::int64_t> (text.getNumBytesAsUTF8());
    data.resize (count);
    if (count > 0)
        std::memcpy (data.getData(), text.toRawUTF8(), static_cast<size_t> (count));
}

} // namespace ByteFileUtils
