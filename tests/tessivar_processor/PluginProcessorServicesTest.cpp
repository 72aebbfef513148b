/*
 * Checks the processor's link to the account and usage services: how a sample rate is reduced for
 * a usage record, and how processed blocks end up in the encrypted usage table. The main test
 * writes an account file and a service address file, builds two processors that share one report
 * handler, runs blocks through both and destroys them. After that it opens the database itself and
 * compares the rows with what was processed. The order matters: the files come before the
 * processors, and the table is read once both are gone.
 */
#include "ProcessorTestSupport.h"

#include "SwapfieldPluginImpl/SwapfieldPluginImpl.h"
#include "usage_reporting/LocalAccountIdentityService.h"
#include "usage_reporting/ReportHandler.h"
#include "utils/ApplicationSettingsFile.h"

#ifndef SQLITE_HAS_CODEC
// The SQLCipher header declares sqlite3_key only when this macro is defined, so it has to come
// before the include.
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace PluginProcessorServicesTestFile
{
using namespace processor_test;

// Converting a NaN or out-of-range double to an unsigned integer is undefined in C++, so such
// rates have to be caught before the cast. The last two cases sit on either side of the limit:
// 4294967295.9 still truncates to the largest 32-bit value, while 4294967296.0 gives 0.
TEST (ProcessorUsageRecord, TheSampleRateIsTruncatedOrZeroWhenOutOfRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double rate;
        std::uint32_t expected;
    } cases[] = { { nan, 0 },         { -inf, 0 }, { inf, 0 },         { -1.0, 0 },
                  { 0.0, 0 },         { 0.5, 0 },  { 44100.7, 44100 }, { 4294967295.9, 4294967295u },
                  { 4294967296.0, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (TessivarAudioProcessor::usageRecordSampleRate (c.rate), c.expected) << c.rate;
}

// The mode given to open is reduced by the process umask and ignored for a file that already
// exists, so fchmod sets it again on the descriptor. A failed ASSERT leaves only this helper, and
// the calling test goes on.
void writeFileWithMode (const juce::File& file, const std::string& bytes, mode_t mode)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::write (fd, bytes.data(), bytes.size()), static_cast<ssize_t> (bytes.size()));
    ::fchmod (fd, mode);
    ::close (fd);
}

/** An unsigned token with a far "exp" (base64url, no padding). */
std::string accountToken()
{
    const auto part = [] (const std::string& text)
    {
        std::string encoded = juce::Base64::toBase64 (text.data(), text.size()).toStdString();
        for (char& c : encoded)
            c = c == '+' ? '-' : (c == '/' ? '_' : c);
        while (!encoded.empty() && encoded.back() == '=')
            encoded.pop_back();
        return encoded;
    };
    // Milliseconds divided by 1000 give seconds, and 3600 more puts the expiry one hour ahead of
    // the run.
    const std::string exp = std::to_string (juce::Time::currentTimeMillis() / 1000 + 3600);
    return part (R"({"alg":"none"})") + "." + part (R"({"sub":"acct","exp":)" + exp + "}") + "." + part ("sig");
}

