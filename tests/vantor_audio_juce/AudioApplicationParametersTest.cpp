/*
 * Checks how the parameters of a program turn into host parameters. Registration walks the
 * program's parameters in index order and creates a float or choice parameter for each, with its
 * identifier, version hint, range, texts and default. The defaults come from the current program
 * if there is a bank, otherwise from the prototype. Tests on the standard banks share a fixture;
 * those needing special banks or descriptors build their own application, after starting JUCE.
 */
#include "TestApplications.h"

#include "vantor_audio/juce_ext/MetaParameter.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioApplicationParametersTestFile
{

using namespace bridge_test;

namespace
{
// Gives each test a fresh application with the standard banks, whose parameters are registered by
// the time the test body starts.
struct AudioApplicationParameters : JuceTest
{
    TestApplication application;

    // Reaches the range conversions, which the base type returned by hostParameter does not offer.
    // The index must belong to a ranged parameter.
    juce::RangedAudioParameter& ranged (int index)
    {
        return *dynamic_cast<juce::RangedAudioParameter*> (&application.hostParameter (index));
    }
};
} // namespace

TEST_F (AudioApplicationParameters, OneHostParameterPerProgramParameterInIndexOrder)
{
    const auto& parameters = application.getParameters();
    ASSERT_EQ (parameters.size(), 5);

    // Row i describes parameter i. Identifier and name differ for "Amp Model" and "Morph", so a
    // mix-up of the two shows there.
    const struct
    {
        const char* identifier;
        int versionHint;
        const char* name;
        bool choice;
        bool meta;
    } expected[] = {
        { "Input Level", 1, "Input Level", false, false },
        { "Amp Model", 1, "Model", true, false },
        { "Voicing", 1, "Voicing", true, false },
        { "Morph", 2, "Morph Amount", false, true },
        { "Tone", 1, "Tone", false, false },
    };
    for (int i = 0; i < 5; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        // Ends the test on a wrong type before the lines below dereference the pointer.
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (parameters[i]->getParameterIndex(), i);
        EXPECT_EQ (withId->getParameterID(), expected[i].identifier);
        EXPECT_EQ (withId->getVersionHint(), expected[i].versionHint) << i;
        EXPECT_EQ (withId->getName (100), expected[i].name);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (parameters[i]) != nullptr, expected[i].choice) << i;
        EXPECT_EQ (parameters[i]->isMetaParameter(), expected[i].meta) << i;
    }
    EXPECT_NE (dynamic_cast<Vantor::ParametricComponent::MetaParameter<juce::AudioParameterFloat>*> (parameters[morph]),
               nullptr);
}

TEST_F (AudioApplicationParameters, ContinuousParametersConvertThroughTheirRange)
{
    juce::RangedAudioParameter& level = ranged (inputLevel);
    // The range is 0 to 1, so plain and normalised values are the same; the morph amount below
    // runs from 0 to 100 and shows the scaling.
    EXPECT_FLOAT_EQ (level.convertFrom0to1 (0.25f), 0.25f);
    EXPECT_FLOAT_EQ (level.convertTo0to1 (0.25f), 0.25f);

    juce::RangedAudioParameter& amount = ranged (morph);
    EXPECT_FLOAT_EQ (amount.convertFrom0to1 (0.25f), 25.0f);
    EXPECT_FLOAT_EQ (amount.convertTo0to1 (75.0f), 0.75f);
    EXPECT_EQ (amount.getLabel(), "");
    EXPECT_EQ (amount.getCategory(), juce::AudioProcessorParameter::genericParameter);
}

TEST_F (AudioApplicationParameters, ValueTextsFollowTheDecimalsUnitAndMaximumLength)
{
    juce::AudioProcessorParameter& level = application.hostParameter (inputLevel);
    juce::AudioProcessorParameter& amount = application.hostParameter (morph);
    // A maximum length of 0 means no limit. A text that is too long loses its blank, and its
    // number is cut to the limit less the unit's length less one, while the unit stays whole.
    const struct
    {
        juce::AudioProcessorParameter* parameter;
        float normalised;
        int maximumLength;
        const char* text;
    } cases[] = {
        { &level, 0.25f, 0, "0.25 dB" }, // number, blank, unit: 7 characters
        { &level, 0.25f, 7, "0.25 dB" }, // exactly the limit
        { &level, 0.25f, 6, "0.2dB" },   // 6 - 2 - 1 characters of the number, then the unit
        { &level, 0.25f, 2, "dB" },      // nothing of the number is left
        { &amount, 0.257f, 0, "25 %" },  // no decimals: truncated, not rounded
        { &amount, 0.999f, 0, "99 %" },  { &amount, 1.0f, 3, "1%" }, // "100 %" cut to 3 - 1 - 1 characters
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.parameter->getText (c.normalised, c.maximumLength), c.text)
            << c.normalised << " " << c.maximumLength;

    // A descriptor's own function gets the plain value and the maximum length.
    EXPECT_EQ (application.hostParameter (tone).getText (0.5f, 9), "tone 59");
}

