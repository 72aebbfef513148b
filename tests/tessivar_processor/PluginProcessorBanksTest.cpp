/*
 * Follows program banks through the processor: installing the factory files, scanning a folder,
 * upgrading old programs to version 2020, restoring a saved program and switching banks. Tests
 * that depend on the banks folder come in pairs: a parent starts the same executable again with a
 * temporary HOME, and the child test does the checks there. The upgrade tests call the upgrade
 * directly on hand-made programs, while the factory test compares each loaded bank with the same
 * data read without the upgrade. Cabinets are the main thread: old selector positions and file
 * paths turn into cabinet names.
 */
#include "ProcessorTestSupport.h"

#include "FactoryBanks/FactoryBanks.h"
#include "ImpulseResponses.h"
#include "vantor_core/json/JSONParser.h"

#include <sys/stat.h>
#include <utime.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace PluginProcessorBanksTestFile
{
using namespace processor_test;
using Index = TessivarParameter;
using Keys = TessivarMetadata;

// A Vantor::String may have a null character pointer, from which std::string must not be built; it
// counts as empty here.
std::string text (const Vantor::String& value)
{
    return value.getCharPointer() != nullptr ? value.getCharPointer() : "";
}

// The marker for other types keeps a non-string value from passing as an empty text.
std::string metadataText (const Vantor::Program& program, const char* key)
{
    const Vantor::Variant& value = program.getMetadataValue (key);
    return value.isString() ? text (value.stringValue()) : "<not a string>";
}

// Binary mode keeps the bytes as they are, for exact comparison with the compiled-in data. A file
// that cannot be opened reads as "", so comparing it with a non-empty text fails.
std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Replaces existing content. The temporary stream is closed at the end of the statement, so the
// bytes are written before the next step scans or stamps the file.
void writeFile (const std::string& path, const std::string& content)
{
    std::ofstream (path, std::ios::binary) << content;
}

/** A bank file of one program that sets "Input Level". */
std::string bankText (const std::string& bankName, const std::string& programName,
                      const std::string& application = "Tessivar")
{
    // The names are inserted without escaping, so callers must pass text that needs none in JSON.
    // The application name is a parameter because the scan test needs a bank that belongs to
    // another application.
    return "{ \"Name\" : \"" + bankName + "\", \"Application\" : { \"Name\" : \"" + application +
           "\", \"Vendor\" : \"Zarn Tones\", \"Version\" : \"1.0.0\" }, \"Attributes\" : { \"Read Only\" : false }, "
           "\"Programs\" : [ { \"Model\" : null, \"Name\" : \"" +
           programName + "\", \"Attributes\" : { \"Bank\" : \"" + bankName +
           "\" }, \"Parameters\" : [ { \"Input Level\" : 0.25 } ] } ], \"Default Program\" : 0 }";
}

/** The legacy file name a built-in response replaces ("" when none does). */
std::string legacyFileFor (const std::string& cabinet)
{
    // Linear search from cabinet name to file name; cabinetForLegacyPath goes the other way
    // through the same table.
    for (int i = 0; i < BuiltInImpulseResponses::legacyNameCount; ++i)
        if (cabinet == BuiltInImpulseResponses::legacyNames[i].key)
            return BuiltInImpulseResponses::legacyNames[i].fileName;
    return "";
}

// Finds the cabinet for a stored path by its last component alone; the folder plays no part.
// Returns "" for an unknown file and for an empty path.
std::string cabinetForLegacyPath (const std::string& path)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is taken
    // as the name.
    const std::string name = path.substr (path.find_last_of ('/') + 1);
    for (int i = 0; i < BuiltInImpulseResponses::legacyNameCount; ++i)
        if (name == BuiltInImpulseResponses::legacyNames[i].fileName)
            return BuiltInImpulseResponses::legacyNames[i].key;
    return "";
}

// What a factory bank has to look like after installation and loading: its file on disk, its name
// in the list and its size.
struct ExpectedFactoryBank
{
    const char* fileName;
    const char* name;
    int numPrograms;
};

// The order is that of the compiled-in banks and also of the scanned list, so one index serves all
// three. The sizes add up to 156 programs.
constexpr ExpectedFactoryBank factoryBanks[] = {
    { "01 Brannoch Guitar Tones.bank", "01 Brannoch Guitar Tones", 36 },
    { "02 Brannoch Bass Tones.bank", "02 Brannoch Bass Tones", 10 },
    { "03 Album Guitar Tones.bank", "03 Album Guitar Tones", 50 },
    { "04 Album Bass Tones.bank", "04 Album Bass Tones", 20 },
    { "05 Additional Bass Tones.bank", "05 Additional Bass Tones", 30 },
    { "06 Zarn Tones.bank", "06 Zarn Tones", 10 },
};

// The length is passed explicitly, so the text does not depend on a terminating zero.
std::string factoryText (int bank)
{
    return std::string (FactoryBanks::banks[bank].data, static_cast<size_t> (FactoryBanks::banks[bank].size));
}

