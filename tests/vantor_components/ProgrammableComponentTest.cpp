/*
 * Checks the order in which a ProgrammableComponent runs its veto hook, change hooks and
 * listeners, and what it stores in its two programs, the current one and the prototype. A test
 * component writes a line of text for each hook, and a test listener writes into the same list, so
 * one comparison covers both the content and the sequence of calls. Most tests make a change,
 * compare that list, then look at the values and defaults of both programs. The list is cleared
 * between steps so that each comparison sees one step only. The last test uses a plain component
 * instead, because recording text would itself allocate memory.
 */
#include "vantor_components/programs/ProgrammableComponent.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ProgrammableComponentTestFile
{

using Vantor::ParametricComponent;
using Vantor::Program;
using Vantor::ProgrammableComponent;
using Vantor::Range;
using Vantor::Result;
using Vantor::String;
using Vantor::Variant;

namespace
{
// Stream formatting gives "0.5" where std::to_string would give "0.500000", which keeps the
// expected events short.
std::string number (float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

/** A component with "Level", "Drive" and "Mix" and the metadata "Mode", recording every hook. */
class RecordingComponent : public ProgrammableComponent
{
public:
    RecordingComponent() : ProgrammableComponent ("Drive Unit", 3)
    {
        registerParameter (0, "Level", 0.2f, Range<float>{});
        // "Drive" is the only parameter with a range of its own; the tests for plain values depend
        // on 20 to 20000.
        registerParameter (1, "Drive", 0.4f,
                           Range<float>{ 20.0f, 20000.0f, Vantor::linearScale, 0.0f, 0.0f, true, true });
        registerParameter (2, "Mix", 0.6f, Range<float>{});
        registerMetadata ("Mode", Variant ("A"));
        // Has to come after the registrations, so that both programs start with these values as
        // defaults and unmodified.
        setCurrentParametersAsDefaultValue();
        // Must stay last: the call above has already recorded "set as default", and each test
        // expects to start with an empty list.
        events.clear();
    }

    std::vector<std::string> events;
    // Lies outside the normalised range of 0 to 1, so nothing a test sets is refused until it
    // picks a value itself.
    float refusedValue = -1.0f;
    String refusedMode;

    // The request is recorded before the decision, so a refused change still leaves its
    // "requested" line. The exact comparison works because the tests use the same float literal
    // for the refused value and for the change.
    bool onParameterValueChangeRequested (int index, float value) override
    {
        add ("requested " + std::to_string (index) + " " + number (value));
        return value != refusedValue;
    }
    // Refuses one text with a message of its own and leaves the decision on anything else to the
    // base class.
    Result onMetadataValueChangeRequested (const String& name, const Variant& value) override
    {
        add ("metadata requested " + name.toStdString());
        if (value.isString() && value.stringValue() == refusedMode)
            return Result::failure ("Mode not available");
        return ProgrammableComponent::onMetadataValueChangeRequested (name, value);
    }
    void onParameterValueAboutToChange (int index, float value) override
    {
        add ("about " + std::to_string (index) + " " + number (value));
    }
    void onParameterValueChange (int index, float value) override
    {
        add ("change " + std::to_string (index) + " " + number (value));
    }
    void onParameterDefaultValueChange (int index, float value) override
    {
        add ("default " + std::to_string (index) + " " + number (value));
    }
    void onParameterRangeChange (int index, const Range<float>&) override { add ("range " + std::to_string (index)); }
    void onCurrentParametersSetAsDefaultValue() override { add ("set as default"); }
    // Only strings are written out; a value of another type is recorded as "?".
    void onMetadataValueChange (const String& name, const Variant& value) override
    {
        add ("metadata change " + name.toStdString() + " " +
             (value.isString() ? value.stringValue().toStdString() : "?"));
    }

private:
    void add (const std::string& event) { events.push_back (event); }
};

class RecordingListener : public ProgrammableComponent::ParameterChangeListener
{
public:
    // Keeps a reference, not a copy. Given the component's own list, it puts listener calls and
    // hooks into one sequence; the list has to live longer than the listener.
    explicit RecordingListener (std::vector<std::string>& sink) : events (sink) {}

    void onComponentParameterValueChanged (ProgrammableComponent&, int index, float value) override
    {
        events.push_back ("listener " + std::to_string (index) + " " + number (value));
    }
    void onComponentMetadataValueChanged (ProgrammableComponent&, const String& name, const Variant&) override
    {
        events.push_back ("listener metadata " + name.toStdString());
    }

private:
    std::vector<std::string>& events;
};

using Events = std::vector<std::string>;
} // namespace

TEST (ProgrammableComponent, ConstructionRegistersInBothPrograms)
{
    RecordingComponent component;
    EXPECT_EQ (component.getName().toStdString(), "Drive Unit");
    // The current program is named "Default", and the component's name becomes its model.
    EXPECT_EQ (component.getProgram().getName().toStdString(), "Default");
    EXPECT_EQ (component.getProgram().getModel().toStdString(), "Drive Unit");
    EXPECT_EQ (component.getNumParameters(), 3);
    EXPECT_EQ (component.getParameterName (1).toStdString(), "Drive");
    // The constructor gave no external name, version hint or meta flag, so these lines show what
    // is filled in: the name itself, 1 and false.
    EXPECT_EQ (component.getPrototypeProgram().getParameterExternalName (1).toStdString(), "Drive");
    EXPECT_EQ (component.getPrototypeProgram().getParameterDescriptor (1).versionHint, 1);
    EXPECT_FALSE (component.getPrototypeProgram().getParameterDescriptor (1).metaParameter);
    EXPECT_FLOAT_EQ (component.getParameterDefaultValue (2), 0.6f);
    EXPECT_EQ (component.getNumParameterChangeListeners(), 0);
}

TEST (ProgrammableComponent, SetParameterValueRunsHooksThenListeners)
{
    RecordingComponent component;
    RecordingListener listener (component.events);
    // The same listener is added twice on purpose. It is held once, so each change below produces
    // a single listener line.
    component.addParameterChangeListener (&listener);
    component.addParameterChangeListener (&listener);
    EXPECT_EQ (component.getNumParameterChangeListeners(), 1);

    EXPECT_TRUE (component.setParameterValue (0, 0.5f));
    EXPECT_EQ (component.events, (Events{ "requested 0 0.5", "about 0 0.5", "change 0 0.5", "listener 0 0.5" }));
    EXPECT_TRUE (component.getProgram().isModified());

    // The same value again: the hooks run, the program was already modified by the first call only.
    component.getProgram().setCurrentParametersAsDefaultValue();
    component.events.clear();
    EXPECT_TRUE (component.setParameterValue (0, 0.5f));
    // The same four lines as before: setting an equal value still runs the hooks and the listener,
    // and only the modified flag stays clear.
    EXPECT_EQ (component.events.size(), 4u);
    EXPECT_FALSE (component.getProgram().isModified());

    // A veto stores nothing and runs no change hook.
    component.refusedValue = 0.9f;
    component.events.clear();
    EXPECT_FALSE (component.setParameterValue (0, 0.9f));
    EXPECT_EQ (component.events, (Events{ "requested 0 0.9" }));
    EXPECT_FLOAT_EQ (component.getParameterValue (0), 0.5f);
    // The query goes through the veto hook as well, so it adds a "requested" line to the list but
    // stores nothing.
    EXPECT_FALSE (component.isParameterValueChangeAllowed (0, 0.9f));
    EXPECT_TRUE (component.isParameterValueChangeAllowed (0, 0.8f));

    component.removeParameterChangeListener (&listener);
    component.events.clear();
    component.setParameterValue (2, 0.1f);
    // With the listener gone, the three lines left are "requested", "about" and "change".
    EXPECT_EQ (component.events.size(), 3u);
}

// A value that is not finite would reach the signal path through the hooks: it is refused before
// the veto hook, the change hooks, the listeners and the modified flag, also when replayed with
// force, and through the plain-value setter.
TEST (ProgrammableComponent, NonFiniteValuesAreRefusedBeforeAnyHook)
{
    RecordingComponent component;
    RecordingListener listener (component.events);
    component.addParameterChangeListener (&listener);

    // The first call takes the path through the component, the second writes straight to the
    // program and so bypasses the hooks. Both have to refuse the value on their own.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        EXPECT_FALSE (component.setParameterValue (0, bad));
        component.getProgram().setParameterValue (2, bad);
    }
    EXPECT_FALSE (component.setParameterValueInRange (1, std::numeric_limits<float>::quiet_NaN()));
    // Not even a "requested" line: the test for finite values comes before the veto hook.
    EXPECT_TRUE (component.events.empty());
    EXPECT_FALSE (component.getProgram().isModified());
    EXPECT_FLOAT_EQ (component.getParameterValue (0), 0.2f);
    EXPECT_FLOAT_EQ (component.getParameterValue (1), 0.4f);
    EXPECT_FLOAT_EQ (component.getParameterValue (2), 0.6f);

    // What the hooks receive afterwards is the last finite value.
    EXPECT_TRUE (component.refreshParameterValue (0, true, true));
    // There is no "requested" line because the first true forces the replay past the veto; the
    // second true is what brings in the listener.
    EXPECT_EQ (component.events, (Events{ "about 0 0.2", "change 0 0.2", "listener 0 0.2" }));
}

TEST (ProgrammableComponent, LockedParametersRefuseButRefreshWithForceReplays)
{
    RecordingComponent component;
    RecordingListener listener (component.events);
    component.addParameterChangeListener (&listener);
    component.setParameterFlags (1, ParametricComponent::lockedFlag);
    EXPECT_EQ (component.getParameterFlags (1), ParametricComponent::lockedFlag);
    // Setting the flag on the component also reaches the descriptor in the current program.
    EXPECT_EQ (component.getProgram().getParameterDescriptor (1).flags, ParametricComponent::lockedFlag);

    // A locked parameter is refused before the veto hook is asked, which is why the list stays
    // empty. A refresh without force is held back by the same lock.
    EXPECT_FALSE (component.setParameterValue (1, 0.9f));
    EXPECT_FALSE (component.refreshParameterValue (1, false, true));
    EXPECT_TRUE (component.events.empty());

    // Force gets past the lock, and the last argument leaves the listener out, so only the two
    // change hooks run with the stored 0.4.
    EXPECT_TRUE (component.refreshParameterValue (1, true, false));
    EXPECT_EQ (component.events, (Events{ "about 1 0.4", "change 1 0.4" }));
    component.events.clear();
    // Without force an unlocked parameter takes the whole path, veto included. Replaying a value
    // does not mark the program as modified.
    EXPECT_TRUE (component.refreshParameterValue (0, false, true));
    EXPECT_EQ (component.events, (Events{ "requested 0 0.2", "about 0 0.2", "change 0 0.2", "listener 0 0.2" }));
    EXPECT_FALSE (component.getProgram().isModified());
}

TEST (ProgrammableComponent, PlainValuesUseThePrototypeRange)
{
    RecordingComponent component;
    struct Case
    {
        float plain;
        float normalised;
    };
    // The mapping is linear over a span of 19980: 10010 gives (10010 - 20) / 19980 = 0.5. Plain
    // values outside the range are accepted and clamped, so 30000 gives 1 and 10 gives 0.
    for (const Case c : { Case{ 20000.0f, 1.0f }, Case{ 30000.0f, 1.0f }, Case{ 20.0f, 0.0f }, Case{ 10.0f, 0.0f },
                          Case{ 10010.0f, 0.5f } })
    {
        EXPECT_TRUE (component.setParameterValueInRange (1, c.plain));
        EXPECT_FLOAT_EQ (component.getParameterValue (1), c.normalised) << c.plain;
    }
    component.setParameterValue (1, 0.25f);
    // The way back: a quarter of the span above the lower end is 20 + 4995 = 5015.
    EXPECT_FLOAT_EQ (component.getParameterValueInRange (1), 20.0f + 19980.0f * 0.25f);

    Range<float> narrow{ 0.0f, 10.0f, Vantor::linearScale, 0.0f, 0.0f, true, true };
    // The new range is reported by the component and by its current program, so both convert plain
    // values alike.
    component.setParameterRange (1, narrow);
    EXPECT_EQ (component.events.back(), "range 1");
    EXPECT_EQ (component.getParameterRange (1), narrow);
    EXPECT_EQ (component.getProgram().getParameterRange (1), narrow);
}

TEST (ProgrammableComponent, DefaultChangesMoveThePrototypeValue)
{
    RecordingComponent component;
    // Moves the value away from its default so that the checks below can tell the two apart.
    component.setParameterValue (0, 0.3f);
    component.events.clear();

    // A new default passes the same veto hook as a new value, but afterwards only the default hook
    // runs, with no "about" or "change" line.
    EXPECT_TRUE (component.setParameterDefaultValue (0, 0.7f));
    EXPECT_EQ (component.events, (Events{ "requested 0 0.7", "default 0 0.7" }));
    EXPECT_FLOAT_EQ (component.getParameterValue (0), 0.3f);
    EXPECT_FLOAT_EQ (component.getParameterDefaultValue (0), 0.7f);
    EXPECT_FLOAT_EQ (component.getProgram().getParameter (0).getDefaultValue(), 0.7f);
    // The prototype holds the component's default as its own value. That is why it moves to 0.7
    // here and counts as modified, while the current value stays 0.3.
    EXPECT_FLOAT_EQ (component.getPrototypeProgram().getParameterValue (0), 0.7f);
    EXPECT_TRUE (component.getPrototypeProgram().isModified());

    component.refusedValue = 0.1f;
    EXPECT_FALSE (component.setParameterDefaultValue (0, 0.1f));
    EXPECT_FLOAT_EQ (component.getParameterDefaultValue (0), 0.7f);

    // A read-only current program keeps its default; the prototype still moves.
    component.getProgram().setReadOnly (true);
    // The call still succeeds, and from here on the two programs disagree: 0.7 in the current one,
    // 0.9 in the prototype, which is the one the component reports.
    EXPECT_TRUE (component.setParameterDefaultValue (0, 0.9f));
    EXPECT_FLOAT_EQ (component.getProgram().getParameter (0).getDefaultValue(), 0.7f);
    EXPECT_FLOAT_EQ (component.getParameterDefaultValue (0), 0.9f);
}

TEST (ProgrammableComponent, MetadataChangesPassLockAndVeto)
{
    RecordingComponent component;
    RecordingListener listener (component.events);
    component.addParameterChangeListener (&listener);

    // Metadata has no "about" step: the veto hook is followed directly by the change hook and the
    // listener.
    Result result = component.setMetadataValue ("Mode", Variant ("B"));
    EXPECT_TRUE (result.isOk());
    EXPECT_EQ (result.getMessage().toStdString(), "OK");
    EXPECT_EQ (component.events,
               (Events{ "metadata requested Mode", "metadata change Mode B", "listener metadata Mode" }));
    EXPECT_EQ (component.getMetadataValue ("Mode").stringValue().toStdString(), "B");
    EXPECT_TRUE (component.getProgram().isModified());

    component.refusedMode = "C";
    component.events.clear();
    result = component.setMetadataValue ("Mode", Variant ("C"));
    // The text returned by the veto hook reaches the caller unchanged, and the stored value stays
    // "B".
    EXPECT_EQ (result.getMessage().toStdString(), "Mode not available");
    EXPECT_EQ (component.events, (Events{ "metadata requested Mode" }));
    EXPECT_EQ (component.getMetadataValue ("Mode").stringValue().toStdString(), "B");
    EXPECT_FALSE (component.isMetadataValueChangeAllowed ("Mode", Variant ("C")).isOk());

    // The lock is tested before the veto, so "D" fails with the component's own message and no
    // hook runs.
    component.setMetadataFlags ("Mode", ParametricComponent::lockedFlag);
    component.events.clear();
    result = component.setMetadataValue ("Mode", Variant ("D"));
    EXPECT_FALSE (result.isOk());
    EXPECT_EQ (result.getMessage().toStdString(), "Metadata locked");
    EXPECT_EQ (result.getCode(), 0);
    EXPECT_TRUE (component.events.empty());
}

TEST (ProgrammableComponent, SetProgramWithAndWithoutNotify)
{
    // The order differs from that of the component, where "Level" is 0 and "Mix" is 2, and two
    // names are unknown to it. Values must therefore be matched by name.
    Program source ("Preset", 3, String());
    source.registerParameter (0, "Mix", 0.9f, Range<float>{}, String(), false, 1);
    source.registerParameter (1, "Unknown", 0.1f, Range<float>{}, String(), false, 1);
    source.registerParameter (2, "Level", 0.3f, Range<float>{}, String(), false, 1);
    source.registerMetadata ("Mode", Variant ("S"));
    source.registerMetadata ("Other", Variant ("O"));

    {
        RecordingComponent component;
        RecordingListener listener (component.events);
        component.addParameterChangeListener (&listener);
        component.setProgram (source, true);
        // With notify the changes follow the order of the source, so "Mix" at index 2 comes first.
        // Each one takes the full path with veto and listener. "Drive" is not in the source, so it
        // has no line and keeps 0.4.
        EXPECT_EQ (component.events,
                   (Events{ "requested 2 0.9", "about 2 0.9", "change 2 0.9", "listener 2 0.9", "requested 0 0.3",
                            "about 0 0.3", "change 0 0.3", "listener 0 0.3", "metadata requested Mode",
                            "metadata change Mode S", "listener metadata Mode" }));
        EXPECT_FLOAT_EQ (component.getParameterValue (1), 0.4f);
    }
    {
        // Without notify: the values are copied, then the whole program is re-applied, without
        // tests or listeners.
        RecordingComponent component;
        RecordingListener listener (component.events);
        component.addParameterChangeListener (&listener);
        // The lock shows that this path does not test it: "Level" still takes 0.3 from the source.
        component.setParameterFlags (0, ParametricComponent::lockedFlag);
        component.setProgram (source, false);
        // Now the lines follow the component's own indices, and "Drive" is among them although its
        // value did not change.
        EXPECT_EQ (component.events,
                   (Events{ "change 0 0.3", "change 1 0.4", "change 2 0.9", "metadata change Mode S" }));
        EXPECT_FLOAT_EQ (component.getParameterValue (0), 0.3f);
        EXPECT_EQ (component.getMetadataValue ("Mode").stringValue().toStdString(), "S");

        component.events.clear();
        // Takes the same quiet path with the prototype's values, so it also puts the locked
        // "Level" back to 0.2.
        component.resetToPrototypeProgram();
        EXPECT_EQ (component.events,
                   (Events{ "change 0 0.2", "change 1 0.4", "change 2 0.6", "metadata change Mode A" }));
    }
}

TEST (ProgrammableComponent, CurrentValuesBecomeDefaultsOfBothPrograms)
{
    RecordingComponent component;
    component.setParameterValue (0, 0.8f);
    component.setMetadataValue ("Mode", Variant ("Q"));
    component.events.clear();

    // Copies the current values into the defaults of both programs and into the values of the
    // prototype, then clears both modified flags. The hook comes last, so it already sees the
    // finished state.
    component.setCurrentParametersAsDefaultValue();
    EXPECT_EQ (component.events.back(), "set as default");
    EXPECT_FALSE (component.getProgram().isModified());
    EXPECT_FALSE (component.getPrototypeProgram().isModified());
    EXPECT_FLOAT_EQ (component.getParameterDefaultValue (0), 0.8f);
    EXPECT_FLOAT_EQ (component.getPrototypeProgram().getParameterValue (0), 0.8f);
    EXPECT_EQ (component.getPrototypeProgram().getMetadataValue ("Mode").stringValue().toStdString(), "Q");
    EXPECT_FLOAT_EQ (component.getProgram().getParameter (0).getDefaultValue(), 0.8f);

    component.setParameterValue (0, 0.1f);
    component.reloadProgram();
    component.resetToPrototypeProgram();
    // The reset gives 0.8, not the 0.2 from the constructor, because the prototype took over the
    // current values above.
    EXPECT_FLOAT_EQ (component.getParameterValue (0), 0.8f);
}

TEST (ProgrammableComponent, TypedMetadataReadsFallBackOnAnotherType)
{
    RecordingComponent component;
    component.registerMetadata ("Enabled", Variant (true));
    component.registerMetadata ("Slot", Variant (2));
    // Reading straight into the program replaces the registered types: "Enabled" becomes an
    // integer, "Slot" a string and "Mode" a boolean.
    ASSERT_TRUE (component.getProgram()
                     .fromJSON (
                         []
                         {
                             Variant json (Variant::Type::Object);
                             // The name and the parameter array are there because fromJSON
                             // examines both before it gets to the metadata. An empty array leaves
                             // the parameters as they are.
                             json.objectValue().set ("Name", Variant ("P"));
                             json.objectValue().set ("Parameters", Variant (Variant::Type::Array));
                             Variant metadata (Variant::Type::Object);
                             metadata.objectValue().set ("Enabled", Variant (1));
                             metadata.objectValue().set ("Slot", Variant ("two"));
                             metadata.objectValue().set ("Mode", Variant (false));
                             json.objectValue().set ("Metadata", metadata);
                             return json;
                         }())
                     .isOk());
    // The fallback is false so that a conversion of the stored 1 to true would show up.
    EXPECT_FALSE (component.getMetadataBoolValue ("Enabled", false));
    EXPECT_EQ (component.getMetadataIntValue ("Slot", 2), 2);
    EXPECT_DOUBLE_EQ (component.getMetadataDoubleValue ("Slot", 1.5), 1.5);
    EXPECT_EQ (component.getMetadataStringValue ("Mode", "A").toStdString(), "A");
    // A name that was never registered is treated like a wrong type and gives the fallback.
    EXPECT_EQ (component.getMetadataStringValue ("Not registered", "x").toStdString(), "x");
    // An integer may replace the string held now, and after that the typed read returns the stored
    // 5 instead of its fallback.
    component.setMetadataValue ("Slot", Variant (5));
    EXPECT_EQ (component.getMetadataIntValue ("Slot", 2), 5);
}

TEST (ProgrammableComponent, ValueChangesAllocateNothing)
{
    // The path a MIDI-bound parameter takes on the audio thread, with a listener registered.
    struct Silent : ProgrammableComponent::ParameterChangeListener
    {
        // Just a counter: a listener that recorded text would allocate and spoil the measurement.
        int calls = 0;
        void onComponentParameterValueChanged (ProgrammableComponent&, int, float) override { ++calls; }
        void onComponentMetadataValueChanged (ProgrammableComponent&, const String&, const Variant&) override {}
    } listener;
    // A plain component for the same reason. Only index 1 is registered; 0 and 2 keep their
    // starting state and are still set in the loop.
    ProgrammableComponent component ("Plain", 3);
    component.registerParameter (1, "Drive", 0.4f,
                                 Range<float>{ 20.0f, 20000.0f, Vantor::linearScale, 0.0f, 0.0f, true, true });
    component.addParameterChangeListener (&listener);

    // Opened after the setup, so that allocations made by registering the parameter and adding the
    // listener are not counted.
    tessivar::test::AllocationScope scope;
    // i % 3 goes through all three parameters, and i / 100 stays between 0 and 0.99, so no value
    // is refused or clamped.
    for (int i = 0; i < 100; ++i)
    {
        component.setParameterValue (i % 3, static_cast<float> (i) / 100.0f);
        component.refreshParameterValue (i % 3, true, true);
        component.setParameterValueInRange (1, 500.0f);
    }
    EXPECT_EQ (scope.count(), 0u);
    // Three calls in each of the 100 rounds. This shows that the listener really ran, also when
    // 500 is set again unchanged, so the zero above is not the result of calls that were skipped.
    EXPECT_EQ (listener.calls, 300);
}

} // namespace ProgrammableComponentTestFile