TEST_F (AudioApplicationParameters, ChoicesTakeTheirTextsLabelAndDefaultItem)
{
    auto& models = dynamic_cast<juce::AudioParameterChoice&> (application.hostParameter (ampModel));
    EXPECT_EQ (models.choices, juce::StringArray ({ "Clean", "Crunch", "Lead", "Bass" }));
    EXPECT_EQ (models.getLabel(), "");

    auto& voicings = dynamic_cast<juce::AudioParameterChoice&> (application.hostParameter (voicing));
    EXPECT_EQ (voicings.getLabel(), "mode");

    // The default item is int (default * n), lowered when it reaches n: 1.0 of four texts is the
    // last one, 0.5 the third.
    EXPECT_EQ (models.getIndex(), 3);
    EXPECT_EQ (voicings.getIndex(), 2);
    EXPECT_FLOAT_EQ (application.hostParameter (ampModel).getDefaultValue(), 1.0f);
    // JUCE spreads n choices over 0 to 1 in steps of 1 / (n - 1), so item 2 of four reads as 2/3
    // and not as the 0.5 stored in the program.
    EXPECT_FLOAT_EQ (application.hostParameter (voicing).getDefaultValue(), 2.0f / 3.0f);
}

TEST (AudioApplicationRegistration, ChoiceDefaultsOfWholeFractionsSelectTheirItem)
{
    // This test has no fixture to start JUCE. Declared first, the initialiser is destroyed last,
    // after the application that depends on it.
    juce::ScopedJuceInitialiser_GUI juce;
    // Defaults k / n whose single-precision value lies just below k / n: the item is still k.
    const struct
    {
        int numTexts;
        // The item equals numTexts in the last case: its value is 1.0, which has to be lowered to
        // the last item, 3.
        int item;
    } cases[] = { { 6, 5 }, { 10, 7 }, { 10, 9 }, { 19, 3 }, { 4, 3 }, { 4, 4 } };
    Program prototype ("Default", 6, String());
    for (int i = 0; i < 6; ++i)
    {
        Vantor::ParameterDescriptor list =
            Vantor::ParameterDescriptor::Builder::continuous (0.0f, 1.0f, Vantor::linearScale, "", 0);
        // The builder yields a continuous descriptor. It is changed by hand into a list, whose
        // texts are added below and which has to register as an AudioParameterChoice.
        list.kind = 2;
        for (int t = 0; t < cases[i].numTexts; ++t)
            list.texts.add (String (t, "%i"));
        // As a float, 7 / 10 is about 0.69999999. Multiplied by 10 in double precision and
        // truncated it would give item 6, so registration has to allow for the rounding.
        const float value = static_cast<float> (cases[i].item) / static_cast<float> (cases[i].numTexts);
        prototype.registerParameter (i, String ("List ").concat (String (i, "%i")), value, list, "", false, 1);
    }

    // The least an application needs to be concrete: no editor and no audio work. Its constructor
    // registers the prototype, so the host parameters are just the six lists.
    struct Lists : Vantor::juce_ext::AudioApplication
    {
        explicit Lists (const Program& prototype) : AudioApplication (testDescriptor())
        {
            registerParameters (prototype);
        }
        const Vantor::AudioApplicationDescriptor& getProperties() const override { return testDescriptor(); }
        bool hasEditor() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        void onProcessBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    } application (prototype);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (*application.getParameters()[i]).getIndex(),
                   std::min (cases[i].item, cases[i].numTexts - 1))
            << cases[i].item << " of " << cases[i].numTexts;
}

TEST (AudioApplicationRegistration, HostDefaultsComeFromTheCurrentProgram)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // The current program "Lead" has its own input level and morph amount.
    ProgramBank bank = makeBank ("User Presets 1", { { "User Preset 1", 0.1f }, { "Lead", 0.8f } });
    bank.getProgram (1).setParameterValue (morph, 0.5f);
    bank.getProgram (1).setParameterValue (ampModel, 0.3f);
    // Has to happen before the application is built, because the application receives a copy of
    // the bank and takes its host defaults from the program that is current then.
    bank.setDefaultProgramIndex (1);

    TestApplication application (std::vector<ProgramBank>{ bank });
    EXPECT_FLOAT_EQ (application.hostParameter (inputLevel).getDefaultValue(), 0.8f);
    EXPECT_FLOAT_EQ (application.hostParameter (morph).getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ (dynamic_cast<juce::RangedAudioParameter&> (application.hostParameter (morph))
                         .convertFrom0to1 (application.hostParameter (morph).getDefaultValue()),
                     50.0f);
    // 0.3 of four texts is 1.2, which truncates to item 1.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (application.hostParameter (ampModel)).getIndex(), 1);
}

TEST (AudioApplicationRegistration, WithoutABankTheHostDefaultsAreThePrototypes)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // With no banks there is no current program, so registration falls back on the prototype's
    // values.
    TestApplication application (std::vector<ProgramBank>{});
    EXPECT_FALSE (application.getProgramBanks().hasDefaultProgramBank());
    EXPECT_EQ (application.findCurrentProgram(), nullptr);
    EXPECT_FLOAT_EQ (application.hostParameter (inputLevel).getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ (application.hostParameter (morph).getDefaultValue(), 0.25f);
    // The prototype's default of 1.0 gives 4 for four texts and is lowered to 3.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (application.hostParameter (ampModel)).getIndex(), 3);

    // Nothing to read or write: metadata reads as null and cannot be set; selection is ignored.
    EXPECT_TRUE (application.getMetadataValue ("Preset BPM").isNull());
    EXPECT_FALSE (application.setMetadataValue ("Preset BPM", Variant (90.0)).isOk());
    application.setCurrentProgram (0, true);
    application.setCurrentBank (0, true);
    EXPECT_EQ (application.findCurrentProgram(), nullptr);
}

TEST_F (AudioApplicationParameters, RegisteringASecondTimeAddsNothing)
{
    // The fixture's application has already registered its parameters, so this call must leave
    // both the host's list and the mirror at five.
    application.registerParameters (makePrototype());
    EXPECT_EQ (application.getParameters().size(), 5);
    EXPECT_EQ (application.getNumMirroredParameters(), 5);
}

} // namespace AudioApplicationParametersTestFile
