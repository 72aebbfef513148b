// The bank-folder and program-folder scans, the conversion between the two layouts and the
// version upgrade of every bank, run against fixture folders in a temporary HOME.

#include "FolderFixtures.h"
#include "TestApplications.h"

#include "vantor_core/files/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioApplicationFoldersTestFile
{

using namespace bridge_test;
using tessivar::test::bankJSON;
using tessivar::test::namesIn;
using tessivar::test::programJSON;
using tessivar::test::readFile;
using tessivar::test::runCommand;
using tessivar::test::TemporaryHome;
using tessivar::test::writeFile;
using Vantor::File;

namespace
{

/** The framework's folder operations with an empty bank list to start from; the bank upgrade hook
    logs each bank and refuses the ones named in refusedBanks. */
class FolderApplication : public TestApplication
{
public:
    FolderApplication() : TestApplication (std::vector<ProgramBank>()) {}

    // The bank is logged before the refusal is checked, so upgradedBanks also holds the banks that
    // were refused.
    Result onUpdateProgramBankToLatestVersion (ProgramBank& bank) override
    {
        upgradedBanks.push_back (bank.getName().toStdString());
        for (const auto& refused : refusedBanks)
            if (refused == bank.getName().toStdString())
                return Result::failure ("too old");
        return Result::success();
    }

    // Keeps the order of the bank list, so comparing the result checks the order as well as the
    // names.
    std::vector<std::string> bankNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < getProgramBanks().size(); ++i)
            names.push_back (getProgramBanks().getProgramBank (i).getName().toStdString());
        return names;
    }

    ProgramBank& bank (const char* name)
    {
        const int index = getProgramBanks().getProgramBankIndex (name);
        EXPECT_GE (index, 0) << name;
        return getProgramBanks().getProgramBank (index);
    }

    std::vector<std::string> upgradedBanks;
    std::vector<std::string> refusedBanks;
};

std::vector<std::string> programNames (const ProgramBank& bank)
{
    std::vector<std::string> names;
    for (int i = 0; i < bank.size(); ++i)
        names.push_back (bank.getProgram (i).getName().toStdString());
    return names;
}

/** A program of the test application's documents: only its input level is stored. */
std::string program (const std::string& name, const std::string& bank, int version, double level)
{
    return programJSON (name, bank, version, { { "Input Level", level } });
}

// The programs are finished JSON texts, written in the order given. defaultIndex counts in that
// order, not in the sorted order a scan produces.
std::string bank (const std::string& name, int version, const std::vector<std::string>& programs, int defaultIndex = 0)
{
    return bankJSON ("Tessivar", name, version, programs, defaultIndex);
}

File folderFile (const std::string& path)
{
    return File (String (path));
}

// Google Test builds this fixture anew for each test, so each one has its own TemporaryHome to put
// files in.
struct AudioApplicationFolders : JuceTest
{
    // Members are initialised in the order of declaration, so the temporary home is in place
    // before makePrototype runs.
    TemporaryHome home;
    const Program prototype = makePrototype();

    std::string path (const std::string& relative) const { return home.file (relative); }
};

//==============================================================================
TEST_F (AudioApplicationFolders, BankFilesAreReadInNameOrderAndOtherExtensionsIgnored)
{
    // The programs are out of order on purpose and the default index 0 means "c". Once sorted
    // without regard to case they are A, b, c, so the default has to move along to index 2.
    writeFile (path ("Banks/b.json"),
               bank ("b", 4, { program ("c", "b", 4, 0.3), program ("A", "b", 4, 0.1), program ("b", "b", 4, 0.2) }));
    writeFile (path ("Banks/A.json"), bank ("A", 4, { program ("x", "A", 4, 0.9) }));
    writeFile (path ("Banks/notes.txt"), bank ("Notes", 4, { program ("n", "Notes", 4, 0.5) }));

    // The extension is accepted with or without its leading dot, and both spellings must give the
    // same list.
    for (const char* extension : { "json", ".json" })
    {
        SCOPED_TRACE (extension);
        FolderApplication app;
        // "B" is to select the bank called "b": the name of the bank to select is matched without
        // regard to case.
        app.registerProgramBanks (folderFile (path ("Banks")), extension, "B", prototype);

        EXPECT_EQ (app.bankNames(), (std::vector<std::string>{ "A", "b" }));
        EXPECT_EQ (app.currentBankName().toStdString(), "b");

        // Programs sorted by name; the file's default program ("c") stays the default.
        const ProgramBank& b = app.bank ("b");
        EXPECT_EQ (programNames (b), (std::vector<std::string>{ "A", "b", "c" }));
        EXPECT_EQ (b.getDefaultProgram().getName().toStdString(), "c");
        EXPECT_FLOAT_EQ (b.getProgram (0).getParameterValue (inputLevel), 0.1f);
        EXPECT_EQ (b.getVersion(), 4);
    }
}

