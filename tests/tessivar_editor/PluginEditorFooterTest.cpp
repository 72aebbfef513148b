// The single-amp footer on the shared processor: its layout, value texts and menus, what its buttons do, and what each
// tick copies onto it from the processor and the editor (ticks called by the tests, the editor's timer stopped).
#include "EditorTestSupport.h"

#include "graphics/FooterRules.h"
#include "vantor_components/midi/MidiBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace PluginEditorFooterTestFile
{
using editor_test::EditorTest;
using P = TessivarAudioProcessor::Parameter;
using Metadata = TessivarAudioProcessor::Metadata;
using Session = TessivarAudioProcessor::Metadata::Session;
using Tuner = Vantor::GuitarTuner::Parameters;

/** Where a child is drawn in its parent, its transform applied. */
juce::Rectangle<int> drawnBounds (juce::Component& child)
{
    // getBounds() leaves a component's transform out, so the local rectangle is mapped into the
    // parent instead. The stomps button shows the difference: 120 wide by its bounds, 60 as drawn.
    // The child must have a parent, since the pointer is used unchecked.
    return child.getParentComponent()->getLocalArea (&child, child.getLocalBounds());
}

// Turns one menu level into a list of texts; the iterator is told not to enter submenus.
// Separators become "---" and disabled entries get " (greyed)", so comparing one joined string
// checks wording, order, grouping and enabled state together.
juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        texts.add (it.getItem().isSeparator ? "---" : it.getItem().text + (it.getItem().isEnabled ? "" : " (greyed)"));
    return texts;
}

// Adds the footer's starting state and normalised parameter access to the common editor fixture.
// The tests either build a bare FooterComponent on the processor, which has no editor around it,
// or take the one inside an editor when views, popups or real windows matter.
struct FooterTest : EditorTest
{
    // The tuner test asserts exact Status and Mute values, which depend on two session flags as
    // well as on the tuner's own parameters. All four are put to off here, so no test starts from
    // what was set before it.
    FooterTest()
    {
        processor.setSessionMetadataValue (Session::TunerMute, Vantor::Variant (false));
        processor.setSessionMetadataValue (Session::TunerMiniVisibility, Vantor::Variant (false));
        processor.tuner.setParameterValue (Tuner::Status, 0.0f);
        processor.tuner.setParameterValue (Tuner::Mute, 0.0f);
    }

    /** A shown editor whose timer is stopped, so that only the test ticks the footer. */
    FooterComponent& shownFooter()
    {
        // Both the editor and the footer have a timer and either could run a tick between two
        // assertions, so both are stopped. The returned reference belongs to the editor and is
        // valid for as long as that editor exists.
        auto& e = makeEditor (true);
        e.stopTimer();
        e.footer.stopTimer();
        return e.footer;
    }

    // Values are the host's normalised 0 to 1, not decibels or model numbers. Writing with
    // notification takes the same route as a host or a control, so listeners hear of the change.
    void setParameter (int index, float value) { processor.getParameters()[index]->setValueNotifyingHost (value); }
    float parameter (int index) { return processor.getParameters()[index]->getValue(); }
};