/** The compiled-in bank read as it stands, without the upgrade. */
Vantor::ProgramBank readFactoryBank (TessivarAudioProcessor& p, int bank)
{
    // Nothing here asks for the upgrade, so the programs keep their old selectors and paths and
    // can serve as the "before" side.
    Vantor::ProgramBank raw ("Default", p.prototypeProgram, &p.getProperties());
    Vantor::Variant json;
    EXPECT_TRUE (Vantor::JSONParser::parse (Vantor::String (factoryText (bank)), json).isOk());
    EXPECT_TRUE (raw.fromJSON (json).isOk());
    return raw;
}

// Splits 0..1 into six equal positions: 0.5 gives int(3.0) = 3. The minimum is needed for 1.0,
// which would give 6 and belongs to the last position, 5. Positions 0-4 are built-in cabinets and
// 5 stands for a file.
int oldPosition (float value)
{
    return std::min (static_cast<int> (value * 6.0f), 5);
}

/** After the upgrade every old built-in position is "Cab 1"-"Cab 5" and every factory file its built-in response. */
void expectUpgradedCabinets (TessivarAudioProcessor& p, int bankIndex, const Vantor::ProgramBank& upgraded)
{
    // Read again from the compiled-in data, because the loaded bank no longer holds the old
    // values.
    const Vantor::ProgramBank raw = readFactoryBank (p, bankIndex);
    ASSERT_EQ (raw.size(), upgraded.size());
    // Counts the programs whose cabinet B stood at the file position, so the special case below
    // cannot go untested unnoticed.
    int fileOnB = 0;
    for (int k = 0; k < raw.size(); ++k)
    {
        const Vantor::Program& before = raw.getProgram (k);
        const Vantor::Program& after = upgraded.getProgram (k);
        // Taken from chain A's path and used for chain B below as well: a factory program with B
        // at the file position is expected to get A's cabinet.
        const std::string fileCabinet = cabinetForLegacyPath (metadataText (before, Keys::IRPathA));
        const int positionA = oldPosition (before.getParameterValue (Index::cabAModel));
        const int positionB = oldPosition (before.getParameterValue (Index::cabBModel));
        SCOPED_TRACE (text (after.getName()));

        // Every factory cabinet ends up as a named one, so both selectors are 0 and both paths
        // empty whatever they were before.
        EXPECT_EQ (after.getParameterValue (Index::cabAModel), 0.0f);
        EXPECT_EQ (after.getParameterValue (Index::cabBModel), 0.0f);
        EXPECT_EQ (metadataText (after, Keys::IRPathA), "");
        EXPECT_EQ (metadataText (after, Keys::IRPathB), "");
        if (positionA == 5)
        {
            // Each file a factory program names must be in the legacy table; otherwise the
            // comparison below would only pit two failed lookups against each other.
            ASSERT_NE (fileCabinet, "");
            EXPECT_EQ (metadataText (after, Keys::InternalCabinetA), fileCabinet);
        }
        else
            EXPECT_EQ (metadataText (after, Keys::InternalCabinetA), "Cab " + std::to_string (positionA + 1));
        if (positionB == 5)
        {
            ++fileOnB;
            EXPECT_EQ (metadataText (after, Keys::InternalCabinetB), fileCabinet);
        }
        else
            EXPECT_EQ (metadataText (after, Keys::InternalCabinetB), "Cab " + std::to_string (positionB + 1));
    }
    // Index 2 is "03 Album Guitar Tones", the one bank in which the upgrade fills B from A. The
    // other banks have no B at the file position.
    EXPECT_EQ (fileOnB, bankIndex == 2 ? 43 : 0);
}

