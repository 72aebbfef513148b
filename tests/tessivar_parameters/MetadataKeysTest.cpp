/*
 * Checks the metadata defaults and value texts against tab-separated tables and literals kept
 * apart from the code under test. Expected defaults are parsed from JSON text into Variants, then
 * compared first with the default arrays and later with a program that has been through
 * registration. That program is also serialized to a file and handed to a Python script, so a
 * second JSON reader confirms the output.
 */
#include "Parameters/MetadataKeys.h"
#include "ExpectedRegistry.h"
#include "Parameters/ParameterRegistry.h"
#include "TestSupport.h"
#include "vantor_components/programs/Program.h"
#include "vantor_core/files/AtomicFileWriter.h"
#include "vantor_core/files/File.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"

#include <gtest/gtest.h>

#include <string>

namespace MetadataKeysTestFile
{

using Vantor::String;
using Vantor::Variant;

/** The (key, default) rows of one kind of expected_metadata.tsv, the defaults parsed as JSON. */
std::vector<std::pair<std::string, Variant>> expectedMetadata (const std::string& kind)
{
    std::vector<std::pair<std::string, Variant>> result;
    for (const auto& fields : tessivar::test::readExpectedRows ("expected_metadata.tsv"))
    {
        if (fields.at (0) != kind)
            continue;
        Variant array; // the reader takes objects and arrays only
        // Wrapping makes a bare value parseable: a field holding 120 becomes [ 120 ], and element
        // 0 is the value.
        const std::string text = "[ " + fields.at (2) + " ]";
        EXPECT_TRUE (Vantor::JSONParser::parse (String (text.c_str()), array).isOk()) << text;
        // A field that does not yield exactly one element still adds a row, with an empty object
        // as its value, so later rows keep their index.
        result.emplace_back (fields.at (1), array.isArray() && array.arrayValue().getSize() == 1
                                                ? array.arrayValue()[0]
                                                : Variant (Variant::Type::Object));
    }
    return result;
}

/** Equal type and value; unlike Variant's own equality, null matches null. */
bool sameValue (const Variant& a, const Variant& b)
{
    return (a.isNull() && b.isNull()) || a == b;
}

// Order matters, since entry i is compared with row i. The size assertion protects the indexing of
// expected, and on failure it leaves only this helper, so the calling test goes on.
template <size_t N>
void expectDefaults (const std::array<MetadataDefault, N>& actual, const std::string& kind)
{
    const auto expected = expectedMetadata (kind);
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < N; ++i)
    {
        EXPECT_EQ (actual[i].key.toStdString(), expected[i].first) << i;
        EXPECT_TRUE (sameValue (actual[i].value, expected[i].second)) << expected[i].first;
    }
}

TEST (MetadataKeys, DefaultsInRegistrationOrder)
{
    expectDefaults (programMetadataDefaults(), "program");
    expectDefaults (sessionMetadataDefaults(), "session");
    // Index 17 is the eighteenth entry. The stored type is checked directly here instead of
    // through sameValue.
    EXPECT_TRUE (programMetadataDefaults()[17].value.getType() == Variant::Type::Double); // "Preset BPM", a real
}

TEST (MetadataKeys, ValueTexts)
{
    using V = TessivarMetadata::Value;
    using S = TessivarMetadata::Session::Value;
    const std::pair<const char*, const char*> cases[] = {
        { V::RoutingMono, "Mono" },     { V::RoutingMonoToStereo, "Mono/Stereo" },
        { V::RoutingStereo, "Stereo" }, { S::ActiveViewStomps, "Stomps" },
        { S::ActiveViewAmpA, "AmpA" },  { S::ActiveViewCabA, "CabA" },
        { S::ActiveViewAmpB, "AmpB" },  { S::ActiveViewCabB, "CabB" },
        { S::ActiveViewEQ, "EQ" },      { S::ActiveViewMixer, "Mixer" },
    };
    // Compares characters; EXPECT_EQ on two char pointers would compare addresses.
    for (const auto& [actual, expected] : cases)
        EXPECT_STREQ (actual, expected);
}

TEST (MetadataKeys, PrototypeProgramJSONReadByPython)
{
    Vantor::Program prototype ("Default", TessivarParameter::count, String::null);
    registerParameterRegistry (prototype);
    registerProgramMetadata (prototype);

    const auto expected = expectedMetadata ("program");
    // The loop below only looks up expected keys, so this count is what catches an extra one.
    ASSERT_EQ (prototype.getMetadata().size(), static_cast<int> (expected.size()));
    for (const auto& [key, value] : expected)
    {
        SCOPED_TRACE (key);
        const auto& entry = prototype.getMetadata (String (key.c_str()));
        EXPECT_TRUE (sameValue (entry.value, value));
        // A fresh program must hold each default both as its current value and as the value to
        // fall back on.
        EXPECT_TRUE (sameValue (entry.defaultValue, value));
        EXPECT_EQ (entry.flags, 0u);
    }

    tessivar::test::TemporaryFolder folder;
    const std::string path = folder.file ("Default.json");
    Variant object (Variant::Type::Object);
    prototype.toJSON (object);
    ASSERT_TRUE (Vantor::AtomicFileWriter::replaceWithText (Vantor::File (String (path.c_str())),
                                                            Vantor::JSONSerializer::serialize (object))
                     .isOk());
    // The -B option keeps Python from leaving bytecode cache files in the test data folder.
    const auto run = tessivar::test::runCommand (tessivar::test::pythonExecutable() + " -B '" + TESSIVAR_TEST_DATA_DIR +
                                                 "/program_json_check.py' '" + path + "'");
    EXPECT_EQ (run.exitCode, 0) << run.output;
    // The script's totals must match the 287 registered parameters and the 19 program metadata
    // keys.
    EXPECT_EQ (run.output, "287 parameters, 19 metadata keys\n");
}

} // namespace MetadataKeysTestFile