// Checks the layout at 1600 x 900, then that laying out twice changes nothing, then at 800 x 450,
// where positions halve but one label keeps its size.
TEST_F (FooterTest, LayoutAtTheReferenceSizeAndAtHalfOfIt)
{
    FooterComponent f (processor);
    // The remaining numbers are all meant for this size, so the test stops here if a new footer
    // starts with another one.
    ASSERT_EQ (f.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));
    EXPECT_EQ (f.inputLabel.getBounds(), juce::Rectangle<int> (100, 872, 120, 16));
    EXPECT_EQ (f.inputMeterLeft.getBounds(), juce::Rectangle<int> (36, 774, 8, 112));
    EXPECT_EQ (f.inputMeterRight.getBounds(), juce::Rectangle<int> (47, 774, 8, 112));
    EXPECT_EQ (f.outputMeterLeft.getBounds(), juce::Rectangle<int> (1545, 774, 8, 112));
    EXPECT_EQ (f.outputMeterRight.getBounds(), juce::Rectangle<int> (1556, 774, 8, 112));
    EXPECT_EQ (f.inputLevelButton.getBounds(), juce::Rectangle<int> (208, 796, 24, 24));
    EXPECT_EQ (f.gateValueLabel.getBounds(), juce::Rectangle<int> (296, 756, 48, 20));

    // Centres are compared rather than corners, because the children are drawn at different
    // scales. The mini tuner shares its centre with the tuner button, as it is shown in the same
    // place.
    const struct
    {
        juce::Component* child;
        juce::Point<int> centre;
    } centres[] = {
        { &f.inputKnob, { 160, 830 } },  { &f.gateKnob, { 320, 830 } },          { &f.tunerButton, { 480, 830 } },
        { &f.stompsButton, { 640, 830 } }, { &f.ampButton, { 800, 830 } },        { &f.cabButton, { 960, 830 } },
        { &f.cabLockButton, { 1010, 808 } }, { &f.eqButton, { 1120, 830 } },      { &f.midiSettingsButton, { 1280, 830 } },
        { &f.outputKnob, { 1440, 830 } }, { &f.tunerMini, { 480, 830 } },
    };
    // Film-strip children are one frame of their image, drawn at 0.5 (the gate at 0.36).
    EXPECT_EQ (f.stompsButton.getBounds().getWidth(), 120);
    EXPECT_EQ (f.stompsButton.getBounds().getHeight(), 104);
    EXPECT_EQ (drawnBounds (f.stompsButton).getWidth(), 60);
    EXPECT_NEAR (drawnBounds (f.gateKnob).getWidth(), 72, 1);
    // One pixel of slack is allowed, since halving an odd position or size has to round.
    for (const auto& c : centres)
        EXPECT_LE (drawnBounds (*c.child).getCentre().getDistanceFrom (c.centre), 1) << c.child->getTitle();

    // A second layout must give the same bounds. It would not if onResize worked from where the
    // children stand now instead of from the footer's own size. Children are matched by index, so
    // their order has to hold as well.
    std::vector<juce::Rectangle<int>> before;
    for (auto* child : f.getChildren())
        before.push_back (child->getBounds());
    f.onResize();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (f.getChildren()[(int)i]->getBounds(), before[i]);

    // At half size the drawn scale halves too: the 120 pixel stomps frame goes from 60 to 30 wide,
    // and its centre from (640, 830) to (320, 415).
    f.setSize (800, 450);
    EXPECT_LE (drawnBounds (f.stompsButton).getCentre().getDistanceFrom ({ 320, 415 }), 1);
    EXPECT_EQ (drawnBounds (f.stompsButton).getWidth(), 30);
    EXPECT_EQ (f.inputLabel.getBounds(), juce::Rectangle<int> (50, 436, 60, 8));
    // This label keeps its 48 x 20 size and only its centre scales. At full size the centre is
    // (296 + 24, 756 + 10) = (320, 766); here it is (136 + 24, 373 + 10) = (160, 383), exactly
    // half.
    EXPECT_EQ (f.gateValueLabel.getBounds(), juce::Rectangle<int> (136, 373, 48, 20));
}