// Run in a fresh child process, so that the banks folder is resolved under the fresh HOME given to it.
TEST (PluginProcessorBanksChild, FreshStartInstallsLoadsAndUpgradesTheFactoryBanks)
{
    // In an ordinary run of the suite this test skips itself, as it would otherwise install files
    // under the user's real HOME.
    if (!isChild())
        GTEST_SKIP() << "runs in a child process";
    juce::ScopedJuceInitialiser_GUI juce;
    const std::string folder = std::string (std::getenv ("HOME")) + "/Documents/Zarn/Velmora/Brannoch/Banks";
    // An existing folder would mean that the installation is not being tested from scratch.
    ASSERT_FALSE (std::filesystem::exists (folder));

    const auto start = std::chrono::steady_clock::now();
    auto p = std::make_unique<TessivarAudioProcessor>();
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    // The parent searches the child's output for "CONSTRUCTION=" and prints that line again, so
    // the two texts have to match.
    std::printf ("CONSTRUCTION=%.3f s with the six factory banks (scan, upgrade and cabinets)\n", seconds);

    EXPECT_EQ (text (TessivarAudioProcessor::getProgramBanksFolder().getFullPath()), folder);
    // Two calls must return the same object, not a folder worked out anew each time.
    EXPECT_EQ (&TessivarAudioProcessor::getPluginInitializer().getBanksFolder(),
               &TessivarAudioProcessor::getPluginInitializer().getBanksFolder());
    // The files on disk stay byte for byte as compiled in, although the banks below report version
    // 2020: the upgrade works on the loaded programs only.
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ (readFile (folder + "/" + factoryBanks[b].fileName), factoryText (b)) << factoryBanks[b].fileName;

    Vantor::ProgramBankAggregator& banks = p->getProgramBanks();
    ASSERT_EQ (banks.size(), 6);
    for (int b = 0; b < 6; ++b)
    {
        const Vantor::ProgramBank& bank = banks.getProgramBank (b);
        EXPECT_EQ (text (bank.getName()), factoryBanks[b].name);
        EXPECT_EQ (bank.size(), factoryBanks[b].numPrograms);
        EXPECT_TRUE (bank.isReadOnly());
        EXPECT_EQ (bank.getVersion(), 2020);
        for (int k = 0; k < bank.size(); ++k)
        {
            const Vantor::Program& program = bank.getProgram (k);
            EXPECT_EQ (program.getBankVersion(), 2020);
            EXPECT_TRUE (program.isReadOnly());
            EXPECT_FALSE (program.isModified());
            // The upgrade moves the defaults along with the values, which is why an upgraded
            // program does not count as modified. ASSERT stops at the first difference instead of
            // reporting up to 287 of them.
            for (int i = 0; i < Index::count; ++i)
                ASSERT_EQ (program.getParameter (i).getDefaultValue(), program.getParameterValue (i));
        }
        expectUpgradedCabinets (*p, b, bank);
    }
    EXPECT_EQ (banks.getDefaultProgramBankIndex(), 0);
    // Compares addresses: the current program is the one inside the bank, not a copy.
    EXPECT_EQ (p->findCurrentProgram(), &banks.getProgramBank (0).getProgram (0));

    // Second start: a changed factory file is left as it is, a deleted one comes back.
    const std::string changed = folder + "/" + factoryBanks[1].fileName;
    const std::string deleted = folder + "/" + factoryBanks[3].fileName;
    writeFile (changed, "not a bank");
    // Both file times are set far into the past, after the write that would have renewed them. A
    // second start that rewrote the file would then show in the time, whatever the content.
    const utimbuf old{ 1000000000, 1000000000 };
    ASSERT_EQ (::utime (changed.c_str(), &old), 0);
    std::filesystem::remove (deleted);
    // Destroys the first processor before the second is built; assigning straight away would have
    // both alive during construction.
    p.reset();
    p = std::make_unique<TessivarAudioProcessor>();
    struct stat info;
    ASSERT_EQ (::stat (changed.c_str(), &info), 0);
    EXPECT_EQ (info.st_mtime, 1000000000);
    EXPECT_EQ (readFile (changed), "not a bank");
    EXPECT_EQ (readFile (deleted), factoryText (3));
    EXPECT_EQ (p->getProgramBanks().size(), 5); // the changed file no longer parses
}

TEST (PluginProcessorBanks, FreshStartInstallsLoadsAndUpgradesTheFactoryBanks)
{
    // Serves as HOME for the child, so the banks folder it looks for does not exist yet.
    const tessivar::test::TemporaryFolder home;
    const tessivar::test::CommandResult child = runChild ("PluginProcessorBanksChild.FreshStart*", home.path());
    EXPECT_EQ (child.exitCode, 0) << child.output;
    // The exit code is also 0 when the filter matches nothing or the test skips itself. Only the
    // line with one passed test proves that the child did the checks.
    EXPECT_NE (child.output.find ("[  PASSED  ] 1 test"), std::string::npos) << child.output;
    // For information only: a missing line does not fail the test.
    const size_t line = child.output.find ("CONSTRUCTION=");
    if (line != std::string::npos)
        std::printf ("%s\n", child.output.substr (line, child.output.find ('\n', line) - line).c_str());
}

// The path where the banks folder belongs is taken by a plain file, so the folder cannot be
// created.
TEST (PluginProcessorBanksChild, ABanksFolderThatIsAFileLeavesTheDefaultBank)
{
    if (!isChild())
        GTEST_SKIP() << "runs in a child process";
    juce::ScopedJuceInitialiser_GUI juce;
    const std::string parent = std::string (std::getenv ("HOME")) + "/Documents/Zarn/Velmora/Brannoch";
    std::filesystem::create_directories (parent);
    writeFile (parent + "/Banks", "");

    // The initializer reports the failure, yet the processor is still constructed and falls back
    // to a bank "Default" with a usable current program.
    EXPECT_FALSE (TessivarAudioProcessor::getPluginInitializer().initialize());
    TessivarAudioProcessor p;
    ASSERT_EQ (p.getProgramBanks().size(), 1);
    EXPECT_EQ (text (p.getProgramBanks().getDefaultProgramBank().getName()), "Default");
    EXPECT_EQ (text (p.findCurrentProgram()->getName()), "Default");
}