TEST_F (AudioApplicationFolders, UnreadableBankFilesAreSkippedAndTheRestLoads)
{
    // The digits in the file names fix the reading order, which matters for "Good" and "GOOD"
    // below. Cutting this text at 60 characters leaves a JSON object that is never closed.
    writeFile (path ("Banks/1 cut.json"), bank ("Cut", 1, { program ("p", "Cut", 1, 0.5) }).substr (0, 60));
    writeFile (path ("Banks/2 other application.json"),
               bankJSON ("Other", "Foreign", 1, { program ("p", "Foreign", 1, 0.5) }));
    // Valid JSON from the right application, but "Programs" is an object where the other files
    // have a list.
    writeFile (path ("Banks/3 programs object.json"),
               "{ \"Name\" : \"Object\", \"Application\" : { \"Name\" : \"Tessivar\" }, \"Programs\" : {  } }");
    writeFile (path ("Banks/4 empty.json"), "");
    // The length is passed because the text starts with a NUL byte, where a bare C string would
    // end: the NUL, the byte 0xff and seven characters make 9.
    writeFile (path ("Banks/5 binary.json"), std::string ("\x00\xff{\"Name\"", 9));
    // This creates a folder whose own name ends in .json. It must not be read as a bank file, nor
    // may the file inside it be picked up.
    writeFile (path ("Banks/6 folder.json/inside.json"), bank ("Inside", 1, {}));
    writeFile (path ("Banks/7 Good.json"), bank ("Good", 1, { program ("Kept", "Good", 1, 0.25) }));
    writeFile (path ("Banks/8 duplicate.json"), bank ("GOOD", 1, { program ("Replacement", "GOOD", 1, 0.75) }));
    writeFile (path ("Banks/9 no programs.json"), bank ("Hollow", 1, {}));

    FolderApplication app;
    app.registerProgramBanks (folderFile (path ("Banks")), "json", "Not There", prototype);

    // The first bank of a name wins; an unknown bank to select adds "Default" holding the prototype.
    EXPECT_EQ (app.bankNames(), (std::vector<std::string>{ "Good", "Hollow", "Default" }));
    EXPECT_EQ (programNames (app.bank ("Good")), std::vector<std::string>{ "Kept" });
    // A bank read from a file stays empty when the file has no programs; unlike a bank made from a
    // program folder, it gets no copy of the prototype.
    EXPECT_EQ (app.bank ("Hollow").size(), 0);
    EXPECT_EQ (app.currentBankName().toStdString(), "Default");
    EXPECT_EQ (programNames (app.bank ("Default")), std::vector<std::string>{ "Default" });
}

