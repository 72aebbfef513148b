/*
 * Runs a writer thread against an owner thread that flushes into three programs in turn and now
 * and then refreshes from another. The writer touches only the mirror; the programs belong to the
 * owner. A write may land in whichever program is flushed next or be dropped by a refresh, so the
 * final check accepts either origin.
 */
#include "vantor_components/parameters/ParameterValueMirror.h"

#include "MirroredPrograms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ParameterValueMirrorThreadsTestFile
{

using tessivar::test::makeProgram;
using Vantor::ParameterValueMirror;
using Vantor::Program;

TEST (ParameterValueMirrorThreads, AnotherThreadWritesWhileTheOwnerFlushesAndSwitches)
{
    ParameterValueMirror mirror;
    mirror.allocate (3);
    std::vector<Program> programs{ makeProgram (0.1f), makeProgram (0.2f), makeProgram (0.3f) };
    mirror.refreshFrom (&programs[0]);

    std::atomic<bool> done{ false };
    std::thread writer (
        [&]
        {
            for (int i = 0; i < 200000; ++i)
            {
                // Written values run from 0.5 to about 0.5999, which the upper limit of 0.61 in
                // the check below covers.
                mirror.write (i % 3, 0.5f + 0.0001f * static_cast<float> (i % 1000));
                (void)mirror.get ((i + 1) % 3);
            }
            done.store (true);
        });

    for (int round = 0; !done.load(); ++round)
    {
        mirror.flushInto (&programs[static_cast<std::size_t> (round % 3)]);
        if (round % 7 == 0)
            mirror.refreshFrom (&programs[static_cast<std::size_t> ((round + 1) % 3)]);
    }
    // After the join nothing writes concurrently, so the last write and flush below have a
    // definite result.
    writer.join();

    // Every program holds its own values or values the writer wrote: nothing else.
    for (std::size_t p = 0; p < programs.size(); ++p)
        for (int i = 0; i < 3; ++i)
        {
            const float value = programs[p].getParameterValue (i);
            // Rebuilds the starting values, for example about 0.2, 0.3 and 0.4 for the second
            // program. The comparison is exact, so an untouched value must match bit for bit.
            const float own = makeProgram (0.1f * static_cast<float> (p + 1)).getParameterValue (i);
            EXPECT_TRUE ((value >= 0.5f && value < 0.61f) || value == own) << p << " " << i << " " << value;
        }

    mirror.write (2, 0.55f);
    mirror.flushInto (&programs[1]);
    EXPECT_FLOAT_EQ (programs[1].getParameterValue (2), 0.55f);
}

} // namespace ParameterValueMirrorThreadsTestFile
