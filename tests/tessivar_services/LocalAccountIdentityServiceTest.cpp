/*
 * Exercises a service that watches the account file in the user's configuration folder and hands
 * out the e-mail and token found there. Each test sets up a temporary home before it asks for the
 * service, because an instance takes its path from there, and the instance lives only as long as
 * someone holds a share. A change of the file reaches callers through the getters, through
 * listeners called on the watcher thread, and through a separate e-mail view for the audio thread.
 * Tests either poll every 20 ms or slow the watcher to an hour and refresh by hand, so that they
 * know who sees a change first.
 */
#include "usage_reporting/LocalAccountIdentityService.h"
#include "usage_reporting/ServiceClock.h"

#include "AccountTestSupport.h"
#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalAccountIdentityServiceTestFile
{
using namespace tessivar::test;
using Kind = AccountIdentityService::Message::Kind;

// Linux lists each thread of the process as an entry of this folder, so comparing two counts shows
// whether a thread was started or ended in between.
int countThreads()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
        ++count;
    return count;
}

// The values go in without JSON escaping, so they must hold no quotes or backslashes.
std::string accountJson (const std::string& email, const std::string& token)
{
    return R"({"email": ")" + email + R"(", "token": ")" + token + R"("})";
}

TEST (LocalAccountIdentityService, ReadsTheAccountFileAndSignsOutOnAnythingElse)
{
    const std::string token = mintToken ("acct-read", secondsFromNow (3600)).toStdString();
    const std::string valid = accountJson ("reader@example.com", token);
    std::string padded = valid;
    // The spaces go in before the closing brace, where JSON allows them, so only the size can
    // decide about this file and the one a byte longer.
    padded.insert (padded.size() - 1, std::string (64 * 1024 - valid.size(), ' ')); // exactly 64 KiB
    // Only root can give a file to another user. Without that right the last case leaves an
    // ordinary private file and expects its e-mail.
    const bool root = ::geteuid() == 0;

    struct Case
    {
        const char* what;
        std::function<void()> write;
        std::string email; // empty: signed out
        // Expected only for files that are open to others or owned by another user. A file refused
        // for its content, size or kind does not print the line.
        bool notPrivateLine;
    };
    const Case cases[] = {
        { "a private object", [&] { writeAccountBytes (valid); }, "reader@example.com", false },
        { "no file", [] {}, "", false },
        { "not JSON", [] { writeAccountBytes ("{\"email\": \"reader@example.com\""); }, "", false },
        { "an array", [] { writeAccountBytes ("[\"reader@example.com\"]"); }, "", false },
        { "an empty e-mail", [&] { writeAccountBytes (accountJson ("", token)); }, "", false },
        { "an e-mail that is a number", [] { writeAccountBytes (R"({"email": 5, "token": "t"})"); }, "", false },
        { "bytes that are not UTF-8", [] { writeAccountBytes ("{\"email\": \"r\xff@example.com\"}"); }, "", false },
        { "a token that is no JWT", [] { writeAccountBytes (accountJson ("reader@example.com", "not a token")); },
          "reader@example.com", false },
        { "an e-mail holding |", [&] { writeAccountBytes (accountJson ("a|b@example.com", token)); }, "a|b@example.com",
          false },
        { "exactly 64 KiB", [&] { writeAccountBytes (padded); }, "reader@example.com", false },
        { "64 KiB and one byte", [&] { writeAccountBytes (padded + " "); }, "", false },
        { "1 MB", [&] { writeAccountBytes (valid + std::string (1000000, ' ')); }, "", false },
        { "mode 0644", [&] { writeAccountBytes (valid, 0644); }, "", true },
        { "mode 0640", [&] { writeAccountBytes (valid, 0640); }, "", true },
        { "a folder", [] { ASSERT_TRUE (accountFile().createDirectory()); }, "", false },
        { "a FIFO",
          []
          {
              // Opening a FIFO for reading can block until a writer comes, so the case also shows
              // that the service does not hang on one.
              ASSERT_TRUE (accountFile().getParentDirectory().createDirectory());
              ASSERT_EQ (::mkfifo (accountFile().getFullPathName().toRawUTF8(), 0600), 0);
          },
          "", false },
        { "another user's file",
          [&]
          {
              writeAccountBytes (valid);
              if (root)
              {
                  ASSERT_EQ (::chown (accountFile().getFullPathName().toRawUTF8(), 65534, 65534), 0);
              }
          },
          root ? "" : "reader@example.com", root },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Comes before the write and the service, which both find the account file through it. A
        // new home for each case also means that no file is left from the case before.
        TemporaryHome home;
        c.write();
        AccountOutputCapture capture ({ "reader@example.com" });
        // Declared last, so this share is released before the home goes, and the next case gets an
        // instance of its own.
        auto service = LocalAccountIdentityService::getInstance();
        EXPECT_EQ (service->getAccountFile().getFullPathName().toStdString(),
                   home.path() + "/.config/Tessivar/account.json");
        EXPECT_EQ (service->getAccountEmail().toStdString(), c.email);
        EXPECT_EQ (std::string (service->getAccountEmailForAudioThread()), c.email);
        if (c.email.empty())
        {
            EXPECT_TRUE (service->getAccountToken().isEmpty());
        }
        EXPECT_EQ (capture.countLine ("Account file ignored: not private to this user"), c.notPrivateLine ? 1 : 0);
    }
}

