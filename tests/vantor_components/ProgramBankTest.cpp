/*
 * Checks program banks and the list that aggregates them: how they add, remove, sort, stamp and
 * copy programs, and how they travel through JSON. The helpers build one shared descriptor, a
 * three-parameter prototype and a sample bank of three programs, and the tests start from these so
 * that expected indexes and values can be worked out by hand. Whole-state comparisons go through
 * the serialised text, since two banks that write the same text agree on all that is stored. JSON
 * input is mostly assembled from a common unfinished header plus the members under test.
 */
#include "vantor_components/programs/ProgramBank.h"
#include "TestSupport.h"
#include "vantor_components/programs/ProgramBankAggregator.h"
#include "vantor_core/files/AtomicFileWriter.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ProgramBankTestFile
{

using Vantor::ApplicationDescriptor;
using Vantor::JSONParser;
using Vantor::JSONSerializer;
using Vantor::Program;
using Vantor::ProgramBank;
using Vantor::ProgramBankAggregator;
using Vantor::Result;
using Vantor::String;
using Vantor::Variant;

namespace
{
// The version matters beyond this helper: banks built from this descriptor start with version
// 2020, the number that "2.0.2" turns into, and the tests compare against both forms.
ApplicationDescriptor makeDescriptor()
{
    ApplicationDescriptor descriptor (false);
    descriptor.setName ("Tessivar");
    descriptor.setVendor ("Zarn Tones");
    descriptor.setVersionFromString ("2.0.2");
    descriptor.setNumParameters (3);
    return descriptor;
}

// Banks are handed the address of this object, so it has to outlive them and stay in one place. A
// function-local static gives that, and is built on the first call rather than at an unspecified
// moment during start-up.
const ApplicationDescriptor& descriptor()
{
    static const ApplicationDescriptor instance = makeDescriptor();
    return instance;
}

/** The application's prototype: "Gain", "Bass", "Treble" and the metadata "Amp" = "Clean". */
Program makePrototype()
{
    Program prototype ("Default", 3, descriptor().getInternalName());
    prototype.registerParameter (0, "Gain", 0.5f, Vantor::Range<float>{}, String(), false, 1);
    prototype.registerParameter (1, "Bass", 0.5f, Vantor::Range<float>{}, String(), false, 1);
    prototype.registerParameter (2, "Treble", 0.5f, Vantor::Range<float>{}, String(), false, 1);
    prototype.registerMetadata ("Amp", Variant ("Clean"));
    return prototype;
}

// Only parameter 0, "Gain", differs from the prototype; "Bass" and "Treble" stay at 0.5. Tests can
// therefore recognise a program by its gain alone.
Program makeProgram (const char* name, float gain)
{
    Program program = Program::buildFromPrototype (name, makePrototype());
    program.setParameterValue (0, gain);
    return program;
}

// Names come back in bank order with their exact spelling, so one comparison covers the size, the
// order and the letter case.
std::vector<std::string> programNames (const ProgramBank& bank)
{
    std::vector<std::string> names;
    for (int i = 0; i < bank.size(); ++i)
        names.push_back (bank.getProgram (i).getName().toStdString());
    return names;
}

// Used to compare complete banks: a member that is lost, reordered or changed shows up as a text
// difference.
std::string toText (const ProgramBank& bank)
{
    Variant object (Variant::Type::Object);
    bank.toJSON (object);
    return JSONSerializer::serialize (object).toStdString();
}

// Uses EXPECT rather than ASSERT because a fatal assertion needs a function returning void. After
// bad input the test goes on with whatever the variant holds, and the offending text is printed.
Variant parse (const std::string& text)
{
    Variant json;
    EXPECT_TRUE (JSONParser::parse (String (text.c_str()), json).isOk()) << text;
    return json;
}

/** A bank "Factory" with "Clean" (default), "crunch" and "Lead", and one metadata entry. */
ProgramBank makeSampleBank()
{
    // A new bank already holds a copy of its prototype, so that program is removed first;
    // otherwise "Default" would sit at index 0 and shift the others. The gains 0.2, 0.6 and 0.9
    // are relied on by later tests, so changing them here breaks expectations elsewhere.
    ProgramBank bank ("Factory", makePrototype(), &descriptor());
    bank.removeProgram (0);
    bank.addProgram (makeProgram ("Clean", 0.2f), true);
    bank.addProgram (makeProgram ("crunch", 0.6f), false);
    bank.addProgram (makeProgram ("Lead", 0.9f), false);
    bank.getMetadata().put ("Author", Variant ("Test"));
    return bank;
}

// The outer object is deliberately left open: append further members, each starting with a comma,
// and then the closing " }". "Application" holds just the name, which is enough for a bank to be
// accepted.
const std::string bankHeader = "{ \"Name\" : \"Factory\", \"Application\" : { \"Name\" : \"Tessivar\" }";

// Programs carry the name and version of the bank that holds them, and this checks that both agree
// with the bank's current values. It passes trivially on an empty bank, so check the size
// separately where that matters.
void expectStamped (const ProgramBank& bank)
{
    for (int i = 0; i < bank.size(); ++i)
    {
        EXPECT_EQ (bank.getProgram (i).getBankName().toStdString(), bank.getName().toStdString()) << i;
        EXPECT_EQ (bank.getProgram (i).getBankVersion(), bank.getVersion()) << i;
    }
}
} // namespace

//==============================================================================
TEST (ProgramBank, NewBankHoldsACopyOfThePrototype)
{
    // With a descriptor alone the bank makes its own prototype, taking the parameter count and the
    // model name from the descriptor.
    const ProgramBank fromDescriptor ("User", &descriptor());
    EXPECT_EQ (fromDescriptor.getVersion(), 2020);
    EXPECT_EQ (fromDescriptor.size(), 1);
    EXPECT_EQ (fromDescriptor.getDefaultProgramIndex(), 0);
    EXPECT_EQ (fromDescriptor.getPrototypeProgram().getNumParameters(), 3);
    EXPECT_EQ (fromDescriptor.getPrototypeProgram().getModel().toStdString(), "Tessivar");
    EXPECT_EQ (fromDescriptor.getDefaultProgram().getName().toStdString(), "Default");
    expectStamped (fromDescriptor);

    // The prototype is marked as modified on purpose: the bank's copy must start unmodified, which
    // an untouched prototype could not show.
    Program prototype = makePrototype();
    prototype.markAsModified();
    const ProgramBank fromPrototype ("User", prototype, &descriptor());
    EXPECT_EQ (programNames (fromPrototype), (std::vector<std::string>{ "Default" }));
    EXPECT_FALSE (fromPrototype.getProgram (0).isModified());
    EXPECT_EQ (fromPrototype.getProgram (0).getParameter (2).getName().toStdString(), "Treble");
    EXPECT_FALSE (fromPrototype.isReadOnly());
    EXPECT_EQ (fromPrototype.getMetadata().size(), 0);
}

// Names identify programs regardless of case. "CRUNCH" takes over slot 1 from "crunch", bringing
// its own spelling and its gain of 0.1, while the neighbours and the default index stay put.
TEST (ProgramBank, AddProgramReplacesANameInAnyCaseInPlace)
{
    ProgramBank bank = makeSampleBank();
    bank.addProgram (makeProgram ("CRUNCH", 0.1f), false);
    EXPECT_EQ (programNames (bank), (std::vector<std::string>{ "Clean", "CRUNCH", "Lead" }));
    EXPECT_FLOAT_EQ (bank.getProgram (1).getParameterValue (0), 0.1f);
    EXPECT_EQ (bank.getDefaultProgramIndex(), 0);

    // Replacing with the default flag set moves the default to the slot that was reused, here 2,
    // and not to the end of the bank.
    bank.addProgram (makeProgram ("lead", 0.3f), true);
    EXPECT_EQ (bank.getDefaultProgramIndex(), 2);
    // The read-only flag does not stop addProgram: "Solo" is appended at index 3 and becomes the
    // default. Compare setName and setVersion, which a read-only bank ignores.
    bank.setReadOnly (true);
    bank.addProgram (makeProgram ("Solo", 0.3f), true);
    EXPECT_EQ (bank.getDefaultProgramIndex(), 3);
    EXPECT_EQ (bank.getProgramIndex ("SOLO"), 3);
    EXPECT_EQ (bank.getProgramIndex (String()), -1);
    EXPECT_FALSE (bank.containsProgram ("Missing"));
    expectStamped (bank);
}

TEST (ProgramBank, RemovalsMoveTheDefaultIndex)
{
    struct Case
    {
        int defaultIndex;
        int removed;
        int expected;
    };
    // Each case starts with five programs, at indexes 0 to 4. Removing a program after the default
    // leaves the index alone (3, 4 gives 3); removing one before it, or the default itself, lowers
    // it by one (3, 2 and 3, 3 both give 2), but not below 0 (0, 0 gives 0).
    const Case cases[] = { { 0, 0, 0 }, { 3, 2, 2 }, { 3, 4, 3 }, { 3, 3, 2 }, { 4, 4, 3 } };
    for (const Case c : cases)
    {
        ProgramBank bank = makeSampleBank();
        bank.addProgram (makeProgram ("Four", 0.1f), false);
        bank.addProgram (makeProgram ("Five", 0.1f), false);
        bank.setDefaultProgramIndex (c.defaultIndex);
        EXPECT_EQ (bank.removeProgram (c.removed), c.expected) << c.defaultIndex << " " << c.removed;
        EXPECT_EQ (bank.size(), 4);
    }

    // Emptying a bank leaves index 0, which then designates nothing.
    ProgramBank bank = makeSampleBank();
    // "Lead" at index 2 is removed as the default, so its predecessor "crunch" at index 1 takes
    // over.
    bank.setDefaultProgramIndex (2);
    bank.removeDefaultProgram();
    EXPECT_EQ (programNames (bank), (std::vector<std::string>{ "Clean", "crunch" }));
    EXPECT_EQ (bank.getDefaultProgramIndex(), 1);
    // Two programs are left but the loop runs four times, so the last two calls act on an empty
    // bank and must change nothing.
    for (int i = 0; i < 4; ++i)
        bank.removeDefaultProgram();
    EXPECT_EQ (bank.size(), 0);
    EXPECT_EQ (bank.getDefaultProgramIndex(), 0);
    EXPECT_FALSE (bank.hasDefaultProgram());
}

// The default follows the program, not the position: "Lead" goes from index 2 to index 5. The
// mixed-case names tell the ordering apart from a plain byte comparison, which would put "Clean"
// and "Lead" before "b".
TEST (ProgramBank, SortKeepsTheDefaultProgram)
{
    ProgramBank bank = makeSampleBank();
    bank.addProgram (makeProgram ("b", 0.1f), false);
    bank.addProgram (makeProgram ("A", 0.1f), false);
    bank.addProgram (makeProgram ("c", 0.1f), false);
    bank.setDefaultProgramIndex (2); // "Lead"
    bank.sortProgramsByName();
    EXPECT_EQ (programNames (bank), (std::vector<std::string>{ "A", "b", "c", "Clean", "crunch", "Lead" }));
    EXPECT_EQ (bank.getDefaultProgram().getName().toStdString(), "Lead");

    // Index 17 designates none of the six programs, so sorting has no program to follow and the
    // index ends up as -1.
    bank.setDefaultProgramIndex (17);
    bank.sortProgramsByName();
    EXPECT_EQ (bank.getDefaultProgramIndex(), -1);

    // The comparator takes pointers to programs. After the sort, index 0 is "A" and index 1 is
    // "b", hence a negative result; index 3 is "Clean", which equals "CLEAN" because case is
    // ignored.
    EXPECT_LT (ProgramBank::ProgramComparator::getInstance().compare (&bank.getProgram (0), &bank.getProgram (1)), 0);
    Program upper = makeProgram ("CLEAN", 0.1f);
    EXPECT_TRUE (ProgramBank::ProgramComparator::getInstance().equals (&upper, &bank.getProgram (3)));
}

TEST (ProgramBank, RenamingAndVersioningReStampPrograms)
{
    ProgramBank bank = makeSampleBank();
    bank.setName ("Renamed");
    bank.setVersion (3000);
    EXPECT_EQ (bank.getProgram (2).getBankName().toStdString(), "Renamed");
    expectStamped (bank);

    // On a read-only bank both setters return without effect, so the name and version set above
    // must survive.
    bank.setReadOnly (true);
    bank.setName ("Ignored");
    bank.setVersion (1);
    EXPECT_EQ (bank.getName().toStdString(), "Renamed");
    EXPECT_EQ (bank.getVersion(), 3000);

    // Copies and assignments are deep and stamped with the copy's reference.
    ProgramBank copy (bank);
    // The flag has to be cleared before the rename, because setName does nothing on a read-only
    // bank.
    copy.setReadOnly (false);
    copy.setName ("Copy");
    // Shared programs would show here: the gain in the source must remain 0.2 after the copy's is
    // set to 0.99.
    copy.getProgram (0).setParameterValue (0, 0.99f);
    EXPECT_FLOAT_EQ (bank.getProgram (0).getParameterValue (0), 0.2f);
    EXPECT_EQ (bank.getProgram (0).getBankName().toStdString(), "Renamed");
    expectStamped (copy);
    EXPECT_FALSE (copy == bank);

    ProgramBank assigned ("Other", &descriptor());
    assigned = copy;
    // Assigning through a reference to the same object makes a self-assignment; an implementation
    // that cleared its programs before copying them would lose them here.
    const ProgramBank& self = assigned;
    assigned = self;
    EXPECT_EQ (programNames (assigned), programNames (copy));
    EXPECT_EQ (assigned.getMetadata().get ("Author").stringValue().toStdString(), "Test");
    EXPECT_FALSE (assigned.getProgram (0).isModified());
    // Equality goes by name in any case. The two banks differ in their programs (three against
    // one) and in version (3000 against 2020), yet they compare equal.
    EXPECT_TRUE (assigned == ProgramBank ("COPY", &descriptor()));
}

//==============================================================================
TEST (ProgramBankJSON, WritesMembersInOrderAndRoundTrips)
{
    const ProgramBank bank = makeSampleBank();
    const std::string text = toText (bank);
    // Fixes the order of the leading members as well as their spacing, so a change in either fails
    // here even when the data would still read back correctly.
    const std::string expectedStart =
        "{ \"Name\" : \"Factory\", \"Application\" : { \"Name\" : \"Tessivar\", \"Vendor\" : "
        "\"Zarn Tones\", \"Version\" : \"2.0.2\" }, \"Attributes\" : { \"Read Only\" : "
        "false, \"Version\" : 2020 }, \"Metadata\" : ";
    EXPECT_EQ (text.substr (0, expectedStart.size()), expectedStart);
    EXPECT_NE (text.find ("\"Default Program\" : 0 }"), std::string::npos);

    ProgramBank read ("Default", makePrototype(), &descriptor());
    const Result result = read.fromJSON (parse (text));
    ASSERT_TRUE (result.isOk());
    EXPECT_EQ (result.getMessage().toStdString(), "OK");
    // Reading and writing again must reproduce the text exactly, which covers members that have no
    // check of their own.
    EXPECT_EQ (toText (read), text);
    EXPECT_FALSE (read.getProgram (1).isModified());
    // A loaded value also becomes the parameter's default: "crunch" reports 0.6, not the 0.5
    // registered by the prototype.
    EXPECT_FLOAT_EQ (read.getProgram (1).getParameter (0).getDefaultValue(), 0.6f);

    // Empty parts are treated differently: a bank without metadata omits the member altogether,
    // while a bank without programs still writes an empty array.
    ProgramBank empty ("Empty", makePrototype(), &descriptor());
    empty.removeProgram (0);
    EXPECT_EQ (toText (empty).find ("Metadata"), std::string::npos);
    EXPECT_NE (toText (empty).find ("\"Programs\" : [  ]"), std::string::npos);
}

// Has a separate JSON reader look at the file, so that agreement between this library's own writer
// and parser is not the only evidence. The file must be written successfully before the script
// runs, hence the ASSERT.
TEST (ProgramBankJSON, PythonReadsOrderAndTypes)
{
    tessivar::test::TemporaryFolder folder;
    const std::string path = folder.file ("Factory.bank");
    ProgramBank bank = makeSampleBank();
    bank.getProgram (1).registerMetadata ("Note", Variant (1.5));
    Variant object (Variant::Type::Object);
    bank.toJSON (object);
    ASSERT_TRUE (Vantor::AtomicFileWriter::replaceWithText (Vantor::File (String (path.c_str())),
                                                            JSONSerializer::serialize (object))
                     .isOk());

    const auto run = tessivar::test::runCommand (tessivar::test::pythonExecutable() + " '" + TESSIVAR_TEST_DATA_DIR +
                                                 "/bank_json_check.py' '" + path + "'");
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.output, "Factory|2.0.2|3|9|0|Clean,crunch,Lead\n");
}

