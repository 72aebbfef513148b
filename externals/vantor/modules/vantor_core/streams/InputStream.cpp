/*
 * Builds text and whole-stream operations on a stream's own read and position queries. Work starts
 * at the current position and consumes what it reads, except in the UTF-8 test, which puts the
 * position back. Line reading may also step back by one byte, so both need a stream that accepts
 * backward seeks.
 */
#include "vantor_core/streams/InputStream.h"

#include "vantor_core/text/Encoding.h"

#include <algorithm>
#include <limits>

namespace Vantor
{

String InputStream::readAsString (int64_t count)
{
    if (count <= 0)
        return String::empty;

    HeapBlock<char> buffer (count + 1);
    read (buffer.getData(), count);
    return String (buffer.getData());
}

String InputStream::readNextLineAsString()
{
    HeapBlock<char> line (64);
    int64_t length = 0;

    for (;;)
    {
        char c = 0;
        if (read (&c, 1) != 1 || c == 0 || c == '\n')
            break;

        // A lone '\r' ends a line too, so one byte is read ahead and, unless it is '\n', given
        // back. "a\rb" yields "a", then "b".
        if (c == '\r')
        {
            char following = 0;
            if (read (&following, 1) == 1 && following != '\n')
                setPosition (getPosition() - 1);
            break;
        }

        // Doubles up to 1 MiB, then adds 1 MiB at a time: 64, 128, 256 and so on.
        if (length == line.getSize())
            line.resize (std::min (line.getSize() * 2, line.getSize() + 1048576), false);
        line.getData()[length++] = c;
    }

    String text;
    text.parseRawData (line.getData(), 0, length);
    return text;
}

String InputStream::readEntireStreamAsString()
{
    const int64_t total = getTotalLength();
    // A negative total is passed on unchanged, and readAsString turns it into the empty text.
    return readAsString (total < 0 ? total : total - getPosition());
}

bool InputStream::readEntireStreamIntoBuffer (HeapBlock<unsigned char>& block, int maxChunk)
{
    if (maxChunk <= 0)
        return false;

    while (!isExhausted())
    {
        const int64_t remaining = getTotalLength() - getPosition();
        const int64_t chunk = std::min<int64_t> (remaining, maxChunk);
        if (chunk <= 0)
            break;

        const int64_t start = block.getSize();
        block.resize (start + chunk);
        const int64_t got = std::max<int64_t> (read (block.getData() + start, chunk), 0);
        // The block is cut back to the bytes that arrived. A partial read goes round again; only a
        // read of nothing gives up.
        if (got < chunk)
        {
            block.resize (start + got);
            if (got == 0)
                return false;
        }
    }
    return true;
}

bool InputStream::isEntireStreamAValidString()
{
    const int64_t start = getPosition();
    const int64_t count = getTotalLength() - start;
    if (count <= 0)
        return true;
    // isValid takes its length as an int, so longer content is refused before anything is read.
    if (count > std::numeric_limits<int>::max())
        return false;

    HeapBlock<char> bytes (count);
    const int64_t got = std::max<int64_t> (read (bytes.getData(), count), 0);
    setPosition (start);
    return UTF8Encoding::isValid (bytes.getData(), static_cast<int> (got), false);
}

} // namespace Vantor
