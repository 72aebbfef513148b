// The delay's 21 note values: their texts, the value-to-entry and entry-to-value rules and their agreement with the
// delay effect's tempo divisions. The functions are static: no processor is built.
#include "PluginProcessor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace PluginProcessorDelaySignaturesTestFile
{

struct NoteValue
{
    const char* text;
    float value;   // the middle of the entry's band, as single-precision literals
    int numerator; // the length in whole notes
    int denominator;
};

const NoteValue noteValues[21] = {
    { "1/32 T", 0.023809524f, 1, 48 }, { "1/32", 0.071428575f, 1, 32 }, { "1/32 D", 0.11904762f, 3, 64 },
    { "1/16 T", 0.16666667f, 1, 24 },  { "1/16", 0.21428572f, 1, 16 },  { "1/16 D", 0.26190478f, 3, 32 },
    { "1/8 T", 0.30952382f, 1, 12 },   { "1/8", 0.35714287f, 1, 8 },    { "1/8 D", 0.4047619f, 3, 16 },
    { "1/4 T", 0.45238096f, 1, 6 },    { "1/4", 0.5f, 1, 4 },           { "1/4 D", 0.5476191f, 3, 8 },
    { "1/2 T", 0.59523815f, 1, 3 },    { "1/2", 0.6428572f, 1, 2 },     { "1/2 D", 0.69047624f, 3, 4 },
    { "1 T", 0.7380953f, 2, 3 },       { "1", 0.7857143f, 1, 1 },       { "1 D", 0.8333334f, 3, 2 },
    { "2 T", 0.8809524f, 4, 3 },       { "2", 0.92857146f, 2, 1 },      { "2 D", 0.9761905f, 3, 1 },
};

TEST (DelaySignatures, TextsAreTheTwentyOneNoteValuesInOneArray)
{
    const juce::String* signatures = TessivarAudioProcessor::getDelaySignatures();
    ASSERT_NE (signatures, nullptr);
    EXPECT_EQ (TessivarAudioProcessor::getDelaySignatures(), signatures);
    for (int i = 0; i < 21; ++i)
    {
        // Byte for byte: ASCII slash, one blank before the suffix, nothing else.
        EXPECT_EQ (std::strcmp (signatures[i].toRawUTF8(), noteValues[i].text), 0) << i;
        EXPECT_EQ (signatures[i].getNumBytesAsUTF8(), std::strlen (noteValues[i].text)) << i;
    }
}

TEST (DelaySignatures, EntryAndValueMapBothWays)
{
    for (int i = 0; i < 21; ++i)
    {
        const float v = TessivarAudioProcessor::delaySignatureValue (i);
        EXPECT_EQ (v, noteValues[i].value) << i;
        EXPECT_EQ (TessivarAudioProcessor::delaySignatureIndexForValue (v), i) << i;
        // The band's edges: i/21 belongs to entry i, the float just below it to the entry before.
        const float edge = static_cast<float> (i) / 21.0f;
        if (i > 0)
        {
            const float below = std::nextafter (edge, 0.0f);
            const int expected = static_cast<int> (below * 21.0f);
            EXPECT_EQ (TessivarAudioProcessor::delaySignatureIndexForValue (below), expected) << i;
        }
    }
    EXPECT_EQ (TessivarAudioProcessor::delaySignatureValue (10), 0.5f);

    struct Case
    {
        float value;
        int entry;
    };
    const Case cases[] = {
        { 0.0f, 0 },
        { 0.5f, 10 },
        { 1.0f, 20 },
        { 0.09523809f, 1 },
        { 2.0f / 21.0f, 2 },
        { -0.5f, 0 },
        { 7.0f, 20 },
        { NAN, 0 },
        { INFINITY, 20 },
        { -INFINITY, 0 },
        { std::nextafter (1.0f, 0.0f), 20 },
    };
    for (const Case& c : cases)
        EXPECT_EQ (TessivarAudioProcessor::delaySignatureIndexForValue (c.value), c.entry) << c.value;
    EXPECT_EQ (TessivarAudioProcessor::getDelaySignatures()[TessivarAudioProcessor::delaySignatureIndexForValue (0.0f)],
               "1/32 T");
    EXPECT_EQ (TessivarAudioProcessor::getDelaySignatures()[TessivarAudioProcessor::delaySignatureIndexForValue (1.0f)],
               "2 D");
}

TEST (DelaySignatures, LengthsAreTheDelayEffectsTempoDivisions)
{
    const auto& divisions = Vantor::BaseMultichannelDelayEffect<double, 2>::tempoDivisions;
    ASSERT_EQ (divisions.size(), 21u);
    for (int i = 0; i < 21; ++i)
    {
        const float length =
            static_cast<float> (noteValues[i].numerator) / static_cast<float> (noteValues[i].denominator);
        EXPECT_EQ (divisions[static_cast<size_t> (i)], length) << noteValues[i].text;
    }
    // "1/4" at 120 beats per minute lasts 500 ms.
    EXPECT_DOUBLE_EQ (divisions[10] * 4.0 * 60000.0 / 120.0, 500.0);
}

} // namespace PluginProcessorDelaySignaturesTestFile