TEST (ProgramBankJSON, FailureTextsAndWhatTheyLeaveBehind)
{
    struct Case
    {
        std::string json;
        const char* message;
        bool readOnlyAfter;
    };
    // The cases follow the order of the checks: root, name, application, metadata, programs. The
    // wrong application name fails before the attributes are applied, so its "Read Only" has no
    // effect; the bad metadata is found after them, so the flag stays set although reading failed.
    const std::vector<Case> cases = {
        { "[ ]", "JSON root is not an Object.", false },
        { "{ \"Name\" : null, \"Application\" : { \"Name\" : \"Tessivar\" } }", "Program Bank Name not valid.", false },
        { "{ \"Name\" : \"X\", \"Application\" : \"Tessivar\" }", "Application object not present.", false },
        { "{ \"Name\" : \"X\", \"Application\" : { \"Name\" : 1 } }", "Application name not valid.", false },
        { "{ \"Name\" : \"X\", \"Application\" : { \"Name\" : \"tessivar\" }, \"Attributes\" : { \"Read Only\" : true "
          "} }",
          "Application name doesn't match.", false },
        { bankHeader + ", \"Attributes\" : { \"Read Only\" : true }, \"Metadata\" : [ ] }",
          "Metadata object not valid.", true },
        { bankHeader + ", \"Programs\" : { } }", "Error parsing programs array.", false },
    };
    for (const Case& c : cases)
    {
        ProgramBank bank = makeSampleBank();
        const std::string before = toText (bank);
        const Result result = bank.fromJSON (parse (c.json));
        EXPECT_FALSE (result.isOk()) << c.json;
        EXPECT_EQ (result.getMessage().toStdString(), c.message) << c.json;
        // These failures carry code 0, so a caller has to look at isOk() and the message instead
        // of the code.
        EXPECT_EQ (result.getCode(), 0);
        EXPECT_EQ (bank.isReadOnly(), c.readOnlyAfter) << c.json;
        EXPECT_EQ (bank.getName().toStdString(), "Factory") << c.json;
        EXPECT_EQ (bank.size(), 3) << c.json;
        // The read-only flag is part of the text, so the one case that changes it cannot match the
        // earlier text. For the others the comparison proves that name, version, metadata and
        // programs are untouched.
        if (!c.readOnlyAfter)
        {
            EXPECT_EQ (toText (bank), before) << c.json;
        }
    }
}