// Uses a footer without an editor, as none of these properties depends on a view or a tick.
TEST_F (FooterTest, ValueTextsDoubleClickValuesMenusAndTitles)
{
    FooterComponent f (processor);
    // Asks the mapper behind the knob's value label directly, so the text for a value can be
    // checked without moving the knob or writing a parameter.
    const auto text = [] (FilmStripKnob& knob, float v)
    { return knob.getValueLabel()->getMapper().getFullTextValueFor (v).toStdString(); };
    // Zero reads OFF, while a value as small as 2e-9 is already a threshold. Above zero the text
    // follows -92 + 92 * v, so 0.5 gives -46.0 dB.
    EXPECT_EQ (text (f.gateKnob, 0.0f), "OFF");
    EXPECT_EQ (text (f.gateKnob, 2e-9f), "-92.0 dB");
    EXPECT_EQ (text (f.gateKnob, 0.5f), "-46.0 dB");
    // The shared mapper prints an exact zero without decimals.
    EXPECT_EQ (text (f.gateKnob, 1.0f), "0 dB");
    // The two level knobs are linear in decibels around 0.5: input is -12 + 24 * v and output is
    // -24 + 48 * v. This is why 0.5 is also their double-click value below.
    EXPECT_EQ (text (f.inputKnob, 0.0f), "-12.0 dB");
    EXPECT_EQ (text (f.inputKnob, 0.5f), "0 dB");
    EXPECT_EQ (text (f.inputKnob, 1.0f), "12.0 dB");
    EXPECT_EQ (text (f.outputKnob, 0.0f), "-24.0 dB");
    EXPECT_EQ (text (f.outputKnob, 0.5f), "0 dB");
    EXPECT_EQ (text (f.outputKnob, 1.0f), "24.0 dB");

    EXPECT_DOUBLE_EQ (f.outputKnob.getDoubleClickReturnValue(), 0.5);
    // The gate returns to its parameter's default and not to the middle. The comparison has a
    // tolerance because a float default ends up in a double.
    EXPECT_NEAR (f.gateKnob.getDoubleClickReturnValue(), processor.getParameters()[P::noiseGateThreshold]->getDefaultValue(),
                 1e-6);
    EXPECT_DOUBLE_EQ (f.inputKnob.getDoubleClickReturnValue(), 0.5);

    // The menu is refreshed by hand before it is read, then compared as one string, so a moved
    // entry or a lost separator fails as well as a changed text.
    f.tunerButton.refreshConfigurationMenu();
    EXPECT_EQ (menuTexts (f.tunerButton.getConfigurationMenu()).joinIntoString ("|"),
               "MIDI Learn - Preset (greyed)|MIDI Learn - Global|---|Toggle Mini Tuner");
    EXPECT_EQ (f.tunerButton.getMidiLearnData().target, Vantor::MidiBinding::tunerShowHide);
    // The targets stand as plain numbers, so a renumbering fails here instead of moving the
    // expectation along with it.
    const std::pair<MidiConfigurableControl*, int> targets[] = {
        { &f.stompsButton, 4 }, { &f.ampButton, 27 }, { &f.cabButton, 212 },
        { &f.gateKnob, 3 },     { &f.outputKnob, 236 }, { &f.eqButton, 222 },
    };
    for (const auto& [control, target] : targets)
    {
        EXPECT_EQ (control->getMidiLearnData().target, target);
        EXPECT_TRUE (menuTexts (control->getConfigurationMenu()).contains ("MIDI Learn - Global")) << target;
    }
    // These four offer no MIDI learning. The input knob, for one, keeps its value in session
    // metadata and not in a host parameter, as the meters test shows.
    for (MidiConfigurableControl* control : std::initializer_list<MidiConfigurableControl*>{
             &f.inputKnob, &f.midiSettingsButton, &f.inputLevelButton, &f.cabLockButton })
        EXPECT_FALSE (menuTexts (control->getConfigurationMenu()).contains ("MIDI Learn - Global"));

    EXPECT_EQ (f.inputKnob.getTitle(), "Input Level");
    EXPECT_EQ (f.inputLevelButton.getTitle(), "Input Level Listener View");
    EXPECT_EQ (f.tunerButton.getTitle(), "Tuner View");
    EXPECT_EQ (f.stompsButton.getTitle(), "Pedals View");
    EXPECT_EQ (f.ampButton.getTitle(), "Amplifier View");
    EXPECT_EQ (f.cabButton.getTitle(), "Cabinet View");
    EXPECT_EQ (f.eqButton.getTitle(), "EQ View");
    EXPECT_EQ (f.midiSettingsButton.getTitle(), "MIDI Settings View");
    EXPECT_EQ (f.cabLockButton.getTitle(), "Cabinet Lock Button");
    EXPECT_EQ (f.outputKnob.getTitle(), "Output");
    EXPECT_EQ (f.gateKnob.getTitle(), "Gate");
    EXPECT_FALSE (f.ampLabel.isAccessible());
    EXPECT_EQ (f.ampLabel.getText(), "AMPLIFIER");
    EXPECT_EQ (f.stompsLabel.getText(), "STOMP BOXES");
    // Both flags start as the opposite of what is expected, so the checks can pass only if the
    // call writes them.
    bool self = true, children = false;
    f.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
    EXPECT_TRUE (f.midiLearnAlert.isAlwaysOnTop());
    // The prompt is not a child of the footer, so it takes no part in the bar's layout or its
    // handling of clicks.
    EXPECT_EQ (f.midiLearnAlert.getParentComponent(), nullptr);
}

