#pragma once

#include "vantor_core/text/String.h"

namespace Vantor
{

/** A String constant over static bytes that no code builds and nothing destroys.

    It is constant-initialised, so other static objects may use it before any code runs and after
    every other static object is gone; its buffer carries a permanent holder, so copies of the text
    never free it. Declare it constinit at namespace scope over bytes that live as long as the
    program, and hand out text.

    @code
    constinit char separatorBytes[] = "/";
    constinit PermanentString separator{ separatorBytes, 1 };
    constinit const String& File::separatorString = separator.text;
    @endcode */
struct PermanentString
{
    /** The bytes (terminated UTF-8) and their length in code points. */
    constexpr PermanentString (char* bytes, long long numCharacters) noexcept
        : buffer (bytes, 1), text (&buffer, numCharacters)
    {
    }

    ~PermanentString() {}

    PermanentString (const PermanentString&) = delete;
    PermanentString& operator= (const PermanentString&) = delete;

    union
    {
        UTF8CharPointer buffer;
    };
    union
    {
        String text;
    };
};

} // namespace Vantor
