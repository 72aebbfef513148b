// The mixer footer on the shared processor: its layout, value texts, learn targets and titles, what its buttons do
// (through buttonClicked and through real clicks), and what each tick copies onto it from the processor and the
// editor (ticks called by the tests, the editor's timer stopped). The rules it shares with the single-amp footer
// (tuner, mini tuner, meters, learn prompt) run here against this footer's own members.
#include "EditorTestSupport.h"

#include "core/CabSimulator.h"
#include "graphics/FooterRules.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_components/midi/MidiBinding.h"
#include "vantor_components/programs/MetadataValue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace PluginEditorFooterMixerTestFile
{
using editor_test::EditorTest;
using P = TessivarAudioProcessor::Parameter;
using Metadata = TessivarAudioProcessor::Metadata;
using Session = TessivarAudioProcessor::Metadata::Session;
using Tuner = Vantor::GuitarTuner::Parameters;
using View = TessivarAudioProcessorEditor::View;

/** Where a child is drawn in its parent, its transform applied. */
juce::Rectangle<float> mixerDrawnBounds (juce::Component& child)
{
    // The child's own rectangle is mapped up through its position and its transform, whereas
    // getBounds() gives the box before the transform. The child must have a parent, since that
    // pointer is dereferenced here.
    return child.getParentComponent()->getLocalArea (&child, child.getLocalBounds().toFloat());
}

// Turns a menu into lines that a test can compare: a separator becomes "---" and a disabled item
// gets " (greyed)" after its text. The iterator is told not to descend, so sub-menu items do not
// appear.
juce::StringArray mixerMenuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        texts.add (it.getItem().isSeparator ? "---" : it.getItem().text + (it.getItem().isEnabled ? "" : " (greyed)"));
    return texts;
}

// The menu is rebuilt first, so the items match the control's present state, and then the action
// of the first item with exactly this text is copied out. With no such item the result is an empty
// function, which callers must test before calling it.
std::function<void()> mixerMenuAction (MidiConfigurableControl& control, const juce::String& text)
{
    control.refreshConfigurationMenu();
    for (juce::PopupMenu::MenuItemIterator it (control.getConfigurationMenu()); it.next();)
        if (it.getItem().text == text)
            return it.getItem().action;
    return {};
}

// Keeps the kinds of value apart in comparisons and failure messages: a string gives its own text,
// a null gives "null", and the rest a number in angle brackets, so the integer 7 reads "<7>" and
// cannot be mistaken for the string "7".
std::string keyText (const Vantor::Variant& value)
{
    if (value.isString())
        return value.stringValue().toStdString();
    if (value.isNull())
        return "null";
    return "<" + std::to_string (Vantor::MetadataValue::getInt (value, INT_MIN)) + ">";
}

// The processor outlives a single test, so the constructor and the destructor put back the tuner,
// layout and view state that would otherwise leak from one test into the next. A test usually gets
// its footer from mixerEditor(), acts on it, and then reads parameters, metadata keys and
// history() back from the processor.
struct FooterMixerTest : EditorTest
{
    FooterMixerTest()
    {
        // Both the stored session wishes and the tuner's live parameters are cleared. Clearing one
        // alone would leave a tuner that still runs or mutes, or a mini tuner that comes back on
        // the first tick.
        processor.setSessionMetadataValue (Session::TunerMute, Vantor::Variant (false));
        processor.setSessionMetadataValue (Session::TunerMiniVisibility, Vantor::Variant (false));
        processor.tuner.setParameterValue (Tuner::Status, 0.0f);
        processor.tuner.setParameterValue (Tuner::Mute, 0.0f);
    }

    ~FooterMixerTest() override
    {
        // The other editor tests expect the single-amp layout and amp A.
        setParameter (P::mixerMode, 0.0f);
        // The view is stored in the session as text, so the enum value goes through toSession()
        // before it is wrapped.
        processor.setSessionMetadataValue (Session::ActiveView,
                                           Vantor::Variant (Vantor::String (View::toSession (View::AmpA))));
    }

    /** An editor in the mixer layout whose timers are stopped, so that only the test ticks the footer. The active
        editor of the processor when asked (the one its special MIDI bindings reach). */
    TessivarAudioProcessorEditor& mixerEditor (bool show, bool active = false)
    {
        // createEditorIfNeeded() hands back the existing active editor when there is one, so the
        // old editor has to be destroyed first. The host goes before the editor because it was
        // built around it. The caller owns what createEditorIfNeeded() returns, hence the
        // fixture's own pointer.
        if (active)
        {
            host.reset();
            editor.reset();
            editor.reset (dynamic_cast<TessivarAudioProcessorEditor*> (processor.createEditorIfNeeded()));
            if (show)
                host = std::make_unique<tessivar::test::DesktopHost> (*editor);
        }
        auto& e = active ? *editor : makeEditor (show);
        // Three timers run here: the editor's and one in each footer. Any of them left running
        // could tick between an action and its check and change what the test sees.
        e.stopTimer();
        e.footerMixer.stopTimer();
        e.footer.stopTimer();
        // The layout change is made after the timers are stopped, so the forced idle below is what
        // applies it. On return the editor is already in the mixer layout.
        setParameter (P::mixerMode, 1.0f);
        e.idle (true);
        return e;
    }

    // Takes the normalised value from 0 to 1, not decibels or a model number, and tells the
    // parameter's listeners as a host change would.
    void setParameter (int index, float value) { processor.getParameters()[index]->setValueNotifyingHost (value); }
    float parameter (int index) { return processor.getParameters()[index]->getValue(); }
    // Writes through the processor, so its checks on cabinet keys apply. Tests that need a key it
    // would refuse write into the current program instead.
    void setKey (const char* key, const char* text)
    {
        processor.setMetadataValue (key, Vantor::Variant (Vantor::String (text)));
    }
    std::string key (const char* name) { return keyText (processor.getMetadataValue (name)); }

    /** The undo history as "type:identifier" lines. */
    std::vector<std::string> history()
    {
        // A metadata step is identified by its key text and a parameter step by its index, so the
        // two are printed differently, as in "Metadata:InternalCabinetA" and "Parameter:219". The
        // list runs in the handler's index order, which lets a test pin down the order of the
        // writes and not just their number.
        auto& h = processor.getUndoRedoHandler();
        std::vector<std::string> steps;
        for (int i = 0; i < h.getNumActions(); ++i)
        {
            const auto& id = h.getAction (i).getParameterIdentifier();
            steps.push_back (h.getAction (i).getType().stringValue().toStdString() + ":" +
                             (id.isString() ? id.stringValue().toStdString()
                                            : std::to_string (Vantor::MetadataValue::getInt (id, -1))));
        }
        return steps;
    }

    /** Both sides' slots on built-in cabinets, unlocked, with the given keys. */
    void builtInSlots (const char* a, const char* a2, const char* b, const char* b2)
    {
        // Leaves the four slots in a known state: locks off, cabinet models at 0, which means a
        // built-in cabinet, and then the keys. Calling this also clears a lock that was set before
        // it, so a test that wants a locked side must lock it afterwards.
        processor.setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (false));
        processor.setMetadataValue (Metadata::AmpCabinetBLocked, Vantor::Variant (false));
        for (int index : { (int)P::cabAModel, (int)P::cabA2Model, (int)P::cabBModel, (int)P::cabB2Model })
            setParameter (index, 0.0f);
        setKey (Metadata::InternalCabinetA, a);
        setKey (Metadata::InternalCabinetA2, a2);
        setKey (Metadata::InternalCabinetB, b);
        setKey (Metadata::InternalCabinetB2, b2);
    }
};

