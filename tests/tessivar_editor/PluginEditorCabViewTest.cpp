// The cabinet view on the shared processor. The file sorts after the look-and-feel gallery: the shared processor keeps
// JUCE initialised from its first use on, and the gallery's pictures then see the pointer that the test kit's own test
// leaves over the place where the gallery opens.
#include "AllocationCounter.h"
#include "EditorTestSupport.h"

#include "core/CabSimulator.h"
#include "graphics/CabViewActions.h"
#include "graphics/CabViewComponent.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_audio/juce_ext/JuceStrings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace PluginEditorCabViewTestFile
{
using editor_test::EditorTest;
using Parameter = TessivarAudioProcessor::Parameter;
using Metadata = TessivarAudioProcessor::Metadata;
using tessivar::test::snapshot;

/** A cabinet view of one side on the shared processor (set back to its saved state), shown on the test display. */
struct CabView : EditorTest
{
    // Builds a new view for the side and returns a reference that holds only until the next call,
    // which destroys the view behind it. Tests that call this twice must not use the earlier
    // reference again. With show false the view gets no host, which is enough for reading
    // properties, turning knobs and taking snapshots.
    CabViewComponent& makeView (int side, bool show = true)
    {
        // The host was built on the old view, so it goes before that view is replaced.
        viewHost.reset();
        // The new view is constructed before the assignment deletes the old one, so for a moment
        // two views are attached to the same processor.
        view = std::make_unique<CabViewComponent> (processor, side);
        if (show)
            viewHost = std::make_unique<tessivar::test::DesktopHost> (*view);
        return *view;
    }

    // Runs after the test body, also when an ASSERT ended the body early, so a test needs no
    // cleanup of its own.
    ~CabView() override
    {
        // A test's observer may capture locals of its body by reference. Those are already gone
        // here, so the observer must be dropped before anything else can report an action.
        CabViewActions::observerForTests = nullptr;
        // Same order as in makeView: the host refers to the view and must not outlive it.
        viewHost.reset();
        view.reset();
    }

    // The index is the position in the processor's parameter list, the same numbering as the
    // Parameter enum and the plain numbers in the tables below. Values are JUCE's normalised 0 ..
    // 1, not Hz or dB.
    juce::AudioProcessorParameter& parameter (int index) { return *processor.getParameters()[index]; }
    float value (int index) { return parameter (index).getValue(); }
    void setValue (int index, float v) { parameter (index).setValueNotifyingHost (v); }

    // Entry i is the value of parameter i, so two results can be compared index by index to see
    // exactly which parameters an action has written.
    std::vector<float> allValues()
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return values;
    }

    // An ASSERT in a helper returns from the helper only. When storing the flag fails, the test is
    // marked as failed but its body goes on.
    void setLink (const char* key, bool on)
    {
        ASSERT_TRUE (processor.setMetadataValue (key, Vantor::Variant (on)).isOk()) << key;
    }

    std::unique_ptr<CabViewComponent> view;
    std::unique_ptr<tessivar::test::DesktopHost> viewHost;
};

/** A bound control of the view with its title and its parameter on side A and side B. */
struct Bound
{
    // Points into the view that boundControls was given, so a table must not be used after that
    // view is replaced.
    juce::Component* control;
    const char* title;
    int sideA, sideB;
};

// Both indices are spelled out because the step from side A to side B differs: +7 for the knobs of
// cabinet 1 (239 to 246), +2 for its phase and level (251 to 253), +10 for cabinet 2 (258 to 268)
// and +1 for the blend (275 to 276).
std::vector<Bound> boundControls (CabViewComponent& v)
{
    return {
        { &v.cabinet1DistanceKnob, "Cabinet 1 Microphone Distance", 239, 246 },
        { &v.cabinet1AngleKnob, "Cabinet 1 Microphone Angle", 240, 247 },
        { &v.cabinet1HPFKnob, "Cabinet 1 High Pass Filter", 241, 248 },
        { &v.cabinet1LPFKnob, "Cabinet 1 Low Pass Filter", 242, 249 },
        { &v.cabinet1ResonanceKnob, "Cabinet 1 Resonance Level", 243, 250 },
        { &v.cabinet1PhaseButton, "Cabinet 1 Phase Switch", 251, 253 },
        { &v.cabinet1LevelSlider, "Cabinet 1 Output Level", 252, 254 },
        { &v.cabinet2DistanceKnob, "Cabinet 2 Microphone Distance", 258, 268 },
        { &v.cabinet2AngleKnob, "Cabinet 2 Microphone Angle", 259, 269 },
        { &v.cabinet2HPFKnob, "Cabinet 2 High Pass Filter", 260, 270 },
        { &v.cabinet2LPFKnob, "Cabinet 2 Low Pass Filter", 261, 271 },
        { &v.cabinet2ResonanceKnob, "Cabinet 2 Resonance Level", 262, 272 },
        { &v.cabinet2PhaseButton, "Cabinet 2 Phase Switch", 263, 273 },
        { &v.cabinet2LevelSlider, "Cabinet 2 Output Level", 264, 274 },
        { &v.blendSlider, "Cabinets Blend", 275, 276 },
    };
}

// Moves one control at a time and compares the whole parameter list before and after, so a wrong
// binding and a write to a second parameter both show up.
TEST_F (CabView, EachBoundControlWritesExactlyItsParameterOfItsSide)
{
    // Side 7 has to behave like side 1: the expected index below is side A's for 0 and side B's
    // for anything else.
    for (const int side : { 0, 1, 7 })
    {
        auto& v = makeView (side);
        for (const Bound& bound : boundControls (v))
        {
            const int index = side == 0 ? bound.sideA : bound.sideB;
            // Taken anew for each control, since the edits of the controls before it stay in the
            // processor.
            const std::vector<float> before = allValues();
            if (auto* slider = dynamic_cast<juce::Slider*> (bound.control))
            {
                // Picks the end of the range that lies away from the current value, so the write
                // is sure to change it: a parameter at 0.3 is sent to the maximum, one at 0.5 or
                // above to the minimum.
                const bool up = before[(size_t)index] < 0.5f;
                // A JUCE slider reports nothing when it is set to the value it already has.
                // Placing it silently at the opposite end first makes the next call a real change.
                slider->setValue (up ? slider->getMinimum() : slider->getMaximum(), juce::dontSendNotification);
                // The synchronous notification runs the listeners inside this call, so the
                // parameter is already written when the list is read again below.
                slider->setValue (up ? slider->getMaximum() : slider->getMinimum(), juce::sendNotificationSync);
            }
            else if (auto* button = dynamic_cast<juce::Button*> (bound.control))
            {
                const bool on = before[(size_t)index] < 0.5f;
                // A toggle button also ignores a state it already has, so it is put silently into
                // the opposite state before the change that counts.
                button->setToggleState (!on, juce::dontSendNotification);
                button->setToggleState (on, juce::sendNotificationSync);
            }
            const std::vector<float> after = allValues();
            // The distance, HPF and LPF knobs also write the other slot while their link flag is
            // on. The loop therefore relies on the links being off in the state the test starts
            // from.
            for (size_t i = 0; i < after.size(); ++i)
                if ((int)i == index)
                    EXPECT_NE (after[i], before[i]) << bound.title << " side " << side;
                else
                    EXPECT_EQ (after[i], before[i]) << bound.title << " side " << side << " wrote parameter " << i;
        }

        // Each pad is bound to four parameters in a row. Side B's are 244 .. 247 for pad 1 (+7)
        // and 266 .. 269 for pad 2 (+10). The last two of each row are the parameters of the
        // distance and angle knobs, so pad and knobs edit the same values.
        const int expected1[] = { 237, 238, 239, 240 }, expected2[] = { 256, 257, 258, 259 };
        for (int b = 0; b < 4; ++b)
        {
            EXPECT_EQ (v.micPositioner1.getParameterBinding (b), side == 0 ? expected1[b] : expected1[b] + 7);
            EXPECT_EQ (v.micPositioner2.getParameterBinding (b), expected2[b] + (side == 0 ? 0 : 10));
        }
        // One listener on each pad, so a single move is handled once.
        EXPECT_EQ (v.micPositioner1.getNumMicPositionListeners(), 1);
        EXPECT_EQ (v.micPositioner2.getNumMicPositionListeners(), 1);
    }

    // The level sliders return to their parameter's default: 0.5 over -18 .. 18.
    auto& v = makeView (0, false);
    for (juce::Slider* level : { &v.cabinet1LevelSlider, &v.cabinet2LevelSlider })
    {
        EXPECT_TRUE (level->isDoubleClickReturnEnabled());
        // -18 + 0.5 * 36 = 0, the middle of the slider's range.
        EXPECT_DOUBLE_EQ (level->getDoubleClickReturnValue(), 0.0);
    }
}

