/*
 * Fixes the behaviour of a component that holds a set number of parameters, reached by index or
 * name, and a map of named metadata. Construction fills every slot with a placeholder,
 * registration replaces slots or metadata entries, and setters then change values, defaults,
 * ranges and flags. A recording subclass shows which of these paths go through the virtual
 * setters, which matters to subclasses that react to changes. The remaining tests cover refused
 * input, resets, copies and allocation.
 */
#include "vantor_components/parameters/ParametricComponent.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ParametricComponentTestFile
{

using Vantor::ParametricComponent;
using Vantor::Range;
using Vantor::String;
using Vantor::Variant;
using Descriptor = ParametricComponent::Parameter::Descriptor;

namespace
{
// The middle of this linear range is 20 + 0.5 * 19980 = 10010, the plain value that the tests
// below pair with 0.5.
const Range<float> frequencyRange{ 20.0f, 20000.0f, Vantor::linearScale, 0.0f, 0.0f, true, true };

/** Records the calls of the virtual setters, as a subclass sees them. */
class RecordingComponent : public ParametricComponent
{
public:
    using ParametricComponent::ParametricComponent;

    // One line of text per virtual call, in call order, so a test can compare the whole sequence
    // at once.
    std::vector<std::string> calls;

    // Records first, then lets the base class store the value. An override hides the base
    // overloads of the same name, so the using declaration after it is needed to keep the setter
    // by name callable.
    void setParameterValue (int index, float value) override
    {
        // std::to_string prints a float with six decimals, so 0.25 at index 1 is recorded as
        // "value 1 0.250000".
        calls.push_back ("value " + std::to_string (index) + " " + std::to_string (value));
        ParametricComponent::setParameterValue (index, value);
    }
    using ParametricComponent::setParameterValue;

    void setParameterValueInRange (int index, float plainValue) override
    {
        // Leaves out the plain value: the tests only need to know that this overload was reached.
        calls.push_back ("in range " + std::to_string (index));
        ParametricComponent::setParameterValueInRange (index, plainValue);
    }
    using ParametricComponent::setParameterValueInRange;

    void setMetadataValue (const String& name, const Variant& value) override
    {
        calls.push_back ("metadata " + name.toStdString());
        ParametricComponent::setMetadataValue (name, value);
    }
};

// Builds the expected metadata calls by walking the map itself, so the tests do not depend on a
// particular order of its entries.
std::vector<std::string> metadataNamesInMapOrder (const ParametricComponent& component)
{
    std::vector<std::string> names;
    for (const auto& entry : component.getMetadata())
        names.push_back ("metadata " + entry.getKey().toStdString());
    return names;
}
} // namespace

TEST (ParametricComponent, PlaceholdersAreNamedByIndex)
{
    // The second argument becomes both the value and the default of every placeholder.
    const ParametricComponent component (3, 0.5f);
    ASSERT_EQ (component.getNumParameters(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto& p = component.getParameter (i);
        const String name = String ("Parameter ") + String (i, "%d");
        EXPECT_EQ (p.getName(), name);
        EXPECT_EQ (p.getValue(), 0.5f);
        EXPECT_EQ (p.getDefaultValue(), 0.5f);
        EXPECT_EQ (component.getParameterExternalName (i), name);
        EXPECT_EQ (component.getParameterRange (i), Range<float>{});
        EXPECT_EQ (p.getDescriptor().kind, 1);
        EXPECT_EQ (p.getDescriptor().decimals, 2);
        EXPECT_TRUE (p.getDescriptor().unit.isEmpty());
        EXPECT_EQ (p.getDescriptor().flags, 0u);
        EXPECT_FALSE (p.getDescriptor().metaParameter);
        EXPECT_EQ (p.getDescriptor().versionHint, 1);
    }
    EXPECT_EQ (component.getParameter (2).getName(), String ("Parameter 2"));
    EXPECT_EQ (component.getMetadata().size(), 0);
}

TEST (ParametricComponent, RegistrationReplacesAPlaceholderWithinTheCount)
{
    ParametricComponent component (3, 0.5f);
    auto descriptor = Descriptor::Builder::continuous (-60.0f, 6.0f, Vantor::bentScale, "dB", 1);
    // The external name comes from the registration call, not from this field. The text is set to
    // show that it neither reaches the parameter nor is changed in the caller's copy.
    descriptor.externalName = "ignored";

    // Indices 3 and -1 lie just outside the slots 0 to 2. Registration never grows the component,
    // so both calls have no effect.
    component.registerParameter (3, "Beyond", 0.1f, descriptor, "", false, 1);
    component.registerParameter (-1, "Before", 0.1f, descriptor, "", false, 1);
    EXPECT_EQ (component.getNumParameters(), 3);
    EXPECT_EQ (component.getParameterIndex ("Beyond"), -1);

    // Takes over slot 1 in place. The empty external name falls back to the parameter's name, and
    // the last two arguments end up in the descriptor's metaParameter and versionHint.
    component.registerParameter (1, "Input Level", 0.25f, descriptor, "", true, 2);
    ASSERT_EQ (component.getNumParameters(), 3);
    const auto& p = component.getParameter (1);
    EXPECT_EQ (p.getName(), String ("Input Level"));
    EXPECT_EQ (p.getValue(), 0.25f);
    EXPECT_EQ (p.getDefaultValue(), 0.25f);
    EXPECT_EQ (component.getParameterExternalName (1), String ("Input Level")) << "empty external name: the name";
    EXPECT_TRUE (p.getDescriptor().metaParameter);
    EXPECT_EQ (p.getDescriptor().versionHint, 2);
    EXPECT_EQ (p.getDescriptor().unit, String ("dB"));
    // The builder was given only the scale, so the factor 9 comes from the builder or the range
    // and not from the caller.
    EXPECT_EQ (component.getParameterRange (1).curveFactor, 9.0f);
    EXPECT_EQ (descriptor.externalName, String ("ignored")) << "the caller's descriptor is copied, not changed";

    // This overload takes a bare range in place of a descriptor; the number of decimals is then 2.
    component.registerParameter (2, "Gain", 0.5f, frequencyRange, "Drive", false, 1);
    EXPECT_EQ (component.getParameterExternalName (2), String ("Drive"));
    EXPECT_EQ (component.getParameterRange (2), frequencyRange);
    EXPECT_EQ (component.getParameterDescriptor (2).decimals, 2);
    // Neighbouring floats near 10010 are about 0.00098 apart, so the tolerance allows a rounding
    // error of one step.
    EXPECT_NEAR (component.getParameterDefaultValueInRange (2), 10010.0f, 1e-3f);
}

TEST (ParametricComponent, NamesCompareExactly)
{
    RecordingComponent component (2, 0.5f);
    component.registerParameter (0, "Input Level", 0.5f, frequencyRange, "", false, 1);
    EXPECT_EQ (component.getParameterIndex ("Input Level"), 0);
    EXPECT_EQ (component.getParameterIndex ("input level"), -1);

    // Differs from the registered name only in case, which is enough to miss. No virtual setter is
    // called for a miss.
    component.setParameterValue ("input level", 0.9f);
    component.setParameterValue ("Missing", 0.9f);
    component.setParameterValueInRange ("Missing", 100.0f);
    EXPECT_EQ (component.getParameterValue (0), 0.5f);
    EXPECT_TRUE (component.calls.empty()) << "a name that matches nothing changes nothing";

    // Setting by name bypasses the virtual index overload, so a subclass that overrides only that
    // one does not see this change.
    component.setParameterValue ("Input Level", 0.9f);
    EXPECT_EQ (component.getParameterValue (0), 0.9f);
    EXPECT_TRUE (component.calls.empty()) << "the name setter stores directly";

    // The plain-value setter by name goes through the virtual index overload.
    component.setParameterValueInRange ("Input Level", 10010.0f);
    // There is a single entry: the base version of the plain setter stores the converted value
    // without calling the virtual setParameterValue.
    EXPECT_EQ (component.calls, (std::vector<std::string>{ "in range 0" }));
    EXPECT_FLOAT_EQ (component.getParameterValue (0), 0.5f);
}

TEST (ParametricComponent, PlainValuesAreConvertedThroughTheRange)
{
    ParametricComponent component (1, 0.5f);
    component.setParameterRange (0, frequencyRange);
    // Plain values beyond an end are held at that end, so 30000 gives 1 and 10 gives 0. Between
    // the ends the conversion is linear: (10010 - 20) / 19980 = 0.5.
    const struct
    {
        float plain, normalised;
    } cases[] = { { 20000.0f, 1.0f }, { 30000.0f, 1.0f }, { 20.0f, 0.0f }, { 10.0f, 0.0f }, { 10010.0f, 0.5f } };
    for (const auto& c : cases)
    {
        component.setParameterValueInRange (0, c.plain);
        EXPECT_FLOAT_EQ (component.getParameterValue (0), c.normalised) << c.plain;
    }

    // A range whose ends are equal: the maximum is tested first.
    component.setParameterRange (0, Range<float>{ 5.0f, 5.0f, Vantor::linearScale, 0.0f, 0.0f, true, true });
    // 5 is both the minimum and the maximum here. Testing the maximum first gives 1, and 4 falls
    // to 0, so the width of zero is never needed as a divisor.
    component.setParameterValueInRange (0, 5.0f);
    EXPECT_EQ (component.getParameterValue (0), 1.0f);
    component.setParameterValueInRange (0, 4.0f);
    EXPECT_EQ (component.getParameterValue (0), 0.0f);
    // With both ends at 5, the default of 0.5 can only map to 5.
    EXPECT_EQ (component.getParameterDefaultValueInRange (0), 5.0f);
}

// Values that are not finite are refused everywhere a value enters, so they cannot reach a program
// or a signal path.
TEST (ParametricComponent, NonFiniteValuesAreIgnored)
{
    ParametricComponent component (1, 0.5f);
    component.registerParameter (0, "Level", 0.5f, frequencyRange, "", false, 1);
    // Each value is tried on the setters for the value and the default, by index and by name,
    // since each of them is an entry point of its own.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        component.setParameterValue (0, bad);
        component.setParameterValue ("Level", bad);
        component.setParameterDefaultValue (0, bad);
        component.setParameterDefaultValue ("Level", bad);
    }
    // NaN fails every comparison with the ends of the range, so the tests that hold a value at an
    // end cannot catch it.
    component.setParameterValueInRange (0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (component.getParameterValue (0), 0.5f);
    EXPECT_EQ (component.getParameter (0).getDefaultValue(), 0.5f);

    // Values outside 0..1 are not clamped.
    component.setParameterValue (0, 1.5f);
    EXPECT_EQ (component.getParameterValue (0), 1.5f);
}

TEST (ParametricComponent, FlagsOnlyAccumulate)
{
    ParametricComponent component (1, 0.5f);
    component.registerParameter (0, "Status", 1.0f, Range<float>{}, "", false, 1);
    component.setParameterFlags (0, ParametricComponent::notStoredFlag);
    component.setParameterFlags ("Status", ParametricComponent::lockedFlag);
    // The second call adds its bit to the first instead of replacing it, so the result holds both
    // flags: 2 | 4 = 6. Setting a flag by index or by name reaches the same field.
    EXPECT_EQ (component.getParameterDescriptor (0).flags, 6u);

    component.registerMetadata ("Routing", Variant (3));
    component.setMetadataFlags ("Routing", 2);
    component.setMetadataFlags ("Routing", 4);
    // Flags for an unknown name are dropped; the call does not create an entry.
    component.setMetadataFlags ("Absent", 4);
    EXPECT_EQ (component.getMetadata ("Routing").flags, 6u);
    EXPECT_FALSE (component.containsMetadata ("Absent"));
}

TEST (ParametricComponent, MetadataRegistrationReplacesByName)
{
    ParametricComponent component (0, 0.5f);
    component.registerMetadata ("Preset BPM", Variant (120.0));
    component.setMetadataFlags ("Preset BPM", 2);
    // Registering the same name again starts the entry afresh: the value and the default become 90
    // and the flags set before are gone, while the map still has one entry.
    component.registerMetadata ("Preset BPM", Variant (90.0));
    EXPECT_EQ (component.getMetadata().size(), 1);
    EXPECT_EQ (component.getMetadataValue ("Preset BPM").doubleValue(), 90.0);
    EXPECT_EQ (component.getMetadata ("Preset BPM").defaultValue.doubleValue(), 90.0);
    EXPECT_EQ (component.getMetadata ("Preset BPM").flags, 0u);
    EXPECT_EQ (component.getMetadata ("Preset BPM").name, String ("Preset BPM"));

    // A value may change its type, here from number to text. The default is untouched, so a later
    // reset could still restore 90.
    component.setMetadataValue ("Preset BPM", Variant ("fast"));
    // Only registration adds entries; setting the value of an unknown name does nothing.
    component.setMetadataValue ("Absent", Variant (1));
    EXPECT_TRUE (component.getMetadataValue ("Preset BPM").isString());
    EXPECT_EQ (component.getMetadata ("Preset BPM").defaultValue.doubleValue(), 90.0);
    EXPECT_FALSE (component.containsMetadata ("Absent"));
}

TEST (ParametricComponent, ResetNotifiesEveryRestoredValueInOrder)
{
    RecordingComponent component (3, 0.5f);
    component.registerMetadata ("Routing", Variant (3));
    component.registerMetadata ("Cabinet A", Variant ("Cab 1"));
    component.registerMetadata ("Preset BPM", Variant (120.0));
    component.setParameterDefaultValue (1, 0.25f);
    // The qualified calls skip the recording overrides, so the values move away from their
    // defaults without adding to the record.
    component.ParametricComponent::setParameterValue (0, 0.75f);
    component.ParametricComponent::setMetadataValue ("Routing", Variant (1));
    component.calls.clear();

    // With false, the values and the metadata are restored without going through the virtual
    // setters, so a subclass is not told.
    component.resetParametersToDefaultValue (false);
    EXPECT_TRUE (component.calls.empty());
    EXPECT_EQ (component.getParameterValue (0), 0.5f);
    EXPECT_EQ (component.getParameterValue (1), 0.25f);
    EXPECT_EQ (component.getMetadataValue ("Routing").intValue(), 3);

    // Everything already has its default by now, yet each value is still announced: a notifying
    // reset does not filter out unchanged ones.
    component.resetParametersToDefaultValue (true);
    // Parameters come first, by index, followed by the metadata in map order.
    std::vector<std::string> expected{ "value 0 0.500000", "value 1 0.250000", "value 2 0.500000" };
    for (const auto& name : metadataNamesInMapOrder (component))
        expected.push_back (name);
    EXPECT_EQ (component.calls, expected);
    // Three parameters and three metadata entries. The count makes sure that the walk over the map
    // really contributed its names.
    EXPECT_EQ (expected.size(), 6u);
}

TEST (ParametricComponent, CurrentValuesBecomeDefaults)
{
    ParametricComponent component (2, 0.5f);
    component.registerMetadata ("Routing", Variant (3));
    component.setParameterValue (1, 0.125f);
    component.setMetadataValue ("Routing", Variant (0));
    // Takes over every current value, metadata included. Parameter 0 was not changed, so its
    // default stays 0.5.
    component.setCurrentParametersAsDefaultValue();
    EXPECT_EQ (component.getParameter (1).getDefaultValue(), 0.125f);
    EXPECT_EQ (component.getParameter (0).getDefaultValue(), 0.5f);
    EXPECT_EQ (component.getMetadata ("Routing").defaultValue.intValue(), 0);
}

TEST (ParametricComponent, CopiesAreIndependent)
{
    ParametricComponent source (2, 0.5f);
    source.registerParameter (0, "Drive", 0.3f,
                              Descriptor::Builder::continuous (0.0f, 10.0f, Vantor::linearScale, "", 1), "Drive Knob",
                              true, 2);
    // The descriptor is reached by reference and changed in place, which gives the source a list
    // of its own to be checked after copying.
    source.getParameter (0).getDescriptor().texts.add ("Low");
    source.registerMetadata ("Routing", Variant (3));

    ParametricComponent copy (source);
    // Changes one thing of each kind in the copy: value, range, text list, metadata value and a
    // new entry. If any of them were shared, it would show in the source below.
    copy.setParameterValue (0, 0.9f);
    copy.setParameterRange (0, frequencyRange);
    copy.getParameter (0).getDescriptor().texts.add ("High");
    copy.setMetadataValue ("Routing", Variant (1));
    copy.registerMetadata ("Extra", Variant (true));

    EXPECT_EQ (source.getParameterValue (0), 0.3f);
    EXPECT_EQ (source.getParameterRange (0).maximum, 10.0f);
    EXPECT_EQ (source.getParameterDescriptor (0).texts.getSize(), 1);
    EXPECT_EQ (source.getMetadataValue ("Routing").intValue(), 3);
    EXPECT_FALSE (source.containsMetadata ("Extra"));
    EXPECT_EQ (copy.getParameterExternalName (0), String ("Drive Knob"));
    EXPECT_TRUE (copy.getParameterDescriptor (0).metaParameter);
    EXPECT_EQ (copy.getParameterDescriptor (0).versionHint, 2);

    // Starts with five placeholders to show that assignment replaces the parameter count too,
    // instead of filling the first two slots.
    ParametricComponent assigned (5, 0.0f);
    assigned = source;
    EXPECT_EQ (assigned.getNumParameters(), 2);
    EXPECT_EQ (assigned.getParameter (0).getName(), String ("Drive"));
    EXPECT_EQ (assigned.getMetadataValue ("Routing").intValue(), 3);
    // Assigning to itself must keep the contents; an assignment that cleared its target before
    // copying would lose them here.
    assigned = assigned;
    EXPECT_EQ (assigned.getNumParameters(), 2);
}

TEST (ParametricComponent, ValueChangesAllocateNothing)
{
    ParametricComponent component (8, 0.5f);
    component.registerMetadata ("Routing", Variant (3));
    const Range<float> range{ 0.0f, 10.0f, Vantor::bentScale, 9.0f, 0.0f, true, true };
    // The names are built before counting starts, because constructing a String may allocate.
    // Passing a literal inside the scope would count that as well.
    const String name ("Parameter 3");
    const String routing ("Routing");

    // Only changes to existing parameters and to metadata flags are measured. Registering entries
    // and setting metadata values stay outside, so nothing is promised for them.
    tessivar::test::AllocationScope scope;
    for (int i = 0; i < 8; ++i)
    {
        component.setParameterValue (i, 0.1f * static_cast<float> (i));
        component.setParameterDefaultValue (i, 0.2f);
        component.setParameterRange (i, range);
        component.setParameterValueInRange (i, 3.0f);
        component.setParameterFlags (i, 4);
    }
    component.setParameterValue (name, 0.3f);
    component.setMetadataFlags (routing, 2);
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace ParametricComponentTestFile