// Checks the geometry three ways: what is drawn at two sizes within a pixel, exact integer boxes
// at the reference size, and the order of the children from back to front.
TEST_F (FooterMixerTest, LayoutAtTheReferenceSizeAndAtHalfOfIt)
{
    FooterMixerComponent f (processor);
    // The footer takes the reference size in its constructor, with no parent and no call to
    // setSize(), so the numbers in the table can be read directly as reference units.
    ASSERT_EQ (f.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));
    EXPECT_EQ (f.getName(), juce::String());
    EXPECT_EQ (FooterMixerComponent (processor, "Footer").getName(), "Footer");

    // Drawn centre and drawn size in reference units, transforms applied.
    const struct
    {
        juce::Component* child;
        float x, y, w, h;
    } table[] = {
        { &f.inputLabel, 152, 880, 120, 16 },
        { &f.gateLabel, 296, 880, 120, 16 },
        { &f.tunerLabel, 440, 880, 120, 16 },
        { &f.stompBoxesLabel, 584, 880, 120, 16 },
        { &f.amplifierSelectLabel, 728, 880, 150, 16 },
        { &f.cabinetSelectLabel, 872, 880, 150, 16 },
        { &f.blendLabel, 1016, 880, 120, 16 },
        { &f.eqLabel, 1160, 880, 120, 16 },
        { &f.midiLabel, 1304, 880, 120, 16 },
        { &f.outputLabel, 1448, 880, 120, 16 },
        { &f.inputLevelListenerButton, 212, 808, 24, 24 },
        { &f.tunerButton, 440, 830, 60, 52 },
        { &f.stompBoxesButton, 584, 830, 60, 52 },
        { &f.ampAButton, 728, 775, 60, 52 },
        { &f.ampBButton, 728, 835, 60, 52 },
        { &f.cabinetAButton, 872, 775, 60, 52 },
        { &f.cabinetALockButton, 927, 753, 25.6f, 25.6f },
        { &f.cabinetBButton, 872, 835, 60, 52 },
        { &f.cabinetBLockButton, 927, 813, 25.6f, 25.6f },
        { &f.eqButton, 1160, 830, 60, 52 },
        { &f.midiSettingsButton, 1304, 830, 60, 52 },
        { &f.ampANextButton, 793, 775, 18, 18 },
        { &f.ampAPreviousButton, 663, 775, 18, 18 },
        { &f.cabinetANextButton, 912, 775, 18, 18 },
        { &f.cabinetAPreviousButton, 832, 775, 18, 18 },
        { &f.ampBNextButton, 793, 835, 18, 18 },
        { &f.ampBPreviousButton, 663, 835, 18, 18 },
        { &f.cabinetBNextButton, 912, 835, 18, 18 },
        { &f.cabinetBPreviousButton, 832, 835, 18, 18 },
        { &f.chainASoloButton, 1056, 780, 20.4f, 20.4f },
        { &f.chainBSoloButton, 1056, 840, 20.4f, 20.4f },
        { &f.chainALevelKnob, 1016, 780, 60, 60 },
        { &f.chainBLevelKnob, 1016, 840, 60, 60 },
        { &f.blendSlider, 1088, 820, 36, 110 },
        { &f.inputLevelKnob, 152, 830, 100, 100 },
        { &f.outputLevelKnob, 1448, 830, 100, 100 },
        { &f.gateThresholdKnob, 296, 830, 72, 72 },
        { &f.inputMeterLeft, 40, 830, 8, 112 },
        { &f.outputMeterLeft, 1549, 830, 8, 112 },
        { &f.inputMeterRight, 51, 830, 8, 112 },
        { &f.outputMeterRight, 1560, 830, 8, 112 },
        { &f.inputLevelListener, 800, 450, 798, 360 },
        { &f.tuner, 800, 450, 1000, 331 },
        { &f.miniTuner, 440, 830, 72, 104 },
        { &f.midiSettings, 800, 450, 900, 780 },
    };
    // These labels are kept out of the table above because they do not scale: their centre moves
    // with the footer while their size stays. At half size the input value label centres on (76,
    // 383) but is still 48 x 20.
    const struct
    {
        juce::Component* label;
        int x, y, w, h;
    } labels[] = {
        { &f.inputLevelValueLabel, 152, 766, 48, 20 },    { &f.outputLevelValueLabel, 1448, 766, 48, 20 },
        { &f.gateThresholdValueLabel, 296, 766, 48, 20 }, { &f.chainALevelValueLabel, 956, 780, 48, 20 },
        { &f.chainBLevelValueLabel, 956, 840, 48, 20 },   { &f.blendValueLabel, 1166, 775, 100, 16 },
    };
    for (const float scale : { 1.0f, 0.5f })
    {
        // Both sizes are set on the same component, so the second pass also shows that a resize
        // starts from the reference figures and not from the previous layout. The one pixel of
        // tolerance allows for rounding to integer bounds.
        f.setSize (juce::roundToInt (1600 * scale), juce::roundToInt (900 * scale));
        for (const auto& c : table)
        {
            const auto drawn = mixerDrawnBounds (*c.child);
            EXPECT_NEAR (drawn.getCentreX(), c.x * scale, 1.0f) << c.child->getTitle() << " x at " << scale;
            EXPECT_NEAR (drawn.getCentreY(), c.y * scale, 1.0f) << c.child->getTitle() << " y at " << scale;
            EXPECT_NEAR (drawn.getWidth(), c.w * scale, 1.0f) << c.child->getTitle() << " w at " << scale;
            EXPECT_NEAR (drawn.getHeight(), c.h * scale, 1.0f) << c.child->getTitle() << " h at " << scale;
        }
        for (const auto& l : labels)
        {
            // No tolerance here: the label sizes are fixed integers, and only the centres are
            // subject to rounding.
            EXPECT_EQ (l.label->getWidth(), l.w);
            EXPECT_EQ (l.label->getHeight(), l.h);
            EXPECT_NEAR (l.label->getBounds().toFloat().getCentreX(), l.x * scale, 1.0f);
            EXPECT_NEAR (l.label->getBounds().toFloat().getCentreY(), l.y * scale, 1.0f);
        }
    }
    // Exact boxes at the reference size, and the relayout changes nothing.
    f.setSize (1600, 900);
    // These boxes follow from the centres in the table. The input caption is 120 x 16 about (152,
    // 880), so its corner is 152 - 60 = 92 and 880 - 8 = 872. The blend slider is 36 x 110 about
    // (1088, 820), which gives 1070 and 765.
    EXPECT_EQ (f.inputLabel.getBounds(), juce::Rectangle<int> (92, 872, 120, 16));
    EXPECT_EQ (f.amplifierSelectLabel.getBounds(), juce::Rectangle<int> (653, 872, 150, 16));
    EXPECT_EQ (f.blendSlider.getBounds(), juce::Rectangle<int> (1070, 765, 36, 110));
    EXPECT_EQ (f.inputMeterLeft.getBounds(), juce::Rectangle<int> (36, 774, 8, 112));
    EXPECT_EQ (f.outputMeterRight.getBounds(), juce::Rectangle<int> (1556, 774, 8, 112));
    EXPECT_EQ (f.miniTuner.getBounds(), juce::Rectangle<int> (404, 778, 72, 104));
    // Here the bounds and the drawn size differ, because a transform shrinks the picture: the
    // arrow is 24 wide but drawn at 18, a factor of 0.75, and the lock is 64 wide but drawn at
    // 25.6, a factor of 0.4. Checking getBounds() alone would miss a wrong factor.
    EXPECT_EQ (f.ampANextButton.getBounds().getWidth(), 24);
    EXPECT_EQ (f.cabinetALockButton.getBounds().getWidth(), 64);
    EXPECT_EQ (f.blendValueLabel.getBounds(), juce::Rectangle<int> (1116, 767, 100, 16));
    // The bounds are recorded and onResize() is run again at the same size. A layout that scaled
    // from the current boxes, and not from the reference figures, would drift on the second run
    // and fail here.
    std::vector<juce::Rectangle<int>> before;
    for (auto* child : f.getChildren())
        before.push_back (child->getBounds());
    f.onResize();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (f.getChildren()[(int)i]->getBounds(), before[i]);

    // The lock buttons sit clear of the cabinet arrows.
    EXPECT_FALSE (mixerDrawnBounds (f.cabinetALockButton).intersects (mixerDrawnBounds (f.cabinetANextButton)));

    // The blend drag covers the whole range over three quarters of the slider's height.
    for (const auto& [width, sensitivity] : { std::pair{ 1600, 82 }, std::pair{ 1200, 61 }, std::pair{ 800, 41 } })
    {
        // Three quarters of the slider's height, with the fraction dropped: 110 x 0.75 = 82.5
        // gives 82 at the reference width, and 55 x 0.75 = 41.25 gives 41 at half of it. The
        // sensitivity is in pixels, so it has to be set again on a resize.
        f.setSize (width, width * 9 / 16);
        EXPECT_EQ (f.blendSlider.getMouseDragSensitivity(), sensitivity) << width;
    }

    // Stacking: the mini tuner over the tuner button, each value label over the controls, the popups over all.
    const auto index = [&f] (juce::Component& c) { return f.getIndexOfChildComponent (&c); };
    // A higher child index is drawn later and so lies in front, which makes the order in which the
    // children are added part of the layout.
    EXPECT_GT (index (f.miniTuner), index (f.tunerButton));
    for (auto* label : { &f.inputLevelValueLabel, &f.chainALevelValueLabel, &f.blendValueLabel })
        for (juce::Component* control : std::initializer_list<juce::Component*>{
                 &f.chainASoloButton, &f.blendSlider, &f.cabinetBPreviousButton, &f.inputLevelKnob })
            EXPECT_GT (index (*label), index (*control));
    EXPECT_GT (index (f.tuner), index (f.outputMeterRight));
    EXPECT_FALSE (f.blendValueLabel.isVisible());
    EXPECT_FALSE (f.inputMeterLeft.isEnabled());
    // An opaque component must fill its whole box when it paints, since JUCE does not draw what
    // lies behind it.
    EXPECT_TRUE (f.inputMeterLeft.isOpaque());
    // The learn prompt is not a child of the footer, so the footer's layout and stacking do not
    // reach it. It has to stay in front by its own flag.
    EXPECT_EQ (f.midiLearnAlert.getParentComponent(), nullptr);
    EXPECT_TRUE (f.midiLearnAlert.isAlwaysOnTop());
}

