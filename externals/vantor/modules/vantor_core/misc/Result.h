#pragma once

#include "vantor_core/text/String.h"

namespace Vantor
{

/** The outcome of an operation that can be refused or can fail: success with the message "OK",
    or failure with the reason. The code is 0 in every Result the system builds. */
class Result
{
public:
    /** The message shares its buffer. */
    Result (bool ok, const String& message, int code);

    Result (const Result& other);
    Result& operator= (const Result& other);
    ~Result();

    /** ok true, "OK", code 0. */
    static Result success();

    /** ok false, the reason, code 0. */
    static Result failure (const String& reason);

    bool isOk() const noexcept { return ok; }
    int getCode() const noexcept { return code; }
    const String& getMessage() const noexcept { return message; }

private:
    bool ok;
    int32_t code;
    String message;
};

} // namespace Vantor
