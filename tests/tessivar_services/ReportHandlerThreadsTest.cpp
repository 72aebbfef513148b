/*
 * Checks what the usage report handler promises across threads: an audio thread can hand records
 * over without allocating, locking or calling the system, a full queue drops and counts what does
 * not fit, and a stop writes out what is queued. The tests steer the insert thread in two ways: it
 * sleeps until the manual clock is advanced, even by nothing, and a second connection with an
 * exclusive transaction keeps it from writing. The table is read after release(), when the stop
 * has merged the queue and closed the open rows.
 */
#include "usage_reporting/ReportHandler.h"

#include "AllocationCounter.h"
#include "ReportHandlerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace ReportHandlerThreadsTestFile
{
using namespace report_handler_test;
using tessivar::test::RealtimeCounts;
using tessivar::test::RealtimeScope;

/** Calls handlePluginProcReport `warmUp` times and then `measured` times inside a real-time scope, on a thread of
    its own (an audio thread); what the scope counted. */
RealtimeCounts handOverOnAThread (ReportHandler& handler, std::uint32_t instance, int warmUp, int measured)
{
    // Written on the audio thread and read here only after the join, which puts the two in order
    // without a lock.
    RealtimeCounts seen;
    std::thread audio (
        [&]
        {
            // Built before the scope opens, so that only the hand-over itself is counted.
            const PluginProcReport report = record (instance, 16, 1000);
            // These calls hand over real records but are not measured. With a warm-up of 0, even
            // the thread's first call has to pass.
            for (int i = 0; i < warmUp; ++i)
                handler.handlePluginProcReport (report);
            RealtimeScope scope;
            for (int i = 0; i < measured; ++i)
                handler.handlePluginProcReport (report);
            // Read inside the thread, before its end could add work of its own to the counts.
            seen = scope.counts();
        });
    audio.join();
    return seen;
}

/** Keeps advancing the manual clock by nothing, so that the insert thread keeps looking at the queue. */
class Pump
{
public:
    // The thread uses the clock by reference, so a Pump has to be destroyed before the clock is.
    explicit Pump (ReportHandlerClock& clock)
        : thread (
              [this, &clock]
              {
                  while (!stop)
                  {
                      clock.advance (std::chrono::seconds (0));
                      std::this_thread::sleep_for (std::chrono::milliseconds (1));
                  }
              })
    {
    }
    // The flag has to be set before the join, or the loop would never end. A thread still joinable
    // when destroyed would end the program.
    ~Pump()
    {
        stop = true;
        thread.join();
    }

private:
    // Declared before the thread because members are built in order: the loop reads the flag as
    // soon as it starts.
    std::atomic<bool> stop{ false };
    std::thread thread;
};

// Measures four paths: a known instance with room in the queue, a second thread taking over the
// same instance, an id that was never given out, and a full queue. The accepted records are
// counted along the way, to be compared with the stored samples at the end.
TEST (ReportHandlerThreads, TheHandOverNeitherAllocatesNorLocksNorCallsTheSystem)
{
    HandlerEnvironment environment;
    ReportHandler* const handler = environment.makeHandler().get();
    const std::uint32_t instance = handler->getAnotherPluginInstanceId();
    std::uint64_t accepted = 0;
    {
        const Pump pump (*environment.clock); // the insert thread drains meanwhile
        const RealtimeCounts withRoom = handOverOnAThread (*handler, instance, 1000, 1000);
        EXPECT_TRUE (withRoom.isClean()) << withRoom;

        const RealtimeCounts takenOver = handOverOnAThread (*handler, instance, 0, 1000);
        EXPECT_TRUE (takenOver.isClean()) << "a second thread on the same instance: " << takenOver;

        // Nothing has been drawn near this id, so the handler does not know it. All 2,000 calls,
        // warm-up included, count as dropped.
        const RealtimeCounts unknown = handOverOnAThread (*handler, instance + 1000, 1000, 1000);
        EXPECT_TRUE (unknown.isClean()) << "an unknown id: " << unknown;
        EXPECT_EQ (handler->getDroppedRecordCount(), 2000u);
        // 1,000 + 1,000 from the first thread and 1,000 from the second; the unknown id added
        // none.
        accepted = 3000;
        // Empties the queue before the next part, whose sums start from the whole room being free.
        ASSERT_TRUE (environment.waitProcessed (accepted));
    }

    // A full queue: the insert thread held by a second connection's exclusive lock (it may hold one record taken
    // before the lock stopped it, which frees no room), the room used up, then the drop path.
    {
        usage_store_test::RawConnection holder (environment.databasePath(), usage_store_test::TEST_KEY);
        ASSERT_EQ (holder.exec ("BEGIN EXCLUSIVE"), SQLITE_OK);
        // The warm-up alone exceeds the capacity by 1,000 records, so the room is gone before the
        // scope opens and each measured call takes the drop path.
        const RealtimeCounts full =
            handOverOnAThread (*handler, instance, static_cast<int> (ReportHandler::queueCapacity) + 1000, 1000);
        EXPECT_TRUE (full.isClean()) << "with the queue full: " << full;
        // The room, less what is left of the block the drained records ended in (at most a block of 32 slots).
        const std::uint64_t dropped = handler->getDroppedRecordCount() - 2000u;
        EXPECT_GE (dropped, 2000u);
        EXPECT_LT (dropped, 2000u + 32u);
        // Offered less dropped. With 2,010 drops, for example, the queue took its capacity less
        // 10.
        accepted += ReportHandler::queueCapacity + 2000u - dropped;
        // The lock has to go before release(), as the stop still needs to write what is queued.
        ASSERT_EQ (holder.exec ("COMMIT"), SQLITE_OK);
    }

    environment.release();
    const auto table = environment.rows();
    ASSERT_EQ (table.size(), 1u);
    EXPECT_EQ (table[0].mTotalNumSamples, 16u * accepted);
    EXPECT_EQ (table[0].mEntryState, 2);
}

// The insert thread is asleep, so the capacity can be filled to the last slot by one instance.
// Exactly one further record is then dropped.
TEST (ReportHandlerThreads, OneTokenTakesTheWholeRoomOfAnEmptyQueue)
{
    HandlerEnvironment environment;
    ReportHandler* const handler = environment.makeHandler().get();
    const std::uint32_t instance = handler->getAnotherPluginInstanceId();
    ASSERT_TRUE (environment.waitFirstIdle()); // asleep until the clock moves: nothing is taken meanwhile

    for (std::size_t i = 0; i < ReportHandler::queueCapacity; ++i)
        handler->handlePluginProcReport (record (instance, 1, static_cast<std::int64_t> (i)));
    EXPECT_EQ (handler->getDroppedRecordCount(), 0u);
    // Carries stamp 1, while the last accepted record carries capacity - 1. The sample total and
    // last-call stamp below show that this one never reached the row.
    handler->handlePluginProcReport (record (instance, 1, 1));
    EXPECT_EQ (handler->getDroppedRecordCount(), 1u);
    EXPECT_EQ (handler->getProcessedRecordCountForTesting(), 0u);

    ASSERT_TRUE (environment.waitProcessed (ReportHandler::queueCapacity));
    environment.release();
    const auto table = environment.rows();
    ASSERT_EQ (table.size(), 1u);
    EXPECT_EQ (table[0].mTotalNumSamples, ReportHandler::queueCapacity);
    EXPECT_EQ (table[0].mLastCallTstamp, static_cast<std::int64_t> (ReportHandler::queueCapacity - 1));
}

// Offers 70,000 records while the store is locked, and checks that the drop count, the stored
// samples and the message on the error stream agree.
TEST (ReportHandlerThreads, ABurstWhileTheStoreIsHeldDropsWhatFindsNoRoomAndCountsIt)
{
    HandlerEnvironment environment;
    ReportHandler* const handler = environment.makeHandler().get();
    const std::uint32_t instance = handler->getAnotherPluginInstanceId();
    // Held by pointer so that the capture can end before the table is checked.
    std::unique_ptr<StreamCapture> errors = std::make_unique<StreamCapture> (2);
    std::uint64_t dropped = 0;
    {
        usage_store_test::RawConnection holder (environment.databasePath(), usage_store_test::TEST_KEY);
        ASSERT_EQ (holder.exec ("BEGIN EXCLUSIVE"), SQLITE_OK);
        {
            // Keeps waking the insert thread during the burst, so it may take a record off the
            // queue and then be stuck with it at the locked store.
            const Pump pump (*environment.clock);
            std::thread audio (
                [&]
                {
                    for (int i = 0; i < 70000; ++i)
                        handler->handlePluginProcReport (record (instance, 16, i));
                });
            audio.join();
        }
        dropped = handler->getDroppedRecordCount();
        // At most 65,536 records in the queue and one in the insert thread's hands can be
        // accepted, so at least 4,463 are dropped. The upper bound, 4,465, leaves a margin of one
        // slot.
        EXPECT_GE (dropped, 70000u - 65537u);
        EXPECT_LE (dropped, 70000u - 65536u + 1u);
        ASSERT_EQ (holder.exec ("COMMIT"), SQLITE_OK);
    }
    environment.release();
    const auto lines = errors->linesStartingWith ("Usage records dropped: ");
    errors.reset();

    const auto table = environment.rows();
    ASSERT_EQ (table.size(), 1u);
    // Some 65,536 records of 16 samples last about 24 seconds at 44,100 Hz, far below the length
    // limit, so they all fit in one row.
    EXPECT_EQ (table[0].mTotalNumSamples, 16u * (70000u - dropped));
    EXPECT_EQ (table[0].mEntryState, 2);
    // One line with the whole number, not a line for each dropped record.
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0], "Usage records dropped: " + std::to_string (dropped));
}

