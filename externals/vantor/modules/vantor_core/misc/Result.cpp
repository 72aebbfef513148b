/*
 * Builds and copies outcome values: both factories pass through the one constructor, which stores
 * its arguments as given.
 */
#include "vantor_core/misc/Result.h"

namespace Vantor
{

Result::Result (bool isOk, const String& messageText, int codeValue)
    : ok (isOk), code (codeValue), message (messageText)
{
}

Result::Result (const Result& other) = default;

Result& Result::operator= (const Result& other)
{
    // Assigning a result to itself skips the member copies and leaves it as it was.
    if (this != &other)
    {
        ok = other.ok;
        code = other.code;
        message = other.message;
    }
    return *this;
}

Result::~Result() = default;

Result Result::success()
{
    return Result (true, "OK", 0);
}

Result Result::failure (const String& reason)
{
    return Result (false, reason, 0);
}

} // namespace Vantor
