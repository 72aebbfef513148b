/*
 * Checks the factory banks compiled into the program against three references: a table of
 * expectations written here, the parameter layout read from a file in the source tree, and the
 * built-in impulse-response names. The tests build on each other: the layout is checked first,
 * then the raw text of each bank, its JSON shape, its selector and cabinet values, and finally
 * what the real bank reader makes of it. Banks, expectations and programs are matched by position,
 * so the order of each table matters. The layout is loaded once and shared by the tests, and each
 * test parses the bank texts afresh.
 */
#include "FactoryBanks/FactoryBanks.h"

#include "ImpulseResponses.h"
#include "vantor_components/descriptors/ApplicationDescriptor.h"
#include "vantor_components/parameters/Range.h"
#include "vantor_components/programs/ProgramBank.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FactoryBanksTestFile
{

using Vantor::Variant;

/** What each factory bank must be: its file, its name, its program count and the old cabinet positions (0-4
    "Cab 1"-"Cab 5", 5 the impulse-response file) its programs may select on A and B, and the first built-in
    response of the run its impulse-response files map to (0: none). */
struct ExpectedBank
{
    // The file name as the bank table gives it; the name below is the one stored in the JSON, also
    // used as the folder in impulse-response paths.
    const char* fileName;
    const char* name;
    int numPrograms;
    std::set<int> positionsA;
    std::set<int> positionsB;
    // Doubles as a switch: above 0, each program of the bank must name a file for A and leave A's
    // cabinet unlocked; at 0, A must be locked.
    int firstMappedCabinet;
};

// Entries stand in the same order as FactoryBanks::banks, because the tests use one index for
// both. The mapped runs join without gaps: 50 programs from 6 reach 55, 20 from 56 reach 75, and
// 30 from 76 reach 105. Changing a program count therefore means shifting the runs after it.
const std::vector<ExpectedBank>& expectedBanks()
{
    static const std::vector<ExpectedBank> banks = {
        { "01 Brannoch Guitar Tones.bank", "01 Brannoch Guitar Tones", 36, { 0, 1, 2, 3 }, { 0, 1, 2, 3 }, 0 },
        { "02 Brannoch Bass Tones.bank", "02 Brannoch Bass Tones", 10, { 4 }, { 1 }, 0 },
        { "03 Album Guitar Tones.bank", "03 Album Guitar Tones", 50, { 5 }, { 1, 5 }, 6 },
        { "04 Album Bass Tones.bank", "04 Album Bass Tones", 20, { 5 }, { 1 }, 56 },
        { "05 Additional Bass Tones.bank", "05 Additional Bass Tones", 30, { 5 }, { 1 }, 76 },
        { "06 Zarn Tones.bank", "06 Zarn Tones", 10, { 0, 1, 2, 3 }, { 1, 2 }, 0 },
    };
    return banks;
}

/** The identifiers of the parameters a bank stores, in index order, read from the table the generator uses. */
struct LayoutRow
{
    // The parameter's index in the program, not the row's position in the table; the two part
    // after row 101, where the indices jump to 125.
    int index;
    std::string identifier;
};

// Reads the table on the first call and hands out the same vector afterwards, so references to it
// stay valid for the whole run.
const std::vector<LayoutRow>& oldLayout()
{
    static const std::vector<LayoutRow> rows = []
    {
        std::vector<LayoutRow> result;
        // The path starts from the source directory fixed at build time, so the test needs the
        // source tree at run time. If the file can't be opened, the loop reads nothing and the
        // vector stays empty, which the size checks of 191 report.
        std::ifstream in (std::string (TESSIVAR_SOURCE_DIR) + "/tools/factory-banks/old-layout.tsv");
        std::string line;
        while (std::getline (in, line))
        {
            // Blank lines and lines starting with # carry no row. Any other line must begin with a
            // number, since std::stoi throws if it can't convert the first field.
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields (line);
            std::string index, identifier;
            // Only the first two tab-separated fields are used; further columns are ignored.
            std::getline (fields, index, '\t');
            std::getline (fields, identifier, '\t');
            result.push_back ({ std::stoi (index), identifier });
        }
        return result;
    }();
    return rows;
}

std::string text (const FactoryBanks::Bank& bank)
{
    // Takes the length from the size field instead of stopping at the terminator, so a zero byte
    // inside the data would stay in the string and be seen by the checks.
    return std::string (bank.data, static_cast<size_t> (bank.size));
}

// A parse error is recorded with the bank's file name but doesn't stop the caller, which still
// gets the root as the parser left it. Tests that go on to read members rely on the text being
// valid.
Variant parse (const FactoryBanks::Bank& bank)
{
    Variant root;
    const Vantor::Result result = Vantor::JSONParser::parse (Vantor::String (text (bank)), root);
    EXPECT_TRUE (result.isOk()) << bank.fileName << ": " << result.getMessage().toStdString();
    return root;
}

// Names come back in stored order, so comparing them with a list checks the order of the members
// as well as their presence, and rejects extra ones.
std::vector<std::string> memberNames (const Variant& object)
{
    std::vector<std::string> names;
    for (int i = 0; i < object.objectValue().size(); ++i)
        names.push_back (object.objectValue().getNameAt (i).toStdString());
    return names;
}

std::string stringAt (const Variant& object, const char* name)
{
    // A value of another type gives a marker text rather than an exception or a converted value,
    // so the comparison fails with a readable message.
    const Variant& value = object.objectValue().get (name);
    return value.isString() ? value.stringValue().toStdString() : std::string ("<not a string>");
}

/** The old selector position a value stands for, or -1 when it is not the centre of one of the count bands. */
int bandCentre (double value, int count)
{
    // The centre of position k among count bands is (k + 0.5) / count, and this solves for k. With
    // 6 bands, 0.25 gives 1.5 - 0.5 = 1, so position 1. With 0.5 it gives 2.5, halfway between two
    // positions, so the result is -1.
    const double band = value * count - 0.5;
    const double nearest = std::round (band);
    // The tolerance absorbs the rounding of decimals in the file. The range test is needed too: a
    // value just outside 0 to 1 can lie on the centre of a band that doesn't exist.
    return std::fabs (band - nearest) < 1.0e-4 && nearest >= 0 && nearest < count ? static_cast<int> (nearest) : -1;
}

// The other tests pair the k-th stored parameter with the k-th row, so this order is the ground
// they stand on.
TEST (FactoryBankLayout, TheStoredParametersAreTheOldLayoutInIndexOrder)
{
    const std::vector<LayoutRow>& rows = oldLayout();
    // 191 is the sum of the three index runs below: 102 + 64 + 25. It has to be an assertion,
    // because the loop uses one subscript for both vectors.
    ASSERT_EQ (rows.size(), 191u);
    std::vector<int> expectedIndices;
    // The runs leave out 102 to 124 and 189 to 211, so a row's index can't be worked out from its
    // position alone.
    for (int i = 0; i <= 101; ++i)
        expectedIndices.push_back (i);
    for (int i = 125; i <= 188; ++i)
        expectedIndices.push_back (i);
    for (int i = 212; i <= 236; ++i)
        expectedIndices.push_back (i);
    // Identifiers must be unique because the banks store parameters by name and the lookup helper
    // below stops at the first match.
    std::set<std::string> unique;
    for (size_t k = 0; k < rows.size(); ++k)
    {
        EXPECT_EQ (rows[k].index, expectedIndices[k]);
        unique.insert (rows[k].identifier);
    }
    EXPECT_EQ (unique.size(), rows.size());

    // The identifiers the loader and the upgrade rely on.
    const std::map<int, std::string> known = {
        { 0, "Input Level" },    { 28, "Amp A Model" },      { 30, "Amp B Model" },     { 43, "Amp 1A Focus" },
        { 53, "Amp 2A Focus" },  { 101, "Amp 5A PT Type" },  { 125, "Amp 1B Status" },  { 130, "Amp 1B Focus" },
        { 140, "Amp 2B Focus" }, { 146, "Amp 3B Ch2 Mode" }, { 188, "Amp 5B PT Type" }, { 212, "Cab A Status" },
        { 213, "Cab A Model" },  { 215, "Cab B Model" },     { 235, "Routing" },        { 236, "Output Level" },
    };
    for (const LayoutRow& row : rows)
    {
        // Rows without an entry in the map are passed over. An index of the map that was absent
        // from the table would go unnoticed here, but the comparison of all indices above would
        // report it.
        if (const auto found = known.find (row.index); found != known.end())
        {
            EXPECT_EQ (row.identifier, found->second) << row.index;
        }
    }
}

// Works on the bytes before looking at any content. The round trip through parser and serializer
// must return the same text byte for byte, so member order, spacing and number formatting all
// count.
TEST (FactoryBankTexts, AreOneLineOfAsciiThatOurWriterWritesAgainFromItsParse)
{
    ASSERT_EQ (FactoryBanks::numBanks, 6);
    for (const FactoryBanks::Bank& bank : FactoryBanks::banks)
    {
        SCOPED_TRACE (bank.fileName);
        const std::string bytes = text (bank);
        // Equal lengths show two things: the data has a terminator exactly at its size, and no
        // zero byte before it.
        EXPECT_EQ (std::strlen (bank.data), static_cast<size_t> (bank.size));
        EXPECT_EQ (bytes.find_first_of ("\r\n"), std::string::npos);
        // The unsigned type matters: where char is signed, bytes from 0x80 up would turn negative.
        // The range runs from the space to the tilde, so tabs and other control characters fail as
        // well.
        for (unsigned char c : bytes)
            ASSERT_TRUE (c >= 0x20 && c < 0x7f) << int (c);

        const Variant root = parse (bank);
        ASSERT_TRUE (root.isObject());
        EXPECT_EQ (Vantor::JSONSerializer::serialize (root).toStdString(), bytes);
    }
    // These compare addresses, not text: each table entry must point at the named array of its own
    // file. Two swapped entries would still parse and serialize correctly, but fail here.
    EXPECT_EQ (FactoryBanks::banks[0].data, FactoryBanks::file_01_brannoch_guitar_tones_bank);
    EXPECT_EQ (FactoryBanks::banks[1].data, FactoryBanks::file_02_brannoch_bass_tones_bank);
    EXPECT_EQ (FactoryBanks::banks[2].data, FactoryBanks::file_03_album_guitar_tones_bank);
    EXPECT_EQ (FactoryBanks::banks[3].data, FactoryBanks::file_04_album_bass_tones_bank);
    EXPECT_EQ (FactoryBanks::banks[4].data, FactoryBanks::file_05_additional_bass_tones_bank);
    EXPECT_EQ (FactoryBanks::banks[5].data, FactoryBanks::file_06_zarn_tones_bank);
    EXPECT_EQ (FactoryBanks::banks[5].size, FactoryBanks::file_06_zarn_tones_bankSize);
}

// Walks each bank from the root down to the single parameter. Member lists and array sizes that
// later lines index into are asserted, while independent values are only expected, so one wrong
// value doesn't hide the others.
TEST (FactoryBankTexts, HaveTheBankShapeNamesAndProgramCounts)
{
    const std::vector<std::string> bankKeys = { "Name", "Application", "Attributes", "Programs", "Default Program" };
    const std::vector<std::string> programKeys = { "Model", "Name", "Attributes", "Parameters", "Metadata" };
    const std::vector<std::string> metadataKeys = { "IRPathA", "IRPathB", "AmpCabinetALocked", "AmpCabinetBLocked" };
    const std::vector<LayoutRow>& layout = oldLayout();
    // The parameter loop below reads the layout up to row 190, so a table that failed to load has
    // to stop the test here.
    ASSERT_EQ (layout.size(), 191u);

    for (int b = 0; b < FactoryBanks::numBanks; ++b)
    {
        const ExpectedBank& expected = expectedBanks()[static_cast<size_t> (b)];
        const FactoryBanks::Bank& bank = FactoryBanks::banks[b];
        SCOPED_TRACE (expected.name);
        EXPECT_STREQ (bank.fileName, expected.fileName);

        const Variant root = parse (bank);
        // The key list is compared in order, so a moved, missing or added member ends the test
        // before the lookups by name that follow.
        ASSERT_EQ (memberNames (root), bankKeys);
        const Vantor::NamedVariantSet& members = root.objectValue();
        EXPECT_EQ (stringAt (root, "Name"), expected.name);
        const Variant& application = members.get ("Application");
        EXPECT_EQ (memberNames (application), (std::vector<std::string>{ "Name", "Vendor", "Version" }));
        EXPECT_EQ (stringAt (application, "Name"), "Tessivar");
        EXPECT_EQ (stringAt (application, "Vendor"), "Zarn Tones");
        EXPECT_EQ (stringAt (application, "Version"), "1.0.0");
        const Variant& attributes = members.get ("Attributes");
        EXPECT_EQ (memberNames (attributes), std::vector<std::string>{ "Read Only" });
        EXPECT_TRUE (attributes.objectValue().get ("Read Only").isBoolean());
        EXPECT_TRUE (attributes.objectValue().get ("Read Only").boolValue());
        // The type is checked apart from the value, so that a number written with a fraction part
        // or a text can't pass as the index.
        EXPECT_TRUE (members.get ("Default Program").isInteger());
        EXPECT_EQ (members.get ("Default Program").intValue(), 0);

        const Variant& programs = members.get ("Programs");
        ASSERT_TRUE (programs.isArray());
        ASSERT_EQ (programs.arrayValue().getSize(), expected.numPrograms);
        for (int p = 0; p < expected.numPrograms; ++p)
        {
            const Variant& program = programs.arrayValue()[p];
            SCOPED_TRACE (p);
            ASSERT_EQ (memberNames (program), programKeys);
            const Vantor::NamedVariantSet& fields = program.objectValue();
            EXPECT_TRUE (fields.get ("Model").isNull());
            // Program names carry a two-digit number counted from 1: p = 0 expects a name starting
            // with \"01 \" and p = 9 one starting with \"10 \". The size check after it makes sure
            // that something follows the prefix.
            const std::string number = (p + 1 < 10 ? "0" : "") + std::to_string (p + 1);
            const std::string name = stringAt (program, "Name");
            EXPECT_EQ (name.substr (0, 3), number + " ");
            EXPECT_GT (name.size(), 3u);

            const Variant& programAttributes = fields.get ("Attributes");
            EXPECT_EQ (memberNames (programAttributes), (std::vector<std::string>{ "Read Only", "Bank" }));
            EXPECT_TRUE (programAttributes.objectValue().get ("Read Only").boolValue());
            EXPECT_EQ (stringAt (programAttributes, "Bank"), expected.name);

            const Variant& parameters = fields.get ("Parameters");
            ASSERT_TRUE (parameters.isArray());
            ASSERT_EQ (parameters.arrayValue().getSize(), 191);
            for (int k = 0; k < 191; ++k)
            {
                const Variant& entry = parameters.arrayValue()[k];
                ASSERT_TRUE (entry.isObject());
                // Each parameter is an object of its own with one member, the identifier being the
                // member's name. That is why the name and the value are both read at position 0.
                ASSERT_EQ (entry.objectValue().size(), 1);
                // The name must match the layout row at the same position, which lets other tests
                // take the index from the row instead of searching for it.
                ASSERT_EQ (entry.objectValue().getNameAt (0).toStdString(), layout[static_cast<size_t> (k)].identifier);
                const Variant& value = entry.objectValue().getVariantAt (0);
                ASSERT_TRUE (value.isNumeric());
                // A number may be parsed as an integer or as a double, so the matching getter is
                // chosen before the check against the normalized range 0 to 1, ends included.
                const double v = value.isInteger() ? value.intValue() : value.doubleValue();
                EXPECT_TRUE (v >= 0.0 && v <= 1.0) << layout[static_cast<size_t> (k)].identifier;
            }

            const Variant& metadata = fields.get ("Metadata");
            ASSERT_EQ (memberNames (metadata), metadataKeys);
            EXPECT_TRUE (metadata.objectValue().get ("IRPathA").isString());
            EXPECT_EQ (stringAt (metadata, "IRPathB"), "");
            EXPECT_TRUE (metadata.objectValue().get ("AmpCabinetALocked").isBoolean());
            EXPECT_TRUE (metadata.objectValue().get ("AmpCabinetBLocked").isBoolean());
        }
    }
}

/** The value of a parameter of a parsed program, by identifier. */
double parameter (const Variant& program, const std::string& identifier)
{
    // Searches from the start of the array on each call and relies on each entry having exactly
    // one member. The returned number is the stored, normalized value.
    const Vantor::Array<Variant>& parameters = program.objectValue().get ("Parameters").arrayValue();
    for (int k = 0; k < parameters.getSize(); ++k)
        if (parameters[k].objectValue().getNameAt (0).toStdString() == identifier)
        {
            const Variant& value = parameters[k].objectValue().getVariantAt (0);
            return value.isInteger() ? value.intValue() : value.doubleValue();
        }
    // An unknown identifier is recorded as a failure and yields -1, which lies outside the valid
    // range. In the selector checks bandCentre turns it into -1 as well: with 6 bands, -6.5 is no
    // whole position.
    ADD_FAILURE() << "no " << identifier;
    return -1.0;
}

// Ties three things together for each program: the cabinet selector positions, the path of the
// impulse-response file and the two lock flags. The expectations per bank say which combinations
// are allowed.
TEST (FactoryBankTexts, SelectorsCabinetFilesAndLocksFollowTheOldLayout)
{
    int bank3FilesOnB = 0;
    int bank3BuiltInOnB = 0;
    for (int b = 0; b < FactoryBanks::numBanks; ++b)
    {
        const ExpectedBank& expected = expectedBanks()[static_cast<size_t> (b)];
        SCOPED_TRACE (expected.name);
        const Variant root = parse (FactoryBanks::banks[b]);
        const Vantor::Array<Variant>& programs = root.objectValue().get ("Programs").arrayValue();
        for (int p = 0; p < programs.getSize(); ++p)
        {
            SCOPED_TRACE (p);
            const Variant& program = programs[p];
            // The five-amplifier selector and the six-position cabinet selector, at the centres of their bands.
            EXPECT_GE (bandCentre (parameter (program, "Amp A Model"), 5), 0);
            // Any of the five positions will do for the amplifiers; only a value off the centre of
            // its band, or outside the bands, gives -1 and fails.
            EXPECT_GE (bandCentre (parameter (program, "Amp B Model"), 5), 0);
            // The result is kept because position 5, the file position, decides more below: for B
            // it sets the expected lock flag and the counts of the third bank.
            const int positionA = bandCentre (parameter (program, "Cab A Model"), 6);
            const int positionB = bandCentre (parameter (program, "Cab B Model"), 6);
            EXPECT_TRUE (expected.positionsA.count (positionA)) << positionA;
            EXPECT_TRUE (expected.positionsB.count (positionB)) << positionB;
            // Single precision, as the program holds them: the loader's int(value × 6) gives the position back.
            EXPECT_EQ (std::min (5, static_cast<int> (static_cast<float> (parameter (program, "Cab A Model")) * 6.0f)),
                       positionA);

            const Variant& metadata = program.objectValue().get ("Metadata");
            if (expected.firstMappedCabinet > 0)
            {
                // Program k plays the file of position k of the run, under the folder named after the bank.
                const BuiltInImpulseResponses::LegacyName& legacy =
                    BuiltInImpulseResponses::legacyNames[expected.firstMappedCabinet - 6 + p];
                // The table starts at \"Cab 6\", hence the subtraction of 6. The first program of
                // the fourth bank looks at entry 56 - 6 + 0 = 50, whose key must be \"Cab 56\";
                // its last, p = 19, looks at entry 69 with \"Cab 75\".
                EXPECT_STREQ (legacy.key, ("Cab " + std::to_string (expected.firstMappedCabinet + p)).c_str());
                // The placeholder at the front is compared literally, so the bank must store it
                // unexpanded, with forward slashes.
                EXPECT_EQ (stringAt (metadata, "IRPathA"), std::string ("${documents}/Zarn/Velmora/Brannoch/IRs/") +
                                                               expected.name + "/" + legacy.fileName);
            }
            else
            {
                EXPECT_EQ (stringAt (metadata, "IRPathA"), "");
            }
            // For A the lock is the same throughout a bank: set exactly when the bank has no
            // mapped run. For B it is decided program by program: unlocked only where B's selector
            // stands at the file position.
            EXPECT_EQ (metadata.objectValue().get ("AmpCabinetALocked").boolValue(), expected.firstMappedCabinet == 0);
            EXPECT_EQ (metadata.objectValue().get ("AmpCabinetBLocked").boolValue(), positionB != 5);
            // Only the third bank may have B at either the file or a built-in cabinet, so it alone
            // is counted. The conditional picks which counter to raise.
            if (b == 2)
                (positionB == 5 ? bank3FilesOnB : bank3BuiltInOnB) += 1;
        }
    }
    // Together the two counts make up the 50 programs of that bank. A program moving from one kind
    // to the other passes the position check above, but changes these totals.
    EXPECT_EQ (bank3FilesOnB, 43);
    EXPECT_EQ (bank3BuiltInOnB, 7);
}

// Compares two readings of the same text: the parsed JSON tree, and the programs that ProgramBank
// builds from that tree. A value that is dropped, shifted to another index or altered on the way
// shows up as a difference.
TEST (FactoryBankTexts, TheBankReaderTakesEveryProgramWithItsValues)
{
    // A prototype with the stored parameters at their indices and the four metadata keys of the files.
    Vantor::Program prototype ("Default", 287, "Tessivar");
    // Parameters are registered at their layout index, so 191 of the 287 places are filled and the
    // gaps between the runs stay without a registration. The starting value 0.5 is the same for
    // all of them.
    for (const LayoutRow& row : oldLayout())
        prototype.registerParameter (row.index, Vantor::String (row.identifier), 0.5f, Vantor::linearRange (0.0f, 1.0f),
                                     Vantor::String(), false, 1);
    prototype.registerMetadata ("IRPathA", Variant (Vantor::String ("")));
    prototype.registerMetadata ("IRPathB", Variant (Vantor::String ("")));
    prototype.registerMetadata ("AmpCabinetALocked", Variant (true));
    prototype.registerMetadata ("AmpCabinetBLocked", Variant (true));
    // The descriptor is handed to each bank by address, so it is created outside the loop and
    // outlives them. Its name is the application name that the files carry.
    Vantor::ApplicationDescriptor descriptor (false);
    descriptor.setName ("Tessivar");
    descriptor.setInternalName ("Tessivar");
    descriptor.setNumParameters (287);

    for (int b = 0; b < FactoryBanks::numBanks; ++b)
    {
        const ExpectedBank& expected = expectedBanks()[static_cast<size_t> (b)];
        SCOPED_TRACE (expected.name);
        const Variant root = parse (FactoryBanks::banks[b]);
        // A new bank for each file, built from the same prototype, so that nothing read from one
        // file can make the next one pass.
        Vantor::ProgramBank bank ("Default", prototype, &descriptor);
        const Vantor::Result result = bank.fromJSON (root);
        ASSERT_TRUE (result.isOk()) << result.getMessage().toStdString();
        EXPECT_EQ (bank.getName().toStdString(), expected.name);
        // The files have no version member, and for such a bank the reader is expected to report
        // 0; the programs are checked for the same value further down.
        EXPECT_EQ (bank.getVersion(), 0);
        EXPECT_TRUE (bank.isReadOnly());
        EXPECT_EQ (bank.getDefaultProgramIndex(), 0);
        // Asserted because the loop below uses the bank's size to index the parsed programs as
        // well.
        ASSERT_EQ (bank.size(), expected.numPrograms);

        const Vantor::Array<Variant>& programs = root.objectValue().get ("Programs").arrayValue();
        for (int p = 0; p < bank.size(); ++p)
        {
            const Vantor::Program& program = bank.getProgram (p);
            EXPECT_EQ (program.getName().toStdString(), stringAt (programs[p], "Name"));
            EXPECT_TRUE (program.isReadOnly());
            EXPECT_EQ (program.getBankVersion(), 0);
            const Vantor::Array<Variant>& stored = programs[p].objectValue().get ("Parameters").arrayValue();
            for (int k = 0; k < stored.getSize(); ++k)
            {
                const Variant& value = stored[k].objectValue().getVariantAt (0);
                // The entry's position leads to the layout row, and the row gives the index to ask
                // the program for. Position 102, for example, is index 125, the first after the
                // gap.
                const LayoutRow& row = oldLayout()[static_cast<size_t> (k)];
                // The stored double is narrowed to float before comparing, since the program
                // returns single precision. Both sides then round the same way, so exact equality
                // holds and no tolerance is needed.
                ASSERT_EQ (program.getParameterValue (row.index),
                           static_cast<float> (value.isInteger() ? value.intValue() : value.doubleValue()))
                    << p << " " << row.identifier;
            }
            const Variant& metadata = programs[p].objectValue().get ("Metadata");
            // Metadata is compared with the parsed file rather than with fixed texts, because the
            // path differs from program to program in the banks with a mapped run.
            EXPECT_EQ (program.getMetadataValue ("IRPathA").stringValue().toStdString(),
                       stringAt (metadata, "IRPathA"));
            EXPECT_EQ (program.getMetadataValue ("AmpCabinetBLocked").boolValue(),
                       metadata.objectValue().get ("AmpCabinetBLocked").boolValue());
        }
    }
}

} // namespace FactoryBanksTestFile