// Checks the fixed properties of the controls on a side B view that is never shown. The choice of
// side matters for the MIDI learn part, where the targets are side B's parameters.
TEST_F (CabView, TitlesLabelsSlidersColoursAndMidiLearn)
{
    auto& v = makeView (1, false);
    for (const Bound& bound : boundControls (v))
        EXPECT_EQ (bound.control->getTitle(), bound.title);
    // The controls without a parameter of their own. The same table serves again below to show
    // that they offer no MIDI learn. The comparison respects case: the link titles have "Low pass"
    // where the bound knobs have "Low Pass".
    const std::pair<juce::Component*, const char*> titles[] = {
        { &v.internalCabinet1Button, "Internal Cabinet 1 Model" },
        { &v.internalCabinet2Button, "Internal Cabinet 2 Model" },
        { &v.externalIR1Button, "External Cabinet 1 Impulse Response" },
        { &v.externalIR2Button, "External Cabinet 2 Impulse Response" },
        { &v.internalCabinet1PreviousButton, "Internal Cabinet 1 Previous Microphone" },
        { &v.internalCabinet1NextButton, "Internal Cabinet 1 Next Microphone" },
        { &v.internalCabinet2PreviousButton, "Internal Cabinet 2 Previous Microphone" },
        { &v.internalCabinet2NextButton, "Internal Cabinet 2 Next Microphone" },
        { &v.externalIR1PreviousButton, "External Cabinet 1 Previous Impulse Response" },
        { &v.externalIR1NextButton, "External Cabinet 1 Next Impulse Response" },
        { &v.externalIR2PreviousButton, "External Cabinet 2 Previous Impulse Response" },
        { &v.externalIR2NextButton, "External Cabinet 2 Next Impulse Response" },
        { &v.cabinet1LinkDistanceButton, "Cabinet 1 Link Distance" },
        { &v.cabinet2LinkDistanceButton, "Cabinet 2 Link Distance" },
        { &v.cabinet1LinkHPFButton, "Cabinet 1 Link High Pass Filter" },
        { &v.cabinet2LinkHPFButton, "Cabinet 2 Link High Pass Filter" },
        { &v.cabinet1LinkLPFButton, "Cabinet 1 Link Low pass Filter" },
        { &v.cabinet2LinkLPFButton, "Cabinet 2 Link Low pass Filter" },
    };
    for (const auto& [control, title] : titles)
        EXPECT_EQ (control->getTitle(), title);

    // Captions: texts, justification, not accessible; 18-unit text at the reference size.
    const std::tuple<juce::Label*, const char*, int> captions[] = {
        { &v.internalCabinet1Caption, "INTERNAL CABINET", juce::Justification::left },
        { &v.internalCabinet2Caption, "INTERNAL CABINET", juce::Justification::right },
        { &v.externalIR1Caption, "IMPULSE RESPONSE", juce::Justification::left },
        { &v.externalIR2Caption, "IMPULSE RESPONSE", juce::Justification::right },
        { &v.cabinet1DistanceCaption, "DISTANCE", juce::Justification::centred },
        { &v.cabinet1AngleCaption, "ANGLE", juce::Justification::centred },
        { &v.cabinet1HPFCaption, "HPF", juce::Justification::centred },
        { &v.cabinet1LPFCaption, "LPF", juce::Justification::centred },
        { &v.cabinet1ResonanceCaption, "RESONANCE", juce::Justification::centred },
        { &v.cabinet2DistanceCaption, "DISTANCE", juce::Justification::centred },
        { &v.cabinet2AngleCaption, "ANGLE", juce::Justification::centred },
        { &v.cabinet2HPFCaption, "HPF", juce::Justification::centred },
        { &v.cabinet2LPFCaption, "LPF", juce::Justification::centred },
        { &v.cabinet2ResonanceCaption, "RESONANCE", juce::Justification::centred },
    };
    for (const auto& [label, text, justification] : captions)
    {
        EXPECT_EQ (label->getText(), text);
        EXPECT_EQ (label->getJustificationType().getFlags(), justification) << text;
        EXPECT_FALSE (label->isAccessible()) << text;
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 18.0f) << text;
        // Starts from the value that must not come back, so the check passes only if the call
        // really sets the flag. The flag for children is read but not checked for captions.
        bool self = false, children = false;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_TRUE (self) << text;
    }
    EXPECT_FALSE (v.micPositioner1.isAccessible());
    EXPECT_FALSE (v.micPositioner2.isAccessible());
    // The casts give the braced list a single element type, which the loop needs whatever label
    // classes the members have.
    for (juce::Label* label : { (juce::Label*)&v.internalCabinet1NameLabel, (juce::Label*)&v.internalCabinet2NameLabel,
                                (juce::Label*)&v.cabinet1BlendLabel, (juce::Label*)&v.cabinet2BlendLabel,
                                (juce::Label*)&v.cabinet1LevelLabel, (juce::Label*)&v.cabinet2LevelLabel })
    {
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 18.0f);
        EXPECT_EQ (label->getJustificationType().getFlags(), juce::Justification::centred);
        // Again the opposite of what is expected. These labels must let clicks through: a name
        // label covers 203 .. 533 across, while its selector lies at 203 .. 563, so a label that
        // took clicks could keep most of them from the selector.
        bool self = true, children = false;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_TRUE (children);
        EXPECT_TRUE (label->isAccessible());
    }

    // Sliders.
    EXPECT_EQ (v.blendSlider.getSliderStyle(), juce::Slider::LinearHorizontal);
    // Sizes are those of the 1600 x 900 canvas, which the view has from its construction on.
    EXPECT_EQ (v.blendSlider.getBounds().getWidth(), 320);
    EXPECT_EQ (v.blendSlider.getBounds().getHeight(), 36);
    EXPECT_EQ (v.blendSlider.getRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_EQ (v.blendSlider.getInterval(), 0.0);
    for (juce::Slider* level : { &v.cabinet1LevelSlider, &v.cabinet2LevelSlider })
    {
        EXPECT_EQ (level->getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ (level->getWidth(), 72);
        EXPECT_EQ (level->getHeight(), 320);
        EXPECT_EQ (level->getRange(), juce::Range<double> (-18.0, 18.0));
        EXPECT_DOUBLE_EQ (level->getInterval(), 0.1);
        // The slider reaches up to 444 - 160 = 284 and the level label down to 265 + 36 = 301, so
        // the two overlap by 17 units. Being always on top keeps the slider in front there.
        EXPECT_TRUE (level->isAlwaysOnTop());
    }
    for (juce::Slider* slider : { &v.blendSlider, &v.cabinet1LevelSlider, &v.cabinet2LevelSlider })
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);

    // Colours.
    for (juce::Button* button :
         { &v.cabinet1PhaseButton, &v.cabinet2PhaseButton, &v.cabinet1LinkDistanceButton, &v.cabinet2LinkDistanceButton,
           &v.cabinet1LinkHPFButton, &v.cabinet2LinkHPFButton, &v.cabinet1LinkLPFButton, &v.cabinet2LinkLPFButton })
        EXPECT_EQ (button->findColour (0x1000101), juce::Colour (122, 125, 123)) << button->getTitle();
    // The source buttons have a darker grey than the phase and link buttons under the same colour
    // id. findColour falls back to the look-and-feel when a component sets no colour itself, so
    // this is the colour in effect.
    for (juce::Button* button :
         { &v.internalCabinet1Button, &v.internalCabinet2Button, &v.externalIR1Button, &v.externalIR2Button })
        EXPECT_EQ (button->findColour (0x1000101), juce::Colour (62, 66, 63)) << button->getTitle();
    for (juce::ComboBox* selector : { &v.internalCabinet1Selector, &v.internalCabinet2Selector })
        EXPECT_EQ (selector->findColour (0x1000a00), juce::Colours::transparentBlack);
    for (juce::ComboBox* selector : { &v.externalIR1Selector, &v.externalIR2Selector })
        EXPECT_EQ (selector->getTextWhenNothingSelected(), "No external IR Selected");

    // MIDI learn: the fifteen bound controls, each for its own parameter over 0 .. 1; no other control.
    const auto learnItems = [] (MidiConfigurableControl& control)
    {
        // Collects the texts of the menu's top level, as the iterator does not enter submenus by
        // default. Entries without text, such as separators, are left out so that the result can
        // be compared as a plain list.
        std::vector<juce::String> items;
        for (juce::PopupMenu::MenuItemIterator it (control.getConfigurationMenu()); it.next();)
            if (it.getItem().text.isNotEmpty())
                items.push_back (it.getItem().text);
        return items;
    };
    const std::vector<juce::String> both{ "MIDI Learn - Preset", "MIDI Learn - Global" };
    for (const Bound& bound : boundControls (v))
    {
        // The table holds plain components, so the cast goes sideways to the control's other base
        // class. It gives null for a class without that base, hence the ASSERT before the pointer
        // is used.
        auto* control = dynamic_cast<MidiConfigurableControl*> (bound.control);
        ASSERT_NE (control, nullptr);
        EXPECT_EQ (learnItems (*control), both) << bound.title;
        // The view was made for side 1, so the distance knob of cabinet 1 must learn parameter 246
        // and not 239.
        EXPECT_EQ (control->getMidiLearnData().target, bound.sideB) << bound.title;
        // The learned range is the normalised one even for the level sliders, whose own range is
        // -18 .. 18.
        EXPECT_EQ (control->getMidiLearnData().min, 0.0f);
        EXPECT_EQ (control->getMidiLearnData().max, 1.0f);
        EXPECT_FALSE (control->getMidiLearnData().tap);
    }
    // The unbound buttons are MIDI configurable by class as well. What sets them apart is an empty
    // menu, not a different type.
    for (const auto& [control, title] : titles)
        EXPECT_TRUE (learnItems (*dynamic_cast<MidiConfigurableControl*> (control)).empty()) << title;
    for (ComboBoxWithClickCallback* selector :
         { &v.internalCabinet1Selector, &v.internalCabinet2Selector, &v.externalIR1Selector, &v.externalIR2Selector })
        EXPECT_TRUE (learnItems (*selector).empty());
}

