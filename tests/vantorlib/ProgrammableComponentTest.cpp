#include "VantorLib/core/ProgrammableComponent.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ProgrammableComponentTestFile
{

using namespace VantorLib;

namespace
{
std::string text (const String& s)
{
    return s.isNull() ? std::string ("<null>") : std::string (s.toUTF8());
}

std::string describe (const Variant& v)
{
    switch (v.getType())
    {
    case Variant::typeInt:
        return std::to_string (v.getInt());
    case Variant::typeString:
        return text (v.getString());
    case Variant::typeBool:
        return v.getBool() ? "true" : "false";
    default:
        return "null";
    }
}

/** Logs every hook and can refuse changes. */
class Recorder : public ProgrammableComponent
{
public:
    Recorder() : ProgrammableComponent ("Boost", 3)
    {
        registerParameter (0, "Status", 1.0f, Range<float>());
        registerParameter (1, "Gain", 0.5f, Range<float> (-12.0f, 12.0f));
        registerParameter (2, "Tone", 0.25f, Range<float> (0.0f, 20.0f, bentScale, 9.0f));
        registerMetadata ("Mode", Variant (1));
        registerMetadata ("Cab", Variant ("A"));
        reloadProgram();
        log.clear();
    }

    std::vector<std::string> log;
    int refuseIndex = -1;
    bool refuseMetadata = false;

protected:
    bool onParameterValueChangeRequested (int index, float value) override
    {
        log.push_back ("request " + std::to_string (index) + " " + std::to_string (value));
        return index != refuseIndex;
    }
    Result onMetadataValueChangeRequested (const String& name, const Variant&) override
    {
        log.push_back ("request " + text (name));
        if (refuseMetadata)
            return Result (false, 42, String ("Not now"));
        return Result::OK;
    }
    void onParameterValueAboutToChange (int index, float) override
    {
        log.push_back ("about " + std::to_string (index));
    }
    void onParameterValueChange (int index, float value) override
    {
        log.push_back ("change " + std::to_string (index) + " " + std::to_string (value));
    }
    void onParameterDefaultValueChange (int index, float) override
    {
        log.push_back ("default " + std::to_string (index));
    }
    void onParameterRangeChange (int index, const Range<float>&) override
    {
        log.push_back ("range " + std::to_string (index));
    }
    void onCurrentParametersSetAsDefaultValue() override { log.push_back ("made default"); }
    void onMetadataValueChange (const String& name, const Variant& value) override
    {
        log.push_back ("meta " + text (name) + " " + describe (value));
    }
};

struct Listener : ProgrammableComponent::ParameterChangeListener
{
    void parameterValueChanged (ProgrammableComponent*, int index, float) override
    {
        heard.push_back ("p" + std::to_string (index));
    }
    void metadataValueChanged (ProgrammableComponent*, const String& name, const Variant&) override
    {
        heard.push_back ("m" + text (name));
    }
    std::vector<std::string> heard;
};

std::string value (float v)
{
    return std::to_string (v);
}
} // namespace

TEST (VantorLibProgrammableComponent, RegistrationReachesBothProgramsAndReloadReportsEveryValue)
{
    Recorder component;
    EXPECT_EQ (text (component.getName()), "Boost");
    EXPECT_EQ (text (component.getProgram().getName()), "Default");
    EXPECT_EQ (text (component.getProgram().getModel()), "Boost");
    EXPECT_EQ (text (component.getPrototypeProgram().getModel()), "Boost");
    EXPECT_EQ (text (component.getParameterName (1)), "Gain");
    EXPECT_EQ (component.getParameterDefaultValue (2), 0.25f);
    EXPECT_EQ (component.getParameterRange (1).min, -12.0f);
    EXPECT_EQ (component.getParameterValueInRange (1), 0.0f);
    EXPECT_NEAR (component.getParameterValueInRange (2), 20.0f * 0.25f / (9.0f - 8.0f * 0.25f), 1.0e-5f);

    component.reloadProgram();
    std::vector<std::string> expected = { "change 0 " + value (1.0f), "change 1 " + value (0.5f),
                                          "change 2 " + value (0.25f) };
    for (const auto& entry : component.getMetadata())
        expected.push_back ("meta " + text (entry.key) + " " + describe (entry.value.value));
    EXPECT_EQ (component.log, expected);
    EXPECT_FALSE (component.getProgram().isModified());
}

TEST (VantorLibProgrammableComponent, SetParameterValueRunsTheHooksInOrder)
{
    Recorder component;
    Listener listener;
    component.addParameterChangeListener (&listener);
    component.addParameterChangeListener (&listener); // once only

    EXPECT_TRUE (component.setParameterValue (1, 0.75f));
    EXPECT_EQ (component.log,
               (std::vector<std::string>{ "request 1 " + value (0.75f), "about 1", "change 1 " + value (0.75f) }));
    EXPECT_EQ (listener.heard, std::vector<std::string>{ "p1" });
    EXPECT_EQ (component.getParameterValue (1), 0.75f);
    EXPECT_TRUE (component.getProgram().isModified());
    EXPECT_FALSE (component.getPrototypeProgram().isModified());
    EXPECT_EQ (component.getPrototypeProgram().getParameter (1)->getValue(), 0.5f);

    // The same value again: hooks and listeners run, the modified flag is left as it was.
    component.getProgram().setModified (false);
    component.log.clear();
    EXPECT_TRUE (component.setParameterValue (1, 0.75f));
    EXPECT_EQ (component.log.size(), 3u);
    EXPECT_EQ (listener.heard.size(), 2u);
    EXPECT_FALSE (component.getProgram().isModified());

    // A NaN is stored and marks the program.
    EXPECT_TRUE (component.setParameterValue (1, NAN));
    EXPECT_TRUE (std::isnan (component.getParameterValue (1)));
    EXPECT_TRUE (component.getProgram().isModified());

    // A veto stops everything after the request.
    component.refuseIndex = 2;
    component.log.clear();
    EXPECT_FALSE (component.setParameterValue (2, 0.9f));
    EXPECT_EQ (component.log, std::vector<std::string>{ "request 2 " + value (0.9f) });
    EXPECT_EQ (component.getParameterValue (2), 0.25f);

    // In range: at or beyond the ends exactly 0 and 1, whatever the curve.
    component.refuseIndex = -1;
    EXPECT_TRUE (component.setParameterValueInRange (2, 30.0f));
    EXPECT_EQ (component.getParameterValue (2), 1.0f);
    EXPECT_TRUE (component.setParameterValueInRange (2, 0.0f));
    EXPECT_EQ (component.getParameterValue (2), 0.0f);
    EXPECT_TRUE (component.setParameterValueInRange (2, 2.0f));
    EXPECT_NEAR (component.getParameterValue (2), 0.5f, 1.0e-6f);

    component.removeParameterChangeListener (&listener);
    const auto heard = listener.heard.size();
    component.setParameterValue (0, 0.0f);
    EXPECT_EQ (listener.heard.size(), heard);
}

TEST (VantorLibProgrammableComponent, LockRefusesValuesButNotForcedRefreshOrDefaults)
{
    Recorder component;
    Listener listener;
    component.addParameterChangeListener (&listener);

    component.setParameterFlags (1, 4);
    component.setParameterFlags (1, 2);
    EXPECT_EQ (component.getParameterFlags (1), 6u);
    EXPECT_EQ (component.getProgram().getParameter (1)->getFlags(), 6u);

    EXPECT_FALSE (component.setParameterValue (1, 0.9f));
    EXPECT_TRUE (component.log.empty());
    EXPECT_EQ (component.getParameterValue (1), 0.5f);

    EXPECT_FALSE (component.refreshParameterValue (1, false, true));
    EXPECT_TRUE (component.log.empty());

    EXPECT_TRUE (component.refreshParameterValue (1, true, false));
    EXPECT_EQ (component.log, (std::vector<std::string>{ "about 1", "change 1 " + value (0.5f) }));
    EXPECT_TRUE (listener.heard.empty());
    EXPECT_TRUE (component.refreshParameterValue (1, true, true));
    EXPECT_EQ (listener.heard, std::vector<std::string>{ "p1" });
    EXPECT_FALSE (component.getProgram().isModified());

    component.log.clear();
    EXPECT_TRUE (component.setParameterDefaultValue (1, 0.8f));
    EXPECT_EQ (component.log, (std::vector<std::string>{ "request 1 " + value (0.8f), "default 1" }));
    EXPECT_EQ (component.getParameterDefaultValue (1), 0.8f);
    EXPECT_EQ (component.getProgram().getParameter (1)->defaultValue, 0.8f);
    EXPECT_EQ (component.getPrototypeProgram().getParameter (1)->getValue(), 0.8f);
    EXPECT_TRUE (component.getPrototypeProgram().isModified());
    EXPECT_EQ (component.getParameterValue (1), 0.5f);

    // An unlocked parameter refreshes through the veto unless forced.
    component.refuseIndex = 2;
    EXPECT_FALSE (component.refreshParameterValue (2, false, true));
    EXPECT_TRUE (component.refreshParameterValue (2, true, true));
    EXPECT_FALSE (component.setParameterDefaultValue (2, 0.1f));
    EXPECT_EQ (component.getParameterDefaultValue (2), 0.25f);
}

TEST (VantorLibProgrammableComponent, MetadataLockVetoAndListeners)
{
    Recorder component;
    Listener listener;
    component.addParameterChangeListener (&listener);

    Result r = component.setMetadataValue ("Mode", Variant (2));
    EXPECT_TRUE (r.isOk());
    EXPECT_EQ (component.getMetadataValue ("Mode").getInt(), 2);
    EXPECT_EQ (component.log, (std::vector<std::string>{ "request Mode", "meta Mode 2" }));
    EXPECT_EQ (listener.heard, std::vector<std::string>{ "mMode" });
    EXPECT_TRUE (component.getProgram().isModified());

    component.refuseMetadata = true;
    component.log.clear();
    r = component.setMetadataValue ("Mode", Variant (3));
    EXPECT_FALSE (r.isOk());
    EXPECT_EQ (r.getCode(), 42);
    EXPECT_EQ (text (r.getMessage()), "Not now");
    EXPECT_EQ (component.getMetadataValue ("Mode").getInt(), 2);
    EXPECT_EQ (component.log, std::vector<std::string>{ "request Mode" });

    component.setMetadataFlags ("Mode", 4);
    component.setMetadataFlags ("Mode", 1);
    EXPECT_EQ (component.getMetadataFlags ("Mode"), 5u);
    component.refuseMetadata = false;
    component.log.clear();
    r = component.setMetadataValue ("Mode", Variant (3));
    EXPECT_FALSE (r.isOk());
    EXPECT_EQ (r.getCode(), 0);
    EXPECT_EQ (text (r.getMessage()), "Metadata locked");
    EXPECT_TRUE (component.log.empty());
    EXPECT_EQ (component.getMetadataValue ("Mode").getInt(), 2);
    EXPECT_EQ (listener.heard.size(), 1u);
}

TEST (VantorLibProgrammableComponent, BadIndicesAndUnknownNamesAreRefusedSafely)
{
    Recorder component;
    for (int index : { -1, 3, 1000 })
    {
        EXPECT_FALSE (component.setParameterValue (index, 0.1f));
        EXPECT_FALSE (component.refreshParameterValue (index, true, true));
        EXPECT_FALSE (component.setParameterValueInRange (index, 0.1f));
        EXPECT_FALSE (component.setParameterDefaultValue (index, 0.1f));
        component.setParameterFlags (index, 4);
        component.setParameterRange (index, Range<float> (1.0f, 2.0f));
        component.registerParameter (index, "X", 0.1f, Range<float>());
        EXPECT_TRUE (component.getParameterName (index).isNull());
        EXPECT_EQ (component.getParameterValue (index), 0.0f);
        EXPECT_EQ (component.getParameterDefaultValue (index), 0.0f);
        EXPECT_EQ (component.getParameterFlags (index), 0u);
        EXPECT_EQ (component.getParameterRange (index).max, 1.0f);
        EXPECT_EQ (component.getParameterValueInRange (index), 0.0f);
    }
    EXPECT_TRUE (component.log.empty());
    EXPECT_EQ (component.getNumParameters(), 3);

    const Result r = component.setMetadataValue ("Unknown", Variant (1));
    EXPECT_FALSE (r.isOk());
    EXPECT_TRUE (component.getMetadataValue ("Unknown").isNull());
    EXPECT_TRUE (component.getMetadataValue (String()).isNull());
    EXPECT_EQ (component.getMetadataFlags ("Unknown"), 0u);
    component.setMetadataFlags ("Unknown", 4);
    EXPECT_TRUE (component.log.empty());
    EXPECT_EQ (component.getMetadata().size(), 2);
}

TEST (VantorLibProgrammableComponent, RangeChangesReachBothPrograms)
{
    Recorder component;
    component.setParameterRange (1, Range<float> (0.0f, 100.0f, bentScale, 9.0f));
    EXPECT_EQ (component.log, std::vector<std::string>{ "range 1" });
    EXPECT_EQ (component.getProgram().getParameter (1)->range.max, 100.0f);
    EXPECT_EQ (component.getParameterRange (1).max, 100.0f);
    EXPECT_NEAR (component.getParameterValueInRange (1), 10.0f, 1.0e-4f); // bend 9 of 0.5 is 0.1
}

TEST (VantorLibProgrammableComponent, SetCurrentParametersAsDefaultValue)
{
    Recorder component;
    component.setParameterValue (1, 0.9f);
    component.setMetadataValue ("Cab", Variant ("B"));
    component.log.clear();

    component.setCurrentParametersAsDefaultValue();
    EXPECT_EQ (component.log, std::vector<std::string>{ "made default" }); // no value hooks
    EXPECT_FALSE (component.getProgram().isModified());
    EXPECT_EQ (component.getProgram().getParameter (1)->defaultValue, 0.9f);
    EXPECT_EQ (component.getParameterDefaultValue (1), 0.9f);
    EXPECT_EQ (component.getPrototypeProgram().getParameter (1)->getValue(), 0.9f);
    EXPECT_EQ (text (component.getPrototypeProgram().getMetadataEntry ("Cab")->defaultValue.getString()), "B");
    EXPECT_EQ (text (component.getPrototypeProgram().getMetadataEntry ("Cab")->value.getString()), "B");
    EXPECT_FALSE (component.getPrototypeProgram().isModified());

    // Read-only programs keep their defaults; the prototype still resets its values to its defaults.
    component.getProgram().setReadOnly (true);
    component.getPrototypeProgram().setReadOnly (true);
    component.setParameterValue (1, 0.1f);
    component.getPrototypeProgram().setParameterValue (2, 0.6f);
    component.setCurrentParametersAsDefaultValue();
    EXPECT_EQ (component.getProgram().getParameter (1)->defaultValue, 0.9f);
    EXPECT_TRUE (component.getProgram().isModified());
    EXPECT_EQ (component.getParameterDefaultValue (1), 0.9f);
    EXPECT_EQ (component.getPrototypeProgram().getParameter (2)->getValue(), 0.25f);
    EXPECT_FALSE (component.getPrototypeProgram().isModified());
}

TEST (VantorLibProgrammableComponent, SetProgramMatchesByName)
{
    Recorder component;
    Listener listener;
    component.addParameterChangeListener (&listener);

    Program other ("Other", 3, "Elsewhere");
    other.registerParameter (0, "Tone", 0.75f, Range<float>());
    other.registerParameter (1, "Unknown", 0.1f, Range<float>());
    other.registerParameter (2, "Status", 0.0f, Range<float>());
    other.registerMetadata ("Cab", Variant ("C"));
    other.registerMetadata ("Extra", Variant (9));

    // Without notification: stored straight in, then every value reported by the reload.
    component.setProgram (other, false);
    EXPECT_EQ (component.getParameterValue (0), 0.0f);
    EXPECT_EQ (component.getParameterValue (1), 0.5f); // "Gain" is not in the other program
    EXPECT_EQ (component.getParameterValue (2), 0.75f);
    EXPECT_EQ (text (component.getMetadataValue ("Cab").getString()), "C");
    EXPECT_TRUE (component.getMetadataValue ("Extra").isNull());
    EXPECT_TRUE (component.getProgram().isModified());
    EXPECT_TRUE (listener.heard.empty());
    ASSERT_GE (component.log.size(), 3u);
    EXPECT_EQ (component.log[0], "change 0 " + value (0.0f));
    EXPECT_EQ (component.log[1], "change 1 " + value (0.5f));
    EXPECT_EQ (component.log[2], "change 2 " + value (0.75f));
    EXPECT_EQ (component.log.size(), 5u);

    // Back to the prototype's values.
    component.getProgram().setModified (false);
    component.resetToPrototypeProgram();
    EXPECT_EQ (component.getParameterValue (0), 1.0f);
    EXPECT_EQ (component.getParameterValue (2), 0.25f);
    EXPECT_EQ (text (component.getMetadataValue ("Cab").getString()), "A");
    EXPECT_TRUE (component.getProgram().isModified());

    // With notification: through the vetoes, locks, hooks and listeners, parameters first.
    component.setParameterFlags (0, 4);
    component.refuseIndex = 2;
    component.log.clear();
    component.setProgram (other, true);
    EXPECT_EQ (component.getParameterValue (0), 1.0f);  // locked
    EXPECT_EQ (component.getParameterValue (2), 0.25f); // refused
    EXPECT_EQ (text (component.getMetadataValue ("Cab").getString()), "C");
    EXPECT_EQ (listener.heard, std::vector<std::string>{ "mCab" });
    EXPECT_EQ (component.log, (std::vector<std::string>{ "request 2 " + value (0.75f), "request Cab", "meta Cab C" }));
}

TEST (VantorLibProgrammableComponent, ValueChangesAllocateNothing)
{
    struct Counter : ProgrammableComponent::ParameterChangeListener
    {
        void parameterValueChanged (ProgrammableComponent*, int, float) override { ++count; }
        void metadataValueChanged (ProgrammableComponent*, const String&, const Variant&) override {}
        int count = 0;
    };

    ProgrammableComponent component ("Plain", 4);
    component.registerParameter (3, "Time", 0.5f, Range<float> (0.0f, 20.0f, sShapedScale, 9.0f));
    Counter counter;
    component.addParameterChangeListener (&counter);

    tessivar::test::AllocationScope scope;
    for (int i = 0; i < 4; ++i)
    {
        component.setParameterValue (i, 0.1f * static_cast<float> (i));
        component.refreshParameterValue (i, true, true);
        component.setParameterValueInRange (i, 0.3f);
        (void)component.getParameterValueInRange (i);
    }
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_EQ (counter.count, 12);
}

} // namespace ProgrammableComponentTestFile
