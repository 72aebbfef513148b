#pragma once

#include "vantor_core/misc/Result.h"
#include "vantor_core/text/String.h"

#include <cstdint>

namespace Vantor
{

/** A sink of bytes with a position and a status.

    The status starts as "OK" and holds the last failure (the system's error text); a later
    success never resets it. Text is written as UTF-8 without byte-order mark, each "\n" that
    does not follow a "\r" written as "\r\n". */
class OutputStream
{
public:
    OutputStream();
    virtual ~OutputStream();

    /** Writes length bytes; true when all of them were accepted. */
    virtual bool write (const void* source, int64_t length) = 0;

    /** Pushes waiting bytes to their destination; false when that failed (see getStatus). */
    virtual bool flush() = 0;

    virtual int64_t getPosition() const = 0;
    virtual bool setPosition (int64_t position) = 0;

    /** Flushes and ends the stream; false when anything written failed to arrive. */
    virtual bool close();

    /** The text as UTF-8 (asUTF16 false) or as 16-bit little-endian units (asUTF16 true, with
        the mark FF FE first when withByteOrderMark is set); a "\n" that does not follow a
        "\r" gets one first. False at the first failed write. */
    virtual bool write (const String& text, bool asUTF16, bool withByteOrderMark);

    /** The text as UTF-8 (the form above with both flags false). */
    virtual bool write (const String& text);

    /** The value's bytes as they lie in memory (little-endian). */
    virtual bool write (bool value);
    virtual bool write (short value);
    virtual bool write (unsigned short value);
    virtual bool write (int value);
    virtual bool write (unsigned int value);
    virtual bool write (long long value);
    virtual bool write (unsigned long long value);
    virtual bool write (float value);
    virtual bool write (double value);
    virtual bool write (char value);
    virtual bool write (unsigned char value);
    virtual bool write (wchar_t value);

    /** The bytes up to the terminator, unchanged. */
    virtual bool write (const char* text);

    /** The value as text: "true"/"false"; integers in decimal (a wchar_t as its number);
        floating point with six decimals (zero as "0"); a char as the character whose code
        point is its byte value. */
    virtual OutputStream& operator<< (bool value);
    virtual OutputStream& operator<< (short value);
    virtual OutputStream& operator<< (unsigned short value);
    virtual OutputStream& operator<< (int value);
    virtual OutputStream& operator<< (unsigned int value);
    virtual OutputStream& operator<< (long long value);
    virtual OutputStream& operator<< (unsigned long long value);
    virtual OutputStream& operator<< (float value);
    virtual OutputStream& operator<< (double value);
    virtual OutputStream& operator<< (char value);
    virtual OutputStream& operator<< (unsigned char value);
    virtual OutputStream& operator<< (wchar_t value);
    virtual OutputStream& operator<< (const char* text);
    virtual OutputStream& operator<< (const String& text);

    /** "OK", or the last failure. */
    const Result& getStatus() const noexcept { return status; }

protected:
    /** Records a failure with the system's text for the error number. */
    void failWithError (int errorNumber);

    Result status;

private:
    template <typename Value>
    bool writeValue (Value value)
    {
        return write (static_cast<const void*> (&value), static_cast<int64_t> (sizeof (Value)));
    }

    bool writeUTF16 (const String& text, bool withByteOrderMark);
};

} // namespace Vantor
