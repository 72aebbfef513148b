/*
 * Checks that an application's state survives the trip to a block of bytes and back, and what a
 * restore does with blocks it cannot use. The saving tests take the block from stateOf and look at
 * its raw bytes and JSON members, in one case through Python as an independent JSON reader. The
 * restoring tests build a block, from another application's state, a serialized program with
 * members spliced in, or bad text, and pass it to setStateInformation. They then compare the
 * current program, the host parameters, the session metadata and the application's log. Because
 * the log accumulates, tests that change the program first clear it before the restore they
 * measure.
 */
#include "TestApplications.h"

#include "TestSupport.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"

#include <gtest/gtest.h>

#include <fstream>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioApplicationStateTestFile
{

using namespace bridge_test;

namespace
{
struct AudioApplicationState : JuceTest
{
    // Starts on "User Preset 1" of "User Presets 1" with Input Level at 0.1. That bank holds three
    // programs, and the second bank, "Factory", starts with "Crunch"; the expectations below rely
    // on this layout.
    TestApplication application;

    /** Python's reading of the state bytes: json.loads of everything before the final NUL. */
    std::string readWithPython (const juce::MemoryBlock& state, const std::string& expression)
    {
        // The folder has to outlive the command below, since Python opens the file inside it.
        tessivar::test::TemporaryFolder folder;
        const std::string path = folder.file ("state.bin");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Python reads the file. Binary mode keeps the bytes as they are on platforms that
        // translate line ends.
        std::ofstream (path, std::ios::binary)
            .write (static_cast<const char*> (state.getData()), static_cast<std::streamsize> (state.getSize()));
        // The asserts require one NUL in the whole block, right after the closing brace; a failed
        // assert makes Python exit with a non-zero code. The script is passed inside double quotes
        // on the command line, so it and the expression may use only single quotes.
        const std::string script = "import json,sys; b=open(sys.argv[1],'rb').read(); "
                                   "assert b.endswith(b'}\\x00') and b.count(b'\\x00')==1; "
                                   "s=json.loads(b[:-1].decode('utf-8')); print(" +
                                   expression + ")";
        const auto result =
            tessivar::test::runCommand (tessivar::test::pythonExecutable() + " -c \"" + script + "\" " + path);
        // An ASSERT cannot be used in a function that returns a value, so after a failure the
        // output is still returned and the caller's comparison fails as well.
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return result.output;
    }

    /** The state text of a program (as getStateInformation writes it) with extra members. */
    static std::string programState (const Program& program, const std::string& extraMembers = "")
    {
        // Serializing a real program keeps these texts in step with the format that toJSON writes.
        Variant json (Variant::Type::Object);
        program.toJSON (json);
        std::string text = Vantor::JSONSerializer::serialize (json).toStdString();
        // Cuts the closing " }" and puts it back after the new members: { "Name" : "Clean" }
        // becomes { "Name" : "Clean", "Session Metadata" : ... }. The extra members must come
        // without a leading comma, and the object must already hold a member for the added comma
        // to be valid.
        if (!extraMembers.empty())
            text = text.substr (0, text.size() - 2) + ", " + extraMembers + " }";
        return text;
    }

    void restore (const juce::MemoryBlock& block)
    {
        application.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }
};
} // namespace

TEST_F (AudioApplicationState, StateIsTheProgramJsonOnOneLineEndingInNul)
{
    // The é takes two bytes in UTF-8 and the dash three, so the strict decode in the Python script
    // would fail if the text were written in another encoding.
    application.setMetadataValue ("Preset Info", Variant ("Caf\xc3\xa9 \xe2\x80\x94 live"));
    application.setSessionMetadataValue ("Unregistered", Variant (true));

    const juce::MemoryBlock state = stateOf (application);
    const auto* bytes = static_cast<const char*> (state.getData());
    // Must stop the test on failure: the size is unsigned, so the index size - 2 would wrap around
    // on a block shorter than two bytes.
    ASSERT_GE (state.getSize(), 3u);
    EXPECT_EQ (bytes[state.getSize() - 1], '\0');
    EXPECT_EQ (bytes[state.getSize() - 2], '}');
    EXPECT_EQ (std::string (bytes).find ('\n'), std::string::npos);

    // Python dictionaries keep insertion order, so this pins the order of the members as well as
    // their names.
    EXPECT_EQ (readWithPython (state, "list(s.keys())"),
               "['Model', 'Name', 'Attributes', 'Parameters', 'Metadata', 'Session Metadata']\n");
    // The session entries are sorted because their order is not part of the check. Python's output
    // also shows the JSON types: 440 without a fraction is an integer, 0.5 a float and True a
    // boolean.
    EXPECT_EQ (readWithPython (state, "s['Name'], s['Attributes']['Bank'], s['Parameters'][0], "
                                      "s['Metadata']['Preset Info'], sorted(s['Session Metadata'].items())"),
               "User Preset 1 User Presets 1 {'Input Level': 0.1} Caf\xc3\xa9 \xe2\x80\x94 live "
               "[('Active View', 'Amp'), ('Input Gain', 0.5), ('Tuner Reference', 440), ('Unregistered', True)]\n");
    // One save gives one log line; both Python readings reuse the bytes taken above.
    EXPECT_EQ (application.logged ("state requested").size(), 1u);
}

TEST (AudioApplicationStateAlone, NoSessionMetadataMeansNoMember)
{
    // A plain TEST has no JuceTest fixture, so JUCE is initialised here, and before the
    // application so that it is shut down after the application is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    // An application that registers no session metadata.
    class Empty : public Vantor::juce_ext::AudioApplication
    {
    public:
        Empty() : AudioApplication (testDescriptor())
        {
            // The bank goes in first so that there is a program to reload once the parameters are
            // registered.
            getProgramBanks().addProgramBank (makeBank ("Bank", { { "Only", 0.5f } }), true);
            registerParameters (makePrototype());
            reloadCurrentProgram();
        }
        const Vantor::AudioApplicationDescriptor& getProperties() const override { return testDescriptor(); }
        bool hasEditor() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        void onProcessBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    } empty;

    const juce::MemoryBlock state = stateOf (empty);
    const std::string text (static_cast<const char*> (state.getData()));
    EXPECT_EQ (text.find ("Session Metadata"), std::string::npos);
    EXPECT_EQ (text.back(), '}');
    // The text was built up to the first NUL, so a block just one byte longer proves that this NUL
    // is the last byte and the only one.
    EXPECT_EQ (state.getSize(), text.size() + 1);
}

TEST_F (AudioApplicationState, SavedStateRestoresProgramAndSessionMetadata)
{
    // The lower-case name still finds the bank spelled "Factory", which the restored bank name
    // below confirms.
    application.setCurrentBank ("factory", true);
    application.hostParameter (inputLevel).setValueNotifyingHost (0.65f);
    application.setMetadataValue ("Preset BPM", Variant (97.5));
    application.setSessionMetadataValue ("Tuner Reference", Variant (432));
    const juce::MemoryBlock saved = stateOf (application);

    // A second application starts from its own standard banks, so the edited 0.65, 97.5 and 432
    // can reach it only through the block.
    TestApplication other;
    other.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (other.currentBankName(), String ("Factory"));
    EXPECT_EQ (other.currentProgramName(), String ("Crunch"));
    EXPECT_FLOAT_EQ (other.current().getParameterValue (inputLevel), 0.65f);
    EXPECT_FLOAT_EQ (other.hostParameter (inputLevel).getValue(), 0.65f);
    EXPECT_EQ (other.getMetadataValue ("Preset BPM").doubleValue(), 97.5);
    EXPECT_EQ (other.getSessionMetadataValue ("Tuner Reference").intValue(), 432);
}

TEST_F (AudioApplicationState, SessionMetadataIsRestoredBeforeTheProgram)
{
    // Input Level 0.7 differs from the 0.1 the fixture starts with, so the last check can tell the
    // restored program from the one before.
    Program clean = makeProgram ("Clean", 0.7f);
    clean.setBankReference ("User Presets 1", 0);
    const std::string text = programState (clean, "\"Session Metadata\" : { \"Active View\" : \"Tuner\" }");
    restore (stateFromText (text));

    const auto& log = application.log;
    // The session line is looked up whole, while the parameter line is matched by its prefix:
    // rfind with position 0 succeeds only at the start of the line.
    const auto session = std::find (log.begin(), log.end(), "session changed Active View");
    const auto firstParameter =
        std::find_if (log.begin(), log.end(), [] (const std::string& line) { return line.rfind ("param", 0) == 0; });
    // Both iterators must be found before they are compared. A missing parameter line would give
    // end(), which lies after any entry, and the order check would pass without proving anything.
    ASSERT_NE (session, log.end());
    ASSERT_NE (firstParameter, log.end());
    EXPECT_LT (session, firstParameter);
    EXPECT_EQ (application.currentProgramName(), String ("Clean"));
    EXPECT_FLOAT_EQ (application.current().getParameterValue (inputLevel), 0.7f);
}

TEST_F (AudioApplicationState, RestoredSessionMetadataKeepsTheRegisteredTypes)
{
    Program program = makeProgram ("Clean", 0.3f);
    program.setBankReference ("User Presets 1", 0);
    // One entry per case: a whole number for a double, a string for an integer, a number for a
    // string, then an array and a null under names that were not registered.
    restore (stateFromText (
        programState (program, "\"Session Metadata\" : { \"Input Gain\" : 0, \"Tuner Reference\" : \"loud\", "
                               "\"Active View\" : 3, \"Brand New\" : [ 1, 2 ], \"Input Gain 2\" : null }")));

    // A whole double comes back as an integer and is taken as a double.
    EXPECT_TRUE (application.getSessionMetadataValue ("Input Gain").getType() == Variant::Type::Double);
    // The value before was 0.5, so 0.0 shows that the entry was taken and not just left with its
    // type.
    EXPECT_EQ (application.getSessionMetadataValue ("Input Gain").doubleValue(), 0.0);
    // Other types than the registered ones leave the entries as they were.
    EXPECT_EQ (application.getSessionMetadataValue ("Tuner Reference").intValue(), 440);
    EXPECT_EQ (application.getSessionMetadataValue ("Active View").stringValue(), String ("Amp"));
    // Names never registered are stored as read.
    EXPECT_TRUE (application.getSessionMetadataValue ("Brand New").isArray());
    // Five entries were read and two were turned down for their type, which leaves three; a null
    // under a new name counts as a change too.
    EXPECT_EQ (application.logged ("session changed").size(), 3u); // Input Gain, Brand New, Input Gain 2
}

TEST_F (AudioApplicationState, RefusedSessionMetadataIsSkipped)
{
    // Makes the application's hook turn down this one name, although the type of the value in the
    // text is right.
    application.refusedSessionMetadata = "Active View";
    Program program = makeProgram ("Clean", 0.3f);
    program.setBankReference ("User Presets 1", 0);
    restore (stateFromText (
        programState (program, "\"Session Metadata\" : { \"Active View\" : \"Tuner\", \"Tuner Reference\" : 442 }")));
    EXPECT_EQ (application.getSessionMetadataValue ("Active View").stringValue(), String ("Amp"));
    // This entry follows the refused one in the text and is still applied: a refusal skips its own
    // entry and not the rest.
    EXPECT_EQ (application.getSessionMetadataValue ("Tuner Reference").intValue(), 442);
}

TEST_F (AudioApplicationState, AnInvalidProgramKeepsTheCurrentOneButTheSessionMetadata)
{
    // The text parses as JSON, but Parameters is a number where a program needs a list. The
    // program is therefore rejected after parsing, unlike the unparsable texts of the next test.
    const std::string text = "{ \"Name\" : \"Broken\", \"Parameters\" : 5, "
                             "\"Session Metadata\" : { \"Active View\" : \"Tuner\" } }";
    restore (stateFromText (text));
    EXPECT_EQ (application.currentProgramName(), String ("User Preset 1"));
    EXPECT_EQ (application.getSessionMetadataValue ("Active View").stringValue(), String ("Tuner"));
    // The current program is kept as it is and not loaded again, which would have logged its
    // parameters.
    EXPECT_TRUE (application.logged ("param").empty());
}

TEST_F (AudioApplicationState, UnparsableTextChangesNothing)
{
    // Moves away from the program a fallback would select, so that falling back to "User Preset 1"
    // would show in the name below.
    application.setCurrentProgram ("lead", false);
    application.log.clear();
    const juce::MemoryBlock before = stateOf (application);

    // All three start with a brace and end in a NUL, so they get as far as the JSON parser: a
    // missing value, an array in place of a name, and a trailing comma. The last holds a complete
    // Session Metadata member before its error, so nothing may be applied until the whole text has
    // parsed.
    for (const char* text : { "{ \"Name\" : }", "{ [ }", "{ \"Session Metadata\" : { \"Active View\" : 1 }, }" })
        restore (stateFromText (text));

    EXPECT_EQ (application.currentProgramName(), String ("Lead"));
    EXPECT_EQ (application.getProgramBanks().size(), 2);
    // Comparing the whole block covers values and metadata that the other checks do not name.
    EXPECT_EQ (stateOf (application), before);
    EXPECT_TRUE (application.logged ("param").empty());
    EXPECT_TRUE (application.logged ("session").empty());
}

TEST_F (AudioApplicationState, BlocksThatAreNotStateTextKeepTheBanksAndSelectADefaultProgram)
{
    const std::string valid = "{ \"Name\" : \"Lead\" }";
    // Each case breaks the framing of the block in one way, before JSON parsing matters. The text
    // with the inner NUL needs its length of 20 spelled out, because a string built from the
    // pointer alone would end at that NUL after 10 characters.
    const struct
    {
        const char* label;
        juce::MemoryBlock block;
    } cases[] = {
        { "no NUL", stateFromText (valid, false) },
        { "invalid UTF-8", stateFromText ("{ \"Name\" : \"\xff\xfe\" }") },
        { "a NUL inside", stateFromText (std::string ("{ \"Name\" :\0 \"Lead\" }", 20)) },
        { "not starting with {", stateFromText (" " + valid) },
        { "empty", juce::MemoryBlock() },
        { "only the NUL", stateFromText ("") },
    };
    for (const auto& c : cases)
    {
        // A new application for each case keeps one restore from hiding the effect of the next.
        TestApplication fresh;
        fresh.setCurrentBank ("Factory", true);
        // With Factory current and Input Level at 0.9, a restore that did nothing would fail the
        // checks on bank, program and value.
        fresh.current().setParameterValue (inputLevel, 0.9f);
        fresh.log.clear();

        fresh.setStateInformation (c.block.getData(), static_cast<int> (c.block.getSize()));

        // The scanned banks are all still there ...
        ASSERT_EQ (fresh.getProgramBanks().size(), 2) << c.label;
        // Still three programs: the default takes its place in the bank without adding a fourth.
        EXPECT_EQ (fresh.getProgramBanks().getProgramBank (0).size(), 3) << c.label;
        EXPECT_EQ (fresh.getProgramBanks().getProgramBank (1).getProgram (0).getName(), String ("Crunch")) << c.label;
        // ... and a default program is current: "Default" of "Default" stands for the stored
        // defaults' names, so "User Preset 1" is selected with the prototype's values.
        EXPECT_EQ (fresh.currentBankName(), String ("User Presets 1")) << c.label;
        EXPECT_EQ (fresh.currentProgramName(), String ("User Preset 1")) << c.label;
        // The bank's own "User Preset 1" starts at 0.1 and the last program stood at 0.9, so 0.5
        // can be neither of them.
        EXPECT_FLOAT_EQ (fresh.current().getParameterValue (inputLevel), 0.5f) << c.label;
        EXPECT_FLOAT_EQ (fresh.hostParameter (inputLevel).getValue(), 0.5f) << c.label;
        EXPECT_FALSE (fresh.logged ("param").empty()) << c.label;
    }

    // A null pointer is a bad block too.
    TestApplication fresh;
    // The size is not zero, so checking the length alone would not catch this block.
    fresh.setStateInformation (nullptr, 12);
    EXPECT_EQ (fresh.getProgramBanks().size(), 2);
    EXPECT_EQ (fresh.currentProgramName(), String ("User Preset 1"));
}

TEST_F (AudioApplicationState, ABadBlockWithoutBanksGetsABankDefault)
{
    // Starts without any bank, so the restore has nothing to select and must create the bank its
    // default program goes into.
    TestApplication empty (std::vector<ProgramBank>{});
    const juce::MemoryBlock block = stateFromText ("garbage");
    empty.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    ASSERT_EQ (empty.getProgramBanks().size(), 1);
    EXPECT_EQ (empty.currentBankName(), String ("Default"));
    // The restored program is placed like any other: renamed, and added as a temporary program.
    EXPECT_EQ (empty.currentProgramName(), String ("User Preset 1"));
    EXPECT_TRUE (empty.current().isTemporary());
    // Neither the block nor the empty bank list supplies parameters, so these five come from the
    // stored defaults.
    EXPECT_EQ (empty.current().getNumParameters(), 5);
}

TEST (AudioApplicationStateAlone, AStateIsRestoredIntoTheBankListTheApplicationAnswersWith)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // An application that keeps its bank list itself, as the application's processor does.
    class OwnBanks : public Vantor::juce_ext::AudioApplication
    {
    public:
        // The banks are filled in this constructor's body because during the base constructor the
        // member does not exist yet, and a virtual call there would not reach the override below.
        OwnBanks() : AudioApplication (testDescriptor())
        {
            for (const ProgramBank& bank : TestApplication::standardBanks())
                banks.addProgramBank (bank, false);
            registerParameters (makePrototype());
            reloadCurrentProgram();
        }
        // Restoring has to ask for the list through this virtual method; code that used a list
        // held in the base class would miss these banks.
        Vantor::ProgramBankAggregator& getProgramBanks() override { return banks; }
        const Vantor::AudioApplicationDescriptor& getProperties() const override { return testDescriptor(); }
        bool hasEditor() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        void onProcessBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

        Vantor::ProgramBankAggregator banks{ &testDescriptor() };
    };

    TestApplication source;
    source.setCurrentBank ("Factory", true);
    source.hostParameter (inputLevel).setValueNotifyingHost (0.65f);
    const juce::MemoryBlock saved = stateOf (source);

    OwnBanks application;
    application.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    // Reads the member directly and not through getProgramBanks, so the program must have landed
    // in this very list.
    const Program& current = application.banks.getDefaultProgramBank().getDefaultProgram();
    EXPECT_EQ (current.getName(), String ("Crunch"));
    EXPECT_FLOAT_EQ (current.getParameterValue (inputLevel), 0.65f);
    EXPECT_FLOAT_EQ (application.getParameters()[inputLevel]->getValue(), 0.65f);

    // A bad block keeps that list too and selects its stored defaults' program.
    application.setStateInformation ("", 0);
    // Two banks as before: neither the good restore nor the bad one added a bank to the list.
    EXPECT_EQ (application.banks.size(), 2);
    EXPECT_EQ (application.banks.getDefaultProgramBank().getDefaultProgram().getName(), String ("User Preset 1"));
}

} // namespace AudioApplicationStateTestFile