TEST_F (AudioApplicationFolders, AMissingFolderLeavesOneDefaultBankAndAnEmptyOneAddsIt)
{
    // Only "Empty" is created; "Missing" must not exist, since the two cases start from different
    // lists and reach the same result.
    std::filesystem::create_directories (path ("Empty"));

    for (bool subFolders : { false, true })
    {
        SCOPED_TRACE (subFolders ? "program folders" : "bank files");
        const auto scan = [&] (FolderApplication& app, const std::string& folder)
        {
            if (subFolders)
                app.registerProgramsFromSubFolders (folderFile (folder), "json", "Factory", prototype);
            else
                app.registerProgramBanks (folderFile (folder), "json", "Factory", prototype);
        };

        FolderApplication missing;
        for (const ProgramBank& listed : TestApplication::standardBanks())
            missing.getProgramBanks().addProgramBank (listed, false);
        // The list already holds the standard banks, "Factory" among them. If the scan kept them,
        // "Factory" would be found and selected; a single "Default" shows that a missing folder
        // replaces the list.
        scan (missing, path ("Missing"));
        EXPECT_EQ (missing.bankNames(), std::vector<std::string>{ "Default" });
        EXPECT_EQ (missing.currentBankName().toStdString(), "Default");
        EXPECT_EQ (missing.currentProgramName().toStdString(), "Default");

        FolderApplication empty;
        // Here the list starts empty and the scan finds nothing, so "Factory" cannot be selected
        // and "Default" is added in its place.
        scan (empty, path ("Empty"));
        EXPECT_EQ (empty.bankNames(), std::vector<std::string>{ "Default" });
        EXPECT_EQ (empty.currentProgramName().toStdString(), "Default");
    }
}

//==============================================================================
TEST_F (AudioApplicationFolders, ProgramFoldersBecomeBanksWithCorrectedNamesAndTheirOwnVersions)
{
    writeFile (path ("Programs/Rock/Lead.json"), program ("Lead", "Rock", 7, 0.7));
    // The file name and the stored name differ only in case, which is enough for a correction: the
    // file name wins and the program is listed as "clean".
    writeFile (path ("Programs/Rock/clean.json"), program ("Clean", "Rock", 3, 0.3));
    // The stored bank name disagrees with the folder. The folder wins, so this program ends up in
    // "Rock" and no "Metal" bank appears.
    writeFile (path ("Programs/Rock/Crunch.json"), program ("Crunch", "Metal", 5, 0.5));
    // "Parameters" is a number instead of a list, so the file is left out, and without a message.
    writeFile (path ("Programs/Rock/broken.json"), "{ \"Name\" : \"Broken\", \"Parameters\" : 3 }");
    writeFile (path ("Programs/Rock/notes.txt"), program ("Notes", "Rock", 1, 0.1));
    // The scan goes one level deep: a folder inside a bank's folder adds neither a bank nor
    // programs.
    writeFile (path ("Programs/Rock/Nested/Deep.json"), program ("Deep", "Nested", 1, 0.1));
    writeFile (path ("Programs/jazz/B.json"), program ("B", "Jazz", 2, 0.2));
    writeFile (path ("Programs/jazz/a.json"), program ("a", "jazz", 1, 0.1));
    writeFile (path ("Programs/Vol. 2/Solo.json"), program ("Solo", "Vol. 2", 1, 0.1));
    // The dot in the folder's name must not be taken for the start of an extension. The bank is
    // "Vol. 2", so the stored "Vol" is a mismatch.
    writeFile (path ("Programs/Vol. 2/Rhythm.json"), program ("Rhythm", "Vol", 1, 0.1));
    // A folder with a leading dot gives no bank, and neither does the file lying loose beside the
    // bank folders, which belongs to none of them.
    writeFile (path ("Programs/.hidden/X.json"), program ("X", ".hidden", 1, 0.1));
    writeFile (path ("Programs/loose.json"), program ("loose", "Programs", 1, 0.1));
    std::filesystem::create_directories (path ("Programs/Empty"));

    FolderApplication app;
    // Capturing has to begin before the scan, since the corrections are reported on standard
    // output while the files are read.
    testing::internal::CaptureStdout();
    app.registerProgramsFromSubFolders (folderFile (path ("Programs")), "json", "ROCK", prototype);
    const std::string output = testing::internal::GetCapturedStdout();

    // The messages come in reading order: folder jazz before Rock, and within Rock clean before
    // Crunch, both without regard to case. The comparison covers the whole output, so a message
    // for a skipped file would fail it.
    EXPECT_EQ (output, "Loaded program file from folder 'jazz' with mismatched bank name 'Jazz'. Correcting... \n"
                       "Loaded program file 'clean' with mismatched name 'Clean'. Correcting... \n"
                       "Loaded program file from folder 'Rock' with mismatched bank name 'Metal'. Correcting... \n"
                       "Loaded program file from folder 'Vol. 2' with mismatched bank name 'Vol'. Correcting... \n");

    EXPECT_EQ (app.bankNames(), (std::vector<std::string>{ "Empty", "jazz", "Rock", "Vol. 2" }));
    EXPECT_EQ (app.currentBankName().toStdString(), "Rock");

    // Every bank starts as a new bank does: with its copy of the prototype as default program,
    // which keeps that place when the programs of the folder are sorted in.
    EXPECT_EQ (app.currentProgramName().toStdString(), "Default");
    EXPECT_EQ (programNames (app.bank ("Empty")), std::vector<std::string>{ "Default" });
    // The default index follows the prototype's copy as programs are sorted around it: 0 when it
    // is alone, 2 after "a" and "B", and 0 again before "Rhythm" and "Solo".
    EXPECT_EQ (app.bank ("Empty").getDefaultProgramIndex(), 0);
    EXPECT_EQ (programNames (app.bank ("jazz")), (std::vector<std::string>{ "a", "B", "Default" }));
    EXPECT_EQ (app.bank ("jazz").getDefaultProgramIndex(), 2);
    EXPECT_EQ (programNames (app.bank ("Vol. 2")), (std::vector<std::string>{ "Default", "Rhythm", "Solo" }));
    EXPECT_EQ (app.bank ("Vol. 2").getDefaultProgramIndex(), 0);

    // Each program keeps the bank version it was saved with, under the bank's name; the prototype's
    // copy has the bank's own.
    const ProgramBank& rock = app.bank ("Rock");
    EXPECT_EQ (rock.getVersion(), testDescriptor().getVersion());
    EXPECT_EQ (programNames (rock), (std::vector<std::string>{ "clean", "Crunch", "Default", "Lead" }));
    EXPECT_EQ (rock.getDefaultProgramIndex(), 2);
    // Both arrays follow the sorted order clean, Crunch, Default, Lead. Index 2 is the prototype's
    // copy, which has the descriptor's version and the prototype's level of 0.5.
    const int versions[] = { 3, 5, testDescriptor().getVersion(), 7 };
    const float levels[] = { 0.3f, 0.5f, 0.5f, 0.7f };
    for (int i = 0; i < rock.size(); ++i)
    {
        EXPECT_EQ (rock.getProgram (i).getBankName().toStdString(), "Rock");
        EXPECT_EQ (rock.getProgram (i).getBankVersion(), versions[i]);
        EXPECT_FLOAT_EQ (rock.getProgram (i).getParameterValue (inputLevel), levels[i]);
    }
    EXPECT_EQ (app.bank ("Vol. 2").getProgram (0).getBankName().toStdString(), "Vol. 2");
}