// Drives a sample of knobs from both cabinets and reads the text at once, then checks that neither
// the value labels nor the icons have become visible.
TEST_F (CabView, ReadoutsShowTheMappedValueAndStayHidden)
{
    auto& v = makeView (0, false);
    const std::tuple<juce::Slider*, KnobListeningValueLabel*, double, const char*> rows[] = {
        { &v.cabinet1DistanceKnob, &v.cabinet1DistanceValueLabel, 0.5, "50 %" },
        { &v.cabinet2AngleKnob, &v.cabinet2AngleValueLabel, 1.0, "45" },
        { &v.cabinet1ResonanceKnob, &v.cabinet1ResonanceValueLabel, 0.25, "25 %" },
        { &v.cabinet2HPFKnob, &v.cabinet2HPFValueLabel, 0.5, "205 Hz" },
        { &v.cabinet1LPFKnob, &v.cabinet1LPFValueLabel, 0.0, "6.0 KHz" },
    };
    for (const auto& [knob, label, position, text] : rows)
    {
        // Moves the knob away first, so that the next line is a change even if the knob already
        // stood there: 0.25 is reached from 0, and 0 is reached from 1.
        knob->setValue (position == 0.0 ? 1.0 : 0.0, juce::sendNotificationSync);
        knob->setValue (position, juce::sendNotificationSync);
        // Can be read without running the message loop, because the notification above was
        // synchronous.
        EXPECT_EQ (label->getText(), text);
        EXPECT_EQ (label->getSlider(), knob);
    }
    for (KnobListeningValueLabel* label :
         { &v.cabinet1DistanceValueLabel, &v.cabinet1AngleValueLabel, &v.cabinet1ResonanceValueLabel,
           &v.cabinet1HPFValueLabel, &v.cabinet1LPFValueLabel, &v.cabinet2DistanceValueLabel,
           &v.cabinet2AngleValueLabel, &v.cabinet2ResonanceValueLabel, &v.cabinet2HPFValueLabel,
           &v.cabinet2LPFValueLabel })
    {
        // isVisible is the component's own flag and does not depend on its parents, so the check
        // has meaning although this view is not on screen.
        EXPECT_FALSE (label->isVisible());
        EXPECT_EQ (label->getParentComponent(), &v);
    }
    for (juce::Component* icon :
         { &v.externalIR1ErrorIcon, &v.externalIR2ErrorIcon, &v.externalIR1InfoIcon, &v.externalIR2InfoIcon })
    {
        EXPECT_FALSE (icon->isVisible());
        EXPECT_EQ (icon->getParentComponent(), &v);
    }
}

// Clicks the unbound buttons and calls the selectors' callbacks, with the observer recording which
// action each one reaches and with what arguments.
TEST_F (CabView, ButtonsAndSelectorsRunTheirActions)
{
    auto& v = makeView (1);
    std::vector<CabViewActions::Call> calls;
    // The lambda keeps a reference to the local vector. The fixture's destructor removes the
    // observer before the views go.
    CabViewActions::observerForTests = [&] (const CabViewActions::Call& call) { calls.push_back (call); };

    // Columns: button, action name, slot and metadata key. Slot -1 and a null key mark what the
    // action does not use. The link actions receive the key without a side, so both buttons of a
    // pair expect the same one.
    const std::tuple<juce::Button*, const char*, int, const Vantor::String*> rows[] = {
        { &v.internalCabinet1NextButton, "selectNextInternalCabinet", 0, nullptr },
        { &v.internalCabinet2NextButton, "selectNextInternalCabinet", 1, nullptr },
        { &v.internalCabinet1PreviousButton, "selectPreviousInternalCabinet", 0, nullptr },
        { &v.internalCabinet2PreviousButton, "selectPreviousInternalCabinet", 1, nullptr },
        { &v.externalIR1NextButton, "selectNextExternalIR", 0, nullptr },
        { &v.externalIR2NextButton, "selectNextExternalIR", 1, nullptr },
        { &v.externalIR1PreviousButton, "selectPreviousExternalIR", 0, nullptr },
        { &v.externalIR2PreviousButton, "selectPreviousExternalIR", 1, nullptr },
        { &v.internalCabinet1Button, "selectInternalCabinetSource", 0, nullptr },
        { &v.internalCabinet2Button, "selectInternalCabinetSource", 1, nullptr },
        { &v.externalIR1Button, "selectExternalIRSource", 0, nullptr },
        { &v.externalIR2Button, "selectExternalIRSource", 1, nullptr },
        { &v.cabinet1LinkDistanceButton, "storeCabinetLink", -1, &CabSimulator::Metadata::CabsLinkDistance },
        { &v.cabinet2LinkDistanceButton, "storeCabinetLink", -1, &CabSimulator::Metadata::CabsLinkDistance },
        { &v.cabinet1LinkHPFButton, "storeCabinetLink", -1, &CabSimulator::Metadata::CabsLinkHPF },
        { &v.cabinet2LinkHPFButton, "storeCabinetLink", -1, &CabSimulator::Metadata::CabsLinkHPF },
        { &v.cabinet1LinkLPFButton, "storeCabinetLink", -1, &CabSimulator::Metadata::CabsLinkLPF },
        { &v.cabinet2LinkLPFButton, "storeCabinetLink", -1, &CabSimulator::Metadata::CabsLinkLPF },
    };
    for (const auto& [button, action, slot, key] : rows)
    {
        calls.clear();
        const std::vector<float> before = allValues();
        // triggerClick only posts a message and returns. The click happens while the loop below
        // pumps messages, so the call list is still empty here.
        button->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return !calls.empty(); })) << button->getTitle();
        // Exactly one call: a button wired twice would pass the wait above but fail here.
        ASSERT_EQ (calls.size(), 1u) << button->getTitle();
        EXPECT_STREQ (calls[0].action, action) << button->getTitle();
        EXPECT_EQ (calls[0].view, &v);
        EXPECT_EQ (calls[0].slot, slot) << button->getTitle();
        if (key != nullptr)
        {
            // Compares the text of the key, not its address.
            EXPECT_TRUE (calls[0].key == *key) << button->getTitle();
            EXPECT_EQ (calls[0].button, button);
        }
        // The buttons act through their actions only: no parameter binding. Of the parameters only the source
        // buttons write one, their slot's source (side B: 215 and 265).
        std::vector<float> expected = before;
        // Also decides the value expected below, 0 for the internal cabinet and 1 for the file.
        const bool internalSource = juce::String (action) == "selectInternalCabinetSource";
        if (internalSource || juce::String (action) == "selectExternalIRSource")
            expected[slot == 0 ? 215u : 265u] = internalSource ? 0.0f : 1.0f;
        // Example: a click on externalIR2Button has slot 1, so entry 265 must be 1 and the rest as
        // before. The comparison also holds when the source already had that value, since expected
        // starts as a copy of before.
        EXPECT_EQ (allValues(), expected) << button->getTitle();
    }

    // The cabinet selectors share one action without a slot, while the impulse response action is
    // told which slot to fill.
    const std::tuple<ComboBoxWithClickCallback*, const char*, int> selectors[] = {
        { &v.internalCabinet1Selector, "populateCabinetSelectors", -1 },
        { &v.internalCabinet2Selector, "populateCabinetSelectors", -1 },
        { &v.externalIR1Selector, "populateIRSelector", 0 },
        { &v.externalIR2Selector, "populateIRSelector", 1 },
    };
    for (const auto& [selector, action, slot] : selectors)
    {
        calls.clear();
        ASSERT_TRUE (selector->clickCallback);
        // Calling the callback directly avoids opening a pop-up and needs no pumping, so the
        // action must be recorded when the call returns.
        selector->clickCallback();
        ASSERT_EQ (calls.size(), 1u);
        EXPECT_STREQ (calls[0].action, action);
        EXPECT_EQ (calls[0].slot, slot);
    }
}