TEST_F (FooterMixerTest, ValueTextsLearnTargetsMenusAndTitles)
{
    // The mappers and menus can be read from a footer that has no editor and no window, so none is
    // made here.
    FooterMixerComponent f (processor);
    const auto text = [] (SliderMidiAware& control, float v)
    { return control.getValueLabel()->getMapper().getFullTextValueFor (v).toStdString(); };
    // The shared mapper prints an exact zero without decimals ("0 dB").
    const struct
    {
        SliderMidiAware* control;
        // Normalised position. The expected texts come from linear ranges: the input knob is -12 +
        // 24v, so 0.5 gives 0, and the chain knobs are -48 + 54v, so 0.5 gives -21. The gate is
        // -92 + 92v above zero, while exactly 0 reads OFF, which is why 1e-9 is tested beside it.
        float v;
        const char* expected;
    } texts[] = {
        { &f.inputLevelKnob, 0.0f, "-12.0 dB" },
        { &f.inputLevelKnob, 0.5f, "0 dB" },
        { &f.inputLevelKnob, 1.0f, "12.0 dB" },
        { &f.outputLevelKnob, 0.25f, "-12.0 dB" },
        { &f.chainALevelKnob, 0.5f, "-21.0 dB" },
        { &f.chainBLevelKnob, 1.0f, "6.0 dB" },
        { &f.chainALevelKnob, 0.0f, "-48.0 dB" },
        { &f.gateThresholdKnob, 0.0f, "OFF" },
        { &f.gateThresholdKnob, 1e-9f, "-92.0 dB" },
        { &f.gateThresholdKnob, 0.5f, "-46.0 dB" },
        { &f.gateThresholdKnob, 1.0f, "0 dB" },
        { &f.blendSlider, 0.0f, "0% A / 100% B" },
        { &f.blendSlider, 0.25f, "25% A / 75% B" },
        { &f.blendSlider, 0.5f, "50% A / 50% B" },
        { &f.blendSlider, 0.99f, "99% A / 1% B" },
        { &f.blendSlider, 0.995f, "100% A / 0% B" },
        { &f.blendSlider, 0.990098774f, "100% A / 0% B" },
        { &f.blendSlider, std::nextafter (0.990098774f, 0.0f), "99% A / 1% B" },
        { &f.blendSlider, 1.0f, "100% A / 0% B" },
    };
    // The blend rows show that the percentage is not a plain rounding to the nearest. 0.990098774
    // would round to 99 but reads 100, and nextafter() takes the next smaller float, which reads
    // 99. The pair fixes the exact step, so even a small change to the formula shows here.
    for (const auto& t : texts)
        EXPECT_EQ (text (*t.control, t.v), t.expected) << t.v;

    // The input knob turned by the player: the double under "InputLevel", the label's text.
    f.inputLevelKnob.setValue (0.75, juce::sendNotificationSync);
    // The notification was synchronous, so the listener has already stored the value. It must be a
    // real number and not an integer or a text, and the label shows -12 + 24 x 0.75 = 6.0 dB.
    const auto stored = processor.getSessionMetadataValue (Session::InputLevel);
    EXPECT_TRUE (stored.isNumeric() && !stored.isInteger());
    EXPECT_DOUBLE_EQ (stored.numericValue<double>(), 0.75);
    EXPECT_EQ (f.inputLevelValueLabel.getText(), "6.0 dB");
    // Another slider writes nothing of the footer's own.
    processor.setSessionMetadataValue (Session::InputLevel, Vantor::Variant (0.25));
    // The knob still stands at 0.75 while the session was set to 0.25 behind its back. A handler
    // that did not look at which slider it was given would write 0.75 over it.
    f.sliderValueChanged (&f.chainALevelKnob);
    EXPECT_DOUBLE_EQ (processor.getSessionMetadataValue (Session::InputLevel).numericValue<double>(), 0.25);
    EXPECT_DOUBLE_EQ (f.outputLevelKnob.getDoubleClickReturnValue(), 0.5);

    // The targets are written as plain numbers and not through the Parameter names, so a shift in
    // the parameter numbering fails here. 219, for example, is the same index that a click on solo
    // A leaves in the undo history.
    const std::pair<MidiConfigurableControl*, int> targets[] = {
        { &f.stompBoxesButton, 4 },   { &f.ampAButton, 27 },        { &f.ampBButton, 29 },
        { &f.cabinetAButton, 212 },   { &f.cabinetBButton, 214 },   { &f.gateThresholdKnob, 3 },
        { &f.outputLevelKnob, 236 },  { &f.chainALevelKnob, 217 },  { &f.chainBLevelKnob, 218 },
        { &f.chainASoloButton, 219 }, { &f.chainBSoloButton, 220 }, { &f.blendSlider, 221 },
        { &f.eqButton, 222 },
    };
    for (const auto& [control, target] : targets)
    {
        EXPECT_EQ (control->getMidiLearnData().target, target);
        // The configuration menu is filled by this call, so it must come before the menu is read.
        control->refreshConfigurationMenu();
        const juce::StringArray menu = mixerMenuTexts (control->getConfigurationMenu());
        EXPECT_TRUE (menu.contains ("MIDI Learn - Preset") && menu.contains ("MIDI Learn - Global")) << target;
    }
    // The tuner button learns a special action and not a parameter. Learning for a preset is
    // therefore listed but greyed, while global learning stays open, and the whole text is
    // compared so that the order of the items counts too.
    f.tunerButton.refreshConfigurationMenu();
    EXPECT_EQ (mixerMenuTexts (f.tunerButton.getConfigurationMenu()).joinIntoString ("|"),
               "MIDI Learn - Preset (greyed)|MIDI Learn - Global|---|Toggle Mini Tuner");
    EXPECT_EQ (f.tunerButton.getMidiLearnData().target, Vantor::MidiBinding::tunerShowHide);
    // The number itself is pinned, so that renumbering the special targets cannot pass unnoticed.
    EXPECT_EQ (Vantor::MidiBinding::tunerShowHide, 0x10003);
    // Controls with no learn target of their own: their menus must not offer a learn at all, since
    // there would be nothing to bind.
    for (MidiConfigurableControl* control : std::initializer_list<MidiConfigurableControl*>{
             &f.inputLevelKnob, &f.cabinetALockButton, &f.cabinetBLockButton, &f.ampANextButton,
             &f.cabinetBPreviousButton, &f.inputLevelListenerButton, &f.midiSettingsButton })
    {
        control->refreshConfigurationMenu();
        EXPECT_FALSE (mixerMenuTexts (control->getConfigurationMenu()).contains ("MIDI Learn - Global"));
    }

    const std::pair<juce::Component*, const char*> titles[] = {
        { &f.inputLevelKnob, "Input Level" },
        { &f.inputLevelListenerButton, "Input Level Listener View" },
        { &f.tunerButton, "Tuner View" },
        { &f.stompBoxesButton, "Pedals View" },
        { &f.ampAButton, "Amp A View" },
        { &f.cabinetAButton, "Cabinet A View" },
        { &f.ampBButton, "Amp B View" },
        { &f.cabinetBButton, "Cabinet B View" },
        { &f.eqButton, "EQ View" },
        { &f.midiSettingsButton, "MIDI Settings View" },
        { &f.cabinetALockButton, "Cabinet A Lock Button" },
        { &f.cabinetBLockButton, "Cabinet B Lock Button" },
        // The bound controls carry their parameters' names.
        { &f.outputLevelKnob, "Output" },
        { &f.gateThresholdKnob, "Gate" },
        { &f.chainALevelKnob, "Mixer Mode Chain A Blend" },
        { &f.chainBLevelKnob, "Mixer Mode Chain B Blend" },
        { &f.chainASoloButton, "Mixer Mode Chain A Solo" },
        { &f.chainBSoloButton, "Mixer Mode Chain B Solo" },
        { &f.blendSlider, "Mixer Mode Mix Level" },
        { &f.ampANextButton, "" },
    };
    // The titles are what a screen reader announces. The arrow's empty title is in the table on
    // purpose, so that a change there is noticed as well.
    for (const auto& [control, title] : titles)
        EXPECT_EQ (control->getTitle(), title);

    // Of the ten captions exactly one stays accessible. The count and the check on the blend
    // caption together say which one, so hiding that caption and exposing another would fail.
    int accessible = 0;
    for (auto* caption : { &f.inputLabel, &f.gateLabel, &f.tunerLabel, &f.stompBoxesLabel, &f.amplifierSelectLabel,
                           &f.cabinetSelectLabel, &f.blendLabel, &f.eqLabel, &f.midiLabel, &f.outputLabel })
    {
        accessible += caption->isAccessible() ? 1 : 0;
        EXPECT_EQ (caption->findColour (juce::Label::textColourId), juce::Colours::white);
    }
    EXPECT_EQ (accessible, 1);
    EXPECT_TRUE (f.blendLabel.isAccessible());
    EXPECT_EQ (f.cabinetSelectLabel.getText(), "CABINET SELECT");
    EXPECT_EQ (f.amplifierSelectLabel.getText(), "AMPLIFIER SELECT");
    // Both flags start at the opposite of what is expected, so a call that left them untouched
    // would fail. The bar itself lets clicks through while its children still take them.
    bool self = true, children = false;
    f.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

// Calls buttonClicked() directly on a footer inside an editor without a window, and checks the
// parameters, the keys, the active view and the exact undo steps after each action.
TEST_F (FooterMixerTest, ModulePopupAndLockActions)
{
    auto& e = mixerEditor (false);
    auto& f = e.footerMixer;
    auto& undo = processor.getUndoRedoHandler();

    // On its own view a module button switches the module, without a gesture; the view stays.
    setParameter (P::ampAStatus, 1.0f);
    e.setActiveView (View::AmpA);
    // The history is cleared after the set-up, so that what is in it later comes from the clicks
    // alone.
    undo.resetHistory();
    // The meaning of a click depends on the active view: amp A's view is already up, so the click
    // flips the power from 1 to 0 and the next one flips it back. Neither leaves an undo step.
    f.buttonClicked (&f.ampAButton);
    EXPECT_EQ (parameter (P::ampAStatus), 0.0f);
    f.buttonClicked (&f.ampAButton);
    EXPECT_EQ (parameter (P::ampAStatus), 1.0f);
    EXPECT_EQ (e.getActiveView(), View::AmpA);
    EXPECT_TRUE (history().empty());

    // Elsewhere it brings its view up and writes nothing.
    for (const auto& [button, from, to] : { std::tuple{ &f.cabinetAButton, View::CabB, View::CabA },
                                            std::tuple{ &f.cabinetBButton, View::AmpA, View::CabB },
                                            std::tuple{ &f.stompBoxesButton, View::EQ, View::Stomps },
                                            std::tuple{ &f.eqButton, View::Mixer, View::EQ } })
    {
        // Each row starts on a view other than the button's own; starting on the same one would
        // make the click a power switch.
        e.setActiveView (from);
        // The four powers are compared bit for bit before and after, because navigating must not
        // touch any of them, not just the one that belongs to the button.
        const float powers[] = { parameter (P::cabAStatus), parameter (P::cabBStatus), parameter (P::stompsStatus),
                                 parameter (P::eqStatus) };
        undo.resetHistory();
        f.buttonClicked (button);
        EXPECT_EQ (e.getActiveView(), to);
        EXPECT_TRUE (history().empty());
        const float after[] = { parameter (P::cabAStatus), parameter (P::cabBStatus), parameter (P::stompsStatus),
                                parameter (P::eqStatus) };
        EXPECT_TRUE (std::equal (std::begin (powers), std::end (powers), std::begin (after)));
    }

    // Amp B's view on a locked side B puts the cabinet of amp B's model in both slots.
    e.setActiveView (View::AmpA);
    // The lock is set before the keys, and "Cab 9" is planted last, so that the click has
    // something to replace. The model value 0.3 lies in the second of six equal bands (0.3 x 6 =
    // 1.8), which is model 1, and model 1 goes with "Cab 2".
    processor.setMetadataValue (Metadata::AmpCabinetBLocked, Vantor::Variant (true));
    setParameter (P::ampBModel, 0.3f);
    setKey (Metadata::InternalCabinetB, "Cab 9");
    setKey (Metadata::InternalCabinetB2, "Cab 9");
    f.buttonClicked (&f.ampBButton);
    EXPECT_EQ (e.getActiveView(), View::AmpB);
    EXPECT_EQ (key (Metadata::InternalCabinetB), "Cab 2");
    EXPECT_EQ (key (Metadata::InternalCabinetB2), "Cab 2");
    // On an unlocked side the keys stay.
    processor.setMetadataValue (Metadata::AmpCabinetBLocked, Vantor::Variant (false));
    setKey (Metadata::InternalCabinetB, "Cab 9");
    // The view has to leave amp B first. Otherwise the click would switch the amp's power, and the
    // check on the key would prove nothing about opening the view.
    e.setActiveView (View::AmpA);
    f.buttonClicked (&f.ampBButton);
    EXPECT_EQ (key (Metadata::InternalCabinetB), "Cab 9");

    // Lock on: the lock's true (the processor's own pair and its zeroed slots first), then the footer's pair.
    setParameter (P::ampAModel, TessivarAudioProcessor::ampModelValue (3));
    // Both slots are put on their user files first, so that the zeros expected below are a visible
    // change and not the state they started in.
    setParameter (P::cabAModel, 1.0f);
    setParameter (P::cabA2Model, 1.0f);
    processor.setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (false));
    undo.resetHistory();
    // A toggle button has flipped its state by the time its listener runs, so the test sets the
    // state silently and then calls the handler, which takes the new lock from that state.
    // Notifying here would run the handler twice.
    f.cabinetALockButton.setToggleState (true, juce::dontSendNotification);
    f.buttonClicked (&f.cabinetALockButton);
    EXPECT_EQ (history(), (std::vector<std::string>{ "Metadata:InternalCabinetA", "Metadata:InternalCabinetA2",
                                                     "Metadata:AmpCabinetALocked", "Metadata:InternalCabinetA",
                                                     "Metadata:InternalCabinetA2" }));
    EXPECT_EQ (key (Metadata::InternalCabinetA), "Cab 4");
    EXPECT_EQ (key (Metadata::InternalCabinetA2), "Cab 4");
    EXPECT_EQ (parameter (P::cabAModel), 0.0f);
    EXPECT_EQ (parameter (P::cabA2Model), 0.0f);
    // Off: the false only.
    setKey (Metadata::InternalCabinetA, "Cab 9");
    // The key was changed to "Cab 9" after the lock, so a release that rewrote the cabinets would
    // show both in the history and in the key.
    undo.resetHistory();
    f.cabinetALockButton.setToggleState (false, juce::dontSendNotification);
    f.buttonClicked (&f.cabinetALockButton);
    EXPECT_EQ (history(), (std::vector<std::string>{ "Metadata:AmpCabinetALocked" }));
    EXPECT_EQ (key (Metadata::InternalCabinetA), "Cab 9");
    EXPECT_EQ (processor.getMetadataValue (Metadata::AmpCabinetALocked).boolValue(), false);
    // Side B's lock works on side B.
    setParameter (P::ampBModel, TessivarAudioProcessor::ampModelValue (4));
    // Amp B was put on model 4, so side B must get "Cab 5". Side A still holds "Cab 9", which
    // proves that the handler did not mix up the two sides.
    f.cabinetBLockButton.setToggleState (true, juce::dontSendNotification);
    f.buttonClicked (&f.cabinetBLockButton);
    EXPECT_TRUE (processor.getMetadataValue (Metadata::AmpCabinetBLocked).boolValue());
    EXPECT_EQ (key (Metadata::InternalCabinetB2), "Cab 5");
    EXPECT_EQ (key (Metadata::InternalCabinetA), "Cab 9");

    // Popup buttons flip their popups.
    for (const auto& [button, popup] : { std::pair<juce::Button*, juce::Component*>{ &f.tunerButton, &f.tuner },
                                         { &f.inputLevelListenerButton, &f.inputLevelListener },
                                         { &f.midiSettingsButton, &f.midiSettings } })
    {
        // The second click closes the popup again, so each row starts with the others hidden.
        // isVisible() is used because this editor has no window, and isShowing() would be false
        // whatever the flag says.
        f.buttonClicked (button);
        EXPECT_TRUE (popup->isVisible());
        f.buttonClicked (button);
        EXPECT_FALSE (popup->isVisible());
    }

    // A solo button writes its own parameter in one gesture and nothing else.
    setParameter (P::mixerChainASolo, 0.0f);
    setParameter (P::mixerChainBSolo, 0.0f);
    const auto view = e.getActiveView();
    undo.resetHistory();
    // The notification drives the button's link to its parameter synchronously, so the value can
    // be read on the next line. The history then holds a single step under index 219, and the
    // other chain's solo stays off.
    f.chainASoloButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (parameter (P::mixerChainASolo), 1.0f);
    EXPECT_EQ (parameter (P::mixerChainBSolo), 0.0f);
    EXPECT_EQ (history(), (std::vector<std::string>{ "Parameter:219" }));
    EXPECT_EQ (e.getActiveView(), view);
    // The processor is shared, so a solo left on would carry over into later tests.
    setParameter (P::mixerChainASolo, 0.0f);
}