TEST (LocalAccountIdentityService, AnAbsoluteConfigHomeHoldsTheAccountFile)
{
    TemporaryHome home;
    // This folder takes the place of .config in the home. It has to be set before the first
    // getInstance(), as the path belongs to the instance.
    const std::string configHome = home.path() + "/elsewhere";
    ::setenv ("XDG_CONFIG_HOME", configHome.c_str(), 1);
    writeAccount ("xdg@example.com", mintToken ("acct-xdg", secondsFromNow (3600)));
    auto service = LocalAccountIdentityService::getInstance();
    EXPECT_EQ (service->getAccountFile().getFullPathName().toStdString(), configHome + "/Tessivar/account.json");
    EXPECT_EQ (service->getAccountEmail(), "xdg@example.com");
}

TEST (LocalAccountIdentityService, NotifiesEachKindOfChangeOnItsWatcherThread)
{
    TemporaryHome home;
    AccountOutputCapture capture ({ "first@example.com", "second@example.com" });
    const juce::String firstToken = mintToken ("acct-first", secondsFromNow (3600));
    writeAccount ("first@example.com", firstToken);
    auto service = LocalAccountIdentityService::getInstance();
    service->setPollPeriodForTesting (std::chrono::milliseconds (20));
    RecordingAccountListener listener;
    service->addListener (&listener);
    // Were the listener entered twice, each kind would arrive twice and the comparison of the
    // whole list below would fail.
    service->addListener (&listener); // once only

    const juce::String secondToken = mintToken ("acct-second", secondsFromNow (3600));
    const juce::String renewedToken = mintToken ("acct-second-renewed", secondsFromNow (7200));

    // Each step, and the notification it must raise (none: the next step's notification comes first).
    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::optional<Kind> expected;
        std::string email;
    };
    // The order matters, as each change is judged against the state left by the step before.
    // Another e-mail is an account update even though the token changes with it, the same e-mail
    // with a new token is a renewal, and any account after a sign-out is an update again.
    const Step steps[] = {
        { "same content rewritten", [&] { writeAccount ("first@example.com", firstToken); }, std::nullopt,
          "first@example.com" },
        { "another account", [&] { writeAccount ("second@example.com", secondToken); }, Kind::accountUpdated,
          "second@example.com" },
        { "a new token", [&] { writeAccount ("second@example.com", renewedToken); }, Kind::tokenRenewed,
          "second@example.com" },
        { "the file removed", [&] { ASSERT_TRUE (accountFile().deleteFile()); }, Kind::signedOut, "" },
        { "signed in again", [&] { writeAccount ("first@example.com", firstToken); }, Kind::accountUpdated,
          "first@example.com" },
        { "made readable by others in place",
          [&] { ASSERT_EQ (::chmod (accountFile().getFullPathName().toRawUTF8(), 0644), 0); }, Kind::signedOut, "" },
        { "private again", [&] { ASSERT_EQ (::chmod (accountFile().getFullPathName().toRawUTF8(), 0600), 0); },
          Kind::accountUpdated, "first@example.com" },
        { "an empty e-mail", [&] { writeAccount ("", firstToken); }, Kind::signedOut, "" },
    };

    std::vector<Kind> expected;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        if (!step.expected)
        {
            // Seen now; a notification it (wrongly) raised would come before the next step's and show there.
            service->refreshForTesting();
            EXPECT_EQ (service->getAccountEmail().toStdString(), step.email);
            continue;
        }
        // The list grows with each step and is compared as a whole, so an extra or misplaced
        // notification shows here or at a later step.
        expected.push_back (*step.expected);
        ASSERT_TRUE (listener.waitFor (expected.size()));
        EXPECT_EQ (listener.received(), expected);
        EXPECT_EQ (service->getAccountEmail().toStdString(), step.email);
    }
    // Listeners run on the service's thread and not on the one that changed the file, so they have
    // to guard whatever they share with other threads.
    for (const auto& thread : listener.receivedOn())
        EXPECT_EQ (thread, service->getWatcherThreadIdForTesting());
    // The file may stay readable by others over several polls, yet the line is printed once for
    // that state and not once per poll.
    EXPECT_EQ (capture.countLine ("Account file ignored: not private to this user"), 1);

    // The two calls of addListener left a single entry, so one stop brings the count to 0.
    listener.stopListening();
    EXPECT_EQ (service->getListenerCountForTesting(), 0);
}

