#pragma once

#include "VantorLib/core/String.h"

namespace VantorLib
{

/** The outcome of an operation that can be refused: a success flag, a code and a message. The caller tests the
    success flag. */
class Result
{
public:
    Result (bool wasSuccessful, int resultCode, const String& resultMessage)
        : success (wasSuccessful), code (resultCode), message (resultMessage)
    {
    }

    bool isOk() const noexcept { return success; }
    int getCode() const noexcept { return code; }
    const String& getMessage() const noexcept { return message; }

    /** (success, 0, "OK") and (failure, 0, "KO"). */
    static const Result OK;
    static const Result KO;

private:
    bool success;
    int32_t code;
    String message;
};

} // namespace VantorLib