// Three of the five elements are dropped: one has no name, one has a number for its parameters and
// one is not an object. The load still succeeds, and the survivors close up to indexes 0 and 1.
TEST (ProgramBankJSON, ProgramsThatFailAreDroppedAndTheRestLoads)
{
    const std::string text =
        bankHeader + ", \"Attributes\" : { \"Version\" : 2010 }, \"Programs\" : [ "
                     "{ \"Name\" : \"First\", \"Attributes\" : { \"Bank\" : \"Elsewhere\", \"Version\" : 9 }, "
                     "\"Parameters\" : [ { \"Gain\" : 0.7 } ] }, "
                     "{ \"Parameters\" : [ ] }, "
                     "{ \"Name\" : \"Broken\", \"Parameters\" : 3 }, "
                     "7, "
                     "{ \"Name\" : \"Second\", \"Parameters\" : [ { \"Bass\" : 2 } ], \"Metadata\" : { \"Amp\" : "
                     "\"Lead\" } } ] }";
    ProgramBank bank ("Default", makePrototype(), &descriptor());
    ASSERT_TRUE (bank.fromJSON (parse (text)).isOk());
    EXPECT_EQ (bank.getName().toStdString(), "Factory");
    EXPECT_EQ (bank.getVersion(), 2010);
    EXPECT_EQ (programNames (bank), (std::vector<std::string>{ "First", "Second" }));
    expectStamped (bank); // whatever the programs' own attributes said
    EXPECT_FLOAT_EQ (bank.getProgram (0).getParameterValue (0), 0.7f);
    EXPECT_FLOAT_EQ (bank.getProgram (0).getParameterValue (1), 0.5f); // from the prototype
    EXPECT_FLOAT_EQ (bank.getProgram (1).getParameterValue (1), 1.0f); // clamped
    EXPECT_EQ (bank.getProgram (1).getMetadataValue ("Amp").stringValue().toStdString(), "Lead");
    EXPECT_EQ (bank.getDefaultProgramIndex(), 0);
}

