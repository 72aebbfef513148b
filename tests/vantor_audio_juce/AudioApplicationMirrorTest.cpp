/*
 * Follows a parameter change from the thread that makes it to the current program. The new value
 * enters a mirror at once. On the message thread the program has it when the call returns, while a
 * change from the audio thread stays pending until the message thread copies it: by running
 * messages, flushing, switching program or bank, or saving the state. The tests compare
 * getStoredParameterValue, which reads the mirror, with the value in current(), so a difference
 * between the two means a pending change.
 */
#include "MirrorFixture.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioApplicationMirrorTestFile
{

using namespace bridge_test;

TEST_F (AudioApplicationMirror, MessageThreadChangesReachTheProgramAtOnce)
{
    application.hostParameter (inputLevel).setValueNotifyingHost (0.6f);
    EXPECT_FLOAT_EQ (application.getStoredParameterValue (inputLevel), 0.6f);
    EXPECT_FLOAT_EQ (application.current().getParameterValue (inputLevel), 0.6f);
    EXPECT_TRUE (application.current().isModified());
}

TEST_F (AudioApplicationMirror, AudioThreadChangesTouchOnlyTheMirrorUntilTheMessageThreadCopiesThem)
{
    // Starts at 1 so that the check for zero fails if the lambda never stores its count.
    size_t allocations = 1;
    // The log collects strings, and their allocations would be counted along with those of the
    // parameter change.
    application.logParameterChanges = false;
    onAudioThread (
        [&]
        {
            tessivar::test::AllocationScope scope;
            application.hostParameter (inputLevel).setValueNotifyingHost (0.75f);
            allocations = scope.count();
        });
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (application.parameterChanges.load(), 1);
    EXPECT_FLOAT_EQ (application.getStoredParameterValue (inputLevel), 0.75f);
    EXPECT_FLOAT_EQ (application.current().getParameterValue (inputLevel), 0.1f);
    EXPECT_FALSE (application.current().isModified());

    // The message thread copies it on its own, shortly afterwards.
    pumpMessages (200);
    EXPECT_FLOAT_EQ (application.current().getParameterValue (inputLevel), 0.75f);
    EXPECT_TRUE (application.current().isModified());
}

TEST_F (AudioApplicationMirror, PendingValuesLandInTheProgramTheyWereMadeFor)
{
    onAudioThread ([&] { application.hostParameter (inputLevel).setValueNotifyingHost (0.66f); });

    // Switches while 0.66 is still pending. The value has to be copied before the current index
    // moves, or it would land in "Clean" instead of program 0.
    application.setCurrentProgram ("Clean", false);
    EXPECT_FLOAT_EQ (application.getStoredParameterValue (inputLevel), 0.3f);
    const ProgramBank& bank = application.getProgramBanks().getDefaultProgramBank();
    EXPECT_FLOAT_EQ (bank.getProgram (0).getParameterValue (inputLevel), 0.66f);
    EXPECT_FLOAT_EQ (bank.getProgram (2).getParameterValue (inputLevel), 0.3f);

    // A bank switch without reload refreshes the mirror as well.
    onAudioThread ([&] { application.hostParameter (morph).setValueNotifyingHost (0.9f); });
    // The pending morph of 0.9 goes to "Clean", the program being left; then the mirror takes 0.4
    // and 0.25 from the new bank's program.
    application.setCurrentBank (1, false);
    EXPECT_FLOAT_EQ (application.getStoredParameterValue (inputLevel), 0.4f);
    EXPECT_FLOAT_EQ (application.getStoredParameterValue (morph), 0.25f);
    EXPECT_FLOAT_EQ (bank.getProgram (2).getParameterValue (morph), 0.9f);
}

TEST_F (AudioApplicationMirror, SavingTheStateTakesPendingValues)
{
    onAudioThread ([&] { application.hostParameter (tone).setValueNotifyingHost (0.875f); });
    // No messages run between the change and the save, so saving itself has to fetch the pending
    // value.
    const juce::MemoryBlock state = stateOf (application);
    EXPECT_NE (std::string (static_cast<const char*> (state.getData())).find ("\"Tone\" : 0.875000"),
               std::string::npos);
}

TEST_F (AudioApplicationMirror, TheStandInComparesWithTheMirrorOnTheAudioThread)
{
    StandInApplication standIn;
    standIn.logParameterChanges = false;
    size_t allocations = 1;
    onAudioThread (
        [&]
        {
            tessivar::test::AllocationScope scope;
            standIn.hostParameter (inputLevel).setValueNotifyingHost (0.5f);
            // The program still holds 0.1 here. Comparing with it instead of the mirror would let
            // this second 0.5 through and count two changes.
            standIn.hostParameter (inputLevel).setValueNotifyingHost (0.5f); // equal: dropped
            allocations = scope.count();
        });
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (standIn.parameterChanges.load(), 1);
    EXPECT_FLOAT_EQ (standIn.current().getParameterValue (inputLevel), 0.1f);
    standIn.flushParameterMirror();
    EXPECT_FLOAT_EQ (standIn.current().getParameterValue (inputLevel), 0.5f);
}

TEST_F (AudioApplicationMirror, StoredValuesOutsideTheParametersReadAsZero)
{
    EXPECT_EQ (application.getNumMirroredParameters(), 5);
    EXPECT_EQ (application.getStoredParameterValue (-1), 0.0f);
    // With five parameters the valid indexes are 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ (application.getStoredParameterValue (5), 0.0f);
    application.storeParameterValue (5, 0.5f);
    application.storeParameterValue (-3, 0.5f);
    EXPECT_FALSE (application.current().isModified());
}

} // namespace AudioApplicationMirrorTestFile
