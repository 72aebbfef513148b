/*
 * Checks how a Program is written to JSON, read back, and changed in memory. Most tests start from
 * one of two fixed programs, turn one into text or feed JSON text to the other, then compare
 * values, defaults, flags and messages. Text runs through toText and parse, so the serializer and
 * parser are exercised along with Program itself. A read works member by member without rolling
 * back, which is why the failure tests also look at what was already taken over. The later tests
 * leave JSON aside and cover the modified flag, the read-only state and copying between programs.
 */
#include "vantor_components/programs/Program.h"
#include "vantor_components/programs/MetadataValue.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ProgramTestFile
{

using Vantor::JSONParser;
using Vantor::JSONSerializer;
using Vantor::MetadataValue;
using Vantor::ParametricComponent;
using Vantor::Program;
using Vantor::Result;
using Vantor::String;
using Vantor::Variant;

namespace
{
/** The program of the golden file: five parameters, the third not stored, and two metadata
    entries, the second not stored. */
Program makeSampleProgram()
{
    // The arguments are name, parameter count and model. Changing a name, a stored value or the
    // order below changes the written text, so the golden file would have to change with it.
    Program program ("Crunch", 5, "Overdrive");
    const char* const names[] = { "Input Level", "Tone", "Cache", "Output", "Status" };
    // 0.5, 0.25 and 0.75 are exact in binary, so no rounding digits reach the text. The 0.0
    // matters as a case of its own: it is written as "0", while 1.0 is written as "1.000000".
    const float values[] = { 0.5f, 0.25f, 0.75f, 0.0f, 1.0f };
    for (int i = 0; i < 5; ++i)
        program.registerParameter (i, names[i], values[i], Vantor::Range<float>{}, String(), false, 1);
    // Index 2 is "Cache". Its 0.75 is left out of the text, so a program that reads this text
    // keeps its own value there; the round trip test depends on that.
    program.setParameterFlags (2, ParametricComponent::notStoredFlag);
    program.registerMetadata ("Comment", Variant ("Warm and round"));
    program.registerMetadata ("Session", Variant (3));
    program.setMetadataFlags ("Session", ParametricComponent::notStoredFlag);
    program.setBankReference ("Factory", 2020);
    return program;
}

// The Variant has to be an Object before the call, because toJSON adds members to the object it is
// given.
std::string toText (const Program& program)
{
    Variant object (Variant::Type::Object);
    program.toJSON (object);
    return JSONSerializer::serialize (object).toStdString();
}

// Uses EXPECT and not ASSERT because the ASSERT macros of GoogleTest can only return from a void
// function. After a parse error the test is marked as failed but goes on with whatever json holds.
Variant parse (const std::string& text)
{
    Variant json;
    const Result result = JSONParser::parse (String (text.c_str()), json);
    EXPECT_TRUE (result.isOk()) << text;
    return json;
}

// Binary mode keeps line endings as they are on disk, so the comparison is byte for byte on each
// platform. A file that cannot be opened gives an empty string, which the caller has to check.
std::string readFile (const std::string& path)
{
    std::ifstream stream (path, std::ios::binary);
    std::stringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

/** Three named parameters, "Level" 0.2, "Drive" 0.4, "Mix" 0.6, and the metadata "Mode" = "A". */
Program makeTarget()
{
    // Registering sets the value and the default alike, so "Level" starts with 0.2 for both, and
    // the new program is not marked as modified.
    Program program ("Target", 3, "Model");
    program.registerParameter (0, "Level", 0.2f, Vantor::Range<float>{}, String(), false, 1);
    program.registerParameter (1, "Drive", 0.4f, Vantor::Range<float>{}, String(), false, 1);
    program.registerParameter (2, "Mix", 0.6f, Vantor::Range<float>{}, String(), false, 1);
    program.registerMetadata ("Mode", Variant ("A"));
    return program;
}

/** Records what a reader hands over. */
class RecordingHandler : public Program::BackwardCompatibilityHandler
{
public:
    // Mutable because both callbacks are const but still have to add to the list.
    mutable std::vector<std::string> calls;

    // Records the value and then the default. Stream formatting drops trailing zeros, so 1.0
    // appears as "1" in the expected strings.
    void onUnknownParameter (Program&, const ParametricComponent::Parameter& parameter) const override
    {
        std::ostringstream text;
        text << "parameter " << parameter.getName().toStdString() << " " << parameter.getValue() << " "
             << parameter.getDefaultValue();
        calls.push_back (text.str());
    }

    // The value goes through the serializer so that arrays and objects can be compared as text
    // too; the flags follow as a number.
    void onUnknownMetadata (Program&, const ParametricComponent::Metadata& metadata) const override
    {
        calls.push_back ("metadata " + metadata.name.toStdString() + " " +
                         JSONSerializer::serialize (metadata.value).toStdString() + " " +
                         std::to_string (metadata.flags));
    }
};
} // namespace

//==============================================================================
TEST (ProgramJSON, SampleProgramWritesTheGoldenText)
{
    const std::string golden = readFile (std::string (TESSIVAR_TEST_DATA_DIR) + "/data/program_sample.json");
    // Stops here when the golden file could not be read; otherwise the comparison below would
    // print a long difference that hides the real cause.
    ASSERT_FALSE (golden.empty());
    EXPECT_EQ (toText (makeSampleProgram()), golden);
}

TEST (ProgramJSON, ExclusionsAndAbsentMembers)
{
    // Neither parameter is registered, so the expected text shows the starting state: the second
    // one is called "Parameter 1", counted from zero, and has the value 0.5.
    Program twoParameters ("P", 2, String());
    twoParameters.setParameterFlags (0, ParametricComponent::notStoredFlag);
    const std::string text = toText (twoParameters);
    // A null model, no bank, no metadata member at all, and only the second parameter.
    EXPECT_EQ (text, "{ \"Model\" : null, \"Name\" : \"P\", \"Attributes\" : { \"Read Only\" : false, \"Copyable\" : "
                     "true, \"Bank\" : null, \"Version\" : 0 }, \"Parameters\" : [ { \"Parameter 1\" : 0.500000 } ] }");

    // As soon as an entry exists the "Metadata" member is written, even if its only entry is
    // excluded and the object stays empty. With no entry the member is missing, as in the text
    // above.
    twoParameters.registerMetadata ("Hidden", Variant (true));
    twoParameters.setMetadataFlags ("Hidden", ParametricComponent::notStoredFlag);
    EXPECT_NE (toText (twoParameters).find ("\"Metadata\" : {  }"), std::string::npos);

    // toJSON adds its members to what the object holds already.
    Variant object (Variant::Type::Object);
    // The member set here stays first, followed by the five that toJSON adds: model, name,
    // attributes, parameters and metadata. That makes the six counted below.
    object.objectValue().set ("Session Metadata", Variant (1));
    twoParameters.toJSON (object);
    EXPECT_EQ (object.objectValue().getNameAt (0).toStdString(), "Session Metadata");
    EXPECT_EQ (object.objectValue().size(), 6);
}

TEST (ProgramJSON, RoundTripKeepsValuesAndMakesThemDefaults)
{
    const Program source = makeSampleProgram();
    // The target differs from the source in name, model, bank and values, so a match after the
    // read can only come from the JSON. The 0.9 used for each parameter also makes the one that is
    // not stored easy to spot.
    Program target ("Other", 5, String());
    for (int i = 0; i < 5; ++i)
        target.registerParameter (i, source.getParameter (i).getName(), 0.9f, Vantor::Range<float>{}, String(), false,
                                  1);
    target.registerMetadata ("Comment", Variant ("none"));
    // Marked on purpose: the check for an unmodified program below then proves that a successful
    // read clears the flag.
    target.markAsModified();

    ASSERT_TRUE (target.fromJSON (parse (toText (source))).isOk());
    EXPECT_EQ (target.getName().toStdString(), "Crunch");
    EXPECT_EQ (target.getModel().toStdString(), "Overdrive");
    EXPECT_EQ (target.getBankName().toStdString(), "Factory");
    EXPECT_EQ (target.getBankVersion(), 2020);
    EXPECT_FALSE (target.isModified());
    // Index 2 is left out because "Cache" is not in the text.
    for (int i : { 0, 1, 3, 4 })
    {
        EXPECT_FLOAT_EQ (target.getParameterValue (i), source.getParameterValue (i)) << i;
        EXPECT_FLOAT_EQ (target.getParameter (i).getDefaultValue(), target.getParameterValue (i)) << i;
    }
    // Not stored: keeps what the target had.
    EXPECT_FLOAT_EQ (target.getParameterValue (2), 0.9f);
    EXPECT_EQ (target.getMetadataValue ("Comment").stringValue().toStdString(), "Warm and round");
    EXPECT_EQ (target.getMetadata ("Comment").defaultValue.stringValue().toStdString(), "Warm and round");
    // "Cache" does appear here, with 0.9, because the text carries no flags and the target never
    // had notStoredFlag set. Only the part from "Parameters" on is compared.
    const std::string written = toText (target);
    EXPECT_EQ (
        written.substr (written.find ("\"Parameters\"")),
        "\"Parameters\" : [ { \"Input Level\" : 0.500000 }, { \"Tone\" : 0.250000 }, { \"Cache\" : 0.900000 }, "
        "{ \"Output\" : 0 }, { \"Status\" : 1.000000 } ], \"Metadata\" : { \"Comment\" : \"Warm and round\" } }");
}

TEST (ProgramJSON, FailureTextsAndWhatTheyLeaveBehind)
{
    struct Case
    {
        const char* json;
        const char* message;
        const char* name;  // name after the read
        const char* model; // model after the read
        bool readOnly;
        float level; // "Level" after the read
    };
    // The rows follow the order in which fromJSON examines its input: root, name, model and
    // attributes, parameters, metadata. Each failure keeps what earlier steps have stored. In the
    // second row the bad name stops the read before "X" is taken, so the model stays "Model"; in
    // the last row the name and the 0.9 for "Level" are already in place when "Metadata" fails.
    const Case cases[] = {
        { "[ 1 ]", "JSON root is not an Object.", "Target", "Model", false, 0.2f },
        { "{ \"Name\" : 3, \"Model\" : \"X\", \"Parameters\" : [ ] }", "Program Name not valid.", "Target", "Model",
          false, 0.2f },
        // "Model" and "Attributes" are taken before "Parameters" is examined; the name is not.
        { "{ \"Name\" : \"New\", \"Model\" : \"X\", \"Attributes\" : { \"Read Only\" : true }, \"Parameters\" : {} }",
          "Parameters array not valid.", "Target", "X", true, 0.2f },
        // The parameters read before a bad "Metadata" stay.
        { "{ \"Name\" : \"New\", \"Parameters\" : [ { \"Level\" : 0.9 } ], \"Metadata\" : [ 1 ] }",
          "Metadata object not valid.", "New", "Model", false, 0.9f },
    };
    for (const Case& c : cases)
    {
        Program program = makeTarget();
        // Set before the read so that the last check can tell a kept flag from one that was never
        // set.
        program.markAsModified();
        const Result result = program.fromJSON (parse (c.json));
        EXPECT_FALSE (result.isOk()) << c.json;
        EXPECT_EQ (result.getMessage().toStdString(), c.message);
        // The failure carries code 0, so a nonzero code cannot serve as the sign of an error;
        // isOk() has to be asked.
        EXPECT_EQ (result.getCode(), 0);
        EXPECT_EQ (program.getName().toStdString(), c.name) << c.json;
        EXPECT_EQ (program.getModel().toStdString(), c.model) << c.json;
        EXPECT_EQ (program.isReadOnly(), c.readOnly) << c.json;
        EXPECT_FLOAT_EQ (program.getParameterValue (0), c.level) << c.json;
        EXPECT_TRUE (program.isModified()) << "a failed read keeps the modified flag: " << c.json;
    }
}

TEST (ProgramJSON, ParameterElementsAreReadByTheirFirstMemberOnly)
{
    Program program = makeTarget();
    // One element for each way an entry can be passed over: a second member, a string, a boolean,
    // a name in another case, a bare number, an empty object and null. None of them makes the read
    // fail, and the entry for "Level" still counts.
    const char* json = "{ \"Name\" : \"N\", \"Parameters\" : [ { \"Level\" : 1, \"Drive\" : 0.1 }, "
                       "{ \"Drive\" : \"0.3\" }, { \"Mix\" : true }, { \"mix\" : 0.1 }, 7, { }, null ] }";
    ASSERT_TRUE (program.fromJSON (parse (json)).isOk());
    EXPECT_EQ (program.getParameterValue (0), 1.0f);       // an integer 1 becomes 1.0
    EXPECT_FLOAT_EQ (program.getParameterValue (1), 0.4f); // second member ignored, string skipped
    EXPECT_FLOAT_EQ (program.getParameterValue (2), 0.6f); // boolean skipped, other case ignored
    EXPECT_FLOAT_EQ (program.getParameter (1).getDefaultValue(), 0.4f);
}

TEST (ProgramJSON, StoredValuesAreClampedAndNonFiniteOnesSkipped)
{
    // Out of range but finite values are pulled to the nearest end of 0 to 1: 5 becomes 1 and -3
    // becomes 0. 1e30 still fits in a float, so it is clamped to 1 and not treated as infinite.
    // The clamped value also becomes the default.
    Program program = makeTarget();
    ASSERT_TRUE (program
                     .fromJSON (parse ("{ \"Name\" : \"N\", \"Parameters\" : [ { \"Level\" : 5 }, { \"Drive\" : -3 }, "
                                       "{ \"Mix\" : 1e30 } ] }"))
                     .isOk());
    EXPECT_EQ (program.getParameterValue (0), 1.0f);
    EXPECT_EQ (program.getParameterValue (1), 0.0f);
    EXPECT_EQ (program.getParameterValue (2), 1.0f);
    EXPECT_EQ (program.getParameter (2).getDefaultValue(), 1.0f);

    // Non-finite numbers can only come from a tree built in memory: they keep the prior value.
    Program other = makeTarget();
    Variant json (Variant::Type::Object);
    json.objectValue().set ("Name", Variant ("N"));
    Variant parameters (Variant::Type::Array);
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, double>>{ { "Level", std::numeric_limits<double>::quiet_NaN() },
                                                      { "Drive", std::numeric_limits<double>::infinity() },
                                                      { "Mix", -std::numeric_limits<double>::infinity() } })
    {
        Variant element (Variant::Type::Object);
        element.objectValue().set (name, Variant (value));
        parameters.arrayValue().add (element);
    }
    json.objectValue().set ("Parameters", parameters);
    // The read succeeds although none of the three values is usable: a number that is not finite
    // skips its own parameter and does not end the read.
    ASSERT_TRUE (other.fromJSON (json).isOk());
    EXPECT_FLOAT_EQ (other.getParameterValue (0), 0.2f);
    EXPECT_FLOAT_EQ (other.getParameterValue (1), 0.4f);
    EXPECT_FLOAT_EQ (other.getParameterValue (2), 0.6f);
}

TEST (ProgramJSON, AttributesDefaultsAndBankReference)
{
    struct Case
    {
        // Pasted in directly after the name, so each non-empty text has to begin with a comma.
        const char* attributes;
        bool readOnly;
        bool copyable;
        const char* bank;
        int version;
    };
    // Once "Attributes" is present, a missing or mistyped member falls back: "Read Only" to false,
    // "Copyable" to true and "Version" to 0, while the bank name keeps its old value. So the
    // string "true" does not make the program read-only, a null bank leaves "Old" in place, and
    // 3.5 gives version 0, not 3.
    const Case cases[] = {
        { "", false, false, "Old", 7 }, // no "Attributes": all four keep their values
        { ", \"Attributes\" : { \"Read Only\" : \"true\" }", false, true, "Old", 0 },
        { ", \"Attributes\" : { \"Read Only\" : true, \"Copyable\" : false, \"Bank\" : null, \"Version\" : 0 }", true,
          false, "Old", 0 },
        { ", \"Attributes\" : { \"Bank\" : \"New\", \"Version\" : 3.5 }", false, true, "New", 0 },
        { ", \"Attributes\" : { \"Bank\" : \"New\", \"Version\" : 12 }", false, true, "New", 12 },
    };
    for (const Case& c : cases)
    {
        Program program = makeTarget();
        // These start values differ from the fallbacks, which makes a kept value distinguishable
        // from a reset one.
        program.setCopyable (false);
        program.setBankReference ("Old", 7);
        const std::string json = std::string ("{ \"Name\" : \"N\"") + c.attributes + ", \"Parameters\" : [ ] }";
        ASSERT_TRUE (program.fromJSON (parse (json)).isOk()) << json;
        EXPECT_EQ (program.isReadOnly(), c.readOnly) << json;
        EXPECT_EQ (program.isCopyable(), c.copyable) << json;
        EXPECT_EQ (program.getBankName().toStdString(), c.bank) << json;
        EXPECT_EQ (program.getBankVersion(), c.version) << json;
    }
}

TEST (ProgramJSON, UnknownEntriesGoToTheHandlerOrAreDropped)
{
    const char* json = "{ \"Name\" : \"N\", \"Parameters\" : [ { \"Old Knob\" : 7 }, { \"Level\" : 0.3 } ], "
                       "\"Metadata\" : { \"Mode\" : \"B\", \"Legacy\" : [ 1, 2 ] } }";
    RecordingHandler handler;
    Program program = makeTarget();
    ASSERT_TRUE (program.fromJSON (parse (json), &handler).isOk());
    // Parameters are reported before metadata. The 7 reaches the handler already clamped to 1, as
    // both value and default, while the array is handed over unchanged with flags 0.
    EXPECT_EQ (handler.calls, (std::vector<std::string>{ "parameter Old Knob 1 1", "metadata Legacy [ 1, 2 ] 0" }));
    EXPECT_EQ (program.getMetadataValue ("Mode").stringValue().toStdString(), "B");
    // Reporting an entry does not register it; a handler that wants to keep it has to store it
    // itself.
    EXPECT_FALSE (program.containsMetadata ("Legacy"));

    // Without a handler the same text still reads successfully. The unknown names leave no trace:
    // the lookup gives -1 and the count stays 3.
    Program withoutHandler = makeTarget();
    ASSERT_TRUE (withoutHandler.fromJSON (parse (json)).isOk());
    EXPECT_EQ (withoutHandler.getParameterIndex ("Old Knob"), -1);
    EXPECT_EQ (withoutHandler.getNumParameters(), 3);
}

TEST (ProgramJSON, MetadataKeepsTheStoredTypeAndTypedReadsFallBack)
{
    Program program = makeTarget();
    program.registerMetadata ("Enabled", Variant (true));
    program.registerMetadata ("Count", Variant (4));
    // Each entry comes back with a type other than the registered one, and the stored type wins:
    // "Mode" now holds an integer, "Enabled" a string and "Count" a fractional number.
    ASSERT_TRUE (program
                     .fromJSON (parse ("{ \"Name\" : \"N\", \"Parameters\" : [ ], \"Metadata\" : { \"Mode\" : 12, "
                                       "\"Enabled\" : \"yes\", \"Count\" : 2.5 } }"))
                     .isOk());
    EXPECT_TRUE (program.getMetadataValue ("Mode").isInteger());
    EXPECT_EQ (MetadataValue::getString (program.getMetadataValue ("Mode"), "A").toStdString(), "A");
    EXPECT_TRUE (MetadataValue::getBool (program.getMetadataValue ("Enabled"), true));
    // 2.5 is not cut down to 2: an integer read of a fractional number gives the fallback 4. The
    // other direction works, as the last line shows, where the integer 3 reads as 3.0.
    EXPECT_EQ (MetadataValue::getInt (program.getMetadataValue ("Count"), 4), 4);
    EXPECT_DOUBLE_EQ (MetadataValue::getDouble (program.getMetadataValue ("Count"), 4.0), 2.5);
    EXPECT_DOUBLE_EQ (MetadataValue::getDouble (Variant (3), 0.0), 3.0);
}

//==============================================================================
TEST (Program, ModifiedFlagFollowsValueChangesOnly)
{
    Program program = makeTarget();
    EXPECT_FALSE (program.isModified());

    program.setParameterDefaultValue (0, 0.9f);
    program.setMetadataDefaultValue ("Mode", Variant ("Z"));
    EXPECT_FALSE (program.isModified()) << "defaults never mark";

    program.setParameterValue (0, 0.2f); // the stored value
    EXPECT_FALSE (program.isModified());
    program.setParameterValue ("Level", 0.3f);
    EXPECT_TRUE (program.isModified());

    // Makes 0.3 the default of "Level" and clears the flag, so the refused values below are tested
    // on an unmodified program.
    program.setCurrentParametersAsDefaultValue();
    EXPECT_FALSE (program.isModified());
    program.setParameterValue (1, std::numeric_limits<float>::quiet_NaN());
    program.setParameterValue ("Level", std::numeric_limits<float>::infinity());
    EXPECT_FALSE (program.isModified()) << "a value that is not finite is refused and changes nothing";
    EXPECT_FLOAT_EQ (program.getParameterValue (1), 0.4f);
    EXPECT_FLOAT_EQ (program.getParameterValue (0), 0.3f);

    program.resetParametersToDefaultValue (true);
    EXPECT_FALSE (program.isModified());
    // "Mode" still holds "A" although its default was set to "Z" above, so this is no change and
    // leaves the flag alone.
    program.setMetadataValue ("Mode", Variant ("A"));
    EXPECT_FALSE (program.isModified());
    program.setMetadataValue ("Mode", Variant ("B"));
    EXPECT_TRUE (program.isModified());

    program.setParameterValue ("No Such", 0.7f);
    // The copy takes over the value "B" but starts unmodified, although its source is marked at
    // this point.
    const Program copy (program);
    EXPECT_FALSE (copy.isModified());
    EXPECT_EQ (copy.getMetadataValue ("Mode").stringValue().toStdString(), "B");
}

TEST (Program, ReadOnlyKeepsNameAndDefaultsButNotValues)
{
    Program program = makeTarget();
    program.setReadOnly (true);
    program.setName ("Renamed");
    program.setParameterDefaultValue ("Level", 0.9f);
    program.setMetadataDefaultValue ("Mode", Variant ("Z"));
    program.setParameterValue (0, 0.7f);
    // Does nothing on a read-only program: the default stays 0.2 while the value is 0.7, and the
    // modified flag is not cleared.
    program.setCurrentParametersAsDefaultValue();
    EXPECT_EQ (program.getName().toStdString(), "Target");
    EXPECT_FLOAT_EQ (program.getParameter (0).getDefaultValue(), 0.2f);
    EXPECT_EQ (program.getMetadata ("Mode").defaultValue.stringValue().toStdString(), "A");
    EXPECT_FLOAT_EQ (program.getParameterValue (0), 0.7f);
    EXPECT_TRUE (program.isModified());
}

TEST (Program, BuildFromPrototypeMakesValuesDefaults)
{
    // The three flags are set to the opposite of what the new program should have, so the checks
    // show that they are not inherited.
    Program prototype = makeTarget();
    prototype.setReadOnly (true);
    prototype.setTemporary (true);
    prototype.setCopyable (false);
    prototype.setParameterValue (1, 0.8f);
    prototype.setMetadataValue ("Mode", Variant ("C"));

    const Program built = Program::buildFromPrototypeForBank ("Fresh", prototype, "User", 5);
    EXPECT_EQ (built.getName().toStdString(), "Fresh");
    EXPECT_FALSE (built.isReadOnly());
    EXPECT_FALSE (built.isTemporary());
    EXPECT_TRUE (built.isCopyable());
    EXPECT_FALSE (built.isModified());
    // The default comes from the prototype's current value 0.8, not from its own default 0.4.
    EXPECT_FLOAT_EQ (built.getParameter (1).getDefaultValue(), 0.8f);
    EXPECT_EQ (built.getMetadata ("Mode").defaultValue.stringValue().toStdString(), "C");
    EXPECT_EQ (built.getBankName().toStdString(), "User");
    EXPECT_EQ (built.getBankVersion(), 5);
    EXPECT_EQ (built.getModel().toStdString(), "Model");
}

TEST (Program, CopySettingsTakesOnlyValuesOfSharedNames)
{
    // "Mix" has index 0 here but index 2 in the target, so the value arrives in the right place
    // only if it is matched by name.
    Program source ("Source", 2, String());
    source.registerParameter (0, "Mix", 0.9f, Vantor::Range<float>{}, String(), false, 1);
    source.registerParameter (1, "Unknown", 0.1f, Vantor::Range<float>{}, String(), false, 1);
    source.registerMetadata ("Mode", Variant ("S"));
    source.registerMetadata ("Other", Variant (1));

    Program target = makeTarget();
    target.setBankReference ("Bank", 3);
    target.copySettingsFrom (source);
    EXPECT_FLOAT_EQ (target.getParameterValue (2), 0.9f);
    // Only the value moves. The default stays 0.6, and the target counts as modified afterwards.
    EXPECT_FLOAT_EQ (target.getParameter (2).getDefaultValue(), 0.6f);
    EXPECT_FLOAT_EQ (target.getParameterValue (0), 0.2f);
    EXPECT_EQ (target.getMetadataValue ("Mode").stringValue().toStdString(), "S");
    EXPECT_FALSE (target.containsMetadata ("Other"));
    EXPECT_EQ (target.getName().toStdString(), "Target");
    EXPECT_EQ (target.getBankName().toStdString(), "Bank");
    EXPECT_TRUE (target.isModified());
}

} // namespace ProgramTestFile