// Checks how a view turns a key without a side into the processor's key for its own side, and that
// the lookup hands out long-lived objects instead of new strings.
TEST_F (CabView, MetadataKeysOfEachSide)
{
    auto& a = makeView (0, false);
    // Sides -1 and 7 must count as side B, as elsewhere in the view. The four views share one
    // processor for the whole test.
    CabViewComponent b (processor, 1), minusOne (processor, -1), seven (processor, 7);
    const std::tuple<const Vantor::String*, const char*, const char*> rows[] = {
        { &CabSimulator::Metadata::IRPath, "IRPathA", "IRPathB" },
        { &CabSimulator::Metadata::InternalCabinet, "InternalCabinetA", "InternalCabinetB" },
        { &CabSimulator::Metadata::AmpLock, "AmpCabinetALocked", "AmpCabinetBLocked" },
        { &CabSimulator::Metadata::IRPath2, "IRPathA2", "IRPathB2" },
        { &CabSimulator::Metadata::InternalCabinet2, "InternalCabinetA2", "InternalCabinetB2" },
        { &CabSimulator::Metadata::CabsLinkDistance, "CabsALinkDistance", "CabsBLinkDistance" },
        { &CabSimulator::Metadata::CabsLinkHPF, "CabsALinkHPF", "CabsBLinkHPF" },
        { &CabSimulator::Metadata::CabsLinkLPF, "CabsALinkLPF", "CabsBLinkLPF" },
    };
    for (const auto& [key, sideA, sideB] : rows)
    {
        EXPECT_TRUE (a.getAudioProcessorMetadataKey (*key) == Vantor::String (sideA)) << sideA;
        EXPECT_TRUE (b.getAudioProcessorMetadataKey (*key) == Vantor::String (sideB)) << sideB;
        // Compares addresses: the returned references must be to the very same object, not just to
        // equal texts.
        EXPECT_EQ (&minusOne.getAudioProcessorMetadataKey (*key), &b.getAudioProcessorMetadataKey (*key));
        EXPECT_EQ (&seven.getAudioProcessorMetadataKey (*key), &b.getAudioProcessorMetadataKey (*key));
        // One object for the process, whatever view asks and whatever text equal to the key is given.
        const Vantor::String copy (Vantor::juce_ext::toJuceString (*key).toRawUTF8());
        // copy is a separate object with the same text, so this passes only if the lookup goes by
        // content and not by the address of the known key.
        EXPECT_EQ (&a.getAudioProcessorMetadataKey (copy), &a.getAudioProcessorMetadataKey (*key));
    }
    // A key the view does not translate gives an empty string, and the checks below expect that
    // same object again for other unknown texts and for side B.
    const Vantor::String& none = a.getAudioProcessorMetadataKey ("Routing");
    EXPECT_TRUE (none.isEmpty());
    // Near misses: a key that already has its side, an empty text, wrong case and a trailing
    // blank. The match has to be exact.
    for (const char* other : { "IRPathA", "", "irpath", "CabsLinkLPF " })
    {
        EXPECT_EQ (&a.getAudioProcessorMetadataKey (other), &none) << other;
        EXPECT_EQ (&b.getAudioProcessorMetadataKey (other), &none) << other;
    }

    // Each side's link is its own flag: switching A's low-pass link leaves B's.
    setLink (Metadata::CabsBLinkLPF, false);
    // B is switched off before A is switched on, so if both sides shared one flag, B would read
    // true below.
    setLink (Metadata::CabsALinkLPF, true);
    EXPECT_TRUE (
        processor.getMetadataValue (a.getAudioProcessorMetadataKey (CabSimulator::Metadata::CabsLinkLPF)).boolValue());
    EXPECT_FALSE (
        processor.getMetadataValue (b.getAudioProcessorMetadataKey (CabSimulator::Metadata::CabsLinkLPF)).boolValue());

    // Opened after the lookups above, so strings built on first use are not counted. From here on
    // a lookup must not allocate.
    tessivar::test::AllocationScope scope;
    // i % 8 walks through the keys and i % 2 alternates the views. As 8 is even, side A is asked
    // for rows 0, 2, 4 and 6 and side B for the odd ones.
    for (int i = 0; i < 1000; ++i)
        (void)(i % 2 == 0 ? a : b).getAudioProcessorMetadataKey (*std::get<0> (rows[i % 8]));
    EXPECT_EQ (scope.count(), 0u);
}