// A program file of the prototype's name takes the place of the prototype's copy, and with it the
// default index.
TEST_F (AudioApplicationFolders, AProgramOfThePrototypesNameReplacesItsCopy)
{
    // "default" equals the prototype's "Default" apart from case, so it replaces that copy instead
    // of standing beside it. The lower-case spelling, the level 0.9 and version 2 show that the
    // file's program is the one kept.
    writeFile (path ("Programs/Solo/default.json"), program ("default", "Solo", 2, 0.9));
    writeFile (path ("Programs/Solo/Another.json"), program ("Another", "Solo", 2, 0.2));

    FolderApplication app;
    app.registerProgramsFromSubFolders (folderFile (path ("Programs")), "json", "Solo", prototype);
    EXPECT_EQ (programNames (app.bank ("Solo")), (std::vector<std::string>{ "Another", "default" }));
    EXPECT_EQ (app.currentProgramName().toStdString(), "default");
    EXPECT_FLOAT_EQ (app.current().getParameterValue (inputLevel), 0.9f);
    EXPECT_EQ (app.current().getBankVersion(), 2);
}

TEST_F (AudioApplicationFolders, AProgramFolderOfAListedBankLeavesTheListAsItWas)
{
    writeFile (path ("Banks/Rock.json"), bank ("Rock", 1, { program ("Factory Lead", "Rock", 1, 0.4) }));
    writeFile (path ("Programs/rock/Other.json"), program ("Other", "rock", 1, 0.6));

    FolderApplication app;
    app.registerProgramBanks (folderFile (path ("Banks")), "json", "Rock", prototype);
    // The order of the two scans matters: "Rock" is listed by now, and the folder "rock" counts as
    // the same bank. The folder is passed over as a whole, so "Other" is not merged into the
    // listed bank.
    app.registerProgramsFromSubFolders (folderFile (path ("Programs")), "json", "rock", prototype);

    EXPECT_EQ (app.bankNames(), std::vector<std::string>{ "Rock" });
    EXPECT_EQ (programNames (app.bank ("Rock")), std::vector<std::string>{ "Factory Lead" });
    EXPECT_EQ (app.bank ("Rock").getProgram (0).getBankVersion(), 1);
}