TEST (ProgramBankJSON, DefaultProgramIndexOnReading)
{
    // Both programs carry an empty "Parameters" array because a program without that member is
    // dropped, as the last case below shows.
    const std::string twoPrograms = ", \"Programs\" : [ { \"Name\" : \"A\", \"Parameters\" : [ ] }, { \"Name\" : "
                                    "\"B\", \"Parameters\" : [ ] } ]";
    struct Case
    {
        std::string members;
        int expected;
    };
    // The result depends on the array as written, not on what survives: a missing, null or empty
    // "Programs" gives -1, but an array whose only element is dropped gives 0. With elements
    // present, an unusable index also falls back to 0.
    const std::vector<Case> cases = {
        { "", -1 },                                                                  // no "Programs"
        { ", \"Programs\" : null", -1 },                                             //
        { ", \"Programs\" : [ ], \"Default Program\" : 3", -1 },                     //
        { twoPrograms + ", \"Default Program\" : 1", 1 },                            //
        { twoPrograms, 0 },                                                          // absent
        { twoPrograms + ", \"Default Program\" : \"1\"", 0 },                        // not an integer
        { twoPrograms + ", \"Default Program\" : 2", 0 },                            // beyond the programs
        { twoPrograms + ", \"Default Program\" : -1", 0 },                           //
        { ", \"Programs\" : [ { \"Name\" : \"A\" } ], \"Default Program\" : 0", 0 }, // all dropped
    };
    for (const Case& c : cases)
    {
        ProgramBank bank ("Default", makePrototype(), &descriptor());
        ASSERT_TRUE (bank.fromJSON (parse (bankHeader + c.members + " }")).isOk()) << c.members;
        EXPECT_EQ (bank.getDefaultProgramIndex(), c.expected) << c.members;
        EXPECT_EQ (bank.getVersion(), 0) << "no attributes: version 0";
    }
}