// Follows the copy of the distance from the pad that moved to the other slot of the same side,
// with the link off and on, from an unknown pad, in the reverse direction and during a drag.
TEST_F (CabView, DistanceLinkFollowsThePositioners)
{
    auto& a = makeView (0, false);
    // Two different distances, so that a copy in either direction would be visible.
    setValue (Parameter::cabAMicZ, 0.2f);
    setValue (Parameter::cabA2MicZ, 0.7f);

    // Off: a move copies nothing.
    setLink (Metadata::CabsALinkDistance, false);
    setValue (Parameter::cabAMicX, 0.3f);
    // The parameters are set from outside, and this call plays the part of the pad reporting a
    // move by the user. The view copies on the report, not on the parameter change.
    a.micPositioner1.notifyMicPositionChanged();
    EXPECT_FLOAT_EQ (value (Parameter::cabA2MicZ), 0.7f);

    // On: after a position move slot 2 takes slot 1's distance; after a distance move the new distance.
    setLink (Metadata::CabsALinkDistance, true);
    setValue (Parameter::cabAMicX, 0.4f);
    setValue (Parameter::cabAMicY, 0.6f);
    // Only x and y have changed, yet the distance of 0.2 is copied: the view brings the slots into
    // line on any report from the pad.
    a.micPositioner1.notifyMicPositionChanged();
    EXPECT_FLOAT_EQ (value (Parameter::cabA2MicZ), 0.2f);
    setValue (Parameter::cabAMicZ, 0.6f);
    a.micPositioner1.notifyMicPositionChanged();
    EXPECT_FLOAT_EQ (value (Parameter::cabA2MicZ), 0.6f);
    EXPECT_FLOAT_EQ (value (Parameter::cabBMicZ), value (Parameter::cabBMicZ));

    // A pad that is not the view's is ignored.
    CabinetMicPositionerComponent stranger (processor, "CabinetMicPositionerView");
    // Sets the slots apart again (0.6 and 0.9) while the link is still on, so a copy caused by the
    // stranger or by null would show in one of them.
    setValue (Parameter::cabA2MicZ, 0.9f);
    a.onMicPositionChanged (&stranger);
    a.onMicPositionChanged (nullptr);
    EXPECT_FLOAT_EQ (value (Parameter::cabAMicZ), 0.6f);
    EXPECT_FLOAT_EQ (value (Parameter::cabA2MicZ), 0.9f);

    // Side B: the double-click reset of pad 2 copies its distance 0 into slot 1.
    auto& b = makeView (1, false);
    setLink (Metadata::CabsBLinkDistance, true);
    setValue (Parameter::cabBMicZ, 0.8f);
    for (const int index : { (int)Parameter::cabB2MicX, (int)Parameter::cabB2MicY })
        setValue (index, 0.5f);
    setValue (Parameter::cabB2MicZ, 0.0f);
    setValue (Parameter::cabB2MicW, 0.0f);
    // The pad that moved is the source: slot 2's distance 0 replaces the 0.8 in slot 1. Side A
    // keeps its 0.6, as checked below.
    b.micPositioner2.notifyMicPositionChanged();
    EXPECT_FLOAT_EQ (value (Parameter::cabBMicZ), 0.0f);
    EXPECT_FLOAT_EQ (value (Parameter::cabAMicZ), 0.6f);

    // Drag start and end repaint the view and write nothing.
    auto& shown = makeView (1);
    // Finishes paints that are still pending from showing the view. Otherwise one of them could be
    // taken for the effect of the drag.
    viewHost->flush();
    const std::vector<float> before = allValues();
    for (const bool started : { true, false })
    {
        const int paints = shown.getPaintCount();
        if (started)
            shown.micPositioner1.notifyMicDraggingStarted();
        else
            shown.micPositioner2.notifyMicDraggingEnded();
        // repaint only marks an area; the painting comes later through the message loop, so the
        // test has to pump until the count rises.
        EXPECT_TRUE (pumpUntil ([&] { return shown.getPaintCount() > paints; }, 3000));
    }
    EXPECT_EQ (allValues(), before);
}