//==============================================================================
/** Every written program file as Python's json module reads it: name, bank and input level. */
std::string describeWithPython (const std::string& folder)
{
    // Paths are sorted component by component, so the folder "User Presets 1" comes before "User
    // Presets 1 2", and capitals come before small letters. A file that is not UTF-8, not JSON or
    // has no "Input Level" ends the script with an error, and the missing lines then fail the
    // comparison.
    const std::string script =
        "import json, pathlib, sys\n"
        "for p in sorted(pathlib.Path(sys.argv[1]).rglob('*.json')):\n"
        "    d = json.loads(p.read_bytes().decode('utf-8'))\n"
        "    level = [list(e.values())[0] for e in d['Parameters'] if 'Input Level' in e][0]\n"
        "    print('%s/%s|%s|%s|%.2f' % (p.parent.name, p.name, d['Name'], d['Attributes']['Bank'], level))\n";
    // The script is placed beside the folder and not in it, so it does not show up among the
    // folder's own entries. It does add a file to the parent folder.
    writeFile (folder + "/../describe.py", script);
    return runCommand (tessivar::test::pythonExecutable() + " '" + folder + "/../describe.py' '" + folder + "'").output;
}

TEST_F (AudioApplicationFolders, ConversionNamesDefaultsAndStripsLeadingDots)
{
    // Bank and program are both called "Default", the name that the conversion replaces with "User
    // Presets 1" for a bank and "User Preset 1" for a program. ".Clean" loses its dot, which would
    // otherwise make a hidden file.
    writeFile (path ("Banks/Default.json"),
               bank ("Default", 1, { program ("Default", "Default", 1, 0.1), program (".Clean", "Default", 1, 0.2) }));
    writeFile (path ("Banks/notes.txt"), bank ("Notes", 1, { program ("n", "Notes", 1, 0.5) }));

    FolderApplication app;
    testing::internal::CaptureStdout();
    const bool done = app.createProgramFilesFromBankFiles (folderFile (path ("Banks")), "json",
                                                           folderFile (path ("Programs")), "json", prototype);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_TRUE (done);
    // The lines follow the order of the programs in the bank file, "Default" and then ".Clean",
    // not the alphabetical order of the new names.
    EXPECT_EQ (output, "Created program file: " + path ("Programs/User Presets 1/User Preset 1.json") + "\n" +
                           "Created program file: " + path ("Programs/User Presets 1/Clean.json") + "\n");
    EXPECT_EQ (namesIn (path ("Programs")), std::vector<std::string>{ "User Presets 1" });
    // The levels tell which program went where: 0.10 was "Default" and 0.20 was ".Clean". The new
    // names are stored inside the files too, not just used as file names.
    EXPECT_EQ (describeWithPython (path ("Programs")),
               "User Presets 1/Clean.json|Clean|User Presets 1|0.20\n"
               "User Presets 1/User Preset 1.json|User Preset 1|User Presets 1|0.10\n");

    // The system's own one-line JSON layout.
    const std::string text = readFile (path ("Programs/User Presets 1/Clean.json"));
    // Searching backwards from position 0 can match at the very start only, so this tests whether
    // the text begins with the prefix.
    EXPECT_EQ (text.rfind ("{ \"Model\" : null, \"Name\" : \"Clean\"", 0), 0u) << text;
}