// The whole load is queued while the insert thread sleeps, so the stop alone has to merge it.
TEST (ReportHandlerThreads, StopMergesEveryQueuedRecordThenClosesEveryOpenRow)
{
    HandlerEnvironment environment;
    ReportHandler* const handler = environment.makeHandler().get();
    std::uint32_t instances[4];
    for (auto& id : instances)
        id = handler->getAnotherPluginInstanceId();
    ASSERT_TRUE (environment.waitFirstIdle()); // nothing is taken until the stop

    // 10,000 records: four instances, the first flipping its account every 1,000 records.
    std::map<std::pair<std::uint32_t, std::string_view>, std::uint32_t> expected;
    for (int i = 0; i < 10000; ++i)
    {
        const std::uint32_t id = instances[i % 4];
        const std::string_view email = (id == instances[0] && (i / 1000) % 2 == 1) ? EMAIL_B : EMAIL_A;
        // Varies from 1 to 97, so that a lost, doubled or misplaced record is likely to change a
        // sum.
        const std::uint32_t samples = 1 + static_cast<std::uint32_t> (i % 97);
        handler->handlePluginProcReport (record (id, samples, i, 48000, email));
        expected[{ id, email }] += samples;
    }
    ASSERT_EQ (handler->getProcessedRecordCountForTesting(), 0u);

    environment.release();
    std::map<std::pair<std::uint32_t, std::string_view>, std::uint32_t> merged;
    const auto table = environment.rows();
    // One row for each of the three steady instances, and ten for the first: its e-mail changes
    // every 1,000 records, and each change closes a row.
    EXPECT_EQ (table.size(), 3u + 10u);
    for (const auto& row : table)
    {
        EXPECT_EQ (row.mEntryState, 2);
        EXPECT_EQ (row.mTotalUsec, ReportHandler::usecOf (row.mTotalNumSamples, 48000));
        // Adds up the first instance's five rows for each e-mail, because the expected sums do not
        // tell separate stretches apart.
        merged[{ row.mPluginInstanceId, row.mUserEmail == EMAIL_A ? EMAIL_A : EMAIL_B }] += row.mTotalNumSamples;
    }
    EXPECT_EQ (merged, expected);
}