TEST (PluginProcessorBanks, ABanksFolderThatIsAFileLeavesTheDefaultBank)
{
    const tessivar::test::TemporaryFolder home;
    const tessivar::test::CommandResult child =
        runChild ("PluginProcessorBanksChild.ABanksFolderThatIsAFile*", home.path());
    EXPECT_EQ (child.exitCode, 0) << child.output;
    EXPECT_NE (child.output.find ("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

//==============================================================================
struct ScannedBank
{
    std::string name;
    std::string firstProgram;
};

// Copies the texts, so a result stays valid when a later scan replaces the banks.
std::vector<ScannedBank> scannedBanks (TessivarAudioProcessor& p)
{
    std::vector<ScannedBank> result;
    Vantor::ProgramBankAggregator& banks = p.getProgramBanks();
    for (int b = 0; b < banks.size(); ++b)
        result.push_back (
            { text (banks.getProgramBank (b).getName()), text (banks.getProgramBank (b).getProgram (0).getName()) });
    return result;
}

// One folder holds valid banks beside entries the scan has to pass over. Rescanning the same
// folder with further files then shows which bank becomes the default.
TEST_F (ConstructedProcessorTest, TheScanReadsRegularBankFilesInCaseInsensitiveOrder)
{
    TessivarAudioProcessor& p = *processor;
    const tessivar::test::TemporaryFolder folder;
    // "Same" and "same" count as one name. A.bank is read before b.bank, so its bank stays and the
    // one from b.bank is dropped.
    writeFile (folder.file ("b.bank"), bankText ("Same", "from b"));
    writeFile (folder.file ("A.bank"), bankText ("same", "from A"));
    // The extension has to be ".bank" exactly; neither this file nor x.bank.txt appears in the
    // result.
    writeFile (folder.file ("x.BANK"), bankText ("Capitals", "p"));
    writeFile (folder.file ("x.bank.txt"), bankText ("Other extension", "p"));
    writeFile (folder.file ("bad.bank"), "{ \"Name\" : ");
    writeFile (folder.file ("empty.bank"), "");
    writeFile (folder.file ("foreign.bank"), bankText ("Foreign", "p", "Other"));
    // Brackets nested 100000 deep have to be turned down without exhausting the stack.
    writeFile (folder.file ("deep.bank"), std::string (100000, '[') + std::string (100000, ']'));
    writeFile (folder.file ("Zed.bank"), bankText ("Zed", "z"));
    // A directory with a matching name is neither read as a bank nor entered, so "Inner" does not
    // appear.
    std::filesystem::create_directory (folder.file ("d.bank"));
    writeFile (folder.file ("d.bank/inner.bank"), bankText ("Inner", "p"));
    ASSERT_EQ (::mkfifo (folder.file ("fifo.bank").c_str(), 0600), 0); // never blocks the scan

    p.scanProgramBanks (Vantor::File (Vantor::String (folder.path())));
    const std::vector<ScannedBank> banks = scannedBanks (p);
    // Two banks from files, "same" and "Zed", plus the added "Default".
    ASSERT_EQ (banks.size(), 3u);
    EXPECT_EQ (banks[0].name, "same");
    EXPECT_EQ (banks[0].firstProgram, "from A");
    EXPECT_EQ (banks[1].name, "Zed");
    // Without "01 Brannoch Guitar Tones" a bank "Default" holding the prototype is added and becomes the default.
    EXPECT_EQ (banks[2].name, "Default");
    EXPECT_EQ (banks[2].firstProgram, "Default");
    EXPECT_EQ (p.getProgramBanks().getProgramBank (2).size(), 1);
    EXPECT_EQ (p.getProgramBanks().getDefaultProgramBankIndex(), 2);

    // A "Default" bank read from a file stays and becomes the default instead.
    writeFile (folder.file ("Default.bank"), bankText ("Default", "mine"));
    p.scanProgramBanks (Vantor::File (Vantor::String (folder.path())));
    // Still three, because a scan replaces the earlier list and the bank from the file takes the
    // place of the added one.
    ASSERT_EQ (scannedBanks (p).size(), 3u);
    EXPECT_EQ (text (p.getProgramBanks().getDefaultProgramBank().getName()), "Default");
    EXPECT_EQ (text (p.getProgramBanks().getDefaultProgramBank().getProgram (0).getName()), "mine");

    // The factory default bank is found without regard to case.
    writeFile (folder.file ("c.bank"), bankText ("01 BRANNOCH guitar TONES", "c"));
    p.scanProgramBanks (Vantor::File (Vantor::String (folder.path())));
    // c.bank is the fourth. It becomes the default although the "Default" bank is still there, so
    // the factory name takes precedence.
    ASSERT_EQ (scannedBanks (p).size(), 4u);
    EXPECT_EQ (text (p.getProgramBanks().getDefaultProgramBank().getName()), "01 BRANNOCH guitar TONES");

    // No folder, or a file where the folder should be: the single bank "Default".
    for (const std::string& missing : { folder.file ("missing"), folder.file ("Zed.bank") })
    {
        p.scanProgramBanks (Vantor::File (Vantor::String (missing)));
        ASSERT_EQ (scannedBanks (p).size(), 1u) << missing;
        EXPECT_EQ (scannedBanks (p)[0].name, "Default");
        EXPECT_EQ (p.getProgramBanks().getDefaultProgramBankIndex(), 0);
    }
}

//==============================================================================
/** A program of the prototype's layout in the named bank at the version. */
Vantor::Program oldProgram (TessivarAudioProcessor& p, const char* bankName, int version)
{
    // Copies the prototype, so settings a test does not touch have their registered defaults. The
    // version in the bank reference decides which upgrade steps run.
    Vantor::Program program (p.prototypeProgram);
    program.setName ("Old");
    program.setBankReference (bankName, version);
    return program;
}

// Only the file name matters for the conversion; the album guitar test uses another folder in
// legacyPath2 and that path converts too.
const std::string legacyPath =
    "${documents}/Zarn/Velmora/Brannoch/IRs/03 Album Guitar Tones/" + legacyFileFor ("Cab 17");

// Covers the conversion of one cabinet. A built-in position p becomes "Cab p+1" with selector 0:
// 0.5 is position 3 and gives "Cab 4", 0.8333 x 6 = 4.9998 is position 4 and gives "Cab 5". At the
// file position a known file becomes its cabinet and the path is cleared. An unknown file, or a
// path that is no string, keeps both selector and path. Values outside 0..1 behave like the
// nearest end.
TEST_F (ConstructedProcessorTest, UpgradeConvertsOldCabinetSelectorsAndLegacyFiles)
{
    TessivarAudioProcessor& p = *processor;
    struct Case
    {
        const char* what;
        float selector;
        // A Variant and not a string, because one case stores the number 5 as the path.
        Vantor::Variant path;
        float expectedSelector;
        std::string expectedCabinet;
        Vantor::Variant expectedPath;
    };
    const Vantor::String unknown ("/somewhere/Unknown IR.wav");
    const Case cases[] = {
        { "position 3", 0.5f, Vantor::Variant (""), 0.0f, "Cab 4", Vantor::Variant ("") },
        { "position 0", 0.0f, Vantor::Variant (""), 0.0f, "Cab 1", Vantor::Variant ("") },
        { "position 4, top of its band", 0.8333f, Vantor::Variant (""), 0.0f, "Cab 5", Vantor::Variant ("") },
        { "a legacy file", 1.0f, Vantor::Variant (Vantor::String (legacyPath)), 0.0f, "Cab 17", Vantor::Variant ("") },
        { "an unknown file", 1.0f, Vantor::Variant (unknown), 1.0f, "Cab 1", Vantor::Variant (unknown) },
        { "a path that is no string", 1.0f, Vantor::Variant (5), 1.0f, "Cab 1", Vantor::Variant (5) },
        { "below the range", -0.5f, Vantor::Variant (""), 0.0f, "Cab 1", Vantor::Variant ("") },
        { "above the range", 3.0f, Vantor::Variant (unknown), 1.0f, "Cab 1", Vantor::Variant (unknown) },
    };
    for (const Case& c : cases)
    {
        Vantor::Program program = oldProgram (p, "User", 0);
        program.setParameterValue (Index::cabAModel, c.selector);
        program.setMetadataValue (Keys::IRPathA, c.path);
        const Vantor::Result result = p.onProgramUpdateRequested (program);
        EXPECT_TRUE (result.isOk());
        EXPECT_EQ (text (result.getMessage()), "OK");
        EXPECT_EQ (program.getParameterValue (Index::cabAModel), c.expectedSelector) << c.what;
        EXPECT_EQ (metadataText (program, Keys::InternalCabinetA), c.expectedCabinet) << c.what;
        // Compared as Variants, so that a kept number is checked for type and value.
        EXPECT_TRUE (program.getMetadataValue (Keys::IRPathA) == c.expectedPath) << c.what;
        EXPECT_EQ (program.getBankVersion(), 2020) << c.what;
        EXPECT_EQ (text (program.getBankName()), "User") << c.what;
    }
}

// The upgrade has three steps, for versions up to 1199, 1299 and 1999, and the tested versions lie
// on both sides of each border. The steps add up: version 0 goes through all three, 1250 through
// the last two, 1999 through the last, and 2000 is left alone.
TEST_F (ConstructedProcessorTest, UpgradeStepsFollowTheBankVersion)
{
    TessivarAudioProcessor& p = *processor;
    const float ampModel = 0.9f;
    const float focus[] = { 0.9f, 0.6f, 0.3f, 1.0f };
    const int focusIndices[] = { Index::amp1AFocus, Index::amp1BFocus, Index::amp2AFocus, Index::amp2BFocus };
    for (const int version : { 0, 1199, 1200, 1250, 1299, 1300, 1999, 2000 })
    {
        Vantor::Program program = oldProgram (p, "User", version);
        program.setParameterValue (Index::cabAModel, 0.5f);
        program.setParameterValue (Index::cabAMicX, 0.9f);
        program.setParameterValue (Index::ampAModel, ampModel);
        program.setParameterValue (Index::ampBModel, 0.1f);
        program.setParameterValue (Index::cabA2Model, 0.2f);
        program.setParameterValue (Index::cabB2Level, 0.9f);
        // Has to vanish in the third step and survive unchanged at version 2000.
        program.setMetadataValue (Keys::IRPathB2, Vantor::Variant ("kept?"));
        for (int i = 0; i < 4; ++i)
            program.setParameterValue (focusIndices[i], focus[i]);
        p.onProgramUpdateRequested (program);

        // A lower version makes the later conditions true as well, so step3 alone tells whether
        // anything was upgraded.
        const bool step1 = version <= 1199, step2 = version <= 1299, step3 = version <= 1999;
        SCOPED_TRACE (version);
        EXPECT_EQ (program.getParameterValue (Index::cabAModel), step1 ? 0.0f : 0.5f);
        EXPECT_EQ (program.getParameterValue (Index::cabAMicX), step1 ? 0.3f : 0.9f);
        // 0.75 is the middle of the fifth sixth, so int(6 x 0.75) = 4 selects amplifier 5. Chain
        // B's 0.1 likewise moves to the middle of the first sixth.
        EXPECT_EQ (program.getParameterValue (Index::ampAModel), step2 ? 4.0f * 0.16666667f + 0.083333336f : ampModel);
        EXPECT_EQ (program.getParameterValue (Index::ampBModel), step2 ? 0.083333336f : 0.1f);
        EXPECT_EQ (program.getParameterValue (Index::cabA2Model), step3 ? 0.0f : 0.2f);
        // The second cabinets are converted like the first: int(0.2 x 6) = 1 gives "Cab 2".
        EXPECT_EQ (metadataText (program, Keys::InternalCabinetA2), step3 ? "Cab 2" : "Cab 1");
        EXPECT_EQ (program.getParameterValue (Index::cabB2Level), step3 ? 0.5f : 0.9f);
        EXPECT_EQ (metadataText (program, Keys::IRPathB2), step3 ? "" : "kept?");
        // The third step divides these four values by three, so 0.9 becomes about 0.3 and 1.0
        // about 0.333.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (program.getParameterValue (focusIndices[i]), step3 ? focus[i] / 3.0f : focus[i]) << i;
        // The number becomes 2020 only if a step ran; a program at 2000 keeps its version.
        EXPECT_EQ (program.getBankVersion(), step3 ? 2020 : version);
    }
    // Pins the float expression used above: it gives exactly 0.75.
    EXPECT_EQ (4.0f * 0.16666667f + 0.083333336f, 0.75f);
}

// In this one bank, B at the file position takes over the cabinet found for A, for the first and
// second cabinets alike. The bank name must match exactly here, in contrast to the bank lookups,
// which ignore case; in the lower-case variant B keeps selector 1.0 and "Cab 1".
TEST_F (ConstructedProcessorTest, UpgradeGivesTheAlbumGuitarBankCabinetBFromCabinetA)
{
    TessivarAudioProcessor& p = *processor;
    const std::string legacyPath2 = "${documents}/x/" + legacyFileFor ("Cab 40");
    for (const char* bankName : { "03 Album Guitar Tones", "03 album guitar tones" })
    {
        const bool exact = std::string (bankName) == "03 Album Guitar Tones";
        Vantor::Program program = oldProgram (p, bankName, 0);
        program.setParameterValue (Index::cabAModel, 1.0f);
        program.setParameterValue (Index::cabBModel, 1.0f);
        program.setMetadataValue (Keys::IRPathA, Vantor::Variant (Vantor::String (legacyPath)));
        // B is at the file position but has no file of its own, so its cabinet can only come from
        // A.
        program.setMetadataValue (Keys::IRPathB, Vantor::Variant (""));
        program.setParameterValue (Index::cabA2Model, 1.0f);
        program.setParameterValue (Index::cabB2Model, 1.0f);
        program.setMetadataValue (Keys::IRPathA2, Vantor::Variant (Vantor::String (legacyPath2)));
        p.onProgramUpdateRequested (program);

        SCOPED_TRACE (bankName);
        EXPECT_EQ (metadataText (program, Keys::InternalCabinetA), "Cab 17");
        EXPECT_EQ (program.getParameterValue (Index::cabBModel), exact ? 0.0f : 1.0f);
        EXPECT_EQ (metadataText (program, Keys::InternalCabinetB), exact ? "Cab 17" : "Cab 1");
        EXPECT_EQ (metadataText (program, Keys::IRPathB), "");
        EXPECT_EQ (metadataText (program, Keys::InternalCabinetA2), "Cab 40");
        EXPECT_EQ (metadataText (program, Keys::IRPathA2), "");
        EXPECT_EQ (program.getParameterValue (Index::cabB2Model), exact ? 0.0f : 1.0f);
        EXPECT_EQ (metadataText (program, Keys::InternalCabinetB2), exact ? "Cab 40" : "Cab 1");
        EXPECT_EQ (metadataText (program, Keys::IRPathB2), "");
    }
}

// An upgrade is not an edit by the user: it has to write into a read-only program without lifting
// the flag, and must neither set nor clear the modified mark.
TEST_F (ConstructedProcessorTest, UpgradeKeepsReadOnlyAndModifiedFlags)
{
    TessivarAudioProcessor& p = *processor;
    for (const bool modifiedBefore : { false, true })
    {
        Vantor::Program program = oldProgram (p, "User", 0);
        program.setParameterValue (Index::cabAModel, 0.5f);
        program.setCurrentParametersAsDefaultValue();
        if (modifiedBefore)
            program.markAsModified();
        // Confirms the starting state, without which the check after the upgrade would prove
        // nothing.
        ASSERT_EQ (program.isModified(), modifiedBefore);
        program.setReadOnly (true);
        p.onProgramUpdateRequested (program);

        SCOPED_TRACE (modifiedBefore);
        EXPECT_TRUE (program.isReadOnly());
        EXPECT_EQ (program.isModified(), modifiedBefore);
        EXPECT_EQ (program.getParameterValue (Index::cabAModel), 0.0f);
        // An unmodified program gets the upgraded 0.0 as its default too. In a modified one the
        // default stays at the old 0.5.
        EXPECT_EQ (program.getParameter (Index::cabAModel).getDefaultValue(), modifiedBefore ? 0.5f : 0.0f);
    }
}

TEST_F (ConstructedProcessorTest, BankUpgradeStampsReadOnlyBanks)
{
    TessivarAudioProcessor& p = *processor;
    Vantor::ProgramBank bank ("Old Bank", p.prototypeProgram, &p.getProperties());
    bank.setVersion (0);
    bank.getProgram (0).setParameterValue (Index::cabAModel, 0.5f);
    // Set after the old values are in place; the upgrade then has to get past the read-only state
    // and leave it set.
    bank.setReadOnly (true);
    EXPECT_TRUE (p.updateProgramBankToLatestVersion (bank).isOk());
    EXPECT_TRUE (bank.isReadOnly());
    EXPECT_EQ (bank.getVersion(), 2020);
    // The program takes name and version from its bank, and its selector 0.5 is converted like
    // that of a single program.
    EXPECT_EQ (bank.getProgram (0).getBankVersion(), 2020);
    EXPECT_EQ (text (bank.getProgram (0).getBankName()), "Old Bank");
    EXPECT_EQ (metadataText (bank.getProgram (0), Keys::InternalCabinetA), "Cab 4");
}

//==============================================================================
TEST_F (ConstructedProcessorTest, RestoredProgramsFindTheirHome)
{
    TessivarAudioProcessor& p = *processor;
    Vantor::ProgramBankAggregator& banks = p.getProgramBanks();
    const int bassBank = banks.getProgramBankIndex ("02 Brannoch Bass Tones");
    ASSERT_GE (bassBank, 0);
    // If the bass bank were already current, the switch to it could not be seen.
    ASSERT_NE (banks.getDefaultProgramBankIndex(), bassBank);

    // Bank and program exist: both become current and the program takes the restored settings.
    Vantor::Program restored (banks.getProgramBank (bassBank).getProgram (3));
    restored.setReadOnly (false); // a read-only program keeps its name
    restored.setBankName ("02 BRANNOCH bass tones");
    std::string upper = text (restored.getName());
    // The cast to unsigned char is required, since std::toupper is undefined for negative values.
    // Both names now differ from the bank's in case, and the lookup must still find them.
    for (char& c : upper)
        c = static_cast<char> (std::toupper (static_cast<unsigned char> (c)));
    restored.setName (Vantor::String (upper));
    restored.setParameterValue (Index::inputLevel, 0.125f);
    p.refreshProgramBanksRetainingState (restored);
    EXPECT_EQ (banks.getDefaultProgramBankIndex(), bassBank);
    EXPECT_EQ (banks.getProgramBank (bassBank).getDefaultProgramIndex(), 3);
    EXPECT_EQ (banks.getProgramBank (bassBank).getProgram (3).getParameterValue (Index::inputLevel), 0.125f);
    // Still ten programs: the settings went into the existing one and nothing was added.
    EXPECT_EQ (banks.getProgramBank (bassBank).size(), 10);

    // The bank exists, the program does not: a temporary copy joins it as its default.
    restored.setName ("Gone");
    // Only after the renaming, as a read-only program would refuse the new name. The flag must not
    // carry over to the temporary copy.
    restored.setReadOnly (true);
    ASSERT_EQ (text (restored.getName()), "Gone");
    p.refreshProgramBanksRetainingState (restored);
    ASSERT_EQ (banks.getProgramBank (bassBank).size(), 11);
    const Vantor::Program& added = banks.getProgramBank (bassBank).getDefaultProgram();
    EXPECT_EQ (text (added.getName()), "Gone");
    EXPECT_TRUE (added.isTemporary());
    EXPECT_FALSE (added.isReadOnly());

    // Neither exists: the current bank takes it, with " 2" appended while the name is taken.
    for (const char* expected : { "Lead", "Lead 2", "Lead 2 2" })
    {
        Vantor::Program lost (p.prototypeProgram);
        lost.setName ("Lead");
        lost.setBankReference ("No Such Bank", 2020);
        p.refreshProgramBanksRetainingState (lost);
        EXPECT_EQ (banks.getDefaultProgramBankIndex(), bassBank);
        EXPECT_EQ (text (banks.getProgramBank (bassBank).getDefaultProgram().getName()), expected);
        EXPECT_TRUE (banks.getProgramBank (bassBank).getDefaultProgram().isTemporary());
    }
    // Ten factory programs, "Gone" and the three named "Lead".
    EXPECT_EQ (banks.getProgramBank (bassBank).size(), 14);
}

TEST_F (ConstructedProcessorTest, SetCurrentBankReloadsOnlyForAnotherExistingBank)
{
    TessivarAudioProcessor& p = *processor;
    Vantor::ProgramBankAggregator& banks = p.getProgramBanks();
    ASSERT_GE (banks.size(), 2);
    juce::AudioProcessorParameter& inputLevel = *p.getParameters()[Index::inputLevel];
    const int current = banks.getDefaultProgramBankIndex();
    // The host parameter's value as loaded. The program is then given a different value on
    // purpose, so a reload would be visible in the host parameter.
    const float loaded = inputLevel.getValue();

    // A change made behind the host parameter's back shows whether the current program is reloaded.
    p.findCurrentProgram()->setParameterValue (Index::inputLevel, loaded == 0.25f ? 0.75f : 0.25f);
    // The bank that is already current, one index below the range and one just past its end: each
    // has to leave bank and host parameters alone.
    for (const int index : { current, -1, banks.size() })
    {
        p.setCurrentBank (index);
        EXPECT_EQ (banks.getDefaultProgramBankIndex(), current) << index;
        EXPECT_EQ (inputLevel.getValue(), loaded) << index;
    }

    const int other = current == 0 ? 1 : 0;
    p.setCurrentBank (other);
    EXPECT_EQ (banks.getDefaultProgramBankIndex(), other);
    // Switching loads the new bank's default program, and the host parameter follows it.
    EXPECT_EQ (inputLevel.getValue(),
               banks.getProgramBank (other).getDefaultProgram().getParameterValue (Index::inputLevel));
}

//==============================================================================
TEST (PluginProcessorBanks, TheFactoryLayoutTableMatchesTheRegistry)
{
    // A tab-separated table in the source tree, one row per parameter: index, identifier and
    // default value. Blank lines and lines starting with # are skipped.
    std::ifstream in (std::string (TESSIVAR_SOURCE_DIR) + "/tools/factory-banks/old-layout.tsv");
    ASSERT_TRUE (in.good());
    std::set<int> indices;
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string index, identifier, defaultValue;
        std::getline (fields, index, '\t');
        std::getline (fields, identifier, '\t');
        std::getline (fields, defaultValue, '\t');
        const int i = std::stoi (index);
        ASSERT_TRUE (i >= 0 && i < Index::count) << line;
        EXPECT_EQ (identifier, parameterRegistry()[static_cast<size_t> (i)].identifier) << line;
        EXPECT_EQ (std::stof (defaultValue), parameterRegistry()[static_cast<size_t> (i)].defaultValue) << line;
        // insert reports false for an index that was already there, so a repeated row fails.
        EXPECT_TRUE (indices.insert (i).second) << line;
    }
    // 287 parameters less the 96 left out: 23 + 23 + 50.
    EXPECT_EQ (indices.size(), 191u);
    for (int i = 0; i < Index::count; ++i)
    {
        // The first two ranges are the same block in chains A and B, 87 indices apart. The loop
        // checks both ways, so a dropped index that appears fails just like a kept one that is
        // missing.
        const bool dropped = (i >= 102 && i <= 124) || (i >= 189 && i <= 211) || (i >= 237 && i <= 286);
        EXPECT_EQ (indices.count (i) == 0, dropped) << i;
    }
}

} // namespace PluginProcessorBanksTestFile