TEST_F (AudioApplicationFolders, ConversionNeverLetsCollapsedNamesOverwriteEachOther)
{
    // Several names collapse into one. "Default" takes "User Preset 1", so the program really
    // called that becomes "User Preset 1 2", and "..." has nothing left without its dots and
    // becomes "User Preset 1 3". "AC/DC" loses its slash and takes "ACDC", which pushes the real
    // "ACDC" to "ACDC 2".
    writeFile (path ("Banks/1.json"),
               bank ("Default", 1,
                     { program ("Default", "Default", 1, 0.1), program ("User Preset 1", "Default", 1, 0.2),
                       program ("AC/DC", "Default", 1, 0.3), program ("ACDC", "Default", 1, 0.4),
                       program ("...", "Default", 1, 0.5), program ("../../escape", "Default", 1, 0.6),
                       program ("Line\nBreak\t", "Default", 1, 0.7) }));
    // The renamed "Default" bank already holds this name, so this bank goes to "User Presets 1 2".
    writeFile (path ("Banks/2.json"), bank ("User Presets 1", 1, { program ("Solo", "User Presets 1", 1, 0.8) }));
    writeFile (path ("Banks/3.json"), bank ("../Evil", 1, { program (".", "../Evil", 1, 0.9) }));
    // Nothing is left of ".." either, so the bank gets the third number, "User Presets 1 3". Its
    // program is plain "User Preset 1", because program names are numbered within their own
    // folder.
    writeFile (path ("Banks/4.json"), bank ("..", 1, { program ("..", "..", 1, 0.95) }));

    FolderApplication app;
    testing::internal::CaptureStdout();
    EXPECT_TRUE (app.createProgramFilesFromBankFiles (folderFile (path ("Banks")), "json",
                                                      folderFile (path ("Programs")), "json", prototype));
    testing::internal::GetCapturedStdout();

    // Nothing lands beside the programs folder, nothing is hidden, every program has its own file.
    EXPECT_EQ (namesIn (home.path()), (std::vector<std::string>{ "Banks", "Programs" }));
    EXPECT_EQ (namesIn (path ("Programs")),
               (std::vector<std::string>{ "Evil", "User Presets 1", "User Presets 1 2", "User Presets 1 3" }));
    // This has to come after the check of the home folder above, because describeWithPython writes
    // its script there. The levels, different for each program, prove that none was overwritten by
    // another.
    EXPECT_EQ (describeWithPython (path ("Programs")),
               "Evil/User Preset 1.json|User Preset 1|Evil|0.90\n"
               "User Presets 1/ACDC 2.json|ACDC 2|User Presets 1|0.40\n"
               "User Presets 1/ACDC.json|ACDC|User Presets 1|0.30\n"
               "User Presets 1/LineBreak.json|LineBreak|User Presets 1|0.70\n"
               "User Presets 1/User Preset 1 2.json|User Preset 1 2|User Presets 1|0.20\n"
               "User Presets 1/User Preset 1 3.json|User Preset 1 3|User Presets 1|0.50\n"
               "User Presets 1/User Preset 1.json|User Preset 1|User Presets 1|0.10\n"
               "User Presets 1/escape.json|escape|User Presets 1|0.60\n"
               "User Presets 1 2/Solo.json|Solo|User Presets 1 2|0.80\n"
               "User Presets 1 3/User Preset 1.json|User Preset 1|User Presets 1 3|0.95\n");

    // Reading the converted folders back needs no correction and gives every program.
    FolderApplication reader;
    testing::internal::CaptureStdout();
    // An empty output means that each stored program and bank name agrees with its file and
    // folder, since a mismatch would print a correction.
    reader.registerProgramsFromSubFolders (folderFile (path ("Programs")), "json", "User Presets 1", prototype);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ (reader.bank ("User Presets 1").size(), 8); // the seven and the prototype's copy
    EXPECT_EQ (reader.currentProgramName().toStdString(), "Default");
}