// The insert thread is in a real wait here, and the stop has to wake it or outlast at most one
// short wait. The environment's clock is null in this mode, so nothing may advance it.
TEST (ReportHandlerThreads, AnIdleHandlerStopsAtOnce)
{
    HandlerEnvironment environment (true); // the steady clock: real 100 ms waits
    ReportHandler* const handler = environment.makeHandler().get();
    ASSERT_TRUE (eventually ([&] { return handler->getIdleLookCountForTesting() >= 1; }));
    const auto start = std::chrono::steady_clock::now();
    // Drops the handler alone, so the time taken by the manager's end is not measured.
    environment.handler.reset();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
    EXPECT_LT (took, std::chrono::milliseconds (200)) << took.count() << " ms";
}

// Two instances take turns while the store is locked for two real seconds. Every record must
// arrive once the lock is gone, whichever rows the samples end up in.
TEST (ReportHandlerThreads, ABusyStoreDelaysRecordsButLosesNone)
{
    HandlerEnvironment environment;
    ReportHandler* const handler = environment.makeHandler().get();
    const std::uint32_t instance = handler->getAnotherPluginInstanceId();
    const std::uint32_t other = handler->getAnotherPluginInstanceId();
    const StreamCapture output (1);
    {
        usage_store_test::RawConnection holder (environment.databasePath(), usage_store_test::TEST_KEY);
        ASSERT_EQ (holder.exec ("BEGIN EXCLUSIVE"), SQLITE_OK);
        const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        // The failed passes wait on the manual clock, which this loop moves on a second per turn.
        int fed = 0;
        while (std::chrono::steady_clock::now() < busyUntil)
        {
            handler->handlePluginProcReport (record (fed % 2 == 0 ? instance : other, 100, fed));
            ++fed;
            // Moves on far enough for a failed pass to be tried again; with the clock at rest the
            // insert thread would stay in its wait.
            environment.clock->advance (std::chrono::seconds (1));
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        EXPECT_GE (handler->getFailedPassCountForTesting(), 1u);
        ASSERT_EQ (holder.exec ("COMMIT"), SQLITE_OK);

        ASSERT_TRUE (environment.waitProcessed (static_cast<std::uint64_t> (fed)));
        environment.release();
        const auto table = environment.rows();
        std::uint64_t samples = 0;
        for (const auto& row : table)
        {
            samples += row.mTotalNumSamples;
            EXPECT_EQ (row.mEntryState, 2);
        }
        // Each record carries 100 samples, so the sum over all rows shows both losses and records
        // written twice.
        EXPECT_EQ (samples, 100u * static_cast<std::uint64_t> (fed));
    }
    EXPECT_FALSE (
        output.linesStartingWith ("Exception in runWithRetriesAndExceptionHandling (tryProcessSingleEntry-insert2): ")
            .empty());
}

// The table disappears under a running handler. One instance already has an open row, so the test
// meets both a refused insert and a refused update.
TEST (ReportHandlerThreads, ABrokenStoreKeepsTheThreadAliveAndTheStopReturns)
{
    HandlerEnvironment environment;
    ReportHandler* const handler = environment.makeHandler().get();
    const std::uint32_t instance = handler->getAnotherPluginInstanceId();
    // Has to be stored before the table is dropped: this open row is what the stop later tries to
    // update.
    handler->handlePluginProcReport (record (instance, 100, 1));
    ASSERT_TRUE (environment.waitProcessed (1));
    {
        usage_store_test::RawConnection breaker (environment.databasePath(), usage_store_test::TEST_KEY);
        ASSERT_EQ (breaker.exec ("DROP TABLE report"), SQLITE_OK);
    }
    const StreamCapture output (1);
    const StreamCapture errors (2);
    // A new instance has no row to merge into, so its record needs an insert, which the store now
    // refuses.
    const std::uint32_t other = handler->getAnotherPluginInstanceId();
    handler->handlePluginProcReport (record (other, 100, 2));
    // Waits for a failed pass instead of a processed record, since the refused record is not
    // expected to be processed.
    ASSERT_TRUE (eventually (
        [&]
        {
            environment.clock->advance (std::chrono::seconds (0));
            return handler->getFailedPassCountForTesting() >= 1;
        }));
    // Queued behind the refused record, so the stop begins with work it cannot finish.
    handler->handlePluginProcReport (record (other, 100, 3));
    environment.release(); // the stop gives up on what the store refuses, and returns
    EXPECT_FALSE (
        output.linesStartingWith ("Exception in runWithRetriesAndExceptionHandling (tryProcessSingleEntry-insert2): ")
            .empty());
    EXPECT_FALSE (
        output.linesStartingWith ("Exception in runWithRetriesAndExceptionHandling (threadFuncInsertLocal-update): ")
            .empty());
    EXPECT_FALSE (errors.linesStartingWith ("Usage record not written: ").empty());
}

} // namespace ReportHandlerThreadsTestFile