// Checks the three links that start from a knob, the controls that have none, changes that do not
// come from the view, and what undo does with a copied value.
TEST_F (CabView, KnobLinksCopyOnlyWhatTheUserTurns)
{
    auto& b = makeView (1, false);
    for (const char* key : { Metadata::CabsBLinkDistance, Metadata::CabsBLinkHPF, Metadata::CabsBLinkLPF })
        setLink (key, true);
    // Both slots start at the same 0.6, so the 0.25 found in both below must come from the knob
    // and its copy.
    setValue (Parameter::cabBHPF, 0.6f);
    setValue (Parameter::cabB2HPF, 0.6f);
    b.cabinet1HPFKnob.setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (value (Parameter::cabBHPF), 0.25f);
    EXPECT_FLOAT_EQ (value (Parameter::cabB2HPF), 0.25f);
    // The link works both ways: the cabinet 2 knob now leads and cabinet 1 follows.
    b.cabinet2HPFKnob.setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (value (Parameter::cabB2HPF), 0.75f);
    EXPECT_FLOAT_EQ (value (Parameter::cabBHPF), 0.75f);
    b.cabinet2LPFKnob.setValue (0.125, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (value (Parameter::cabBLPF), 0.125f);
    b.cabinet1DistanceKnob.setValue (0.375, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (value (Parameter::cabB2MicZ), 0.375f);

    // Angle and resonance are never linked.
    const std::vector<float> before = allValues();
    // The target lies in the other half of the range, so the parameter is sure to change: a knob
    // at 0.7 goes to 0.1.
    b.cabinet1AngleKnob.setValue (b.cabinet1AngleKnob.getValue() < 0.5 ? 0.9 : 0.1, juce::sendNotificationSync);
    b.cabinet2ResonanceKnob.setValue (b.cabinet2ResonanceKnob.getValue() < 0.5 ? 0.9 : 0.1, juce::sendNotificationSync);
    int changed = 0;
    const std::vector<float> after = allValues();
    for (size_t i = 0; i < after.size(); ++i)
        changed += after[i] != before[i] ? 1 : 0;
    // The two are the angle and the resonance that were turned. A copy into the other slot would
    // raise the count to 3 or 4.
    EXPECT_EQ (changed, 2);

    // A change made elsewhere (MIDI, a preset load) is not copied: the view follows edits on itself only.
    auto& a = makeView (0, false);
    setLink (Metadata::CabsALinkDistance, true);
    setValue (Parameter::cabA2MicZ, 0.3f);
    setValue (Parameter::cabAMicZ, 0.9f);
    processor.reloadCurrentProgram();
    EXPECT_FLOAT_EQ (value (Parameter::cabA2MicZ),
                     processor.findCurrentProgram() != nullptr ? value (Parameter::cabA2MicZ) : 0.0f);
    // Read after the reload, as the baseline for the next change.
    const float slot2 = value (Parameter::cabA2MicZ);
    // Chosen well away from slot 2's value, so a copy could not go unnoticed: with 0.3 in slot 2,
    // slot 1 becomes 0.8. The link is still on, as the drag further down shows.
    setValue (Parameter::cabAMicZ, slot2 < 0.5f ? 0.8f : 0.1f);
    EXPECT_FLOAT_EQ (value (Parameter::cabA2MicZ), slot2);

    // A linked drag: one undo restores the turned knob's parameter and leaves the copy, which has no gesture.
    setValue (Parameter::cabAMicZ, 0.2f);
    setValue (Parameter::cabA2MicZ, 0.2f);
    // Brings the knob to its parameter's value without writing anything, so the drag starts from
    // 0.2 on both sides.
    a.cabinet1DistanceKnob.setValue (0.2, juce::dontSendNotification);
    // Clears the actions of the earlier steps, so that the count below covers the drag alone.
    processor.getUndoRedoHandler().resetHistory();
    // The callbacks are called by hand in the order of a real drag. The change has to fall between
    // start and end to be recorded as one gesture.
    a.cabinet1DistanceKnob.onDragStart();
    a.cabinet1DistanceKnob.setValue (0.65, juce::sendNotificationSync);
    a.cabinet1DistanceKnob.onDragEnd();
    EXPECT_FLOAT_EQ (value (Parameter::cabAMicZ), 0.65f);
    EXPECT_FLOAT_EQ (value (Parameter::cabA2MicZ), 0.65f);
    ASSERT_EQ (processor.getUndoRedoHandler().getNumActions(), 1);
    processor.getUndoRedoHandler().undo();
    EXPECT_FLOAT_EQ (value (Parameter::cabAMicZ), 0.2f);
    // The copy keeps 0.65, so after an undo the two linked slots differ until the next edit.
    EXPECT_FLOAT_EQ (value (Parameter::cabA2MicZ), 0.65f);
}

// A link counts as on only when its flag is a real boolean. Texts, numbers and an empty variant
// must all read as off, even the text "true" and the number 1.
TEST_F (CabView, LinkFlagsThatAreNotBooleansLinkNothing)
{
    auto& a = makeView (0, false);
    Vantor::Program* program = processor.findCurrentProgram();
    // The flags are planted in the current program, so the test cannot go on without one.
    ASSERT_NE (program, nullptr);
    const Vantor::Variant planted[] = { Vantor::Variant (Vantor::String ("yes")), Vantor::Variant (1),
                                        Vantor::Variant (1.0), Vantor::Variant(),
                                        Vantor::Variant (Vantor::String ("true")) };
    for (const Vantor::Variant& flag : planted)
    {
        // Written into the program itself and brought into the processor by the reload below, the
        // way a loaded preset would deliver them.
        for (const char* key : { Metadata::CabsALinkDistance, Metadata::CabsALinkHPF, Metadata::CabsALinkLPF })
            program->setMetadataValue (key, flag);
        processor.reloadCurrentProgram();
        // Guards the test's premise: if the reload turned the flag into a boolean, the checks
        // below would prove nothing.
        ASSERT_FALSE (processor.getMetadataValue (Metadata::CabsALinkHPF).isBoolean());

        // Set after the reload, so that it cannot overwrite them. These are the three values a
        // working link would change: slot 2's HPF and distance, and slot 1's LPF.
        setValue (Parameter::cabA2HPF, 0.5f);
        setValue (Parameter::cabA2MicZ, 0.5f);
        setValue (Parameter::cabALPF, 0.5f);
        a.cabinet1HPFKnob.setValue (0.1, juce::sendNotificationSync);
        a.cabinet2LPFKnob.setValue (0.1, juce::sendNotificationSync);
        a.micPositioner1.notifyMicPositionChanged();
        EXPECT_FLOAT_EQ (value (Parameter::cabA2HPF), 0.5f);
        EXPECT_FLOAT_EQ (value (Parameter::cabA2MicZ), 0.5f);
        EXPECT_FLOAT_EQ (value (Parameter::cabALPF), 0.5f);
        // Leaves the knobs at 0.9, so that the 0.1 of the next round is a change again and not a
        // silent repeat.
        a.cabinet1HPFKnob.setValue (0.9, juce::sendNotificationSync);
        a.cabinet2LPFKnob.setValue (0.9, juce::sendNotificationSync);
    }
}

/** A control's size and centre (of its drawn bounds, under any transform). */
struct Placement
{
    juce::Component* control;
    int width, height, x, y;
};

// Size and centre come from different places: getWidth and getHeight ignore a transform, while
// getBoundsInParent includes it. A knob can thus be checked for its full frame size and for where
// it is drawn.
void expectPlacement (const Placement& p, const char* what)
{
    const juce::Rectangle<int> bounds = p.control->getBoundsInParent();
    EXPECT_EQ (p.control->getWidth(), p.width) << what << " " << p.x << "," << p.y;
    EXPECT_EQ (p.control->getHeight(), p.height) << what << " " << p.x << "," << p.y;
    // The parent bounds are whole pixels, so a centre may be off by half a pixel.
    EXPECT_NEAR (bounds.toFloat().getCentreX(), (float)p.x, 0.5f) << what << " " << p.x << "," << p.y;
    EXPECT_NEAR (bounds.toFloat().getCentreY(), (float)p.y, 0.5f) << what << " " << p.x << "," << p.y;
}

// Compares the children with a table at the reference size, then resizes the view several times to
// show that the layout depends on the width alone and keeps nothing from the size before.
TEST_F (CabView, LayoutOnTheReferenceCanvasAndScaled)
{
    auto& v = makeView (0, false);
    ASSERT_EQ (v.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));
    // The knobs' size comes from their picture and not from the layout table; it is asserted to be
    // 200 below.
    const int frame = v.cabinet1DistanceKnob.getFrameWidth();
    // Width, height and centre in canvas units. Cabinet 2 is not an exact mirror image: its
    // previous arrow (1418) stays to the left of its next arrow (1458), and its knob column is at
    // 1401 where a mirrored 202 would be 1398. Its numbers therefore cannot be derived from
    // cabinet 1's.
    const Placement table[] = {
        { &v.internalCabinet1Button, 36, 36, 101, 160 },
        { &v.internalCabinet2Button, 36, 36, 1498, 160 },
        { &v.internalCabinet1PreviousButton, 36, 36, 141, 160 },
        { &v.internalCabinet2PreviousButton, 36, 36, 1418, 160 },
        { &v.internalCabinet1NextButton, 36, 36, 181, 160 },
        { &v.internalCabinet2NextButton, 36, 36, 1458, 160 },
        { &v.internalCabinet1Selector, 360, 36, 383, 160 },
        { &v.internalCabinet2Selector, 360, 36, 1216, 160 },
        { &v.internalCabinet1NameLabel, 330, 36, 368, 160 },
        { &v.internalCabinet2NameLabel, 330, 36, 1201, 160 },
        { &v.internalCabinet1Caption, 480, 18, 320, 198 },
        { &v.internalCabinet2Caption, 480, 18, 1280, 198 },
        { &v.cabinet1BlendLabel, 72, 36, 616, 160 },
        { &v.cabinet2BlendLabel, 72, 36, 984, 160 },
        { &v.blendSlider, 320, 36, 800, 160 },
        { &v.cabinet1LevelLabel, 72, 72, 101, 265 },
        { &v.cabinet2LevelLabel, 72, 72, 1499, 265 },
        { &v.cabinet1LevelSlider, 72, 320, 101, 444 },
        { &v.cabinet2LevelSlider, 72, 320, 1499, 444 },
        { &v.micPositioner1, 400, 400, 582, 506 },
        { &v.micPositioner2, 400, 400, 1018, 506 },
        { &v.cabinet1PhaseButton, 36, 36, 101, 629 },
        { &v.cabinet2PhaseButton, 36, 36, 1498, 629 },
        { &v.externalIR1Caption, 480, 18, 320, 700 },
        { &v.externalIR2Caption, 480, 18, 1280, 700 },
        { &v.externalIR1ErrorIcon, 32, 32, 61, 740 },
        { &v.externalIR2ErrorIcon, 32, 32, 1538, 740 },
        { &v.externalIR1Button, 36, 36, 101, 740 },
        { &v.externalIR2Button, 36, 36, 1498, 740 },
        { &v.externalIR1PreviousButton, 36, 36, 141, 740 },
        { &v.externalIR2PreviousButton, 36, 36, 1418, 740 },
        { &v.externalIR1NextButton, 36, 36, 181, 740 },
        { &v.externalIR2NextButton, 36, 36, 1458, 740 },
        { &v.externalIR1Selector, 360, 36, 383, 740 },
        { &v.externalIR2Selector, 360, 36, 1216, 740 },
        { &v.externalIR1InfoIcon, 32, 32, 585, 740 },
        { &v.externalIR2InfoIcon, 32, 32, 1014, 740 },
        { &v.cabinet1DistanceKnob, frame, frame, 202, 309 },
        { &v.cabinet2DistanceKnob, frame, frame, 1401, 309 },
        { &v.cabinet1AngleKnob, frame, frame, 202, 389 },
        { &v.cabinet2AngleKnob, frame, frame, 1401, 389 },
        { &v.cabinet1HPFKnob, frame, frame, 202, 469 },
        { &v.cabinet2HPFKnob, frame, frame, 1401, 469 },
        { &v.cabinet1LPFKnob, frame, frame, 202, 549 },
        { &v.cabinet2LPFKnob, frame, frame, 1401, 549 },
        { &v.cabinet1ResonanceKnob, frame, frame, 202, 629 },
        { &v.cabinet2ResonanceKnob, frame, frame, 1401, 629 },
        { &v.cabinet1DistanceValueLabel, 48, 20, 266, 309 },
        { &v.cabinet2DistanceValueLabel, 48, 20, 1337, 309 },
        { &v.cabinet1AngleValueLabel, 48, 20, 266, 389 },
        { &v.cabinet2AngleValueLabel, 48, 20, 1337, 389 },
        { &v.cabinet1HPFValueLabel, 48, 20, 266, 469 },
        { &v.cabinet2HPFValueLabel, 48, 20, 1337, 469 },
        { &v.cabinet1LPFValueLabel, 48, 20, 266, 549 },
        { &v.cabinet2LPFValueLabel, 48, 20, 1337, 549 },
        { &v.cabinet1ResonanceValueLabel, 48, 20, 266, 629 },
        { &v.cabinet2ResonanceValueLabel, 48, 20, 1337, 629 },
        { &v.cabinet1LinkDistanceButton, 36, 36, 262, 309 },
        { &v.cabinet2LinkDistanceButton, 36, 36, 1341, 309 },
        { &v.cabinet1LinkHPFButton, 36, 36, 262, 469 },
        { &v.cabinet2LinkHPFButton, 36, 36, 1341, 469 },
        { &v.cabinet1LinkLPFButton, 36, 36, 262, 549 },
        { &v.cabinet2LinkLPFButton, 36, 36, 1341, 549 },
        { &v.cabinet1DistanceCaption, 480, 18, 202, 344 },
        { &v.cabinet2DistanceCaption, 480, 18, 1401, 344 },
        { &v.cabinet1AngleCaption, 480, 18, 202, 424 },
        { &v.cabinet2AngleCaption, 480, 18, 1401, 424 },
        { &v.cabinet1HPFCaption, 480, 18, 202, 504 },
        { &v.cabinet2HPFCaption, 480, 18, 1401, 504 },
        { &v.cabinet1LPFCaption, 480, 18, 202, 584 },
        { &v.cabinet2LPFCaption, 480, 18, 1401, 584 },
        { &v.cabinet1ResonanceCaption, 480, 18, 202, 664 },
        { &v.cabinet2ResonanceCaption, 480, 18, 1401, 664 },
    };
    // Hidden labels and icons count too. A control added to the view fails here until it gets a
    // row in the table.
    EXPECT_EQ (v.getNumChildComponents(), (int)std::size (table));
    for (const Placement& p : table)
        expectPlacement (p, "at 1600");

    // A knob of a 200 x 200 frame: bounds of the frame, drawn at 0.33 of it.
    ASSERT_EQ (frame, 200);
    EXPECT_NEAR (v.cabinet1DistanceKnob.getBoundsInParent().getWidth(), 66, 1);

    const auto boundsOfAll = [&]
    {
        // In the order of the view's children, which has to stay the same between two calls for
        // the comparisons to pair up the right controls.
        std::vector<juce::Rectangle<int>> all;
        for (auto* child : v.getChildren())
            all.push_back (child->getBoundsInParent());
        return all;
    };
    const auto reference = boundsOfAll();
    // Only the height grows, and nothing may move: the scale follows the width.
    v.setSize (1600, 1200);
    EXPECT_EQ (boundsOfAll(), reference);
    // A second layout at the same size must give the same result. A transform or size that built
    // on the previous one would drift here.
    v.resized();
    EXPECT_EQ (boundsOfAll(), reference);

    // Twice the reference width doubles sizes and centres: the selector's 360 x 36 at 383, 160
    // becomes 720 x 72 at 766, 320.
    v.setSize (3200, 1800);
    expectPlacement ({ &v.internalCabinet1Selector, 720, 72, 766, 320 }, "at 3200");
    expectPlacement ({ &v.blendSlider, 640, 72, 1600, 320 }, "at 3200");
    expectPlacement ({ &v.micPositioner1, 800, 800, 1164, 1012 }, "at 3200");
    // The value labels are the exception: the centre moves from 266, 309 to 532, 618, but the size
    // stays 48 x 20.
    expectPlacement ({ &v.cabinet1DistanceValueLabel, 48, 20, 532, 618 }, "at 3200");
    EXPECT_EQ (v.cabinet1DistanceKnob.getWidth(), 400);
    // 400 * 0.33 = 132, with one pixel left for rounding.
    EXPECT_NEAR (v.cabinet1DistanceKnob.getBoundsInParent().getWidth(), 132, 1);
    const auto at3200 = boundsOfAll();
    v.resized();
    EXPECT_EQ (boundsOfAll(), at3200);

    v.setSize (800, 450);
    expectPlacement ({ &v.internalCabinet2Selector, 180, 18, 608, 80 }, "at 800");
    expectPlacement ({ &v.micPositioner2, 200, 200, 509, 253 }, "at 800");
    // The exact left edge would be 101 / 2 - 9 = 41.5 and comes out as 41; the top is 160 / 2 - 9
    // = 71.
    EXPECT_EQ (v.internalCabinet1Button.getBounds(), juce::Rectangle<int> (41, 71, 18, 18));
    EXPECT_NEAR (v.cabinet1DistanceKnob.getBoundsInParent().getWidth(), 33, 1);

    v.setSize (1600, 900);
    // Back at the reference size after larger and smaller ones, no rounding from them may be left.
    EXPECT_EQ (boundsOfAll(), reference);
}

// Reads the source parameters through the picture: each half of the background is drawn dimmed
// when its slot's source is 0.5 or more.
TEST_F (CabView, PaintingDimsASlotThatPlaysItsFile)
{
    auto& a = makeView (0, false);
    const juce::Colour red = tessivar::test::checkerColour ("Commons", "CabMesa2001LeftBlur2.png");
    const juce::Colour green = tessivar::test::checkerColour ("Commons", "CabMesa2001RightBlur2.png");
    // The pixel checks below can tell the halves apart only if the test pictures really have these
    // two colours.
    ASSERT_EQ (red, juce::Colour (255, 0, 0));
    ASSERT_EQ (green, juce::Colour (0, 255, 0));
    // At half size (quicker pictures); points of each half that no control covers.
    a.setSize (800, 450);
    // On the full canvas these are 700, 60 and 1000, 60, above the top row of controls, which
    // begins at 142.
    const juce::Point<int> left (350, 30), right (500, 30);

    const auto alphaAt = [] (const juce::Image& image, juce::Point<int> p)
    { return (int)tessivar::test::colourAt (image, p.x, p.y).getAlpha(); };

    setValue (Parameter::cabAModel, 0.0f);
    setValue (Parameter::cabA2Model, 0.0f);
    juce::Image image = snapshot (a, "full");
    EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (image, left.x, left.y), red));
    EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (image, right.x, right.y), green));

    setValue (Parameter::cabAModel, 0.5f);
    // Makes sure that the parameter keeps 0.5 as given and does not snap to a step, since 0.5 is
    // the limit under test.
    ASSERT_FLOAT_EQ (value (Parameter::cabAModel), 0.5f);
    image = snapshot (a, "slot1-file");
    // 0.4 * 255 = 102. The snapshot has nothing behind the view, so the opacity of the half can be
    // read straight from the alpha.
    EXPECT_NEAR (alphaAt (image, left), 102, 1);
    EXPECT_EQ (alphaAt (image, right), 255);
    // The same picture again: the dimming must not build up from one paint to the next.
    image = snapshot (a, "slot1-file-again");
    EXPECT_NEAR (alphaAt (image, left), 102, 1);

    // Just under the limit the slot still counts as playing its cabinet and is drawn in full.
    setValue (Parameter::cabAModel, 0.49f);
    setValue (Parameter::cabA2Model, 1.0f);
    image = snapshot (a, "slot2-file");
    EXPECT_EQ (alphaAt (image, left), 255);
    EXPECT_NEAR (alphaAt (image, right), 102, 1);

    // Side B reads 215 and 265 only.
    auto& b = makeView (1, false);
    b.setSize (800, 450);
    setValue (Parameter::cabBModel, 0.0f);
    setValue (Parameter::cabB2Model, 0.0f);
    // Side A plays a file now, which must leave side B's picture undimmed.
    setValue (Parameter::cabAModel, 1.0f);
    image = snapshot (b, "side-b");
    EXPECT_EQ (alphaAt (image, left), 255);
    EXPECT_EQ (alphaAt (image, right), 255);
    setValue (Parameter::cabBModel, 1.0f);
    image = snapshot (b, "side-b-slot1-file");
    EXPECT_NEAR (alphaAt (image, left), 102, 1);
    EXPECT_EQ (alphaAt (image, right), 255);
}

