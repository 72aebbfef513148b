/*
 * Collects text as bytes in one growing block and makes a String of them on request; both append()
 * overloads end in appendBytes(), the one place that enlarges the block and advances the length.
 */
#include "vantor_core/text/StringBuilder.h"

#include <cstring>

namespace Vantor
{

StringBuilder::StringBuilder() : bytes (128) {}

StringBuilder::~StringBuilder() = default;

StringBuilder& StringBuilder::append (const String& text, int offset)
{
    if (!text.isNull())
        append (text.getCharPointer(), offset);
    return *this;
}

StringBuilder& StringBuilder::append (const char* text, int offset)
{
    if (text == nullptr)
        return *this;

    const auto size = static_cast<long long> (std::strlen (text));
    const long long start = offset < 0 ? 0 : offset;
    if (start < size)
        appendBytes (text + start, size - start);
    return *this;
}

void StringBuilder::appendBytes (const char* text, long long numBytes)
{
    const long long needed = length + numBytes;
    const long long capacity = bytes.getSize();
    // Equality counts as full, because a zero must still follow the text: 128 bytes hold at most
    // 127 of text, and needing 128 gives 2 * 128 - 2 = 254, plus one for the terminator.
    if (needed >= capacity)
    {
        long long newCapacity = capacity > 1 ? 2 * capacity - 2 : 1;
        while (newCapacity < needed)
            newCapacity *= 2;
        bytes.resize (newCapacity + 1); // the added bytes are zero-filled
    }

    std::memcpy (bytes.getData() + length, text, static_cast<size_t> (numBytes));
    length = needed;
}

String StringBuilder::toString() const
{
    return String (bytes.getData());
}

} // namespace Vantor