// A click on a module's button means two things: it opens the module's view when another is
// showing, and toggles the module's power when its own view is already up. What a button shows is
// split likewise: toggle state follows the view, alpha follows the power.
TEST_F (FooterTest, ModuleButtonsSwitchViewsThenTogglePowerAndTicksLightTheView)
{
    auto& e = makeEditor (false);
    e.stopTimer();
    auto& f = e.footer;
    setParameter (P::ampAStatus, 1.0f);
    e.setActiveView (TessivarAudioProcessorEditor::View::CabA);
    processor.getUndoRedoHandler().resetHistory();
    // The cabinet view is up, so this click may change the view but must leave the power at 1. The
    // same click repeated on the amp view then writes 0.
    f.buttonClicked (&f.ampButton);
    EXPECT_EQ (e.getActiveView(), TessivarAudioProcessorEditor::View::AmpA);
    EXPECT_EQ (parameter (P::ampAStatus), 1.0f);
    f.buttonClicked (&f.ampButton);
    EXPECT_EQ (parameter (P::ampAStatus), 0.0f);

    // 0.5 counts as on, 0.49 as off.
    for (const auto& [power, alpha, written] : { std::tuple{ 0.5f, 1.0f, 0.0f }, std::tuple{ 0.49f, 0.4f, 1.0f } })
    {
        setParameter (P::eqStatus, power);
        e.setActiveView (TessivarAudioProcessorEditor::View::EQ);
        // The editor was made without being shown, and a footer that is not showing skips a plain
        // tick, as the tuner test demonstrates with idle (false). Passing true makes it tick all
        // the same.
        f.idle (true);
        EXPECT_FLOAT_EQ (f.eqButton.getAlpha(), alpha);
        // A module that is off is dimmed to 0.4 but still lit while its view is open, because the
        // two are independent.
        EXPECT_TRUE (f.eqButton.getToggleState());
        EXPECT_FALSE (f.ampButton.getToggleState());
        f.buttonClicked (&f.eqButton);
        EXPECT_EQ (parameter (P::eqStatus), written);
    }
    // None of these three views has a button in the footer, so all four module buttons must go
    // dark instead of keeping the last one lit.
    for (auto view : { TessivarAudioProcessorEditor::View::AmpB, TessivarAudioProcessorEditor::View::CabB,
                       TessivarAudioProcessorEditor::View::Mixer })
    {
        e.setActiveView (view);
        f.idle (true);
        for (auto* b : { &f.stompsButton, &f.ampButton, &f.cabButton, &f.eqButton })
            EXPECT_FALSE (b->getToggleState()) << view;
    }
    e.setActiveView (TessivarAudioProcessorEditor::View::AmpA);

    // Without a parent editor only the amp button is lit, and only its click acts.
    FooterComponent lone (processor);
    lone.idle (true);
    EXPECT_TRUE (lone.ampButton.getToggleState());
    EXPECT_FALSE (lone.stompsButton.getToggleState());
    // Both powers start on, so the amp's 0 and the stomps' 1 afterwards tell a click that acted
    // from one that was ignored.
    setParameter (P::ampAStatus, 1.0f);
    setParameter (P::stompsStatus, 1.0f);
    lone.buttonClicked (&lone.ampButton);
    lone.buttonClicked (&lone.stompsButton);
    EXPECT_EQ (parameter (P::ampAStatus), 0.0f);
    EXPECT_EQ (parameter (P::stompsStatus), 1.0f);
}