TEST (ProgramBankJSON, MetadataAndReadOnlyMerging)
{
    // The sample bank's "Author" plus "Kept" make two entries. Reading is accepted although the
    // bank is read-only.
    ProgramBank bank = makeSampleBank();
    bank.getMetadata().put ("Kept", Variant (1));
    bank.setReadOnly (true);

    // "Read Only" that is not a boolean keeps the bank's previous value; absent "Metadata" keeps it all.
    ASSERT_TRUE (bank.fromJSON (parse (bankHeader + ", \"Attributes\" : { \"Read Only\" : \"no\" } }")).isOk());
    EXPECT_TRUE (bank.isReadOnly());
    EXPECT_EQ (bank.getMetadata().size(), 2);

    // Metadata is merged key by key: "Author" is overwritten, "Added" is new and "Kept" survives,
    // which makes three entries.
    ASSERT_TRUE (bank.fromJSON (parse (bankHeader +
                                       ", \"Attributes\" : { \"Read Only\" : false }, \"Metadata\" : { \"Author\" : "
                                       "\"New\", \"Added\" : [ 1 ] } }"))
                     .isOk());
    EXPECT_FALSE (bank.isReadOnly());
    EXPECT_EQ (bank.getMetadata().size(), 3);
    EXPECT_EQ (bank.getMetadata().get ("Author").stringValue().toStdString(), "New");
    EXPECT_EQ (bank.getMetadata().get ("Kept").intValue(), 1);
    EXPECT_TRUE (bank.getMetadata().get ("Added").isArray());
}

