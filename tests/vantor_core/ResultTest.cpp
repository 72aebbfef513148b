/*
 * Checks that a result keeps its flag, message and code through copying and assignment, and that
 * copies share the message buffer.
 */
#include "vantor_core/misc/Result.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace ResultTestFile
{

using Vantor::Result;
using Vantor::String;

TEST (Result, FieldsCopiesAndSharing)
{
    const String reason ("Routing Locked");
    // Code 0 goes with a failure here and with success below, so isOk tells them apart, not the
    // code.
    const Result failed (false, reason, 0);
    EXPECT_FALSE (failed.isOk());
    EXPECT_EQ (failed.getCode(), 0);
    EXPECT_EQ (failed.getMessage().getCharPointer(), reason.getCharPointer()); // shares the buffer

    Result copy (failed);
    EXPECT_FALSE (copy.isOk());
    EXPECT_EQ (copy.getMessage().getCharPointer(), reason.getCharPointer());

    copy = Result::success();
    EXPECT_TRUE (copy.isOk());
    EXPECT_STREQ (copy.getMessage().getCharPointer(), "OK");
    EXPECT_EQ (copy.getCode(), 0);

    const Result& alias = copy;
    // Source and target are one object here, so assignment must not give up its fields before
    // reading them.
    copy = alias; // self-assignment
    EXPECT_TRUE (copy.isOk());

    const Result other = Result::failure ("JSON root is not an Object.");
    EXPECT_FALSE (other.isOk());
    EXPECT_STREQ (other.getMessage().getCharPointer(), "JSON root is not an Object.");
    EXPECT_EQ (Result (true, "x", 5).getCode(), 5);
}

} // namespace ResultTestFile