// With the lock on, opening the amp view writes the cabinet pair that belongs to the amp model.
// The test then covers the order in which turning the lock on writes its values, and locks stored
// as something other than a boolean.
TEST_F (FooterTest, LockWritesTheCabinetOfTheAmpModel)
{
    auto& e = makeEditor (false);
    e.stopTimer();
    auto& f = e.footer;
    const auto cabinets = [&]
    {
        return processor.getMetadataValue (Metadata::InternalCabinetA).stringValue().toStdString() + "," +
               processor.getMetadataValue (Metadata::InternalCabinetA2).stringValue().toStdString();
    };
    // Models are normalised values in twelfths, 0.25 being 3/12, each with the pair expected in
    // both cabinet slots.
    const std::pair<float, const char*> table[] = { { 11.0f / 12.0f, "Cab 1,Cab 1" }, { 9.0f / 12.0f, "Cab 5,Cab 5" },
                                                    { 1.0f, "Cab 1,Cab 1" },          { 0.25f, "Cab 2,Cab 2" } };
    for (const auto& [model, expected] : table)
    {
        processor.setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (true));
        setParameter (P::ampAModel, model);
        // "Cab 7" goes in after the lock and the model, so whatever those writes do to the
        // cabinets, the pair read after the click comes from the click. It is in none of the
        // expected pairs.
        processor.setMetadataValue (Metadata::InternalCabinetA, Vantor::Variant (Vantor::String ("Cab 7")));
        processor.setMetadataValue (Metadata::InternalCabinetA2, Vantor::Variant (Vantor::String ("Cab 7")));
        // The click must start from another view, because switching to the amp view is what writes
        // the cabinets.
        e.setActiveView (TessivarAudioProcessorEditor::View::CabA);
        f.buttonClicked (&f.ampButton);
        EXPECT_EQ (cabinets(), expected) << model;
        // On the amp view a click toggles the power and never writes the cabinets.
        processor.setMetadataValue (Metadata::InternalCabinetA, Vantor::Variant (Vantor::String ("Cab 7")));
        f.buttonClicked (&f.ampButton);
        EXPECT_EQ (processor.getMetadataValue (Metadata::InternalCabinetA).stringValue().toStdString(), "Cab 7");
    }

    // Turning the lock on: the processor's own pair, the lock, then the footer's pair; off: the lock only.
    setParameter (P::ampAModel, 0.25f);
    processor.setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (false));
    auto& history = processor.getUndoRedoHandler();
    history.resetHistory();
    // A real click flips the button before its listeners hear of it. Calling buttonClicked
    // directly skips that, so the new state is set first, silently, to keep the handler from
    // running twice.
    f.cabLockButton.setToggleState (true, juce::dontSendNotification);
    f.buttonClicked (&f.cabLockButton);
    std::vector<std::string> keys;
    // The undo history serves as a log here: each metadata write leaves one action with its key,
    // which gives the order of the writes and not just their final values.
    for (int i = 0; i < history.getNumActions(); ++i)
        keys.push_back (history.getAction (i).getType().stringValue().toStdString() + ":" +
                        history.getAction (i).getParameterIdentifier().stringValue().toStdString());
    EXPECT_EQ (keys, (std::vector<std::string>{ "Metadata:InternalCabinetA", "Metadata:InternalCabinetA2",
                                                "Metadata:AmpCabinetALocked", "Metadata:InternalCabinetA",
                                                "Metadata:InternalCabinetA2" }));
    f.cabLockButton.setToggleState (false, juce::dontSendNotification);
    f.buttonClicked (&f.cabLockButton);
    // Five actions from turning the lock on plus a single one from turning it off, so unlocking
    // leaves the cabinets alone.
    EXPECT_EQ (history.getNumActions(), 6);

    // A lock stored as another type reads off, on the button and for the amp button.
    for (const auto& value : { Vantor::Variant (1), Vantor::Variant (Vantor::String ("true")), Vantor::Variant() })
    {
        processor.findCurrentProgram()->setMetadataValue (Metadata::AmpCabinetALocked, value);
        // The odd value was put straight into the program, and reloading makes the processor take
        // it up. "Cab 7" is written after the reload so that the reload cannot replace it.
        processor.reloadCurrentProgram();
        processor.setMetadataValue (Metadata::InternalCabinetA, Vantor::Variant (Vantor::String ("Cab 7")));
        f.idle (true);
        EXPECT_FALSE (f.cabLockButton.getToggleState());
        e.setActiveView (TessivarAudioProcessorEditor::View::CabA);
        f.buttonClicked (&f.ampButton);
        EXPECT_EQ (processor.getMetadataValue (Metadata::InternalCabinetA).stringValue().toStdString(), "Cab 7");
    }
}