TEST_F (FooterMixerTest, AmpModelStepsWithAndWithoutTheLock)
{
    auto& e = mixerEditor (false);
    auto& f = e.footerMixer;
    auto& undo = processor.getUndoRedoHandler();

    // Locked side A on model 2: model 3 in one gesture, both keys twice, the view of amp A.
    setParameter (P::ampAModel, 0.416666687f);
    // 0.416666687 is the centre of the third of six bands, 2.5 / 6, so model 2. The step lands on
    // the next centre, 3.5 / 6 = 0.583333313, and model 3 goes with "Cab 4".
    processor.setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (true));
    e.setActiveView (View::CabB);
    undo.resetHistory();
    f.buttonClicked (&f.ampANextButton);
    EXPECT_EQ (parameter (P::ampAModel), 0.583333313f);
    EXPECT_EQ (key (Metadata::InternalCabinetA), "Cab 4");
    EXPECT_EQ (key (Metadata::InternalCabinetA2), "Cab 4");
    EXPECT_EQ (e.getActiveView(), View::AmpA);
    const std::vector<std::string> steps = history();
    // An assertion and not an expectation, because the range from begin() + 1 below needs at least
    // one element. The five steps are one for the parameter and two pairs of keys.
    ASSERT_EQ (steps.size(), 5u) << ::testing::PrintToString (steps);
    // rfind() with position 0 tests for a prefix, so the kind of the first step is checked without
    // fixing the parameter's index.
    EXPECT_EQ (steps[0].rfind ("Parameter:", 0), 0u) << steps[0];
    EXPECT_EQ (std::vector<std::string> (steps.begin() + 1, steps.end()),
               (std::vector<std::string>{ "Metadata:InternalCabinetA", "Metadata:InternalCabinetA2",
                                          "Metadata:InternalCabinetA", "Metadata:InternalCabinetA2" }));

    // The steps wrap round six models: forward from model 5 gives 0.5 / 6 = 0.0833, and back from
    // model 0 gives 5.5 / 6 = 0.9167. A raw value at the edge counts as the nearest model, so 1.0
    // steps back to model 4 and 0.0 steps forward to model 1.
    const struct
    {
        juce::Button* button;
        int parameterIndex;
        float from;
        bool locked;
        float to;
        const char* cabinet; // of slot 1 after the step; null: unchanged ("Cab 9")
        View::Value view;
    } steps2[] = {
        { &f.ampANextButton, P::ampAModel, TessivarAudioProcessor::ampModelValue (5), false, 0.0833333358f, nullptr,
          View::AmpA },
        { &f.ampAPreviousButton, P::ampAModel, TessivarAudioProcessor::ampModelValue (0), true, 0.916666687f, "Cab 1",
          View::AmpA },
        { &f.ampANextButton, P::ampAModel, 1.0f, false, 0.0833333358f, nullptr, View::AmpA },
        { &f.ampANextButton, P::ampAModel, 0.0f, true, TessivarAudioProcessor::ampModelValue (1), "Cab 2", View::AmpA },
        { &f.ampBNextButton, P::ampBModel, TessivarAudioProcessor::ampModelValue (3), true, 0.75f, "Cab 5",
          View::AmpB },
        { &f.ampBPreviousButton, P::ampBModel, 1.0f, false, TessivarAudioProcessor::ampModelValue (4), nullptr,
          View::AmpB },
    };
    for (const auto& s : steps2)
    {
        const bool sideB = s.parameterIndex == P::ampBModel;
        const char* lockKey = sideB ? Metadata::AmpCabinetBLocked : Metadata::AmpCabinetALocked;
        const char* cabinetKey = sideB ? Metadata::InternalCabinetB : Metadata::InternalCabinetA;
        const char* cabinetKey2 = sideB ? Metadata::InternalCabinetB2 : Metadata::InternalCabinetA2;
        // The side is unlocked before the model and the keys are planted, since the row before may
        // have left a lock that would act on them.
        processor.setMetadataValue (lockKey, Vantor::Variant (false));
        setParameter (s.parameterIndex, s.from);
        setKey (cabinetKey, "Cab 9");
        setKey (cabinetKey2, "Cab 9");
        // The lock is written straight into the program. Turning it on through the processor makes
        // the processor write its own pair of cabinet keys, and "Cab 9" would be gone before the
        // click.
        if (s.locked)
            processor.findCurrentProgram()->setMetadataValue (lockKey, Vantor::Variant (true));
        // The equaliser is a view that no row ends on, so the change to the amp's view is visible
        // each time.
        e.setActiveView (View::EQ);
        f.buttonClicked (s.button);
        EXPECT_EQ (parameter (s.parameterIndex), s.to) << s.from;
        EXPECT_EQ (key (cabinetKey), s.cabinet != nullptr ? s.cabinet : "Cab 9") << s.from;
        EXPECT_EQ (key (cabinetKey2), s.cabinet != nullptr ? s.cabinet : "Cab 9") << s.from;
        EXPECT_EQ (e.getActiveView(), s.view);
    }
}