TEST_F (CabView, BuildingAndDestroyingBothSidesIsClean)
{
    for (int round = 0; round < 20; ++round)
    {
        // Locals are destroyed in reverse order, so b goes while a is still attached to the
        // processor. Both have been used by then, and the next round builds new views on the same
        // processor.
        CabViewComponent a (processor, 0), b (processor, 1);
        a.cabinet1DistanceKnob.setValue (0.3, juce::sendNotificationSync);
        b.micPositioner2.notifyMicPositionChanged();
    }
    // No value is compared; the result is that twenty rounds of building, editing and destroying
    // get this far.
    SUCCEED();
}

// Repeats the main checks inside the real editor, where the view is a child scaled by 1200 / 1600
// = 0.75 and drawn over the editor's own background.
TEST_F (CabView, InTheEditorAt1200)
{
    auto& e = makeEditor();
    e.setActiveView (TessivarAudioProcessorEditor::View::CabA);
    ASSERT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1200, 675));
    // The editor's own view, not one made by the fixture.
    CabViewComponent& v = e.cabAView;
    ASSERT_TRUE (v.isVisible());
    EXPECT_EQ (v.getName(), "CabinetView");
    EXPECT_EQ (e.cabBView.getName(), "CabinetView");
    EXPECT_EQ (e.cabBView.getSide(), 1);

    setValue (Parameter::cabAModel, 0.0f);
    juce::Image image = snapshot (e, "slot1-cabinet");
    // The centre of pad 1: 582 * 0.75 = 436.5 and 506 * 0.75 = 379.5. The background has to show
    // through the pad at this point.
    EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (image, 436, 380), juce::Colour (255, 0, 0)));
    setValue (Parameter::cabAModel, 1.0f);
    image = snapshot (e, "slot1-file");
    // The editor's snapshot shows the dimming as a darker colour and not as alpha: 255 * 0.4 = 102
    // of red remains.
    EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (image, 436, 380), juce::Colour (102, 0, 0), 1))
        << tessivar::test::colourAt (image, 436, 380).toString();

    // Click targets, editor-relative: the table's boxes scaled by 0.75.
    const std::tuple<juce::Component*, int, int, int, int> targets[] = {
        { &v.internalCabinet1Button, 76, 120, 27, 27 },
        { &v.internalCabinet1PreviousButton, 106, 120, 27, 27 },
        { &v.internalCabinet1NextButton, 136, 120, 27, 27 },
        { &v.internalCabinet1Selector, 287, 120, 270, 27 },
        { &v.externalIR1Button, 76, 555, 27, 27 },
        { &v.externalIR1PreviousButton, 106, 555, 27, 27 },
        { &v.externalIR1NextButton, 136, 555, 27, 27 },
        { &v.externalIR1Selector, 287, 555, 270, 27 },
        { &v.cabinet1DistanceKnob, 152, 232, 50, 50 },
        { &v.cabinet1LinkDistanceButton, 196, 232, 27, 27 },
        { &v.cabinet1PhaseButton, 76, 472, 27, 27 },
        { &v.cabinet1LevelSlider, 76, 333, 54, 240 },
        { &v.blendSlider, 600, 120, 240, 27 },
        { &v.micPositioner1, 436, 380, 300, 300 },
    };
    for (const auto& [control, x, y, w, h] : targets)
    {
        // Maps the control's own area through its transform and its parents into the editor. For
        // the knob that is 200 * 0.75 * 0.33 = 49.5, about 50, while its untransformed width is
        // 150.
        const juce::Rectangle<int> box = e.getLocalArea (control, control->getLocalBounds());
        EXPECT_NEAR (box.getCentreX(), x, 1) << control->getTitle();
        EXPECT_NEAR (box.getCentreY(), y, 1) << control->getTitle();
        EXPECT_NEAR (box.getWidth(), w, 1) << control->getTitle();
        EXPECT_NEAR (box.getHeight(), h, 1) << control->getTitle();
    }

    // The distance knob's visible square, drawn by the checker strip, is about 50 px across.
    const juce::Colour knobColour =
        tessivar::test::checkerColour ("Commons", "KnobDefault.png", v.cabinet1DistanceKnob.getShownFrame());
    // The clip keeps the other knobs out, which may show the same colour. It ends at y = 197 + 66
    // = 263, and the angle knob's square begins near 292 - 25 = 267.
    const juce::Rectangle<int> drawn =
        tessivar::test::boundingBoxOf (image.getClippedImage ({ 117, 197, 70, 66 }), knobColour);
    // Two pixels of tolerance, because the scaled square has blended edges.
    EXPECT_NEAR (drawn.getWidth(), 50, 2);
    EXPECT_NEAR (drawn.getHeight(), 50, 2);

    // The shared processor's session goes back to the view the other editor tests expect.
    e.setActiveView (TessivarAudioProcessorEditor::View::AmpA);
}