// Covers the way from a measured level or a stored value to what a meter or knob shows, including
// input that is not a usable number.
TEST_F (FooterTest, MetersKnobsAndInputLevelOfEveryType)
{
    EXPECT_FLOAT_EQ (FooterRules::meterValue (0.1f), 0.5f);
    EXPECT_FLOAT_EQ (FooterRules::meterValue (0.5f), 0.9f);
    EXPECT_FLOAT_EQ (FooterRules::meterValue (1.0f), 1.0f);
    // Not-a-number and negative levels count as silence and infinity as full scale, so the result
    // stays within 0 to 1 for these inputs as well.
    EXPECT_EQ (FooterRules::meterValue (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (FooterRules::meterValue (-0.5f), 0.0f);
    EXPECT_EQ (FooterRules::meterValue (std::numeric_limits<float>::infinity()), 1.0f);

    FooterComponent f (processor);
    const struct
    {
        float inLeft, inRight, outLeft, outRight;
        double a, b, c, d;
    } rows[] = {
        { 0.3f, 3.0f, 0.5f, 0.0f, 0.5, 1.0, 43.0 / 48.0, 0.0 },
        { std::numeric_limits<float>::quiet_NaN(), 100.0f, -1.0f, std::numeric_limits<float>::infinity(), 0.0, 1.0, 0.0,
          1.0 },
    };
    // An input memory of 0.3 shows 0.5, which is what meterValue gives for 0.1. An output memory
    // of 0.5 shows 43/48, about 0.896 and not the 0.9 of meterValue (0.5). So a tick does more
    // than hand the memory to that function.
    for (const auto& r : rows)
    {
        processor.inputMeterLeft.setMemory (r.inLeft);
        processor.inputMeterRight.setMemory (r.inRight);
        processor.outputMeterLeft.setMemory (r.outLeft);
        processor.outputMeterRight.setMemory (r.outRight);
        f.idle (true);
        EXPECT_NEAR (f.inputMeterLeft.getLevel(), r.a, 1e-6);
        EXPECT_NEAR (f.inputMeterRight.getLevel(), r.b, 1e-6);
        EXPECT_NEAR (f.outputMeterLeft.getLevel(), r.c, 1e-6);
        EXPECT_NEAR (f.outputMeterRight.getLevel(), r.d, 1e-6);
    }
    for (auto* m : { &processor.inputMeterLeft, &processor.inputMeterRight, &processor.outputMeterLeft,
                     &processor.outputMeterRight })
        m->setMemory (0.0f);

    setParameter (P::outputLevel, 0.7f);
    setParameter (P::noiseGateThreshold, 0.2f);
    // Any numeric type is accepted, so the integer 1 shows as 1.0. Text that looks like a number
    // and an empty value both show 0, and 1.0e9 stops at the knob's upper end.
    const std::pair<Vantor::Variant, double> inputs[] = { { Vantor::Variant (1), 1.0 },
                                                          { Vantor::Variant (0.25), 0.25 },
                                                          { Vantor::Variant (Vantor::String ("0.5")), 0.0 },
                                                          { Vantor::Variant(), 0.0 },
                                                          { Vantor::Variant (1.0e9), 1.0 } };
    for (const auto& [stored, shown] : inputs)
    {
        processor.setSessionMetadataValue (Session::InputLevel, stored);
        f.idle (true);
        EXPECT_DOUBLE_EQ (f.inputKnob.getValue(), shown);
    }
    EXPECT_NEAR (f.outputKnob.getValue(), 0.7, 1e-6);
    EXPECT_NEAR (f.gateKnob.getValue(), 0.2, 1e-6);

    // The synchronous notification runs the knob's handler before setValue returns, so the stored
    // value can be read on the next line. It must be stored as a floating-point number, not as an
    // integer or text.
    f.inputKnob.setValue (0.75, juce::sendNotificationSync);
    const auto stored = processor.getSessionMetadataValue (Session::InputLevel);
    EXPECT_TRUE (stored.isNumeric() && !stored.isInteger());
    EXPECT_DOUBLE_EQ (stored.numericValue<double>(), 0.75);
}

// Status says whether the tuner has to run and Mute whether it silences the sound. Both are
// decided on ticks from what is showing at that moment, so some changes take two ticks to arrive.
TEST_F (FooterTest, TunerStatusMuteAndMiniTunerFollowThePopup)
{
    auto& f = shownFooter();
    const auto status = [&] { return processor.tuner.getParameterValue (Tuner::Status); };
    const auto mute = [&] { return processor.tuner.getParameterValue (Tuner::Mute); };
    processor.setSessionMetadataValue (Session::TunerMiniVisibility, Vantor::Variant (true));
    processor.setSessionMetadataValue (Session::TunerMute, Vantor::Variant (true));
    f.idle (false);
    EXPECT_TRUE (f.tunerMini.isShowing());
    // The first tick made the mini tuner visible, but Status is decided before that happens. The
    // second tick is the one that sees it showing and writes 1.
    f.idle (false);
    EXPECT_EQ (status(), 1.0f);
    EXPECT_EQ (mute(), 0.0f); // the mini tuner alone never mutes

    f.buttonClicked (&f.tunerButton);
    ASSERT_TRUE (f.tuner.isShowing());
    // The popup takes the mini tuner's place, and now the stored mute flag counts, so Mute goes to
    // 1. The further tick below checks that this state is stable.
    f.idle (false);
    EXPECT_FALSE (f.tunerMini.isVisible());
    EXPECT_TRUE (f.tunerButton.getToggleState());
    EXPECT_EQ (status(), 1.0f);
    EXPECT_EQ (mute(), 1.0f);
    f.idle (false);
    EXPECT_EQ (mute(), 1.0f);

    f.changeTunerVisibility();
    f.idle (false); // the mini tuner is not showing yet when Status is decided
    EXPECT_EQ (status(), 0.0f);
    EXPECT_EQ (mute(), 0.0f);
    EXPECT_TRUE (f.tunerMini.isShowing());
    f.idle (false);
    EXPECT_EQ (status(), 1.0f);

    // "Toggle Mini Tuner" hides it and stores the flag; with both hidden Status stays 0.
    std::function<void()> toggleMini;
    for (juce::PopupMenu::MenuItemIterator it (f.tunerButton.getConfigurationMenu()); it.next();)
        if (it.getItem().text == "Toggle Mini Tuner")
            toggleMini = it.getItem().action;
    // The entry is found by its text and its action is run without opening the menu. The test must
    // stop when nothing was found, as calling an empty std::function throws.
    ASSERT_TRUE (toggleMini != nullptr);
    toggleMini();
    EXPECT_FALSE (f.tunerMini.isVisible());
    EXPECT_FALSE (processor.getSessionMetadataValue (Session::TunerMiniVisibility).boolValue());
    f.idle (false);
    f.idle (false);
    EXPECT_EQ (status(), 0.0f);

    // A hidden footer flips its popup's flag; the popup and Status follow on the first tick it shows.
    f.setVisible (false);
    f.changeTunerVisibility();
    EXPECT_TRUE (f.isTunerVisible());
    EXPECT_FALSE (f.tuner.isShowing());
    f.idle (false);
    EXPECT_EQ (status(), 0.0f);
    f.setVisible (true); // the base ticks once when the footer turns visible
    EXPECT_TRUE (f.tuner.isShowing());
    EXPECT_EQ (status(), 1.0f);
    // Closes the popup and ticks once more, so the test does not end with the tuner open.
    f.changeTunerVisibility();
    f.idle (false);
}

// Learning itself runs in the processor. The footer notices its start and end on ticks and opens
// or closes a modal prompt to match.
TEST_F (FooterTest, PromptOpensWhileLearningAndEndsWithTheLearn)
{
    auto& f = shownFooter();
    auto& alert = f.midiLearnAlert;
    auto* handler = processor.getMidiLearnHandler();
    ASSERT_NE (handler, nullptr);

    processor.enableMidiLearn (1, P::outputLevel, 0.0f, 1.0f, {}, false, std::nullopt);
    f.idle (false);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &alert);
    // More ticks during the same learn must leave the prompt that is already modal in place.
    f.idle (false);
    f.idle (false);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &alert);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    // Controller 21 arrives in an audio block, as from a device. The learn ends when
    // dispatchAudioThreadEvents hands the result to the message thread, so that call is needed
    // before isLearning is checked.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 100), 0);
    processor.processBlock (buffer, midi);
    processor.dispatchAudioThreadEvents();
    EXPECT_FALSE (handler->isLearning());
    f.idle (false);
    // The prompt goes away through the message loop and not within the tick, so the loop is run
    // until it is hidden.
    ASSERT_TRUE (pumpUntil ([&] { return !alert.isVisible(); }));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (handler->getBinding (1, 0, P::outputLevel, 21).has_value());
    Vantor::MidiMessageReference cc21;
    cc21.type = Vantor::MidiMessageType::controllerChange;
    cc21.number = 21;
    // Removes the binding just learned, so controller 21 does not keep moving the output level
    // afterwards.
    handler->removeGlobalBinding (P::outputLevel, cc21);

    // Escape ends it with 1: learning stops.
    processor.enableMidiLearn (1, P::outputLevel, 0.0f, 1.0f, {}, false, std::nullopt);
    f.idle (false);
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), &alert);
    EXPECT_TRUE (static_cast<juce::Component&> (alert).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpUntil ([&] { return !alert.isVisible(); }));
    EXPECT_FALSE (handler->isLearning());
}