TEST_F (AudioApplicationFolders, ConversionReplacesTheFilesOfAnEarlierRun)
{
    writeFile (path ("Banks/Rock.bank"), bank ("Rock", 1, { program ("Lead", "Rock", 1, 0.1) }));

    FolderApplication app;
    // Runs the same conversion each time and swallows its messages. The extensions are given with
    // their dots here, and the bank files use a different one from the program files.
    const auto convert = [&]
    {
        testing::internal::CaptureStdout();
        const bool done = app.createProgramFilesFromBankFiles (folderFile (path ("Banks")), ".bank",
                                                               folderFile (path ("Programs")), ".json", prototype);
        testing::internal::GetCapturedStdout();
        return done;
    };

    EXPECT_TRUE (convert());
    writeFile (path ("Banks/Rock.bank"), bank ("Rock", 1, { program ("Lead", "Rock", 1, 0.6) }));
    EXPECT_TRUE (convert());

    // The second run writes to "Lead.json" again and makes no "Lead 2.json": numbers are added for
    // clashes within one run, not for files left by an earlier one. The level 0.60 shows that the
    // content is the new one.
    EXPECT_EQ (namesIn (path ("Programs/Rock")), std::vector<std::string>{ "Lead.json" });
    EXPECT_EQ (describeWithPython (path ("Programs")), "Rock/Lead.json|Lead|Rock|0.60\n");
}

TEST_F (AudioApplicationFolders, AFailedWriteStopsTheConversionAndKeepsWhatWasWritten)
{
    writeFile (path ("Banks/A.json"), bank ("Alpha", 1, { program ("One", "Alpha", 1, 0.1) }));
    writeFile (path ("Banks/B.json"), bank ("Rock", 1, { program ("Two", "Rock", 1, 0.2) }));
    writeFile (path ("Banks/C.json"), bank ("Zed", 1, { program ("Three", "Zed", 1, 0.3) }));
    // A plain file occupies the path where the folder for the second bank is needed, so its
    // program cannot be written. The first bank converts before that point and the third would
    // come after it.
    writeFile (path ("Programs/Rock"), "a file where the bank's folder would go");

    FolderApplication app;
    testing::internal::CaptureStdout();
    const bool done = app.createProgramFilesFromBankFiles (folderFile (path ("Banks")), "json",
                                                           folderFile (path ("Programs")), "json", prototype);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_FALSE (done);
    // The output ends with the error: after "Two" fails, "Three" is not attempted.
    EXPECT_EQ (output, "Created program file: " + path ("Programs/Alpha/One.json") + "\n" +
                           "Error creating program file '" + path ("Programs/Rock/Two.json") +
                           "' - quitting process.\n");
    // "Zed" is absent because the run stopped before it. "Rock" is still the plain file from the
    // setup, not a folder made by the conversion.
    EXPECT_EQ (namesIn (path ("Programs")), (std::vector<std::string>{ "Alpha", "Rock" }));
    EXPECT_EQ (namesIn (path ("Programs/Alpha")), std::vector<std::string>{ "One.json" });
}

TEST_F (AudioApplicationFolders, AMissingBanksFolderConvertsNothing)
{
    FolderApplication app;
    testing::internal::CaptureStdout();
    // A missing source folder counts as success with nothing to do; false is the answer to a
    // failed write. The target folder is not created in advance either, as the last check shows.
    EXPECT_TRUE (app.createProgramFilesFromBankFiles (folderFile (path ("Missing")), "json",
                                                      folderFile (path ("Programs")), "json", prototype));
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE (std::filesystem::exists (path ("Programs")));
}

//==============================================================================
TEST_F (AudioApplicationFolders, EveryBankIsUpgradedInOrderWhateverTheResults)
{
    FolderApplication app;
    for (const ProgramBank& listed : TestApplication::standardBanks())
        app.getProgramBanks().addProgramBank (listed, false);
    app.getProgramBanks().addProgramBank (makeBank ("Extra", { { "Solo", 0.5f } }), false);
    // The refused bank is the first in the list, so the two names logged after it prove that a
    // failure does not stop the loop. The refused name itself appears because the hook logs before
    // it refuses.
    app.refusedBanks = { "User Presets 1" };

    app.updateProgramBanksToLatestVersion();
    EXPECT_EQ (app.upgradedBanks, (std::vector<std::string>{ "User Presets 1", "Factory", "Extra" }));
}

} // namespace

} // namespace AudioApplicationFoldersTestFile
