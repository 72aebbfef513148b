/*
 * Converts sample texts between Vantor::String and juce::String in both directions, through the
 * free functions as well as the constructor and member function of String, and expects the same
 * bytes back. Null and empty strings are checked apart, because JUCE's string has no null state.
 * The last test wraps two JUCE parameter classes in MetaParameter and compares their answer with
 * that of an unwrapped one.
 */
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_audio/juce_ext/MetaParameter.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace JuceStringsTestFile
{

using Vantor::String;
using Vantor::juce_ext::fromJuceString;
using Vantor::juce_ext::toJuceString;

TEST (JuceStrings, TextTravelsUnchangedBothWays)
{
    // Covers UTF-8 sequences of every length: ASCII takes one byte, the accented letter two, the
    // euro sign three and the guitar four.
    const char* const texts[] = {
        "", "Input Level", "Caf\xc3\xa9", "\xe2\x82\xac 5", "\xf0\x9f\x8e\xb8 Lead", "tab\tand \"quotes\""
    };
    for (const char* text : texts)
    {
        const juce::String juceText = toJuceString (String (text));
        EXPECT_EQ (juceText, juce::String::fromUTF8 (text)) << text;
        EXPECT_STREQ (fromJuceString (juceText).getCharPointer(), text);
        EXPECT_STREQ (String (juceText).getCharPointer(), text);
        EXPECT_EQ (String (text).toJuceString(), juceText);
    }
    // The guitar's four bytes count as one, so nine bytes give 1 + 1 + 4 = 6.
    EXPECT_EQ (toJuceString (String ("\xf0\x9f\x8e\xb8 Lead")).length(), 6); // code points, as both count them
    EXPECT_EQ (String (juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8 Lead")).length(), 6);
}

TEST (JuceStrings, TheNullStringBecomesAnEmptyJuceString)
{
    EXPECT_TRUE (toJuceString (String()).isEmpty());
    EXPECT_TRUE (String().toJuceString().isEmpty());
    // The way back cannot restore null: an empty juce::String gives a String that is empty but not
    // null.
    const String fromEmpty = fromJuceString (juce::String());
    EXPECT_FALSE (fromEmpty.isNull());
    EXPECT_TRUE (fromEmpty.isEmpty());
}

TEST (MetaParameter, AnswersTrueToIsMetaParameter)
{
    using MetaFloat = Vantor::ParametricComponent::MetaParameter<juce::AudioParameterFloat>;
    using MetaChoice = Vantor::ParametricComponent::MetaParameter<juce::AudioParameterChoice>;
    MetaFloat meta (juce::ParameterID ("Morph", 2), "Morph", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f);
    MetaChoice choice (juce::ParameterID ("Mode", 1), "Mode", juce::StringArray{ "A", "B" }, 1);
    juce::AudioParameterFloat plain (juce::ParameterID ("Plain", 1), "Plain",
                                     juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f);
    EXPECT_TRUE (meta.isMetaParameter());
    EXPECT_TRUE (choice.isMetaParameter());
    EXPECT_FALSE (plain.isMetaParameter());
    EXPECT_EQ (choice.getIndex(), 1);
    EXPECT_FLOAT_EQ (meta.get(), 0.5f);
}

} // namespace JuceStringsTestFile
