/*
 * Pins the parameter registry against an independent table of expected rows, then follows the rows
 * into a Program built from them. Three things have to agree for each index: the registry row, the
 * enumerator and the parameter in the prototype program. The last test reads JSON programs into
 * such a prototype and shows that identifiers alone select a parameter, while entries that are
 * missing or of the wrong type leave the default in place. Changing an identifier or an index
 * therefore breaks stored programs or bindings, and shows up here first.
 */
#include "Parameters/ParameterRegistry.h"
#include "ExpectedRegistry.h"
#include "vantor_components/programs/Program.h"
#include "vantor_core/json/JSONParser.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ParameterRegistryTestFile
{

using tessivar::test::expectedParameters;
using Vantor::Program;
using Vantor::String;
using Vantor::Variant;

// Makes a program with one slot per registry row and fills it from the registry. It is returned by
// value, so each test can change its own.
Program registeredPrototype()
{
    Program prototype ("Default", TessivarParameter::count, String::null);
    registerParameterRegistry (prototype);
    return prototype;
}

std::string text (const String& s)
{
    return s.toStdString();
}

TEST (ParameterRegistry, EveryRowMatchesTheTranscribedTable)
{
    // The expected rows come from ExpectedRegistry.h and not from the registry, so a slip in the
    // registry is not mirrored in the expectation.
    const auto expected = expectedParameters();
    const auto& registry = parameterRegistry();
    std::set<std::string> identifiers;
    std::set<int> unused;
    for (int index = 0; index < TessivarParameter::count; ++index)
    {
        SCOPED_TRACE (index);
        const auto& row = registry[static_cast<size_t> (index)];
        const auto& want = expected[static_cast<size_t> (index)];
        EXPECT_EQ (std::string (row.identifier), want.identifier);
        EXPECT_EQ (std::string (row.displayName), want.displayName);
        EXPECT_EQ (row.defaultValue, want.defaultValue); // float32-exact
        // Rows 0-250 carry hint 1 and rows 251-286 hint 2, the same border that the version-1
        // program in ReadingMatchesIdentifiersExactly uses.
        EXPECT_EQ (row.versionHint, index <= 250 ? 1 : 2);
        identifiers.insert (row.identifier);
        if (std::string (row.displayName) == "Unused")
            unused.insert (index);
    }
    // As many distinct identifiers as rows, so none occurs twice. Reading a program finds
    // parameters by identifier and relies on that.
    EXPECT_EQ (identifiers.size(), 287u);
    // Only the display name says "Unused": row 0 still has the identifier "Input Level" and row 38
    // "Amp 1A Status". Many rows share this display name, so it could not serve as a key.
    EXPECT_EQ (unused, (std::set<int>{ 0,   1,   2,   26,  38,  48,  57,  75,  91,  101, 102, 125,
                                       135, 144, 162, 178, 188, 189, 213, 215, 235, 255, 265, 278 }));
}

// Enumerators are paired with literal indices. A row inserted or removed shifts the later
// enumerators and fails here, before code that works with plain indices goes astray.
TEST (ParameterRegistry, EnumeratorsNameTheirRows)
{
    struct Case
    {
        int index;
        int expectedIndex;
        const char* identifier;
    };
    using P = TessivarParameter;
    const Case cases[] = {
        { P::inputLevel, 0, "Input Level" },
        { P::noiseGateThreshold, 3, "Noise Gate Threshold" },
        { P::delayStatus, 5, "Delay Status" },
        { P::delayBPMSync, 8, "Delay BPM Sync" },
        { P::delayPosition, 15, "Delay Position" },
        { P::reverbStatus, 16, "Reverb Status" },
        { P::reverbPosition, 24, "Reverb Position" },
        { P::ampAModel, 28, "Amp A Model" },
        { P::ampBModel, 30, "Amp B Model" },
        { P::amp1AStatus, 38, "Amp 1A Status" },
        { P::amp6AFeedback, 124, "Amp 6A Feedback" },
        { P::amp1BStatus, 125, "Amp 1B Status" },
        { P::amp5BPTType, 188, "Amp 5B PT Type" },
        { P::amp6BFeedback, 211, "Amp 6B Feedback" },
        { P::cabAModel, 213, "Cab A Model" },
        { P::cabBModel, 215, "Cab B Model" },
        { P::mixerMode, 216, "Mixer Mode" },
        { P::eqStatus, 222, "Eq Status" },
        { P::routing, 235, "Routing" },
        { P::outputLevel, 236, "Output Level" },
        { P::cabA2Model, 255, "Cab A2 Model" },
        { P::cabB2Model, 265, "Cab B2 Model" },
        { P::cabsBBalance, 276, "Cabs B Balance" },
        { P::fuzzImpedance, 279, "Fuzz Impedence" },
        { P::fuzzLoudness, 286, "Fuzz Loudness" },
    };
    // The enumerator count follows the last index, 286, and so equals the number of rows.
    EXPECT_EQ (static_cast<int> (P::count), 287);
    for (const Case& c : cases)
    {
        EXPECT_EQ (c.index, c.expectedIndex) << c.identifier;
        // Compares characters, not pointers. "Fuzz Impedence" is the spelling under which programs
        // store the value, although the enumerator is spelt differently; correcting it would
        // orphan stored values.
        EXPECT_STREQ (parameterRegistry()[static_cast<size_t> (c.index)].identifier, c.identifier);
    }
}

TEST (ParameterRegistry, PrototypeHoldsEveryParameterWithTheSharedDescriptor)
{
    const auto expected = expectedParameters();
    const Program prototype = registeredPrototype();
    // Fatal on purpose, because the loop below indexes 287 parameters.
    ASSERT_EQ (prototype.getNumParameters(), 287);
    for (int index = 0; index < 287; ++index)
    {
        SCOPED_TRACE (index);
        const auto& want = expected[static_cast<size_t> (index)];
        const auto& parameter = prototype.getParameter (index);
        EXPECT_EQ (text (parameter.getName()), want.identifier);
        EXPECT_EQ (text (prototype.getParameterExternalName (index)), want.displayName);
        EXPECT_EQ (parameter.getValue(), want.defaultValue);
        EXPECT_EQ (parameter.getDefaultValue(), want.defaultValue);
        // The way back from name to index must end at the same row.
        EXPECT_EQ (prototype.getParameterIndex (parameter.getName()), index);

        // Apart from the version hint the expectation no longer depends on the row: each parameter
        // is a linear, continuous value from 0 to 1 without a unit or value texts.
        const auto& descriptor = parameter.getDescriptor();
        EXPECT_EQ (descriptor.range.minimum, 0.0f);
        EXPECT_EQ (descriptor.range.maximum, 1.0f);
        EXPECT_EQ (descriptor.range.scaleType, Vantor::linearScale);
        EXPECT_EQ (descriptor.range.curveFactor, 0.0f);
        EXPECT_EQ (descriptor.range.breakValue, 0.0f);
        EXPECT_TRUE (descriptor.range.minimumIncluded && descriptor.range.maximumIncluded);
        EXPECT_EQ (descriptor.kind, Vantor::ParameterDescriptor::continuousKind);
        EXPECT_EQ (descriptor.decimals, 2);
        EXPECT_TRUE (descriptor.unit.isEmpty());
        EXPECT_EQ (descriptor.texts.getSize(), 0);
        EXPECT_EQ (descriptor.flags, 0u);
        EXPECT_FALSE (descriptor.metaParameter);
        EXPECT_EQ (descriptor.versionHint, index <= 250 ? 1 : 2);
    }
    // The amp model selectors: v selects amplifier min(int(6v), 5) + 1.
    EXPECT_EQ (static_cast<int> (6.0f * prototype.getParameterValue (TessivarParameter::ampAModel)), 0);
    // The default of A lies in the first sixth of the range and that of B in the second, so a new
    // program starts with amplifier 1 in chain A and amplifier 2 in chain B.
    EXPECT_EQ (static_cast<int> (6.0f * prototype.getParameterValue (TessivarParameter::ampBModel)), 1);
}

/** The prototype after reading a program whose "Parameters" array is the given text. */
Program readParameters (const std::string& parametersJSON)
{
    // Starting from the registered prototype means that a parameter the array leaves out, or that
    // is skipped, keeps its registered default.
    Program program = registeredPrototype();
    Variant json;
    const std::string document = "{ \"Model\" : null, \"Name\" : \"Stored\", \"Parameters\" : " + parametersJSON + " }";
    // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
    EXPECT_TRUE (Vantor::JSONParser::parse (String (document.c_str()), json).isOk());
    EXPECT_TRUE (program.fromJSON (json).isOk());
    return program;
}

TEST (ParameterRegistry, ReadingMatchesIdentifiersExactly)
{
    const Program prototype = registeredPrototype();

    // A version-1 program: every parameter up to 250 stored at 0.25, nothing from 251 on.
    std::string versionOne = "[ ";
    // The comma goes before each entry but the first, as JSON allows none after the last.
    for (int index = 0; index <= 250; ++index)
        versionOne += std::string (index > 0 ? ", " : "") + "{ \"" +
                      parameterRegistry()[static_cast<size_t> (index)].identifier + "\" : 0.25 }";
    versionOne += " ]";
    const Program old = readParameters (versionOne);
    // Indices 251-286 do not occur in the text and have to show the prototype's values, not zero.
    for (int index = 0; index < 287; ++index)
        EXPECT_EQ (old.getParameterValue (index), index <= 250 ? 0.25f : prototype.getParameterValue (index)) << index;

    // Both parameters are checked in each row, so an entry that is skipped must not disturb its
    // neighbour. 0.2 and 0.5 are their defaults.
    struct Case
    {
        const char* entries;
        float fuzzImpedence; // index 279
        float inputLevel;    // index 0
    };
    const Case cases[] = {
        { "[ { \"Fuzz Impedance\" : 0.9 } ]", 0.2f, 0.5f },                                // the display name is no key
        { "[ { \"Fuzz Impedence\" : 0.9 } ]", 0.9f, 0.5f },                                // the stored identifier
        { "[ { \"fuzz impedence\" : 0.9 } ]", 0.2f, 0.5f },                                // case-sensitive
        { "[ { \"Input Level\" : \"0.9\" }, { \"Fuzz Impedence\" : 0.7 } ]", 0.7f, 0.5f }, // text skipped
        { "[ { \"Input Level\" : true } ]", 0.2f, 0.5f },                                  // boolean skipped
        { "[ { \"Input Level\" : null } ]", 0.2f, 0.5f },                                  // null skipped
        { "[ { \"Input Level\" : 1 } ]", 0.2f, 1.0f },                                     // an integer is a number
    };
    for (const Case& c : cases)
    {
        // Each row is read into a new prototype, so nothing carries over to the next.
        const Program program = readParameters (c.entries);
        EXPECT_EQ (program.getParameterValue (TessivarParameter::fuzzImpedance), c.fuzzImpedence) << c.entries;
        EXPECT_EQ (program.getParameterValue (TessivarParameter::inputLevel), c.inputLevel) << c.entries;
    }

    // Chain B's identifiers differ from chain A's only in the chain letter.
    const Program chainB = readParameters ("[ { \"Amp 1B Status\" : 0.0 } ]");
    // 125 is "Amp 1B Status" and takes the stored 0; 38 is "Amp 1A Status" and keeps its default
    // 1.
    EXPECT_EQ (chainB.getParameterValue (125), 0.0f);
    EXPECT_EQ (chainB.getParameterValue (38), 1.0f);
}

} // namespace ParameterRegistryTestFile