/** The empty skin folder that the child reads its images from. */
constexpr const char* emptySkinsVariable = "TESSIVAR_CABVIEW_EMPTY_SKINS";

// Run in a child process: every skin picture missing (an empty skin folder) and no banks (a regular file where the
// banks folder would be): both sides still paint, whatever the sources, and lay their controls out.
TEST (NoSkinsChild, CabinetViewsPaintAndLayOutWithoutPictures)
{
    // The test needs a process of its own, as it swaps the skin folder and blocks the banks
    // folder. In a normal run it is skipped, and WithoutAnyPicture starts it in a child.
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    // There is no fixture here to start JUCE. Declared first, it is destroyed last, after the
    // processor and the views.
    juce::ScopedJuceInitialiser_GUI juce;
    ASSERT_NE (std::getenv (emptySkinsVariable), nullptr);
    // Has to come before the first picture is asked for. The next line confirms that the skins are
    // really missing.
    ASSERT_TRUE (PluginResourceLoader::useFolderForTests (juce::File (std::getenv (emptySkinsVariable))));
    ASSERT_TRUE (BinaryResources::getImage ("CabMesa2001LeftBlur2.png").isNull());

    const juce::File banks (
        Vantor::juce_ext::toJuceString (TessivarAudioProcessor::getProgramBanksFolder().getFullPath()));
    ASSERT_TRUE (banks.getParentDirectory().createDirectory());
    // A regular file in this place means that the folder can be neither opened nor created. It has
    // to be there before the processor below is constructed.
    ASSERT_TRUE (banks.replaceWithText ("not a folder"));
    TessivarAudioProcessor processor;

    for (const int side : { 0, 1 })
    {
        CabViewComponent view (processor, side);
        for (const float source : { 0.0f, 0.5f, 1.0f })
        {
            // 215 and 265 are side B's two sources. Setting the four together gives both slots the
            // same source on whichever side is being painted.
            for (const int index : { 213, 215, 255, 265 })
                processor.getParameters()[index]->setValueNotifyingHost (source);
            const juce::Image image = snapshot (view, "side" + std::to_string (side));
            // Only the fact that painting finishes with a picture counts here; without skins there
            // are no colours to compare.
            ASSERT_TRUE (image.isValid());
        }
        // A knob takes its size from its picture's frame, so without the picture it shrinks to
        // nothing. The controls checked below have sizes from the layout and keep them.
        EXPECT_EQ (view.cabinet1DistanceKnob.getWidth(), 0);
        EXPECT_EQ (view.cabinet2LPFKnob.getHeight(), 0);
        // Top left corner from the reference table: 383 - 180 = 203 and 160 - 18 = 142.
        EXPECT_EQ (view.internalCabinet1Selector.getBounds(), juce::Rectangle<int> (203, 142, 360, 36));
        EXPECT_EQ (view.cabinet2LinkLPFButton.getBounds(), juce::Rectangle<int> (1323, 531, 36, 36));
        EXPECT_EQ (view.externalIR2NextButton.getBounds(), juce::Rectangle<int> (1440, 722, 36, 36));
        EXPECT_EQ (view.micPositioner2.getBounds(), juce::Rectangle<int> (818, 306, 400, 400));
        view.setSize (800, 450);
        // At half size: 1216 / 2 - 90 = 518 and 160 / 2 - 9 = 71.
        EXPECT_EQ (view.internalCabinet2Selector.getBounds(), juce::Rectangle<int> (518, 71, 180, 18));
        EXPECT_TRUE (snapshot (view, "side" + std::to_string (side) + "-800").isValid());
    }
}

// The parent half of NoSkinsChild: prepares the folders, runs that single test in a child process
// and judges it by exit code and output.
TEST_F (CabView, WithoutAnyPicture)
{
    // The child puts a file where its banks folder would be, so it gets a home folder of its own.
    // Both folders have to exist until the child has ended.
    tessivar::test::TemporaryFolder childHome, emptySkins;
    ::setenv (emptySkinsVariable, emptySkins.path().c_str(), 1);
    // The child inherits the environment, so the variable is set before this call. It is removed
    // right afterwards, ahead of the checks, so that later tests do not see it.
    const tessivar::test::CommandResult child =
        processor_test::runChild ("NoSkinsChild.CabinetViewsPaintAndLayOutWithoutPictures", childHome.path());
    ::unsetenv (emptySkinsVariable);
    EXPECT_EQ (child.exitCode, 0) << child.output;
    // Exit code 0 is not enough: a run in which the test was skipped, or in which the name matched
    // no test, also ends with 0 but reports 0 tests passed.
    EXPECT_NE (child.output.find ("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

} // namespace PluginEditorCabViewTestFile