//==============================================================================
TEST (ProgramBankAggregator, KeepsOneBankPerNameInAnyCase)
{
    ProgramBankAggregator list (&descriptor());
    EXPECT_EQ (list.getDefaultProgramBankIndex(), -1);
    EXPECT_FALSE (list.hasDefaultProgramBank());

    // The flag is false, but a list that was empty needs a default, so index 0 is chosen anyway.
    list.addProgramBank (makeSampleBank(), false);
    EXPECT_EQ (list.getDefaultProgramBankIndex(), 0) << "the first bank becomes the default";
    list.addProgramBank (ProgramBank ("User", makePrototype(), &descriptor()), false);
    EXPECT_EQ (list.getDefaultProgramBankIndex(), 0);

    // Unlike a bank, which replaces a program of the same name, the list keeps the bank it has:
    // "Factory" retains its spelling and three programs, and the newcomer is discarded.
    ProgramBank replacement ("FACTORY", makePrototype(), &descriptor());
    list.addProgramBank (replacement, true);
    EXPECT_EQ (list.size(), 2);
    EXPECT_EQ (list.getDefaultProgramBankIndex(), 0);
    EXPECT_EQ (list.getProgramBank (0).getName().toStdString(), "Factory");
    EXPECT_EQ (list.getProgramBank (0).size(), 3);

    list.addProgramBank (replacement, false);
    // The duplicate is discarded, yet its default flag still counts: the default moves to the
    // existing "User" bank at index 1.
    list.addProgramBank (ProgramBank ("user", &descriptor()), true);
    EXPECT_EQ (list.getDefaultProgramBankIndex(), 1);
    EXPECT_EQ (list.getDefaultProgramBank().getName().toStdString(), "User");
    EXPECT_EQ (list.getProgramBankIndex ("fActory"), 0);
    EXPECT_EQ (list.getProgramBankIndex (String()), -1);
    EXPECT_FALSE (list.containsProgramBank ("Other"));
}