// An arrow walks a ring of the built-in cabinets plus the slot's user file, which sits between the
// last cabinet and the first. The two slots of a side step together, except when a slot is on its
// file: then just the slots on their files come back.
TEST_F (FooterMixerTest, CabinetStepsThroughTheBuiltInsAndTheUserFile)
{
    auto& e = mixerEditor (false);
    auto& f = e.footerMixer;
    auto& undo = processor.getUndoRedoHandler();
    // The texts below depend on this number: "Cab 105" is the last built-in, so one step forward
    // from it leaves the built-ins.
    ASSERT_EQ (CabSimulator::CabinetHandler::getInstance().getBuiltInIrs().size(), 105);

    // Side A, "Cab 105" and "Cab 7" forward: slot 1 to its file, slot 2 on; the side unlocked; the cabinet view.
    builtInSlots ("Cab 105", "Cab 7", "Cab 3", "Cab 3");
    processor.setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (true));
    builtInSlots ("Cab 105", "Cab 7", "Cab 3", "Cab 3");
    // builtInSlots() has just cleared the lock, so it is set again, directly in the program, which
    // leaves "Cab 105" and "Cab 7" in place for the click to start from.
    processor.findCurrentProgram()->setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (true));
    e.setActiveView (View::AmpA);
    undo.resetHistory();
    f.buttonClicked (&f.cabinetANextButton);
    EXPECT_FALSE (FooterRules::programFlag (processor, Metadata::AmpCabinetALocked));
    // A model of 1 means the slot now plays its user file. Its key still says "Cab 105", since
    // stepping onto the file writes the parameter and not the key, while slot 2 takes a plain step
    // from 7 to 8.
    EXPECT_EQ (parameter (P::cabAModel), 1.0f);
    EXPECT_EQ (parameter (P::cabA2Model), 0.0f);
    EXPECT_EQ (key (Metadata::InternalCabinetA), "Cab 105");
    EXPECT_EQ (key (Metadata::InternalCabinetA2), "Cab 8");
    EXPECT_EQ (e.getActiveView(), View::CabA);
    // No gesture: the lock's false and the one key written are the steps.
    EXPECT_EQ (history(), (std::vector<std::string>{ "Metadata:AmpCabinetALocked", "Metadata:InternalCabinetA2" }));

    // Again: the file slot comes back to "Cab 1", the other stays; the view stays where it is.
    e.setActiveView (View::AmpB);
    // This click only brings the file slot back. Slot 2 keeps "Cab 8" and the view does not
    // change, but the lock's false is still written, as the history shows.
    undo.resetHistory();
    f.buttonClicked (&f.cabinetANextButton);
    EXPECT_EQ (key (Metadata::InternalCabinetA), "Cab 1");
    EXPECT_EQ (parameter (P::cabAModel), 0.0f);
    EXPECT_EQ (key (Metadata::InternalCabinetA2), "Cab 8");
    EXPECT_EQ (e.getActiveView(), View::AmpB);
    EXPECT_EQ (history(), (std::vector<std::string>{ "Metadata:AmpCabinetALocked", "Metadata:InternalCabinetA" }));

    // Side B backward from "Cab 1" and "Cab 7": slot 1 to its file with its key kept, slot 2 one down.
    builtInSlots ("Cab 3", "Cab 3", "Cab 1", "Cab 7");
    // Backward the ring runs the other way: "Cab 1" leads to the file and not straight to "Cab
    // 105". The second click below then brings slot 1 back on "Cab 105" while slot 2 waits on "Cab
    // 6".
    f.buttonClicked (&f.cabinetBPreviousButton);
    EXPECT_EQ (parameter (P::cabBModel), 1.0f);
    EXPECT_EQ (key (Metadata::InternalCabinetB), "Cab 1");
    EXPECT_EQ (key (Metadata::InternalCabinetB2), "Cab 6");
    EXPECT_EQ (e.getActiveView(), View::CabB);
    f.buttonClicked (&f.cabinetBPreviousButton);
    EXPECT_EQ (key (Metadata::InternalCabinetB), "Cab 105");
    EXPECT_EQ (parameter (P::cabBModel), 0.0f);
    EXPECT_EQ (key (Metadata::InternalCabinetB2), "Cab 6");
    // Both slots on their files: both come back, forward to the first.
    setParameter (P::cabBModel, 0.5f);
    // 0.5 and 0.7 are neither end of the range, yet both count as the user file: the arrow brings
    // the two slots back to built-ins together.
    setParameter (P::cabB2Model, 0.7f);
    f.buttonClicked (&f.cabinetBNextButton);
    EXPECT_EQ (key (Metadata::InternalCabinetB), "Cab 1");
    EXPECT_EQ (key (Metadata::InternalCabinetB2), "Cab 1");
    EXPECT_EQ (parameter (P::cabBModel), 0.0f);
    EXPECT_EQ (parameter (P::cabB2Model), 0.0f);
    // A plain step on both.
    builtInSlots ("Cab 50", "Cab 2", "Cab 3", "Cab 3");
    // 50 goes to 49 and 2 to 1, one down in each slot, and side B's key is read as well to show
    // that it was left alone.
    f.buttonClicked (&f.cabinetAPreviousButton);
    EXPECT_EQ (key (Metadata::InternalCabinetA), "Cab 49");
    EXPECT_EQ (key (Metadata::InternalCabinetA2), "Cab 1");
    EXPECT_EQ (key (Metadata::InternalCabinetB), "Cab 3");
}

TEST_F (FooterMixerTest, CabinetKeysOfEveryKindStepWithoutACrash)
{
    // Anything that is not a string gives 0, even the number 7, so a bare number is not taken for
    // a cabinet.
    EXPECT_EQ (FooterMixerComponent::cabinetNumberOfKey (Vantor::Variant()), 0);
    EXPECT_EQ (FooterMixerComponent::cabinetNumberOfKey (Vantor::Variant (7)), 0);
    EXPECT_EQ (FooterMixerComponent::cabinetNumberOfKey (Vantor::Variant (true)), 0);
    // The digits after "Cab " are read up to the first other character, leading zeros are allowed,
    // and a number too large for an int stops at INT_MAX or INT_MIN. 0 stands both for "Cab 0" and
    // for a text without a number, so callers cannot tell the two apart.
    for (const auto& [text, number] :
         { std::pair{ "", 0 }, std::pair{ "Cab", 0 }, std::pair{ "Cab ", 0 }, std::pair{ "Cab 0", 0 },
           std::pair{ "Cab 07", 7 }, std::pair{ "Cab 200", 200 }, std::pair{ "Cab -3", -3 }, std::pair{ "Cab 12x", 12 },
           std::pair{ "Cab 99999999999", INT_MAX }, std::pair{ "Cab -99999999999", INT_MIN } })
        EXPECT_EQ (FooterMixerComponent::cabinetNumberOfKey (Vantor::Variant (Vantor::String (text))), number) << text;

    auto& e = mixerEditor (false);
    auto& f = e.footerMixer;
    // Planted in the program (the processor refuses them as writes), slot 2 on a plain cabinet that always steps.
    const struct
    {
        Vantor::Variant planted;
        bool forward;
        // An unreadable key counts as 0: forward gives 1, and back gives 105 and not the user
        // file. A number above 105 goes to "Cab 1" when stepping forward and one below 1 to "Cab
        // 105" when stepping back. The INT_MAX row would overflow if the step added one before
        // testing the range.
        const char* expected;
    } rows[] = {
        { Vantor::Variant(), true, "Cab 1" },
        { Vantor::Variant(), false, "Cab 105" },
        { Vantor::Variant (7), true, "Cab 1" },
        { Vantor::Variant (Vantor::String ("")), true, "Cab 1" },
        { Vantor::Variant (Vantor::String ("Cab")), false, "Cab 105" },
        { Vantor::Variant (Vantor::String ("Cab 0")), true, "Cab 1" },
        { Vantor::Variant (Vantor::String ("Cab 0")), false, "Cab 105" },
        { Vantor::Variant (Vantor::String ("Cab 07")), true, "Cab 8" },
        { Vantor::Variant (Vantor::String ("Cab 200")), true, "Cab 1" },
        { Vantor::Variant (Vantor::String ("Cab 200")), false, "Cab 200" }, // "Cab 199" refused
        { Vantor::Variant (Vantor::String ("Cab -3")), false, "Cab 105" },
        { Vantor::Variant (Vantor::String ("Cab -3")), true, "Cab -3" }, // "Cab -2" refused
        { Vantor::Variant (Vantor::String ("Cab 99999999999")), true, "Cab 1" },
        { Vantor::Variant (Vantor::String ("Cab 99999999999")), false, "Cab 99999999999" },
    };
    for (const auto& r : rows)
    {
        builtInSlots ("Cab 3", "Cab 10", "Cab 3", "Cab 3");
        auto* program = processor.findCurrentProgram();
        // The program is dereferenced several times below, so a missing one has to end the test
        // here.
        ASSERT_NE (program, nullptr);
        program->setMetadataValue (Metadata::InternalCabinetA, r.planted);
        program->setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (true));
        processor.reloadCurrentProgram();
        // The reload ran the lock; plant again with the side unlocked.
        program->setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (false));
        program->setMetadataValue (Metadata::InternalCabinetA, r.planted);
        program->setMetadataValue (Metadata::InternalCabinetA2, Vantor::Variant (Vantor::String ("Cab 10")));
        processor.reloadCurrentProgram();
        // A precondition for the row: a slot on its user file would come back on its own, and slot
        // 2 would not step as expected below.
        ASSERT_EQ (parameter (P::cabAModel), 0.0f);
        e.setActiveView (View::AmpA);
        f.buttonClicked (r.forward ? &f.cabinetANextButton : &f.cabinetAPreviousButton);
        // keyText() keeps a null, a number and an empty string distinct in the failure message,
        // which the rows need in order to be told apart.
        const std::string what = keyText (r.planted) + (r.forward ? " forward" : " back");
        EXPECT_EQ (key (Metadata::InternalCabinetA), r.expected) << what;
        // The refused write is ignored: slot 2 still steps, the side is unlocked and its view shows.
        EXPECT_EQ (key (Metadata::InternalCabinetA2), r.forward ? "Cab 11" : "Cab 9") << what;
        EXPECT_FALSE (FooterRules::programFlag (processor, Metadata::AmpCabinetALocked)) << what;
        EXPECT_EQ (e.getActiveView(), View::CabA) << what;
    }
}

