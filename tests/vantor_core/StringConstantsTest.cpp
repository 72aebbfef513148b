#include "vantor_core/files/File.h"
#include "vantor_core/text/String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <type_traits>

// Everything below is local to this file (the test executables are built in batches).
namespace StringConstantsTestFile
{

using Vantor::File;
using Vantor::String;

namespace
{

/** Reads the constants while this file's static objects are built, before main, and again while
    they are destroyed after main: both constants are usable during the whole process. */
struct EarlyAndLateUser
{
    EarlyAndLateUser()
        : emptyWasReady (!String::empty.isNull() && String::empty.getCharPointer() != nullptr),
          nullWasReady (String::null.isNull()), copy (String::empty), separator (File::separatorString),
          joined (String ("a") + File::separatorString + "b")
    {
    }

    ~EarlyAndLateUser()
    {
        const String late = String::empty + "late" + File::separatorString;
        if (String::empty.isNull() || !String::null.isNull() || late.length() != 5)
            std::abort();
    }

    bool emptyWasReady;
    bool nullWasReady;
    String copy;
    String separator;
    String joined;
};

EarlyAndLateUser earlyUser;

} // namespace

TEST (StringConstants, ReadyBeforeOtherStaticObjects)
{
    EXPECT_TRUE (earlyUser.emptyWasReady);
    EXPECT_TRUE (earlyUser.nullWasReady);
    EXPECT_FALSE (earlyUser.copy.isNull());
    EXPECT_TRUE (earlyUser.copy.equals (String::empty));

    // The path separator is a constant of the same kind.
    ASSERT_FALSE (earlyUser.separator.isNull());
    EXPECT_STREQ (earlyUser.separator.getCharPointer(), "/");
    EXPECT_EQ (earlyUser.separator.length(), 1);
    EXPECT_STREQ (earlyUser.joined.getCharPointer(), "a/b");
}

// The array moves its elements with a plain byte copy, and zero-filled storage must read as a
// null String.
TEST (StringConstants, LayoutSuitsTheArray)
{
    static_assert (sizeof (String) == sizeof (void*) + sizeof (long long));
    static_assert (std::is_standard_layout_v<String>);

    alignas (String) unsigned char zeros[sizeof (String)] = {};
    const auto* zeroFilled = reinterpret_cast<const String*> (zeros);
    EXPECT_TRUE (zeroFilled->isNull());
    EXPECT_EQ (zeroFilled->length(), 0);
}

} // namespace StringConstantsTestFile