// Two processors with reporting on, an account signed in and a service where nothing listens: every block gives a
// record, and after both processors are gone the table holds their closed rows.
TEST_F (ProcessorTest, EveryBlockReachesTheUsageTableAsClosedRows)
{
    // The same address goes into the account file and later into the storage query, so rows are
    // found only if they were recorded under this account.
    const std::string email = "e-person@example.com";
    writeFileWithMode (ApplicationSettingsFile::folder().getChildFile ("account.json"),
                       R"({"email":")" + email + R"(","token":")" + accountToken() + "\"}", 0600);
    writeFileWithMode (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                           .getChildFile ("Zarn/Velmora/Brannoch/swapfield_service_url.txt"),
                       "http://127.0.0.1:1", 0600);
    UsageReportingOn reporting;

    // Declared outside the inner scope because the rows are checked after the processors, and
    // their ids with them, are gone.
    std::uint32_t firstId = 0;
    std::uint32_t secondId = 0;
    std::int64_t before = 0;
    std::int64_t after = 0;
    {
        auto first = std::make_unique<TessivarAudioProcessor>();
        auto second = std::make_unique<TessivarAudioProcessor>();
        firstId = first->instanceId;
        secondId = second->instanceId;
        EXPECT_EQ (secondId, firstId + 1);
        EXPECT_EQ (first->reporter.getSharedHandler(), second->reporter.getSharedHandler());

        // The plug-in side of the services, on the processor.
        SwapfieldPluginInterface& plugin = *first->swapfieldManager.getPluginInterface();
        SwapfieldPluginInterface::ProgramInterface program;
        EXPECT_EQ (plugin.saveProgramIntoFolder (program, "a", "b", "c").getErrorMessage(), "NOT SUPPORTED!");
        EXPECT_TRUE (plugin.saveProgramIntoFolder (program, "a", "b", "c").failed());
        EXPECT_EQ (plugin.canSaveProgramIntoFolder ("a", "b", "c").getErrorMessage(), "NOT SUPPORTED!");
        EXPECT_TRUE (plugin.canSaveProgramIntoFolder ("a", "b", "c").failed());
        auto shared = std::make_shared<SwapfieldPluginInterface::ProgramInterface>();
        auto* const raw = shared.get();
        const auto transformed = plugin.transformProgramForSF (std::move (shared));
        EXPECT_EQ (transformed.get(), raw);
        // A use count of 1 shows that the call handed the same object back and kept no reference
        // to it.
        EXPECT_EQ (transformed.use_count(), 1);
        const auto standIn = LocalAccountIdentityService::getInstance();
        EXPECT_EQ (plugin.getAccountIdentityService(), standIn.get());
        EXPECT_EQ (first->accountService, standIn.get());
        ASSERT_EQ (standIn->getAccountEmail().toStdString(), email);

        first->setPlayConfigDetails (2, 2, 44100.0, 512);
        first->prepareToPlay (44100.0, 512);
        // 20 blocks of 512 samples make the 10240 samples expected from the first processor below.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            first->processBlock (buffer, midi);
        }

        second->setPlayConfigDetails (2, 2, 48000.0, 512);
        second->prepareToPlay (48000.0, 512);
        // A block without samples must still produce a record, with a total of 0; the clock
        // readings around the call bound its timestamps.
        juce::AudioBuffer<float> empty (2, 0);
        before = juce::Time::currentTimeMillis();
        second->processBlock (empty, midi);
        after = juce::Time::currentTimeMillis();
    }

    ReportStorage storage (makeSwapfieldClientConfig().mUsageDatabaseFile.getFullPathName().toStdString());
    // The database is encrypted, so the key is supplied in the open hook, before the query below
    // reads from it.
    storage.onOpen = [] (sqlite3* db)
    { sqlite3_key (db, usageTestKey.data(), static_cast<int> (usageTestKey.size())); };
    const std::vector<LocalDbReport> rows = storage.getAll (2, email, 1000);
    EXPECT_TRUE (storage.getAll (1, email, 1000).empty());
    // The first processor's samples are summed over its rows, so the test does not depend on how
    // many rows its 20 blocks were split into.
    std::uint64_t firstSamples = 0;
    int secondRows = 0;
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.mPackName, "Brannoch");
        if (row.mPluginInstanceId == firstId)
        {
            EXPECT_EQ (row.mSamplerate, 44100u);
            firstSamples += row.mTotalNumSamples;
        }
        else
        {
            ASSERT_EQ (row.mPluginInstanceId, secondId);
            ++secondRows;
            EXPECT_EQ (row.mSamplerate, 48000u);
            EXPECT_EQ (row.mTotalNumSamples, 0u);
            EXPECT_GE (row.mInitialTstamp, before);
            EXPECT_LE (row.mLastCallTstamp, after);
        }
    }
    EXPECT_EQ (firstSamples, 10240u);
    EXPECT_EQ (secondRows, 1);
}

} // namespace PluginProcessorServicesTestFile