TEST (ProgramBankAggregator, RemovalsAndManyBanksSurviveRelocation)
{
    ProgramBankAggregator list (&descriptor());
    // Enough banks to make the list's storage grow and move several times.
    for (int i = 0; i < 40; ++i)
    {
        // Storing the loop number in the metadata lets the later check pair a bank's name with its
        // content after removals have shifted the positions.
        ProgramBank bank = makeSampleBank();
        bank.setName (String ("Bank ") + String (i, "%i"));
        bank.getMetadata().put ("Index", Variant (i));
        list.addProgramBank (bank, i == 30);
    }
    EXPECT_EQ (list.getDefaultProgramBankIndex(), 30);

    // Index 35 lies after the default and leaves it at 30; index 3 lies before it and lowers it to
    // 29, which still designates "Bank 30".
    list.removeProgramBank (35);
    EXPECT_EQ (list.getDefaultProgramBankIndex(), 30);
    list.removeProgramBank (3);
    EXPECT_EQ (list.getDefaultProgramBankIndex(), 29);
    EXPECT_EQ (list.getDefaultProgramBank().getName().toStdString(), "Bank 30");
    ASSERT_EQ (list.size(), 38);
    for (int i = 0; i < list.size(); ++i)
    {
        const ProgramBank& bank = list.getProgramBank (i);
        const int index = bank.getMetadata().get ("Index").intValue();
        EXPECT_EQ (bank.getName().toStdString(), "Bank " + std::to_string (index));
        EXPECT_EQ (programNames (bank), (std::vector<std::string>{ "Clean", "crunch", "Lead" }));
        // Programs must still agree with their own bank after the list has moved the banks in
        // memory.
        expectStamped (bank);
        EXPECT_FLOAT_EQ (bank.getProgram (2).getParameterValue (0), 0.9f);
    }

    // Clearing the list leaves the default index at its last value, so the index alone does not
    // tell whether a default bank exists.
    list.removeAllProgramBanks();
    EXPECT_EQ (list.size(), 0);
    EXPECT_EQ (list.getDefaultProgramBankIndex(), 29);
}

