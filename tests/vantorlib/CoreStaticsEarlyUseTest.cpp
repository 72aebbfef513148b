// Reads the core's static values from this unit's own static initialisation, before main and in no defined order
// relative to the unit that defines them: they must already hold their values then.

#include "VantorLib/core/File.h"
#include "VantorLib/core/Result.h"
#include "VantorLib/core/String.h"
#include "VantorLib/core/Variant.h"

#include <gtest/gtest.h>

#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace CoreStaticsEarlyUseTestFile
{

using namespace VantorLib;

namespace
{
struct EarlyReadings
{
    EarlyReadings()
        : nullIsNull (String::null.isNull()), emptyIsEmpty (String::empty.isEmpty()), emptyCopy (String::empty),
          separator (File::separatorString), nullFile (File::null), variantIsNull (Variant::null.isNull()),
          okIsOk (Result::OK.isOk()), okMessage (Result::OK.getMessage()), koIsOk (Result::KO.isOk()),
          koMessage (Result::KO.getMessage()),
          joined (String ("a") + File::separatorString + String::empty + String ("b"))
    {
    }

    bool nullIsNull;
    bool emptyIsEmpty;
    String emptyCopy;
    String separator;
    File nullFile;
    bool variantIsNull;
    bool okIsOk;
    String okMessage;
    bool koIsOk;
    String koMessage;
    String joined;
};

const EarlyReadings early;
} // namespace

TEST (VantorLibCoreStatics, HoldTheirValuesDuringOtherUnitsStaticInitialisation)
{
    EXPECT_TRUE (early.nullIsNull);
    EXPECT_TRUE (early.emptyIsEmpty);
    EXPECT_TRUE (early.emptyCopy.isEmpty());
    ASSERT_FALSE (early.separator.isNull());
    EXPECT_EQ (std::string (early.separator.toUTF8()), "/");
    EXPECT_TRUE (early.nullFile.getFullPathName().isNull());
    EXPECT_TRUE (early.variantIsNull);
    EXPECT_TRUE (early.okIsOk);
    EXPECT_TRUE (early.okMessage == String ("OK"));
    EXPECT_FALSE (early.koIsOk);
    EXPECT_TRUE (early.koMessage == String ("KO"));
    EXPECT_EQ (std::string (early.joined.toUTF8()), "a/b");
}

TEST (VantorLibCoreStatics, SharedStaticTextsSurviveEveryRelease)
{
    // Copies of a static text share its buffer; releasing all of them never frees it.
    const auto* buffer = String::empty.getBuffer();
    {
        String a (String::empty), b (a), c (Result::OK.getMessage());
        EXPECT_EQ (a.getBuffer(), buffer);
    }
    EXPECT_TRUE (String::empty.isEmpty());
    EXPECT_EQ (String::empty.getBuffer(), buffer);
    EXPECT_TRUE (Result::OK.getMessage() == String ("OK"));
}

} // namespace CoreStaticsEarlyUseTestFile