TEST_F (FooterMixerTest, WithoutAParentEditor)
{
    // A footer without an editor has no active view to ask for and none to switch, so its buttons
    // must still work on the processor alone.
    FooterMixerComponent lone (processor);
    setParameter (P::ampAStatus, 1.0f);
    setParameter (P::stompsStatus, 1.0f);
    lone.idle (true);
    // With no editor the footer behaves as if amp A's view were up. That explains the next two
    // clicks: amp A's button switches its power off, while the pedals button would have to change
    // the view and therefore does nothing.
    EXPECT_TRUE (lone.ampAButton.getToggleState());
    EXPECT_FALSE (lone.ampBButton.getToggleState());
    lone.buttonClicked (&lone.ampAButton);
    lone.buttonClicked (&lone.stompBoxesButton);
    EXPECT_EQ (parameter (P::ampAStatus), 0.0f);
    EXPECT_EQ (parameter (P::stompsStatus), 1.0f);

    // Steps do everything but the view switch.
    processor.setMetadataValue (Metadata::AmpCabinetBLocked, Vantor::Variant (true));
    setParameter (P::ampBModel, TessivarAudioProcessor::ampModelValue (1));
    // Model 1 steps to 2, and the lock puts "Cab 3" in both slots of side B.
    lone.buttonClicked (&lone.ampBNextButton);
    EXPECT_EQ (parameter (P::ampBModel), TessivarAudioProcessor::ampModelValue (2));
    EXPECT_EQ (keyText (processor.getMetadataValue (Metadata::InternalCabinetB2)), "Cab 3");
    // The cabinet step releases the lock, as it does inside an editor, and moves from "Cab 3" to
    // "Cab 4".
    lone.buttonClicked (&lone.cabinetBNextButton);
    EXPECT_EQ (keyText (processor.getMetadataValue (Metadata::InternalCabinetB)), "Cab 4");
    EXPECT_FALSE (FooterRules::programFlag (processor, Metadata::AmpCabinetBLocked));
    // Locking again pulls the side back from "Cab 4" to the cabinet of the amp's model, which is
    // still 2, hence "Cab 3".
    lone.cabinetBLockButton.setToggleState (true, juce::dontSendNotification);
    lone.buttonClicked (&lone.cabinetBLockButton);
    EXPECT_EQ (keyText (processor.getMetadataValue (Metadata::InternalCabinetB)), "Cab 3");
}

TEST_F (FooterMixerTest, ABankWithoutProgramsLeavesNoCurrentProgramToRead)
{
    editor_test::BankListGuard guard (processor);
    auto& e = mixerEditor (false);
    auto& f = e.footerMixer;
    Vantor::ProgramBank empty ("Empty", &processor.getProperties());
    // A new bank may come with programs of its own. Removing index 0 until the size is 0 empties
    // it whatever it started with.
    while (empty.size() > 0)
        empty.removeProgram (0);
    processor.getProgramBanks().addProgramBank (empty, true);
    // This is the state under test. If a program were still current, the calls below would pass
    // without reaching the null case.
    ASSERT_EQ (processor.findCurrentProgram(), nullptr);

    // Every action and a tick run; the amp model is read from the parameter itself.
    setParameter (P::ampBModel, TessivarAudioProcessor::ampModelValue (2));
    f.updateLockedCabinets (1);
    f.cabinetBLockButton.setToggleState (true, juce::dontSendNotification);
    f.buttonClicked (&f.cabinetBLockButton);
    f.buttonClicked (&f.ampBNextButton);
    // The step from model 2 to 3 works because the parameter holds the model, and no program is
    // needed to read it.
    EXPECT_EQ (parameter (P::ampBModel), TessivarAudioProcessor::ampModelValue (3));
    EXPECT_EQ (e.getActiveView(), View::AmpB);
    f.buttonClicked (&f.cabinetBPreviousButton);
    EXPECT_EQ (e.getActiveView(), View::CabB);
    f.idle (true);
    // The button was set to on above, but without a program there is no lock to read, so the tick
    // shows it as off.
    EXPECT_FALSE (f.cabinetBLockButton.getToggleState());
}

TEST_F (FooterMixerTest, TicksLightViewsLocksSolosAndSetTheMixerControls)
{
    // The footer must be showing for these ticks, so the editor gets a window. Values are changed
    // on the processor, idle() is called once, and the controls are read straight after.
    auto& e = mixerEditor (true);
    ASSERT_TRUE (e.footerMixer.isShowing());
    auto& f = e.footerMixer;
    FilmStripToggleButton* modules[] = { &f.stompBoxesButton, &f.ampAButton,     &f.ampBButton,
                                         &f.cabinetAButton,   &f.cabinetBButton, &f.eqButton };
    // One button goes with each view. The mixer view has none among the six, so its null entry
    // expects them all to be dark.
    const std::pair<View::Value, FilmStripToggleButton*> lit[] = {
        { View::Stomps, &f.stompBoxesButton },
        { View::AmpA, &f.ampAButton },
        { View::CabA, &f.cabinetAButton },
        { View::AmpB, &f.ampBButton },
        { View::CabB, &f.cabinetBButton },
        { View::EQ, &f.eqButton },
        { View::Mixer, nullptr },
    };
    for (const auto& [view, button] : lit)
    {
        e.setActiveView (view);
        f.idle (false);
        // All six are checked for each view, so a button that stayed lit from the view before is
        // caught as well.
        for (auto* b : modules)
            EXPECT_EQ (b->getToggleState(), b == button) << view;
    }

    // The toggle state of a module button shows the view, and its opacity shows the power, so the
    // two are tested apart: at 0.5 a module counts as on and is opaque, at 0.49 it is off and
    // drawn at 0.4.
    const int powers[] = { P::stompsStatus, P::ampAStatus, P::ampBStatus, P::cabAStatus, P::cabBStatus, P::eqStatus };
    for (const auto& [power, alpha] : { std::pair{ 0.5f, 1.0f }, std::pair{ 0.49f, 0.4f } })
    {
        for (int p : powers)
            setParameter (p, power);
        setParameter (P::mixerChainASolo, power);
        // The second solo gets the complement. At 0.5 both are on, and at 0.49 A is off while B,
        // at 0.51, is on, so swapped buttons would be noticed.
        setParameter (P::mixerChainBSolo, 1.0f - power);
        f.idle (false);
        for (auto* b : modules)
            EXPECT_FLOAT_EQ (b->getAlpha(), alpha);
        EXPECT_EQ (f.chainASoloButton.getToggleState(), power >= 0.5f);
        EXPECT_EQ (f.chainBSoloButton.getToggleState(), 1.0f - power >= 0.5f);
    }

    setParameter (P::mixerChainALevel, 0.25f);
    setParameter (P::mixerChainBLevel, 0.6f);
    setParameter (P::mixerLevel, 0.8f);
    setParameter (P::outputLevel, 0.7f);
    setParameter (P::noiseGateThreshold, 0.2f);
    f.idle (false);
    // The parameters are floats and the sliders hold doubles, so 0.6f is not exactly 0.6. The
    // tolerance covers that difference and little more.
    EXPECT_NEAR (f.chainALevelKnob.getValue(), 0.25, 1e-7);
    EXPECT_NEAR (f.chainBLevelKnob.getValue(), 0.6, 1e-7);
    EXPECT_NEAR (f.blendSlider.getValue(), 0.8, 1e-7);
    EXPECT_NEAR (f.outputLevelKnob.getValue(), 0.7, 1e-7);
    EXPECT_NEAR (f.gateThresholdKnob.getValue(), 0.2, 1e-7);
    // The tick writes nothing back.
    EXPECT_EQ (parameter (P::mixerLevel), 0.8f);

    // The session value may hold any type. An integer 1 is accepted as 1.0, while a text, a bool
    // and a null read as 0, even when the text looks like a number.
    const std::pair<Vantor::Variant, double> inputs[] = { { Vantor::Variant (1), 1.0 },
                                                          { Vantor::Variant (0.25), 0.25 },
                                                          { Vantor::Variant (Vantor::String ("0.5")), 0.0 },
                                                          { Vantor::Variant (true), 0.0 },
                                                          { Vantor::Variant(), 0.0 } };
    for (const auto& [stored, shown] : inputs)
    {
        processor.setSessionMetadataValue (Session::InputLevel, stored);
        f.idle (false);
        EXPECT_DOUBLE_EQ (f.inputLevelKnob.getValue(), shown);
    }

    processor.setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (false));
    processor.setMetadataValue (Metadata::AmpCabinetBLocked, Vantor::Variant (true));
    f.idle (false);
    EXPECT_FALSE (f.cabinetALockButton.getToggleState());
    EXPECT_TRUE (f.cabinetBLockButton.getToggleState());
    // A preset load with other locks (a number is no lock) shows them on the next tick.
    auto* program = processor.findCurrentProgram();
    // Writing into the program and then reloading it stands for loading a preset, where the locks
    // change without any button being pressed.
    program->setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (true));
    program->setMetadataValue (Metadata::AmpCabinetBLocked, Vantor::Variant (1));
    processor.reloadCurrentProgram();
    f.idle (false);
    EXPECT_TRUE (f.cabinetALockButton.getToggleState());
    EXPECT_FALSE (f.cabinetBLockButton.getToggleState());

    // Meters, through the shared curve.
    processor.inputMeterLeft.setMemory (0.3f);
    processor.inputMeterRight.setMemory (3.0f);
    processor.outputMeterLeft.setMemory (0.5f);
    processor.outputMeterRight.setMemory (std::numeric_limits<float>::quiet_NaN());
    f.idle (false);
    // 0.3 lands on the middle of the meter and 0.5 on 43 / 48, about 0.896. A level of 3.0 stops
    // at the top, and a NaN becomes 0, so it does not get as far as the drawing.
    EXPECT_NEAR (f.inputMeterLeft.getLevel(), 0.5, 1e-6);
    EXPECT_NEAR (f.inputMeterRight.getLevel(), 1.0, 1e-6);
    EXPECT_NEAR (f.outputMeterLeft.getLevel(), 43.0 / 48.0, 1e-6);
    EXPECT_EQ (f.outputMeterRight.getLevel(), 0.0);
    // The meter memories belong to the shared processor and would light the meters of the next
    // test, the NaN among them.
    for (auto* m : { &processor.inputMeterLeft, &processor.inputMeterRight, &processor.outputMeterLeft,
                     &processor.outputMeterRight })
        m->setMemory (0.0f);
}