TEST (LocalAccountIdentityService, RenewalTakesAFileTokenValidForMoreThanFiveMinutes)
{
    TemporaryHome home;
    AccountOutputCapture capture ({ "renew@example.com", "other@example.com" });
    // Cut to whole seconds because "exp" counts seconds: only then is now / 1000 + 300 exactly
    // five minutes ahead, and the case on the limit does not depend on the moment of the run.
    const std::int64_t now = juce::Time::currentTimeMillis() / 1000 * 1000;
    ServiceClock::setNowForTesting (now);
    const juce::String startToken = mintToken ("acct-start", now / 1000 + 60);
    writeAccount ("renew@example.com", startToken);
    auto service = LocalAccountIdentityService::getInstance();
    // The watcher keeps still: each case's file is seen by the renewal alone.
    service->setPollPeriodForTesting (std::chrono::hours (1));
    service->waitForWatcherForTesting();

    struct Case
    {
        const char* what;
        std::function<void()> write;
        bool ok;
    };
    // Set inside the first case's write and captured by reference, so that the check after the
    // renewal can compare with the token just written.
    juce::String fresh;
    // The limit itself is not enough: 301 s ahead is taken, 300 s is not. The other account's
    // token is valid for an hour and still refused, because the file no longer belongs to the
    // signed-in e-mail.
    const Case cases[] = {
        { "exp 301 s ahead",
          [&] { writeAccount ("renew@example.com", fresh = mintToken ("acct-301", now / 1000 + 301)); }, true },
        { "exp exactly 5 minutes ahead",
          [&] { writeAccount ("renew@example.com", mintToken ("acct-300", now / 1000 + 300)); }, false },
        { "no exp", [&] { writeAccount ("renew@example.com", mintToken ("acct-noexp", std::nullopt)); }, false },
        { "another account's file",
          [&] { writeAccount ("other@example.com", mintToken ("acct-other", now / 1000 + 3600)); }, false },
        { "no file", [&] { ASSERT_TRUE (accountFile().deleteFile()); }, false },
    };

    int renewals = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.write();
        const juce::String before = service->getAccountToken();
        const juce::Result result = service->renewAccountToken();
        // Failed renewals are counted as well, so the number goes up in each case.
        EXPECT_EQ (service->getRenewalCountForTesting(), ++renewals);
        EXPECT_EQ (result.wasOk(), c.ok);
        if (c.ok)
            EXPECT_EQ (service->getAccountToken(), fresh);
        else
            EXPECT_EQ (result.getErrorMessage(), "Account token could not be renewed");
        // Back to the signed-in account for the next case.
        writeAccount ("renew@example.com", startToken);
        service->refreshForTesting();
        // The watcher's own round that the refresh asks for must not read the next case's file.
        service->waitForWatcherForTesting();
        ASSERT_EQ (service->getAccountEmail(), "renew@example.com");
    }

    // A 20-digit "exp" (beyond a 64-bit integer) is no integer "exp".
    const std::string payload = R"({"sub":"acct-huge","exp":12345678901234567890})";
    const std::string huge =
        accountBase64Url (R"({"alg":"none","typ":"JWT"})") + "." + accountBase64Url (payload) + ".c2ln";
    mintedSecrets().push_back (huge);
    writeAccount ("renew@example.com", huge);
    EXPECT_FALSE (service->renewAccountToken().wasOk());
    // The clock is shared by the whole process, so the fixed time must not reach the tests that
    // follow.
    ServiceClock::setNowForTesting (0);
}

