/*
 * Checks how a component stores parameters and metadata, and what Program adds in its modified and
 * read-only states. Parameter values are held as fractions from 0 to 1, apart from their range,
 * while metadata entries are found by name in a map with its own visiting order. The component
 * tests cover registration, range conversion, flags, resets and defaults; a recording subclass
 * shows which setters a reset goes through. The Program tests clear the modified flag before a
 * step whose effect on it is being checked, since the flag otherwise stays set from earlier steps.
 */
#include "VantorLib/core/Program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ParametricComponentTestFile
{

using namespace VantorLib;

namespace
{
// Keeps a null string apart from an empty one, so a failed comparison shows which of the two was
// stored.
std::string text (const String& s)
{
    return s.isNull() ? std::string ("<null>") : std::string (s.toUTF8());
}

/** The names of the metadata entries in the order the map visits them. */
std::vector<std::string> metadataOrder (const ParametricComponent& component)
{
    std::vector<std::string> names;
    // Visiting order belongs to the map and need not be the order of registration, so tests ask
    // for it here instead of writing it out.
    for (const auto& entry : component.getMetadata())
        names.push_back (text (entry.key));
    return names;
}
} // namespace

// A component built with a count starts with that many usable placeholders. Registration replaces
// one in place and never adds a slot.
TEST (VantorLibParametricComponent, PlaceholdersAndRegistration)
{
    ParametricComponent component (3);
    ASSERT_EQ (component.getNumParameters(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto* p = component.getParameter (i);
        EXPECT_EQ (text (p->name), "Parameter " + std::to_string (i));
        EXPECT_EQ (p->getValue(), 0.5f);
        EXPECT_EQ (p->defaultValue, 0.5f);
        EXPECT_EQ (p->range.min, 0.0f);
        EXPECT_EQ (p->range.max, 1.0f);
        EXPECT_EQ (p->range.scaleType, linearScale);
        // A placeholder names itself as its owner.
        EXPECT_EQ (p->owner, p);
        EXPECT_EQ (p->displayKind, 1);
        EXPECT_EQ (p->displayDecimals, 2);
        EXPECT_EQ (p->getFlags(), 0u);
    }

    // The 0.25 is a fraction, not a value inside -12 to 12: getValue returns it unchanged below.
    component.registerParameter (1, "Gain", 0.25f, Range<float> (-12.0f, 12.0f));
    // Index 3 is one past the last slot and -1 is before the first. Both registrations must be
    // ignored, leaving three parameters and no name to find.
    component.registerParameter (3, "Outside", 0.9f, Range<float>());
    component.registerParameter (-1, "Outside", 0.9f, Range<float>());
    ASSERT_EQ (component.getNumParameters(), 3);
    EXPECT_EQ (text (component.getParameter (1)->name), "Gain");
    EXPECT_EQ (component.getParameter (1)->getValue(), 0.25f);
    EXPECT_EQ (component.getParameter (1)->range.max, 12.0f);
    EXPECT_EQ (component.indexOfParameter ("Outside"), -1);
    EXPECT_EQ (component.getParameter (3), nullptr);
    EXPECT_EQ (component.getParameter (-1), nullptr);

    // Two parameters of one name: the by-name setters reach the first.
    component.registerParameter (2, "Gain", 0.5f, Range<float>());
    component.setParameterValue ("Gain", 0.75f);
    EXPECT_EQ (component.getParameter (1)->getValue(), 0.75f);
    EXPECT_EQ (component.getParameter (2)->getValue(), 0.5f);

    // Unknown names and indices change nothing.
    component.setParameterValue ("Missing", 0.1f);
    component.setParameterValue (7, 0.1f);
    component.setParameterDefaultValue (-2, 0.1f);
    component.setParameterFlags (9, 4);
    // Setting metadata under an unknown name must not create an entry; the lookup that follows has
    // to return null.
    component.setMetadataValue ("Missing", Variant (3));
    EXPECT_EQ (component.getMetadataEntry ("Missing"), nullptr);
    EXPECT_EQ (component.getParameter (0)->getValue(), 0.5f);
}

TEST (VantorLibParametricComponent, ValueInRangeFlagsAndMetadata)
{
    ParametricComponent component (2);
    // The bent scale makes the conversion uneven, so a plain division by the span would fail the
    // 2.0 case below.
    component.registerParameter (0, "Time", 0.0f, Range<float> (0.0f, 20.0f, bentScale, 9.0f));

    // 25 lies above the maximum of 20 and is held to the top of the range, giving 1. In the same
    // way -3 ends at 0.
    component.setParameterValueInRange (0, 25.0f);
    EXPECT_EQ (component.getParameter (0)->getValue(), 1.0f);
    component.setParameterValueInRange (0, 20.0f);
    EXPECT_EQ (component.getParameter (0)->getValue(), 1.0f);
    component.setParameterValueInRange ("Time", -3.0f);
    EXPECT_EQ (component.getParameter (0)->getValue(), 0.0f);
    component.setParameterValueInRange (0, 2.0f); // 0.1 of the span: the bend of factor 9 puts it at 0.5
    EXPECT_NEAR (component.getParameter (0)->getValue(), 0.5f, 1.0e-6f);
    // NaN must come through as NaN and not be turned into one of the two ends by the limiting.
    component.setParameterValueInRange (0, NAN);
    EXPECT_TRUE (std::isnan (component.getParameter (0)->getValue()));

    component.setParameterFlags (0, 4);
    // Flags are added to those already set, by index or by name: 4 and then 2 leave 6.
    component.setParameterFlags ("Time", 2);
    EXPECT_EQ (component.getParameter (0)->getFlags(), 6u);

    component.registerMetadata ("Mode", Variant (1));
    component.setMetadataFlags ("Mode", 4);
    // Metadata flags accumulate too: 4 and then 1 leave 5.
    component.setMetadataFlags ("Mode", 1);
    EXPECT_EQ (component.getMetadataEntry ("Mode")->flags, 5u);
    component.registerMetadata ("Mode", Variant (2)); // a new registration replaces value, default and flags
    const auto* mode = component.getMetadataEntry ("Mode");
    EXPECT_EQ (mode->value.getInt(), 2);
    EXPECT_EQ (mode->defaultValue.getInt(), 2);
    EXPECT_EQ (mode->flags, 0u);
    // Registering the same name twice must leave one entry, not two.
    EXPECT_EQ (component.getMetadata().size(), 1);
}

TEST (VantorLibParametricComponent, ResetAndDefaultsVisitMetadataInMapOrder)
{
    // A component that records the slots that a reset with setAgain goes through.
    struct Recorder : ParametricComponent
    {
        using ParametricComponent::ParametricComponent;
        using ParametricComponent::setMetadataValue;
        using ParametricComponent::setParameterValue;
        // Logs the call and then forwards it, so the component still behaves normally. The using
        // declarations above keep the base's other overloads visible, which overriding one of them
        // would hide.
        void setParameterValue (int index, float value) override
        {
            calls.push_back ("p" + std::to_string (index) + "=" + std::to_string (value));
            ParametricComponent::setParameterValue (index, value);
        }
        void setMetadataValue (const String& name, const Variant& value) override
        {
            // The log holds the name alone, since the test compares the order of the metadata
            // calls and not their values.
            calls.push_back ("m" + text (name));
            ParametricComponent::setMetadataValue (name, value);
        }
        std::vector<std::string> calls;
    };

    Recorder component (2);
    const char* names[] = { "Cab A", "Cab B", "Routing", "Preset BPM", "Link", "Zeta", "Alpha" };
    // Each entry has its own name as value and default, so a restored value is easy to recognise.
    for (const char* n : names)
        component.registerMetadata (n, Variant (n));

    component.getParameter (0)->setValue (0.9f);
    // Written straight into the entry, past the setter, to move the value away from its default
    // without a logged call.
    component.getMetadataEntry ("Link")->value = Variant (7);
    // Drops whatever the set-up may have logged, so that the next check sees the reset alone.
    component.calls.clear();
    // With false the values are restored without going through the overridable setters, so the log
    // stays empty.
    component.resetParametersToDefaultValue (false);
    EXPECT_TRUE (component.calls.empty());
    EXPECT_EQ (component.getParameter (0)->getValue(), 0.5f);
    EXPECT_EQ (text (component.getMetadataEntry ("Link")->value.getString()), "Link");

    // With true the setters are called even though the values already equal their defaults:
    // parameters by index first, then metadata.
    component.resetParametersToDefaultValue (true);
    // Formats the values as the recorder does, giving "p0=0.500000", because the log is compared
    // as text.
    std::vector<std::string> expected = { "p0=" + std::to_string (0.5f), "p1=" + std::to_string (0.5f) };
    for (const auto& name : metadataOrder (component))
        expected.push_back ("m" + name);
    EXPECT_EQ (component.calls, expected);

    component.getParameter (1)->setValue (0.2f);
    component.getMetadataEntry ("Zeta")->value = Variant (true);
    // Copies the current values into the defaults, for parameters and metadata alike.
    component.setCurrentParametersAsDefaultValue();
    EXPECT_EQ (component.getParameter (1)->defaultValue, 0.2f);
    EXPECT_TRUE (component.getMetadataEntry ("Zeta")->defaultValue.getBool());
}

TEST (VantorLibProgram, ModifiedFlag)
{
    Program program ("Init", 2, "Boost");
    EXPECT_EQ (text (program.getName()), "Init");
    EXPECT_EQ (text (program.getModel()), "Boost");
    EXPECT_FALSE (program.isModified());
    EXPECT_FALSE (program.isReadOnly());
    EXPECT_FALSE (program.isTemporary());
    EXPECT_TRUE (program.isCopyable());
    EXPECT_TRUE (program.getBankName().isNull());
    EXPECT_EQ (program.getBankVersion(), 0);

    // Writing the value already held must not mark the program, so the setter has to compare
    // before it stores.
    program.setParameterValue (0, 0.5f); // unchanged
    EXPECT_FALSE (program.isModified());
    program.setParameterValue ("Parameter 1", 0.7f);
    EXPECT_TRUE (program.isModified());
    EXPECT_EQ (program.getParameter (1)->getValue(), 0.7f);

    // A reset brings back the defaults and also clears the modified flag.
    program.resetParametersToDefaultValue (false);
    EXPECT_FALSE (program.isModified());
    EXPECT_EQ (program.getParameter (1)->getValue(), 0.5f);

    // A NaN never compares equal: it is stored and marks the program, also over a stored NaN.
    program.setParameterValue (0, NAN);
    EXPECT_TRUE (program.isModified());
    EXPECT_TRUE (std::isnan (program.getParameter (0)->getValue()));
    // Cleared by hand, so that the flag seen next can come only from writing NaN over NaN.
    program.setModified (false);
    program.setParameterValue (0, NAN);
    EXPECT_TRUE (program.isModified());

    // Metadata: a null stored value is always replaced; an equal value is not.
    program.registerMetadata ("Cab", Variant());
    // Cleared after registering, so the check depends on the setter alone and not on what
    // registration does to the flag.
    program.setModified (false);
    program.setMetadataValue ("Cab", Variant());
    EXPECT_TRUE (program.isModified());
    program.registerMetadata ("Mode", Variant (3));
    program.setModified (false);
    program.setMetadataValue ("Mode", Variant (3));
    EXPECT_FALSE (program.isModified());
    program.setMetadataValue ("Mode", Variant (4));
    EXPECT_TRUE (program.isModified());

    program.setParameterDefaultValue (1, 0.1f); // defaults do not mark the program
    program.setModified (false);
    program.setParameterDefaultValue (1, 0.2f);
    EXPECT_FALSE (program.isModified());

    program.setModified (true);
    // Making the current values the defaults counts as settling the changes, so the flag is
    // cleared. Mode was last set to 4, which becomes its default.
    program.setCurrentParametersAsDefaultValue();
    EXPECT_FALSE (program.isModified());
    EXPECT_EQ (program.getMetadataEntry ("Mode")->defaultValue.getInt(), 4);
}

TEST (VantorLibProgram, ReadOnlyKeepsItsDefaults)
{
    Program program ("Factory", 1, "Boost");
    program.registerMetadata ("Mode", Variant (1));
    // Comes after the metadata entry is registered, so the entry is in place with default 1 before
    // the program is locked.
    program.setReadOnly (true);

    // The default setters, by index, by name and for metadata, must have no effect on a read-only
    // program.
    program.setParameterDefaultValue (0, 0.9f);
    program.setParameterDefaultValue ("Parameter 0", 0.9f);
    program.setMetadataDefaultValue ("Mode", Variant (2));
    program.setParameterValue (0, 0.3f);
    // Ignored as well: otherwise the default would become the 0.3 just written.
    program.setCurrentParametersAsDefaultValue();

    EXPECT_EQ (program.getParameter (0)->defaultValue, 0.5f);
    EXPECT_EQ (program.getMetadataEntry ("Mode")->defaultValue.getInt(), 1);
    EXPECT_EQ (program.getParameter (0)->getValue(), 0.3f); // values still move
    EXPECT_TRUE (program.isModified());                     // and the make-default did not clear the flag
}

} // namespace ParametricComponentTestFile
