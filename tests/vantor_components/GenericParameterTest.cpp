/*
 * Checks how a normalized position from 0 to 1 becomes text and how typed text becomes a position
 * or a plain value. A parameter is a row of slices, each covering part of the positions and
 * holding either a label or a numeric range. Reading finds the slice that contains the position,
 * while parsing looks for a slice that accepts the text. The later tests cover the comparison of
 * slices and the copying of whole parameters, where the slices are duplicated and the current
 * value is reset to the initial one.
 */
#include "vantor_components/parameters/GenericParameter.h"
#include "vantor_components/parameters/LabeledParameterRangeSlice.h"
#include "vantor_components/parameters/NumericParameterRangeSlice.h"
#include "vantor_components/parameters/ParameterTextToValueMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace GenericParameterTestFile
{

using Vantor::Array;
using Vantor::GenericParameter;
using Vantor::LabeledParameterRangeSlice;
using Vantor::NumericParameterRangeSlice;
using Vantor::ParameterRangeSlice;
using Vantor::ParameterTextToValueMapper;
using Vantor::PointersArray;
using Vantor::Range;
using Vantor::String;

namespace
{
// Keeps null apart from empty in comparisons, since several tests expect an empty text.
std::string text (const String& s)
{
    return s.isNull() ? std::string ("<null>") : s.toStdString();
}

Array<String> threeTexts()
{
    Array<String> texts;
    texts.add ("Low");
    texts.add ("Mid");
    texts.add ("High");
    return texts;
}

// Wide enough to be a slice of its own next to zero, yet too small to shift larger positions: in
// float, 1 - sliver is still 1.
constexpr float sliver = 0.000000001f;

/** The level fader of the gate: an "OFF" sliver, then -92..0 dB. */
std::unique_ptr<ParameterTextToValueMapper> makeFader()
{
    PointersArray<ParameterRangeSlice<float>> slices;
    // This slice is open at its end, so the position equal to sliver already belongs to the
    // decibel slice that starts there.
    slices.add (new LabeledParameterRangeSlice<float> (0.0f, sliver, false, "OFF"));
    slices.add (new NumericParameterRangeSlice<float> (
        sliver, 1.0f, true, Range<float>{ -92.0f, 0.0f, Vantor::linearScale, 0.0f, 0.0f, true, true }, "dB", "%.1f"));
    return std::make_unique<ParameterTextToValueMapper> (slices);
}
} // namespace

TEST (ParameterTextToValueMapper, NumericTextsFollowTheDecimalsAndUnit)
{
    const ParameterTextToValueMapper percent (0.0f, 1.0f, Vantor::linearScale, 2, "%");
    EXPECT_EQ (text (percent.getName()), "ParameterTextToValueMapper");
    EXPECT_EQ (percent.getInitialValue(), 0.5f);
    // The plain form holds the number alone; the full form adds a space and the unit.
    EXPECT_EQ (text (percent.getValueAsStringFor (0.5f)), "0.50");
    EXPECT_EQ (text (percent.getFullTextValueFor (0.5f)), "0.50 %");
    EXPECT_EQ (text (percent.getFullTextValue()), "0.50 %");
    // Index 0 gives the full text of the current value, while index 1 gives an empty text.
    EXPECT_EQ (text (percent.getIndexedTextValue (0)), "0.50 %");
    EXPECT_EQ (text (percent.getIndexedTextValue (1)), "");

    const struct
    {
        int decimals;
        float position;
        const char* expected;
    } formats[] = { { 0, 0.25f, "25" }, { 1, 0.25f, "25.0" }, { 3, 0.125f, "12.500" } };
    // Each position is scaled by 100 before formatting, so 0.125 reads 12.5 and three decimals
    // make it "12.500".
    for (const auto& f : formats)
    {
        const ParameterTextToValueMapper mapper (0.0f, 100.0f, Vantor::linearScale, f.decimals, "");
        EXPECT_EQ (text (mapper.getValueAsStringFor (f.position)), f.expected) << f.decimals;
        // An empty unit leaves no trailing space.
        EXPECT_EQ (text (mapper.getFullTextValueFor (f.position)), f.expected) << f.decimals;
    }

    // The curve factors of continuous parameters: bent by 9, the middle reads a tenth of the span.
    const ParameterTextToValueMapper bent (0.0f, 100.0f, Vantor::bentScale, 1, "ms");
    // On a linear scale the same position would read "50.0 ms".
    EXPECT_EQ (text (bent.getFullTextValueFor (0.5f)), "10.0 ms");
    EXPECT_NEAR (bent.getValueFor (0.5f), 10.0f, 1e-4f);
}

TEST (ParameterTextToValueMapper, ParsesTypedNumbers)
{
    // On this linear range the position is (value - 20) / 19980, so 1000 Hz lies at 980 / 19980,
    // about 0.049. Numbers outside the range are clamped to the nearer end, and the unit may be
    // missing, in another case or surrounded by spaces.
    const ParameterTextToValueMapper hertz (20.0f, 20000.0f, Vantor::linearScale, 0, "Hz");
    const struct
    {
        const char* typed;
        bool ok;
        float position;
    } cases[] = {
        { "1000hz", true, (1000.0f - 20.0f) / 19980.0f },
        { "  1000 Hz ", true, (1000.0f - 20.0f) / 19980.0f },
        { "1000", true, (1000.0f - 20.0f) / 19980.0f },
        { "30000", true, 1.0f },
        { "10", true, 0.0f },
        { "20", true, 0.0f },
        { "20000", true, 1.0f },
        { "abc", false, -1.0f },
        { "hz", false, -1.0f },
        { "", false, -1.0f },
        { "1,5", false, -1.0f }, // a comma is not a decimal mark here
        { "12abc", false, -1.0f },
    };
    for (const auto& c : cases)
    {
        // Starts outside 0..1, so the expected -1 of the failing cases shows that a refused text
        // leaves the output untouched.
        float position = -1.0f;
        EXPECT_EQ (hertz.getNormalizedValueFromString (c.typed, position), c.ok) << c.typed;
        EXPECT_NEAR (position, c.position, 1e-6f) << c.typed;
    }

    // The unit is cut at its first occurrence: "2 ms" becomes "2 m", which is no number.
    const ParameterTextToValueMapper seconds (0.0f, 10.0f, Vantor::linearScale, 1, "s");
    float position = -1.0f;
    EXPECT_FALSE (seconds.getNormalizedValueFromString ("2 ms", position));
    EXPECT_TRUE (seconds.getNormalizedValueFromString ("2 s", position));
    EXPECT_FLOAT_EQ (position, 0.2f);

    // Plain values: accepted by the range as typed, refused outside it.
    float plain = -1.0f;
    // This call returns the value in hertz, not a position, and it is stricter: 30000 is refused
    // here, while the normalized form above clamps it to 1.
    EXPECT_TRUE (hertz.getValueFromString ("1000 Hz", plain));
    EXPECT_EQ (plain, 1000.0f);
    plain = -1.0f;
    EXPECT_FALSE (hertz.getValueFromString ("30000", plain));
    EXPECT_FALSE (hertz.getValueFromString ("loud", plain));
    EXPECT_EQ (plain, -1.0f);
}

TEST (ParameterTextToValueMapper, ListOfTextsMapsThirdsAndLabelMidpoints)
{
    ParameterTextToValueMapper list (threeTexts());
    ASSERT_EQ (list.getNumSlices(), 3);
    EXPECT_TRUE (list.isList());

    // Slice ends accumulate 1/3 in float; the last ends at exactly 1 and alone is closed.
    const float third = 1.0f / 3.0f;
    // The expected ends are built by the same float additions as the slices, which is why exact
    // comparison works here.
    EXPECT_EQ (list.getSlice (0).getEnd(), third);
    EXPECT_EQ (list.getSlice (1).getStart(), third);
    EXPECT_EQ (list.getSlice (1).getEnd(), third + third);
    EXPECT_EQ (list.getSlice (2).getEnd(), 1.0f);
    EXPECT_FALSE (list.getSlice (1).isClosed());
    EXPECT_TRUE (list.getSlice (2).isClosed());

    // A boundary belongs to the slice that starts there: the float just below one third still
    // reads "Low", one third itself reads "Mid". Position 1 reads "High" only because the last
    // slice is closed.
    const struct
    {
        float position;
        const char* expected;
    } readings[] = { { 0.0f, "Low" },           { std::nextafter (third, 0.0f), "Low" },
                     { third, "Mid" },          { 0.5f, "Mid" },
                     { third + third, "High" }, { 1.0f, "High" } };
    for (const auto& r : readings)
    {
        EXPECT_EQ (text (list.getValueAsStringFor (r.position)), r.expected) << r.position;
        EXPECT_EQ (text (list.getFullTextValueFor (r.position)), r.expected) << r.position;
    }

    float position = -1.0f;
    // Labels match without regard to case or surrounding spaces, and the result is the middle of
    // the slice: 0.5 for "Mid", (2/3 + 1) / 2 or about 0.833 for "High".
    EXPECT_TRUE (list.getNormalizedValueFromString ("  MID ", position));
    EXPECT_NEAR (position, 0.5f, 1e-6f);
    EXPECT_TRUE (list.getNormalizedValueFromString ("high", position));
    EXPECT_NEAR (position, (third + third + 1.0f) * 0.5f, 1e-6f);

    position = -1.0f;
    EXPECT_FALSE (list.getNormalizedValueFromString ("Middle", position));
    EXPECT_FALSE (list.getNormalizedValueFromString ("0.5", position)); // a list matches labels only
    EXPECT_EQ (position, -1.0f);

    // The extra parentheses are needed: without them the line would declare a function instead of
    // a mapper. With no slices, not even an empty text finds a match, and reading gives an empty
    // text.
    const ParameterTextToValueMapper empty ((Array<String>()));
    EXPECT_EQ (empty.getNumSlices(), 0);
    EXPECT_FALSE (empty.getNormalizedValueFromString ("", position));
    EXPECT_EQ (text (empty.getValueAsStringFor (0.5f)), "");
}

TEST (ParameterTextToValueMapper, FaderLabelSliverAndDecibels)
{
    const auto fader = makeFader();
    EXPECT_TRUE (fader->getSlice (1).isClosed());
    EXPECT_EQ (text (fader->getFullTextValueFor (0.0f)), "OFF");
    EXPECT_EQ (text (fader->getFullTextValueFor (sliver)), "-92.0 dB");
    // A zero is written "0" whatever the format.
    EXPECT_EQ (text (fader->getFullTextValueFor (1.0f)), "0 dB");
    // Half of the 92 dB span above -92 gives -46; the sliver is too small to show.
    EXPECT_EQ (text (fader->getFullTextValueFor (0.5f)), "-46.0 dB");

    // -10 dB lies 82 dB above the bottom of a 92 dB span, about 0.891 of the way up the numeric
    // slice.
    const float minus10 = sliver + (1.0f - sliver) * (82.0f / 92.0f);
    const struct
    {
        const char* typed;
        float position;
    } cases[] = {
        { "-10", minus10 },
        { "0", 1.0f },   // the top of the numeric range, not the label
        { "0.5", 1.0f }, // beyond the numeric end: clamped to it
        { "-92", sliver },
        { "-100", sliver }, // below the numeric range: its lowest position, still a number of dB
        { "off", sliver * 0.5f },
    };
    for (const auto& c : cases)
    {
        float position = -1.0f;
        EXPECT_TRUE (fader->getNormalizedValueFromString (c.typed, position)) << c.typed;
        EXPECT_NEAR (position, c.position, 1e-6f) << c.typed;
    }
    // Reading the clamped position back shows the end of the range, not the 0.5 that was typed.
    float position = -1.0f;
    EXPECT_TRUE (fader->getNormalizedValueFromString ("0.5", position));
    EXPECT_EQ (text (fader->getFullTextValueFor (position)), "0 dB");

    // A labelled slice does not take numbers through its range.
    float plain = -1.0f;
    // 0.5 lies above the 0 dB end, and plain values are refused there, not clamped.
    EXPECT_FALSE (fader->getValueFromString ("0.5", plain));
    EXPECT_TRUE (fader->getValueFromString ("-3", plain));
    EXPECT_EQ (plain, -3.0f);
}

TEST (ParameterTextToValueMapper, NumberInAGapFails)
{
    // The two flags at the end say whether the minimum and the maximum belong to the range: 0 and
    // 30 do, 10 and 20 do not.
    const Range<float> low{ 0.0f, 10.0f, Vantor::linearScale, 0.0f, 0.0f, true, false };
    const Range<float> high{ 20.0f, 30.0f, Vantor::linearScale, 0.0f, 0.0f, false, true };
    PointersArray<ParameterRangeSlice<float>> slices;
    slices.add (new NumericParameterRangeSlice<float> (0.0f, 0.5f, false, low, "", "%.1f"));
    slices.add (new NumericParameterRangeSlice<float> (0.5f, 1.0f, false, high, "", "%.1f"));
    const ParameterTextToValueMapper split (slices);

    // Clamping applies only beyond the outermost ends. A number between the ranges has no nearest
    // end to go to, so both calls fail and the position keeps its -1.
    for (const char* typed : { "15", "10", "20" }) // a gap, and the two excluded ends around it
    {
        float position = -1.0f;
        EXPECT_FALSE (split.getNormalizedValueFromString (typed, position)) << typed;
        EXPECT_EQ (position, -1.0f) << typed;
        float plain = -1.0f;
        EXPECT_FALSE (split.getValueFromString (typed, plain)) << typed;
    }
    float position = -1.0f;
    // 25 is halfway through 20..30, and that slice covers the positions 0.5 to 1, so the result is
    // 0.5 + 0.5 * 0.5 = 0.75.
    EXPECT_TRUE (split.getNormalizedValueFromString ("25", position));
    EXPECT_FLOAT_EQ (position, 0.75f);
    EXPECT_TRUE (split.getNormalizedValueFromString ("-5", position));
    EXPECT_EQ (position, 0.0f);
    EXPECT_TRUE (split.getNormalizedValueFromString ("35", position));
    EXPECT_EQ (position, 1.0f);
    // The slice constructor closed the last slice.
    EXPECT_TRUE (split.getSlice (1).isClosed());
    // Had the last slice stayed open as it was built, position 1 would lie in no slice at all.
    EXPECT_EQ (text (split.getValueAsStringFor (1.0f)), "30.0");
}

TEST (ParameterRangeSlice, EqualityComparesNumbersOnly)
{
    const Range<float> unit{ 0.0f, 1.0f, Vantor::linearScale, 0.0f, 0.0f, true, true };
    const LabeledParameterRangeSlice<float> on (0.0f, 0.5f, false, "On", unit);
    const LabeledParameterRangeSlice<float> off (0.0f, 0.5f, false, "Off", unit);
    const NumericParameterRangeSlice<float> numeric (0.0f, 0.5f, false, unit, "dB", "%.2f");
    // Label, unit, format and even the kind of slice are left out of the comparison, so equal
    // slices may still read differently.
    EXPECT_TRUE (on == off);
    EXPECT_FALSE (on != off);
    EXPECT_TRUE (on == numeric);

    Range<float> otherBreak = unit;
    otherBreak.breakValue = 0.1f;
    Range<float> excluded = unit;
    excluded.maximumIncluded = false;
    Range<float> notANumber = unit;
    notANumber.curveFactor = std::numeric_limits<float>::quiet_NaN();
    // Each entry differs from the first slice in one respect: closed end, start, end, break value
    // or included maximum.
    const LabeledParameterRangeSlice<float> different[] = {
        { 0.0f, 0.5f, true, "On", unit },      { 0.1f, 0.5f, false, "On", unit },
        { 0.0f, 0.6f, false, "On", unit },     { 0.0f, 0.5f, false, "On", otherBreak },
        { 0.0f, 0.5f, false, "On", excluded },
    };
    for (const auto& slice : different)
        EXPECT_TRUE (on != slice);

    const LabeledParameterRangeSlice<float> nan (0.0f, 0.5f, false, "On", notANumber);
    // NaN is unequal to itself, so a slice holding one is unequal even to itself; a shortcut that
    // compares addresses first would break this.
    EXPECT_FALSE (nan == nan);
}

TEST (GenericParameter, AssignmentDeepCopiesAndTakesTheInitialValue)
{
    auto fader = makeFader();
    // Moves the current value away from the initial 0.5, so the copy below shows which of the two
    // it takes.
    fader->setNormalizedValue (0.9f);
    EXPECT_FLOAT_EQ (fader->getNormalizedValue(), 0.9f);

    // Starts as a list with another name, initial value and slice count, so that anything the
    // assignment fails to replace shows up in the checks.
    GenericParameter<float> copy ("Other", 0.1f, threeTexts());
    copy = *fader;
    EXPECT_EQ (text (copy.getName()), "ParameterTextToValueMapper");
    EXPECT_EQ (copy.getNormalizedValue(), 0.5f); // the source's initial value, not its current one
    EXPECT_FALSE (copy.isList());
    ASSERT_EQ (copy.getNumSlices(), 2);
    EXPECT_TRUE (copy.getSlice (0) == fader->getSlice (0));
    // The slices are equal in content but must be separate objects, or destroying the source would
    // leave the copy with dangling pointers.
    EXPECT_NE (&copy.getSlice (0), &fader->getSlice (0));

    fader.reset(); // the copy owns its own slices
    EXPECT_EQ (text (copy.getFullTextValueFor (0.0f)), "OFF");
    EXPECT_EQ (text (copy.getFullTextValueFor (1.0f)), "0 dB");
    // The current position is still the 0.5 taken over by the assignment, which reads -46 dB.
    EXPECT_EQ (text (copy.getFullTextValue()), "-46.0 dB");

    copy.setNormalizedValue (0.25f);
    const GenericParameter<float>& self = copy;
    // Assigning a parameter to itself must change nothing. An ordinary assignment would put the
    // value back to 0.5, and one that released its slices before copying them would lose them.
    copy = self;
    EXPECT_EQ (copy.getNormalizedValue(), 0.25f);
    EXPECT_EQ (copy.getNumSlices(), 2);

    const GenericParameter<float> constructed (copy);
    // Copy construction follows the same rule as assignment: it takes the initial 0.5, not the
    // current 0.25.
    EXPECT_EQ (constructed.getNormalizedValue(), 0.5f);
    EXPECT_EQ (text (constructed.getFullTextValueFor (1.0f)), "0 dB");
}

} // namespace GenericParameterTestFile