TEST (LocalAccountIdentityService, TheAudioThreadReadsTheSignedInEmailWithoutAllocatingOrLocking)
{
    TemporaryHome home;
    AccountOutputCapture capture ({ "audio-one@example.com", "audio-two@example.com" });
    writeAccount ("audio-one@example.com", mintToken ("acct-audio-one", secondsFromNow (3600)));
    auto service = LocalAccountIdentityService::getInstance();
    service->setPollPeriodForTesting (std::chrono::milliseconds (20));
    const std::string_view first = service->getAccountEmailForAudioThread();
    EXPECT_EQ (first, "audio-one@example.com");

    writeAccount ("audio-two@example.com", mintToken ("acct-audio-two", secondsFromNow (3600)));
    // One poll of 20 ms, with room for a loaded machine.
    EXPECT_TRUE (waitUntil ([&] { return service->getAccountEmailForAudioThread() == "audio-two@example.com"; },
                            std::chrono::milliseconds (1000)));
    // A string_view owns no text, so the service has to keep the bytes of an e-mail that it has
    // handed out even after the account changes.
    EXPECT_EQ (first, "audio-one@example.com"); // an earlier view stays valid

    std::string_view seen;
    RealtimeCounts counts;
    std::thread audio (
        [&]
        {
            // Opened inside the thread and read before it ends, so the cost of starting and
            // joining the thread is not counted, only the thousand reads.
            RealtimeScope scope;
            for (int i = 0; i < 1000; ++i)
                seen = service->getAccountEmailForAudioThread();
            counts = scope.counts();
        });
    audio.join();
    EXPECT_EQ (seen, "audio-two@example.com");
    EXPECT_TRUE (counts.isClean()) << counts;

    ASSERT_TRUE (accountFile().deleteFile());
    EXPECT_TRUE (waitUntil ([&] { return service->getAccountEmailForAudioThread().empty(); }));
}

