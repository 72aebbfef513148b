#pragma once

#include "VantorLib/core/String.h"

#include <cstdint>
#include <utility>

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

    constexpr Result (bool wasSuccessful, int resultCode, String&& resultMessage) noexcept
        : success (wasSuccessful), code (resultCode), message (std::move (resultMessage))
    {
    }

    bool isOk() const noexcept { return success; }
    int getCode() const noexcept { return code; }
    const String& getMessage() const noexcept { return message; }

    /** (success, 0, "OK") and (failure, 0, "KO"); constant-initialised and never destroyed. */
    static const Result& OK;
    static const Result& KO;

private:
    bool success;
    int32_t code;
    String message;
};

} // namespace VantorLib