// Checks pixels of the drawn bar and then uses real mouse input on the editor's window, where the
// other tests call the handlers directly.
TEST_F (FooterTest, CheckerSnapshotOfTheBarAndARealClickOnTheTuner)
{
    using tessivar::test::colourAt;
    using tessivar::test::coloursMatch;
    auto& f = shownFooter();
    auto& e = *editor;
    e.setActiveView (TessivarAudioProcessorEditor::View::AmpA);
    for (int index : { (int)P::stompsStatus, (int)P::ampAStatus, (int)P::cabAStatus, (int)P::eqStatus })
        setParameter (index, 1.0f);
    // 0.2 lies below the 0.5 that counts as on, so the cabinet is the one dimmed module in the
    // picture.
    setParameter (P::cabAStatus, 0.2f);
    processor.setSessionMetadataValue (Session::InputLevel, Vantor::Variant (0.5));
    processor.inputMeterLeft.setMemory (0.3f); // shows 0.5
    f.idle (false);
    // The dimmed buttons are checked over the editor's black background, which the amp view's panel would cover.
    e.ampAView.setVisible (false);
    const juce::Image image = tessivar::test::snapshot (e, "footer");
    // The image is 1200 wide against a reference of 1600, so the points sampled below are the
    // layout's centres times 0.75: the amp at (800, 830) is found at (600, 622).
    ASSERT_EQ (image.getWidth(), 1200);
    const juce::Colour magenta (255, 0, 255), cyan (0, 255, 255);
    EXPECT_TRUE (coloursMatch (colourAt (image, 600, 622), cyan, 2));
    EXPECT_TRUE (coloursMatch (colourAt (image, 480, 622), magenta, 2));
    EXPECT_TRUE (coloursMatch (colourAt (image, 840, 622), magenta, 2));
    EXPECT_TRUE (coloursMatch (colourAt (image, 360, 622), magenta, 2));
    EXPECT_TRUE (coloursMatch (colourAt (image, 960, 622), magenta, 2));
    // The dimmed cabinet button: magenta at alpha 0.4 over black gives 0.4 * 255 = 102 in red and
    // blue.
    EXPECT_TRUE (coloursMatch (colourAt (image, 720, 622), juce::Colour (102, 0, 102), 3));
    EXPECT_TRUE (coloursMatch (colourAt (image, 120, 622), juce::Colour (55, 200, 128), 2));
    // The left input meter: 6 x 84 px from (27, 581), its lower half lit.
    EXPECT_TRUE (coloursMatch (colourAt (image, 30, 650), juce::Colours::white, 2));
    EXPECT_TRUE (coloursMatch (colourAt (image, 30, 595), juce::Colour (46, 51, 47), 2));
    processor.inputMeterLeft.setMemory (0.0f);

    // The bar takes no clicks itself: an empty part of it passes them to what lies beneath.
    for (const auto point : { juce::Point<int> (600, 300), juce::Point<int> (420, 640) })
        EXPECT_NE (e.getComponentAt (point), &f);

    // A real click on the tuner button opens the popup over the dimmed editor and lights the button.
    const unsigned long window = host->getWindowId();
    ASSERT_TRUE (tessivar::test::input::move (window, 5, 300));
    ASSERT_TRUE (tessivar::test::input::click (window, 360, 622));
    ASSERT_TRUE (pumpUntil ([&] { return f.tuner.isShowing(); }));
    f.idle (false);
    EXPECT_TRUE (f.tunerButton.getToggleState());
    EXPECT_EQ (processor.tuner.getParameterValue (Tuner::Status), 1.0f);
    const juce::Image open = tessivar::test::snapshot (e, "tuner-open");
    // The sampled point is the middle of the editor, far from the bar, so a change there shows
    // that the popup covers the editor.
    EXPECT_FALSE (coloursMatch (colourAt (open, 600, 337), colourAt (image, 600, 337), 2));
    f.changeTunerVisibility();
    f.idle (false);
}

} // namespace PluginEditorFooterTestFile