TEST (LocalAccountIdentityService, OneInstanceWhileHeldAndTheLastShareJoinsItsWatcher)
{
    // Taken before there is an instance, as the number that the count must come back to.
    const int before = countThreads();
    std::string firstPath;
    {
        TemporaryHome home;
        auto one = LocalAccountIdentityService::getInstance();
        auto two = LocalAccountIdentityService::getInstance();
        EXPECT_EQ (one, two);
        // Two shares, but one watcher thread.
        EXPECT_EQ (countThreads(), before + 1);
        firstPath = one->getAccountFile().getFullPathName().toStdString();
        one.reset();
        // The remaining share keeps both the instance and its watcher alive.
        EXPECT_EQ (countThreads(), before + 1);
        two.reset();
        // The entry in /proc can outlast the thread by a moment, hence a short wait in place of a
        // single look.
        EXPECT_TRUE (waitUntil ([&] { return countThreads() == before; }, std::chrono::milliseconds (100)));
    }

    TemporaryHome home;
    auto fresh = LocalAccountIdentityService::getInstance();
    EXPECT_EQ (fresh->getAccountFile().getFullPathName().toStdString(), home.path() + "/.config/Tessivar/account.json");
    // The new instance follows the new home and takes nothing over from the one that ended.
    EXPECT_NE (fresh->getAccountFile().getFullPathName().toStdString(), firstPath);
}

// In a process of its own: the table of e-mails lasts as long as the process.
TEST (LocalAccountIdentityServiceDeathTest, TheAudioThreadGetsAtMost256DistinctEmailsPerProcess)
{
    // This style starts the test program anew for the child, so the child begins with an empty
    // table and without threads from earlier tests.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            TemporaryHome home;
            AccountOutputCapture capture;
            const juce::String token = mintToken ("acct-table", secondsFromNow (3600));
            writeAccount ("table-0@example.com", token);
            auto service = LocalAccountIdentityService::getInstance();
            service->setPollPeriodForTesting (std::chrono::hours (1));
            int wrong = 0;
            for (int i = 1; i < 300; ++i)
            {
                const std::string email = "table-" + std::to_string (i) + "@example.com";
                writeAccount (email, token);
                service->refreshForTesting();
                // Adds 1 for each wrong answer. table-0 and the e-mails for i = 1 to 255 make 256
                // entries, so 255 is the last one given and from 256 on the view is empty.
                wrong += service->getAccountEmailForAudioThread() == (i < 256 ? email : "") ? 0 : 1;
            }
            // One already in the table is still given.
            writeAccount ("table-7@example.com", token);
            service->refreshForTesting();
            wrong += service->getAccountEmailForAudioThread() == "table-7@example.com" ? 0 : 1;
            wrong += capture.countLine ("Account e-mails past the first 256 of this run are not given to the audio "
                                        "thread") == 1
                         ? 0
                         : 1;
            std::_Exit (wrong == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

/** A listener that can stop listening on the test's command. */
struct StoppingListener : RecordingAccountListener
{
    void stop() { stopListening(); }
};

TEST (LocalAccountIdentityService, AListenerThatStoppedOrWasDestroyedIsNotCalledNorAddedAgain)
{
    TemporaryHome home;
    AccountOutputCapture capture ({ "listen@example.com", "listen2@example.com" });
    writeAccount ("listen@example.com", mintToken ("acct-listen", secondsFromNow (3600)));
    auto service = LocalAccountIdentityService::getInstance();
    service->setPollPeriodForTesting (std::chrono::milliseconds (20));

    StoppingListener stopped;
    RecordingAccountListener last;
    {
        // Is still registered when the block ends, so its destruction alone has to take it off the
        // list.
        RecordingAccountListener destroyed;
        service->addListener (&destroyed);
        service->addListener (&stopped);
        EXPECT_EQ (service->getListenerCountForTesting(), 2);
    }
    EXPECT_EQ (service->getListenerCountForTesting(), 1);
    stopped.stop();
    EXPECT_EQ (service->getListenerCountForTesting(), 0);
    // Stopping is final: a later addListener has no effect for this listener, and the count stays
    // at 0.
    service->addListener (&stopped);
    EXPECT_EQ (service->getListenerCountForTesting(), 0);

    service->addListener (&last);
    writeAccount ("listen2@example.com", mintToken ("acct-listen2", secondsFromNow (3600)));
    // Once this listener has the notification, the change has been announced, and only then does
    // the empty list of the stopped one prove anything.
    ASSERT_TRUE (last.waitFor (1));
    EXPECT_TRUE (stopped.received().empty());
}

} // namespace LocalAccountIdentityServiceTestFile