TEST (ProgramBankAggregator, JSONRoundTripAndFailures)
{
    // Banks read by the list have the descriptor's placeholder prototype: programs keep only what
    // matches "Parameter 0" ... "Parameter 2".
    ProgramBank plain ("Plain", &descriptor());
    plain.getProgram (0).setParameterValue (1, 0.125f);
    ProgramBankAggregator list (&descriptor());
    list.addProgramBank (plain, false);
    list.addProgramBank (ProgramBank ("Second", &descriptor()), true);

    // Goes through the base interface to confirm that the list can be converted by code that knows
    // only Convertible.
    Vantor::JSON::Convertible& convertible = list;
    Variant object;
    convertible.toJSON (object);
    const std::string text = JSONSerializer::serialize (object).toStdString();
    EXPECT_EQ (text.substr (0, 31), "{ \"Program Banks\" : [ { \"Name\" ");
    EXPECT_NE (text.find ("\"Default Program Bank\" : 1 }"), std::string::npos);

    ProgramBankAggregator read (&descriptor());
    ASSERT_TRUE (read.fromJSON (parse (text)).isOk());
    Variant again;
    read.toJSON (again);
    EXPECT_EQ (JSONSerializer::serialize (again).toStdString(), text);
    EXPECT_FLOAT_EQ (read.getProgramBank (0).getProgram (0).getParameterValue (1), 0.125f);

    // A bank listed twice in any case, a failing bank and a non-object element are dropped.
    const std::string damaged =
        "{ \"Program Banks\" : [ { \"Name\" : \"A\", \"Application\" : { \"Name\" : "
        "\"Tessivar\" } }, { \"Name\" : \"a\", \"Application\" : { \"Name\" : \"Tessivar\" } }, "
        "{ \"Name\" : \"B\", \"Application\" : { \"Name\" : \"Other\" } }, 3 ] }";
    // The list already holds two banks from the previous read, and a successful read replaces
    // them. Only "A" remains, and without a "Default Program Bank" member the index becomes 0.
    ASSERT_TRUE (read.fromJSON (parse (damaged)).isOk());
    EXPECT_EQ (read.size(), 1);
    EXPECT_EQ (read.getDefaultProgramBankIndex(), 0);

    // Both failures are detected before the list is touched, so the bank loaded above is still
    // there at the end.
    EXPECT_EQ (read.fromJSON (parse ("[ ]")).getMessage().toStdString(), "JSON root is not an Object.");
    EXPECT_EQ (read.fromJSON (parse ("{ \"Program Banks\" : { } }")).getMessage().toStdString(),
               "Program Banks not found.");
    EXPECT_EQ (read.size(), 1);
}

} // namespace ProgramBankTestFile
