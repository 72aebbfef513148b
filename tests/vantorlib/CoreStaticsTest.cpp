/*
 * Pins the values that the core's shared static objects hold once main runs, then checks that a
 * result keeps its message by sharing the string's buffer instead of copying the characters.
 * Buffer addresses and the reference count make that sharing visible.
 */
#include "VantorLib/core/File.h"
#include "VantorLib/core/Result.h"
#include "VantorLib/core/String.h"
#include "VantorLib/core/Variant.h"

#include <gtest/gtest.h>

#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace CoreStaticsTestFile
{

using namespace VantorLib;

TEST (VantorLibCoreStatics, Values)
{
    EXPECT_TRUE (Variant::null.isNull());

    EXPECT_EQ (std::string (File::separatorString.toUTF8()), "/");
    EXPECT_EQ (File::separatorString.length(), 1);
    EXPECT_TRUE (File::null.getFullPathName().isNull());

    EXPECT_TRUE (String::null.isNull());
    EXPECT_TRUE (String::empty.isEmpty());

    EXPECT_TRUE (Result::OK.isOk());
    EXPECT_EQ (Result::OK.getCode(), 0);
    EXPECT_TRUE (Result::OK.getMessage() == String ("OK"));

    EXPECT_FALSE (Result::KO.isOk());
    // OK and KO both carry code 0, so success is told by isOk() and not by the code.
    EXPECT_EQ (Result::KO.getCode(), 0);
    EXPECT_TRUE (Result::KO.getMessage() == String ("KO"));
}

TEST (VantorLibCoreStatics, ResultsAndFilesHoldSharedTexts)
{
    const String message ("Metadata locked");
    const Result refused (false, 0, message);
    EXPECT_FALSE (refused.isOk());
    EXPECT_EQ (refused.getMessage().getBuffer(), message.getBuffer());

    const Result copy (refused);
    EXPECT_EQ (copy.getMessage().getBuffer(), message.getBuffer());
    // Three strings hold the one buffer: message, the text in refused and the text in copy.
    EXPECT_EQ (message.getBuffer()->getReferenceCount(), 3);

    const File file (String ("/tmp") + File::separatorString + String ("ir.wav"));
    EXPECT_EQ (std::string (file.getFullPathName().toUTF8()), "/tmp/ir.wav");
}

} // namespace CoreStaticsTestFile