// On each tick the footer decides the tuner's Status from what is showing at that moment and only
// then shows or hides the mini tuner. A change that involves the mini tuner therefore takes two
// ticks, and the popup one.
TEST_F (FooterMixerTest, TunerStatusMuteAndMiniTunerFollowThePopup)
{
    auto& e = mixerEditor (true);
    auto& f = e.footerMixer;
    ASSERT_TRUE (f.isShowing());
    const auto status = [&] { return processor.tuner.getParameterValue (Tuner::Status); };
    const auto mute = [&] { return processor.tuner.getParameterValue (Tuner::Mute); };
    processor.setSessionMetadataValue (Session::TunerMiniVisibility, Vantor::Variant (true));
    processor.setSessionMetadataValue (Session::TunerMute, Vantor::Variant (true));
    f.idle (false);
    EXPECT_TRUE (f.miniTuner.isShowing());
    // The first tick made the mini tuner visible after Status had been decided, so the tuner is
    // switched on by this second one.
    f.idle (false);
    EXPECT_EQ (status(), 1.0f);
    EXPECT_EQ (mute(), 0.0f); // the mini tuner alone never mutes

    f.buttonClicked (&f.tunerButton);
    ASSERT_TRUE (f.tuner.isShowing());
    // The popup was already showing before the tick, so one tick is enough. It takes the mini
    // tuner's place, and the stored wish to mute now takes effect.
    f.idle (false);
    EXPECT_FALSE (f.miniTuner.isVisible());
    EXPECT_TRUE (f.tunerButton.getToggleState());
    EXPECT_EQ (mute(), 1.0f);

    f.changeTunerVisibility();
    f.idle (false); // the mini tuner is not showing yet when Status is decided
    // For this one tick the tuner is off: the popup has gone and the mini tuner appears later in
    // the same tick. The next tick switches it on again.
    EXPECT_EQ (status(), 0.0f);
    EXPECT_EQ (mute(), 0.0f);
    EXPECT_TRUE (f.miniTuner.isShowing());
    f.idle (false);
    EXPECT_EQ (status(), 1.0f);

    const auto toggleMini = mixerMenuAction (f.tunerButton, "Toggle Mini Tuner");
    ASSERT_TRUE (toggleMini != nullptr);
    // The same action is called twice to show that it flips the state and does not set a fixed
    // one. It changes both the component and the session value at once, without waiting for a
    // tick.
    toggleMini();
    EXPECT_FALSE (f.miniTuner.isVisible());
    EXPECT_FALSE (processor.getSessionMetadataValue (Session::TunerMiniVisibility).boolValue());
    // Two ticks, so that Status is decided at least once after the mini tuner is gone, and the
    // mini tuner would have had time to come back if the session value were wrong.
    f.idle (false);
    f.idle (false);
    EXPECT_EQ (status(), 0.0f);
    toggleMini();
    EXPECT_TRUE (f.miniTuner.isVisible());
    EXPECT_TRUE (processor.getSessionMetadataValue (Session::TunerMiniVisibility).boolValue());

    // The gear and the MIDI button light while their popups show.
    f.buttonClicked (&f.inputLevelListenerButton);
    f.idle (false);
    EXPECT_TRUE (f.inputLevelListenerButton.getToggleState());
    f.buttonClicked (&f.inputLevelListenerButton);
    f.buttonClicked (&f.midiSettingsButton);
    f.idle (false);
    EXPECT_FALSE (f.inputLevelListenerButton.getToggleState());
    EXPECT_TRUE (f.midiSettingsButton.getToggleState());
    f.buttonClicked (&f.midiSettingsButton);
    // The session outlives this test, so both wishes are cleared, and the last tick lets the
    // footer act on that while it still exists.
    processor.setSessionMetadataValue (Session::TunerMiniVisibility, Vantor::Variant (false));
    processor.setSessionMetadataValue (Session::TunerMute, Vantor::Variant (false));
    f.idle (false);
}

TEST_F (FooterMixerTest, TunerBindingAndLearnPromptInBothLayouts)
{
    // The tuner binding reaches the footers through the processor's active editor, so this test
    // needs an editor that the processor made itself.
    auto& e = mixerEditor (true, true);
    ASSERT_EQ (processor.getActiveEditor(), &e);
    auto& f = e.footerMixer;
    auto* handler = processor.getMidiLearnHandler();
    ASSERT_NE (handler, nullptr);
    const auto sendController = [this] (int number, int value)
    {
        // Plays the part of a host: one controller message at the start of a 64-sample block. What
        // the audio thread queued is then delivered by hand, so its effects can be checked right
        // after the call without pumping messages.
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
        processor.processBlock (buffer, midi);
        processor.dispatchAudioThreadEvents();
    };

    // The tuner button's global learn prompts in this footer and ends with the learn.
    const auto learn = mixerMenuAction (f.tunerButton, "MIDI Learn - Global");
    ASSERT_TRUE (learn != nullptr);
    learn();
    ASSERT_TRUE (handler->isLearning());
    f.idle (false);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &f.midiLearnAlert);
    EXPECT_FALSE (e.footer.midiLearnAlert.isVisible());
    // A second tick during the same learn must leave the open prompt alone, neither closing it nor
    // putting another in front.
    f.idle (false);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &f.midiLearnAlert);
    // The first controller to arrive ends the learn and becomes the binding. It is used up by
    // that: the tuner opens with the next message.
    sendController (22, 100);
    EXPECT_FALSE (handler->isLearning());
    f.idle (false);
    // The prompt goes away through the message loop, so the test pumps until it is hidden.
    ASSERT_TRUE (pumpUntil ([&] { return !f.midiLearnAlert.isVisible(); }));
    ASSERT_TRUE (handler->getBinding (1, 0, Vantor::MidiBinding::tunerShowHide, 22).has_value());

    // The binding opens this footer's popup and flips the hidden single-amp footer's flag.
    sendController (22, 127);
    EXPECT_TRUE (f.tuner.isShowing());
    EXPECT_TRUE (e.footer.isTunerVisible());
    // The flag and the display part ways here: the single-amp footer's popup is marked visible,
    // but its footer is hidden, so it is not showing. Keeping the flags together is what makes the
    // popup appear when the layout changes below.
    EXPECT_FALSE (e.footer.tuner.isShowing());
    f.idle (false);
    EXPECT_EQ (processor.tuner.getParameterValue (Tuner::Status), 1.0f);
    // Back in the single-amp layout that footer shows its popup.
    setParameter (P::mixerMode, 0.0f);
    e.idle (true);
    EXPECT_TRUE (e.footer.tuner.isShowing());
    EXPECT_FALSE (f.isShowing());
    // The controller's value matters: 127 opened the popup, and 0 hides it in both footers,
    // whichever layout is up.
    sendController (22, 0);
    EXPECT_FALSE (e.footer.isTunerVisible());
    EXPECT_FALSE (f.isTunerVisible());
    // The binding is global, so it would stay on the shared handler and react to controller 22 in
    // later tests. It is removed by its target and its message, of which the kind and the number
    // are filled in.
    Vantor::MidiMessageReference cc22;
    cc22.type = Vantor::MidiMessageType::controllerChange;
    cc22.number = 22;
    handler->removeGlobalBinding (Vantor::MidiBinding::tunerShowHide, cc22);

    // In the single-amp layout a learn prompts in that footer only.
    processor.enableMidiLearn (1, P::outputLevel, 0.0f, 1.0f, {}, false, std::nullopt);
    // Ticking the whole editor, and not one footer, shows that the editor hands the prompt to the
    // footer of the current layout.
    e.idle (true);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &e.footer.midiLearnAlert);
    EXPECT_FALSE (f.midiLearnAlert.isVisible());
    // Cancelled with Escape: the learn stops and the prompt hides.
    EXPECT_TRUE (static_cast<juce::Component&> (e.footer.midiLearnAlert)
                     .keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpUntil ([&] { return !e.footer.midiLearnAlert.isVisible(); }));
    EXPECT_FALSE (handler->isLearning());
}

