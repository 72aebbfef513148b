/*
 * Covers selecting programs and banks, reloading the current program and restoring a saved state.
 * Selection moves the current index and, depending on its reload argument, pushes the program's
 * values to the host and the application's hooks, which record each call in a log. Restoring
 * parses a program from a state, runs the upgrade hook, looks for its place by bank and program
 * name, and makes it current, adding a temporary program where none matches. The tests compare
 * TestApplication with StandInApplication, which drops equal values and places "Default" without
 * renaming it.
 */
#include "TestApplications.h"

#include "TestSupport.h"
#include "vantor_core/json/JSONSerializer.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioApplicationProgramsTestFile
{

using namespace bridge_test;

namespace
{
// Supplies an application with the standard banks and helpers that build a state, restore it and
// list a bank's programs. The first two are static, so they also serve the other applications that
// tests create.
struct AudioApplicationPrograms : JuceTest
{
    TestApplication application;

    /** The state text of a program in a bank. */
    static juce::MemoryBlock stateOfProgram (const char* name, const char* bank, float level)
    {
        Program program = makeProgram (name, level);
        // The state carries the name of the bank it came from, and a restore uses that name to
        // find the place for the program. The bank need not exist in the application.
        program.setBankReference (bank, 0);
        Variant json (Variant::Type::Object);
        program.toJSON (json);
        return stateFromText (Vantor::JSONSerializer::serialize (json).toStdString());
    }

    static void restore (TestApplication& target, const juce::MemoryBlock& block)
    {
        target.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    // Lists the names in index order, so a comparison shows additions, renames and changes of
    // order alike.
    std::vector<std::string> programNamesOf (int bankIndex)
    {
        std::vector<std::string> names;
        const ProgramBank& bank = application.getProgramBanks().getProgramBank (bankIndex);
        for (int i = 0; i < bank.size(); ++i)
            names.push_back (bank.getProgram (i).getName().toStdString());
        return names;
    }
};
} // namespace

TEST_F (AudioApplicationPrograms, SetCurrentProgramReloadsAndNotifiesUnlessTheIndexIsCurrent)
{
    // Program 0 is already current, so without the reload flag nothing happens.
    application.setCurrentProgram (0, false);
    EXPECT_TRUE (application.log.empty());

    application.setCurrentProgram (0, true);
    EXPECT_EQ (application.logged ("param").size(), 10u); // host-notified plus direct, per parameter
    EXPECT_EQ (application.log.back(), "program change");

    application.log.clear();
    // A change of index reloads even though the flag is false: the host parameter moves to 0.3.
    // The flag matters only for the index that is already current.
    application.setCurrentProgram (2, false);
    EXPECT_EQ (application.currentProgramName(), String ("Clean"));
    EXPECT_FLOAT_EQ (application.hostParameter (inputLevel).getValue(), 0.3f);
    EXPECT_EQ (application.log.back(), "program change");
}

TEST_F (AudioApplicationPrograms, SelectionByNameIgnoresCaseAndUnknownNames)
{
    application.setCurrentProgram ("LEAD", false);
    EXPECT_EQ (application.currentProgramName(), String ("Lead"));

    application.log.clear();
    // The reload flag is set in both calls, yet an unknown name must not even reload the current
    // program.
    application.setCurrentProgram ("Nothing", true);
    application.setCurrentBank ("Nowhere", true);
    EXPECT_EQ (application.currentProgramName(), String ("Lead"));
    EXPECT_TRUE (application.log.empty());

    application.setCurrentBank ("fACTORY", true);
    EXPECT_EQ (application.currentProgramName(), String ("Crunch"));
}

TEST_F (AudioApplicationPrograms, OutOfRangeIndexesAreIgnored)
{
    for (int index : { -1, 3, 100 })
    {
        application.setCurrentProgram (index, true);
        // There are three programs but two banks, so 2 takes the place of 3 here to test the first
        // index past the last bank.
        application.setCurrentBank (index == 3 ? 2 : index, true);
    }
    EXPECT_TRUE (application.log.empty());
    EXPECT_EQ (application.getProgramBanks().getDefaultProgramBank().getDefaultProgramIndex(), 0);
    EXPECT_EQ (application.getProgramBanks().getDefaultProgramBankIndex(), 0);
}

TEST_F (AudioApplicationPrograms, SetCurrentBankReloadsOnlyWhenAsked)
{
    // Unlike setCurrentProgram, selecting the current bank does nothing even when a reload is
    // asked for.
    application.setCurrentBank (0, true);
    EXPECT_TRUE (application.log.empty());

    application.setCurrentBank (1, false);
    EXPECT_EQ (application.currentProgramName(), String ("Crunch"));
    EXPECT_EQ (application.log, std::vector<std::string>{ "program change" });
    // The host still has the previous program's value, while the stored value is the new one's.
    EXPECT_FLOAT_EQ (application.hostParameter (inputLevel).getValue(), 0.1f);
    EXPECT_FLOAT_EQ (application.getStoredParameterValue (inputLevel), 0.4f);

    application.log.clear();
    // The host still holds 0.1 from before, equal to the value reloaded here, and each parameter
    // is reported twice all the same.
    application.setCurrentBank (0, true);
    EXPECT_FLOAT_EQ (application.hostParameter (inputLevel).getValue(), 0.1f);
    EXPECT_EQ (application.logged ("param").size(), 10u);
    EXPECT_EQ (application.log.back(), "program change");
}

TEST_F (AudioApplicationPrograms, ReloadRunsParametersThenMetadataThenResetsTheHistory)
{
    // Puts an entry into the undo history, so that the check at the end can tell a cleared history
    // from one that was always empty.
    application.setMetadataValue ("Preset BPM", Variant (100.0));
    ASSERT_TRUE (application.getUndoRedoHandler().canUndo());
    // Makes the application refuse this one entry, which should then be asked about but not
    // reported as changed.
    application.refusedMetadata = "Preset Info";
    application.log.clear();

    application.reloadCurrentProgram();

    std::vector<std::string> expected;
    // The values of "User Preset 1" in index order, written with three decimals as in the log.
    const char* values[] = { "0.100", "1.000", "0.500", "0.250", "0.500" };
    for (int i = 0; i < 5; ++i)
    {
        expected.push_back ("param " + std::to_string (i) + " " + values[i]); // through the host parameter
        expected.push_back ("param " + std::to_string (i) + " " + values[i]); // direct
    }
    // Metadata in the program's map order: each asked first, told only when accepted.
    for (const auto& entry : application.current().getMetadata())
    {
        const std::string name = entry.getKey().toStdString();
        expected.push_back ("metadata requested " + name);
        if (name != "Preset Info")
            expected.push_back ("metadata changed " + name);
    }
    EXPECT_EQ (application.log, expected);
    EXPECT_FALSE (application.getUndoRedoHandler().canUndo());
    EXPECT_FALSE (application.getUndoRedoHandler().canRedo());
}

TEST_F (AudioApplicationPrograms, RestoringDefaultSelectsTheStoredDefaultsProgram)
{
    // The name "Default" in bank "Default" is mapped to "User Preset 1" in "User Presets 1".
    restore (application, stateOfProgram ("Default", "Default", 0.9f));
    EXPECT_EQ (application.currentBankName(), String ("User Presets 1"));
    EXPECT_EQ (application.currentProgramName(), String ("User Preset 1"));
    EXPECT_FLOAT_EQ (application.current().getParameterValue (inputLevel), 0.9f); // restored settings
    EXPECT_FLOAT_EQ (application.hostParameter (inputLevel).getValue(), 0.9f);
    // The same three names as before: the restored settings went into the existing program, and
    // nothing was added.
    EXPECT_EQ (programNamesOf (0), (std::vector<std::string>{ "User Preset 1", "Lead", "Clean" }));
}

TEST_F (AudioApplicationPrograms, RestoringDefaultWithoutTheStoredDefaultsProgramAddsATemporaryOne)
{
    // "User Presets 1" exists without "User Preset 1": the renamed program is added to it.
    TestApplication other (std::vector<ProgramBank>{ makeBank ("User Presets 1", { { "Lead", 0.2f } }) });
    restore (other, stateOfProgram ("Default", "Default", 0.9f));
    EXPECT_EQ (other.currentProgramName(), String ("User Preset 1"));
    EXPECT_TRUE (other.current().isTemporary());
    // "Lead" and the added "User Preset 1".
    EXPECT_EQ (other.getProgramBanks().getDefaultProgramBank().size(), 2);

    // No such bank either: added to the current bank under the renamed name.
    TestApplication third (std::vector<ProgramBank>{ makeBank ("Factory", { { "Crunch", 0.4f } }) });
    restore (third, stateOfProgram ("Default", "Default", 0.9f));
    EXPECT_EQ (third.currentBankName(), String ("Factory"));
    EXPECT_EQ (third.currentProgramName(), String ("User Preset 1"));
    EXPECT_TRUE (third.current().isTemporary());
}

TEST_F (AudioApplicationPrograms, ARestoredProgramOfAnUnknownBankIsRenamedWhileItsNameIsTaken)
{
    // The current bank holds Lead and, after the first restore, Lead 2.
    restore (application, stateOfProgram ("Lead", "Elsewhere", 0.6f));
    // "Elsewhere" matches no bank, so the program goes to the current one, where "Lead" is taken
    // and gets " 2" appended.
    EXPECT_EQ (application.currentProgramName(), String ("Lead 2"));
    restore (application, stateOfProgram ("lead", "Elsewhere", 0.7f));
    // Names are compared without case. "lead" collides with "Lead" and becomes "lead 2", which
    // collides with "Lead 2" and gets a second " 2".
    EXPECT_EQ (application.currentProgramName(), String ("lead 2 2"));
    EXPECT_EQ (programNamesOf (0),
               (std::vector<std::string>{ "User Preset 1", "Lead", "Clean", "Lead 2", "lead 2 2" }));

    const Program& restored = application.current();
    EXPECT_TRUE (restored.isTemporary());
    EXPECT_FALSE (restored.isReadOnly());
    // The reference to "Elsewhere" is replaced by the bank that took the program in.
    EXPECT_EQ (restored.getBankName(), String ("User Presets 1"));
    EXPECT_FLOAT_EQ (restored.getParameterValue (inputLevel), 0.7f);
    EXPECT_FLOAT_EQ (application.hostParameter (inputLevel).getValue(), 0.7f);
}

TEST_F (AudioApplicationPrograms, ARestoredProgramOfAKnownBankSelectsBankAndProgram)
{
    // Both names differ in case from the stored ones. The match ignores case, and the stored
    // spelling is kept.
    restore (application, stateOfProgram ("CRUNCH", "factory", 0.45f));
    EXPECT_EQ (application.currentBankName(), String ("Factory"));
    EXPECT_EQ (application.currentProgramName(), String ("Crunch"));
    EXPECT_FLOAT_EQ (application.current().getParameterValue (inputLevel), 0.45f);
    // The existing program took the restored values, so it remains a permanent one.
    EXPECT_FALSE (application.current().isTemporary());

    // A name the bank lacks is added to it as a temporary, writable default program.
    Program readOnly = makeProgram ("Solo", 0.55f);
    readOnly.setBankReference ("Factory", 0);
    // Set before serialising, to show that the program added by the restore is writable even if
    // its source was not.
    readOnly.setReadOnly (true);
    Variant json (Variant::Type::Object);
    readOnly.toJSON (json);
    restore (application, stateFromText (Vantor::JSONSerializer::serialize (json).toStdString()));
    EXPECT_EQ (application.currentProgramName(), String ("Solo"));
    EXPECT_TRUE (application.current().isTemporary());
    EXPECT_FALSE (application.current().isReadOnly());
    EXPECT_EQ (application.getProgramBanks().getDefaultProgramBank().size(), 2);
}

TEST_F (AudioApplicationPrograms, TheStandInPlacesDefaultWithoutRenaming)
{
    std::vector<ProgramBank> banks = TestApplication::standardBanks();
    // Gives the unrenamed name a bank and program to match; the standard banks have neither.
    banks.push_back (makeBank ("Default", { { "Default", 0.35f } }));
    StandInApplication standIn (banks);

    restore (standIn, stateOfProgram ("Default", "Default", 0.8f));
    EXPECT_EQ (standIn.currentBankName(), String ("Default"));
    EXPECT_EQ (standIn.currentProgramName(), String ("Default"));
    EXPECT_FLOAT_EQ (standIn.current().getParameterValue (inputLevel), 0.8f);
    // Still one program, so the state was written into "Default" and not added beside it.
    EXPECT_EQ (standIn.getProgramBanks().getDefaultProgramBank().size(), 1);

    // The framework renames the same state to the stored defaults' names.
    TestApplication framework (banks);
    restore (framework, stateOfProgram ("Default", "Default", 0.8f));
    EXPECT_EQ (framework.currentBankName(), String ("User Presets 1"));
    EXPECT_EQ (framework.currentProgramName(), String ("User Preset 1"));
}

TEST_F (AudioApplicationPrograms, TheStandInDropsEqualValuesAndCallsTheHookBeforeStoring)
{
    // Normalised values lie between 0 and 1, so -1 remains visible if the hook never runs.
    float storedWhenHookRan = -1.0f;
    // Reads the stored value on entry to the hook and then passes the call on to be logged. This
    // shows whether the store is updated before or after the hook.
    struct Probe : StandInApplication
    {
        // Must be set before a value changes, because the hook writes through it. While the base
        // constructor runs, virtual calls do not reach this override, so registration cannot touch
        // the null pointer.
        float* seen = nullptr;
        void onParameterValueChanged (int index, float value) override
        {
            *seen = getStoredParameterValue (index);
            StandInApplication::onParameterValueChanged (index, value);
        }
    } probe;
    probe.seen = &storedWhenHookRan;
    // Leaves only the calls made from here on in the log.
    probe.log.clear();

    probe.hostParameter (inputLevel).setValueNotifyingHost (0.1f); // the stored value: dropped
    EXPECT_TRUE (probe.log.empty());

    probe.hostParameter (inputLevel).setValueNotifyingHost (0.6f);
    EXPECT_EQ (probe.log, std::vector<std::string>{ "param 0 0.600" });
    EXPECT_FLOAT_EQ (storedWhenHookRan, 0.1f);                          // hook first ...
    EXPECT_FLOAT_EQ (probe.getStoredParameterValue (inputLevel), 0.6f); // ... store after
    EXPECT_FLOAT_EQ (probe.current().getParameterValue (inputLevel), 0.6f);
    EXPECT_TRUE (probe.current().isModified());

    // A reload still reaches every module: the direct call runs when the listener drops the value.
    probe.log.clear();
    probe.reloadCurrentProgram();
    // One entry per parameter instead of the ten seen with TestApplication: the host's
    // notification carries a value equal to the stored one and is dropped, which leaves the direct
    // call.
    EXPECT_EQ (probe.logged ("param").size(), 5u);
}

TEST_F (AudioApplicationPrograms, TheUpgradeHooksDecideWhetherARestoredProgramIsTaken)
{
    // Refuses programs named "Old" and records the banks it is asked to upgrade, so both hooks can
    // be observed from outside.
    struct Refusing : TestApplication
    {
        Result onUpdateProgramToLatestVersion (Program& program) override
        {
            return program.getName() == String ("Old") ? Result::failure ("too old") : Result::success();
        }
        Result onUpdateProgramBankToLatestVersion (ProgramBank& bank) override
        {
            upgraded.push_back (bank.getName().toStdString());
            return Result::success();
        }
        std::vector<std::string> upgraded;
    } refusing;

    restore (refusing, stateOfProgram ("Old", "Factory", 0.9f));
    // The refusal stops the restore before anything is selected: neither the program nor the bank
    // "Factory" named in the state becomes current.
    EXPECT_EQ (refusing.currentProgramName(), String ("User Preset 1"));
    restore (refusing, stateOfProgram ("Crunch", "Factory", 0.9f));
    EXPECT_EQ (refusing.currentProgramName(), String ("Crunch"));

    refusing.updateProgramBanksToLatestVersion();
    // One call per bank, in bank order. The exact match also shows that the two restores did not
    // run the bank hook.
    EXPECT_EQ (refusing.upgraded, (std::vector<std::string>{ "User Presets 1", "Factory" }));
    EXPECT_EQ (refusing.getProgramBackwardCompatibilityHandler(), nullptr);
}

} // namespace AudioApplicationProgramsTestFile