// Works on real pixels and real mouse input in a window. The skin is the test checker, where a
// plain toggle frame is magenta and a lit one is cyan, so a single pixel tells a button's state.
TEST_F (FooterMixerTest, CheckerSnapshotAndRealClicks)
{
    using tessivar::test::colourAt;
    using tessivar::test::coloursMatch;
    auto& e = mixerEditor (true);
    auto& f = e.footerMixer;
    // The pixel positions below are the reference centres times 1200 / 1600 = 0.75. Amp B at (728,
    // 835) becomes (546, 626), and lock A at (927, 753) becomes (695, 565). At another width they
    // would point at something else.
    ASSERT_EQ (e.getWidth(), 1200);
    e.setActiveView (View::AmpB);
    for (int index : { (int)P::stompsStatus, (int)P::ampAStatus, (int)P::ampBStatus, (int)P::cabAStatus,
                       (int)P::cabBStatus, (int)P::eqStatus })
        setParameter (index, 1.0f);
    // A power of 0.2 is below one half, so the pedals button is drawn at 0.4 opacity, and magenta
    // over black then gives 255 x 0.4 = 102.
    setParameter (P::stompsStatus, 0.2f);
    setParameter (P::mixerLevel, 0.0f);
    setParameter (P::mixerChainASolo, 0.0f);
    setParameter (P::mixerChainALevel, 0.0f);
    setParameter (P::mixerChainBLevel, 1.0f);
    processor.setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (false));
    processor.setMetadataValue (Metadata::AmpCabinetBLocked, Vantor::Variant (false));
    processor.setSessionMetadataValue (Session::TunerMiniVisibility, Vantor::Variant (false));
    f.idle (false);
    const juce::Image image = tessivar::test::snapshot (e, "mixer-footer");
    ASSERT_EQ (image.getWidth(), 1200);
    const juce::Colour magenta (255, 0, 255), cyan (0, 255, 255);
    const auto at = [&image] (int x, int y) { return colourAt (image, x, y); };
    EXPECT_TRUE (coloursMatch (at (546, 626), cyan, 2));                       // amp B, the view shown
    EXPECT_TRUE (coloursMatch (at (546, 581), magenta, 2));                    // amp A
    EXPECT_TRUE (coloursMatch (at (654, 581), magenta, 2));                    // cabinet A
    EXPECT_TRUE (coloursMatch (at (654, 626), magenta, 2));                    // cabinet B
    EXPECT_TRUE (coloursMatch (at (870, 622), magenta, 2));                    // EQ
    EXPECT_TRUE (coloursMatch (at (330, 622), magenta, 2));                    // tuner
    EXPECT_TRUE (coloursMatch (at (978, 622), magenta, 2));                    // MIDI
    EXPECT_TRUE (coloursMatch (at (438, 622), juce::Colour (102, 0, 102), 3)); // stomps off, at 0.4 over black
    EXPECT_TRUE (coloursMatch (at (695, 565), magenta, 2));                    // lock A off
    EXPECT_TRUE (coloursMatch (at (695, 610), magenta, 2));                    // lock B off
    EXPECT_TRUE (coloursMatch (at (792, 585), magenta, 2));                    // solo A off
    const auto checker = [] (const char* entry, int frame)
    { return tessivar::test::checkerColour ("Commons", entry, frame); };
    EXPECT_TRUE (coloursMatch (at (497, 581), checker ("IconPrev.png", 0), 2));
    EXPECT_TRUE (coloursMatch (at (595, 626), checker ("IconNext.png", 0), 2));
    // The chain knobs show the frames of their levels.
    EXPECT_TRUE (coloursMatch (at (762, 585), checker ("KnobDefault.png", 0), 2));
    // Chain A stands at level 0 and chain B at 1, so the two knobs show the first frame and frame
    // 110 of the same strip.
    EXPECT_TRUE (coloursMatch (at (762, 630), checker ("KnobDefault.png", 110), 2));

    // The bar takes no clicks itself.
    for (const auto point : { juce::Point<int> (600, 300), juce::Point<int> (400, 560) })
        EXPECT_NE (e.getComponentAt (point), &f);

    // Real clicks: lock A on, then cabinet A's next arrow unlocks it and brings cabinet A's view up.
    const unsigned long window = host->getWindowId();
    // Set before the lock is clicked, because the lock takes its cabinet from the amp's model:
    // model 2 gives "Cab 3".
    setParameter (P::ampAModel, TessivarAudioProcessor::ampModelValue (2));
    ASSERT_TRUE (tessivar::test::input::move (window, 5, 300));
    ASSERT_TRUE (tessivar::test::input::click (window, 695, 565));
    // The click arrives through the window system and the message loop, so the test waits for its
    // effect and cannot read the result straight away.
    ASSERT_TRUE (pumpUntil ([&] { return FooterRules::programFlag (processor, Metadata::AmpCabinetALocked); }));
    EXPECT_EQ (keyText (processor.getMetadataValue (Metadata::InternalCabinetA2)), "Cab 3");
    f.idle (false);
    EXPECT_TRUE (coloursMatch (colourAt (tessivar::test::snapshot (e, "lock-on"), 695, 565), cyan, 2));

    // Cabinet A's next arrow at (912, 775) in reference units. It lies close to the lock at (927,
    // 753), so this click also shows that the lock does not cover it.
    ASSERT_TRUE (tessivar::test::input::click (window, 684, 581));
    ASSERT_TRUE (pumpUntil ([&] { return e.getActiveView() == View::CabA; }));
    EXPECT_EQ (keyText (processor.getMetadataValue (Metadata::InternalCabinetA)), "Cab 4");
    f.idle (false);
    const juce::Image stepped = tessivar::test::snapshot (e, "cabinet-step");
    // Three pixels tell the whole step: the lock has gone dark, cabinet A is lit, and amp B, whose
    // view was up before, is not.
    EXPECT_TRUE (coloursMatch (colourAt (stepped, 695, 565), magenta, 2));
    EXPECT_TRUE (coloursMatch (colourAt (stepped, 654, 581), cyan, 2));
    EXPECT_TRUE (coloursMatch (colourAt (stepped, 546, 626), magenta, 2));

    // The solo: a click flips its parameter.
    ASSERT_TRUE (tessivar::test::input::click (window, 792, 585));
    ASSERT_TRUE (pumpUntil ([&] { return parameter (P::mixerChainASolo) == 1.0f; }));

    // A press on the blend moved 61 px up sweeps it from 0 to 1; the slider never jumps to the pointer.
    ASSERT_TRUE (tessivar::test::input::press (window, 816, 615));
    ASSERT_TRUE (pumpUntil ([&] { return f.blendSlider.isMouseButtonDown(); }));
    // The press is at the middle of the slider, (1088, 820) x 0.75, where a slider that jumps to
    // the pointer would read about one half. It still reads 0.
    EXPECT_EQ (parameter (P::mixerLevel), 0.0f);
    // 615 - 554 = 61 pixels, which is the slider's drag sensitivity at this width, so the drag
    // covers the full range from 0 to 1.
    ASSERT_TRUE (tessivar::test::input::dragTo (window, 816, 554));
    ASSERT_TRUE (tessivar::test::input::release());
    ASSERT_TRUE (pumpUntil ([&] { return !f.blendSlider.isMouseButtonDown(); }));
    EXPECT_EQ (parameter (P::mixerLevel), 1.0f);
    setParameter (P::mixerChainASolo, 0.0f);
}

/** The empty skin folder that the child reads its images from. */
constexpr const char* mixerEmptySkinsVariable = "TESSIVAR_MIXER_FOOTER_EMPTY_SKINS";

// Run in a child process: every skin picture missing. Film-strip children are 0 x 0 but for the solos, which are
// sized as the icon buttons are; the bar lays out and paints.
TEST (NoSkinsChild, MixerFooterWithoutPictures)
{
    // In a normal run the test is skipped, because it needs a skin folder that is set for the
    // entire process. WithoutAnyPicture starts it in a process of its own.
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    // There is no fixture here to start JUCE. It is declared before the processor and the footer,
    // so it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI juce;
    // Asserted first, since a null pointer must not reach the construction of the file path below.
    ASSERT_NE (std::getenv (mixerEmptySkinsVariable), nullptr);
    // The folder must be in place before the footer is built, as the controls take their sizes
    // from the pictures when they are made.
    ASSERT_TRUE (PluginResourceLoader::useFolderForTests (juce::File (std::getenv (mixerEmptySkinsVariable))));
    TessivarAudioProcessor processor;
    FooterMixerComponent f (processor);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &f.tunerButton, &f.ampAButton, &f.cabinetBLockButton, &f.chainALevelKnob, &f.inputLevelKnob })
        EXPECT_EQ (c->getBounds().getWidth() + c->getBounds().getHeight(), 0);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{ &f.ampANextButton, &f.inputLevelListenerButton, &f.chainBSoloButton })
    {
        // These keep a fixed size of 24 x 24 whether or not their picture loads, so they can still
        // be laid out and clicked.
        EXPECT_EQ (c->getWidth(), 24);
        EXPECT_EQ (c->getHeight(), 24);
    }
    f.setSize (800, 450);
    EXPECT_EQ (f.ampANextButton.getWidth(), 12);
    // Half of the reference box: the centre is (544, 410) and the size 18 x 55, so the left edge
    // is 544 - 9 = 535 and the top 410 - 27.5 = 382.5, rounded to 383.
    EXPECT_EQ (f.blendSlider.getBounds(), juce::Rectangle<int> (535, 383, 18, 55));
    f.idle (true);
    EXPECT_TRUE (tessivar::test::snapshot (f, "no-skins").isValid());
}

TEST_F (FooterMixerTest, WithoutAnyPicture)
{
    // The second folder is left empty on purpose, which is what makes every picture missing. The
    // variable is set before the child starts so that the child inherits it, and removed right
    // after so that later tests do not see it.
    tessivar::test::TemporaryFolder childHome, emptySkins;
    ::setenv (mixerEmptySkinsVariable, emptySkins.path().c_str(), 1);
    const tessivar::test::CommandResult child =
        processor_test::runChild ("NoSkinsChild.MixerFooterWithoutPictures", childHome.path());
    ::unsetenv (mixerEmptySkinsVariable);
    EXPECT_EQ (child.exitCode, 0) << child.output;
    // The exit code alone is not enough: googletest also returns 0 when the test was skipped or
    // when the filter matched nothing. The summary line proves that one test really ran and
    // passed.
    EXPECT_NE (child.output.find ("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

} // namespace PluginEditorFooterMixerTestFile
