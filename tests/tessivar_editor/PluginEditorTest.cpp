/*
 * Tests the plug-in editor against a live processor: header layout, view switching, tempo entry
 * and tapping, mixer mode, routing lock, presets, MIDI learn, the manual, drawing and real mouse
 * input. A test usually puts a value into the processor or calls a control's handler, runs idle
 * (true) so that the editor picks up the processor's state, and then checks both sides. Work that
 * goes through the message loop, such as triggerClick, needs pumpUntil before its result can be
 * checked. Some state outlives a single editor, namely the tap clock, PATH, the working directory
 * and the global MIDI bindings, so a test that changes it puts it back.
 */
#include "EditorTestSupport.h"

#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_audio/juce_ext/StandaloneBasicAudioPlayHead.h"
#include "vantor_audio/tempo/MonotonicClock.h"
#include "vantor_audio/tempo/TapTempoCalculator.h"
#include "vantor_components/midi/MidiBinding.h"
#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_core/json/JSONSerializer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace PluginEditorTestFile
{
using editor_test::EditorTest;
using Metadata = TessivarAudioProcessor::Metadata;
using View = TessivarAudioProcessorEditor::View;
using tessivar::test::snapshot;

// Builds a string Variant from a literal, the form in which the tests store routing names, view
// names and deliberately wrong values.
Vantor::Variant text (const char* value)
{
    return Vantor::Variant (Vantor::String (value));
}

// Reads a session value as text. A value of another type, null included, comes back as a marker
// that matches no expected name, so the comparison fails with a readable message instead of
// reading a string that is not there.
juce::String sessionText (TessivarAudioProcessor& p, const char* key)
{
    const Vantor::Variant value = p.getSessionMetadataValue (key);
    return value.isString() ? Vantor::juce_ext::toJuceString (value.stringValue()) : juce::String ("<not text>");
}

// Reads the preset's tempo whether it is held as an integer or as a floating-point number; an
// integer is widened to double, so callers can compare both in the same way.
double presetTempo (TessivarAudioProcessor& p)
{
    const Vantor::Variant value = p.getMetadataValue (Metadata::PresetBPM);
    return value.isInteger() ? value.intValue() : value.doubleValue();
}

// Gives the mixer mode parameter itself, so that a test can change it as a host would, without the
// button. Its values are normalised: 0 is normal mode and 1 is mixer mode.
juce::AudioProcessorParameter& mixerModeParameter (TessivarAudioProcessor& p)
{
    return *p.getParameters()[TessivarAudioProcessor::Parameter::mixerMode];
}

/** The application factory set and the process's standalone play head installed, as inside the application; both
    taken back at the end. */
struct StandaloneScope
{
    // The play head lives inside the application member, which is already constructed when this
    // body runs. Create the scope before the editor, because the editor shows or hides its tempo
    // controls when it is built.
    explicit StandaloneScope (TessivarAudioProcessor& processorToUse) : processor (processorToUse)
    {
        processor.setPlayHead (&application.playHead);
    }
    // The body runs before the members are destroyed, so the processor lets go of the play head
    // while it still exists.
    ~StandaloneScope() { processor.setPlayHead (nullptr); }

    TessivarAudioProcessor& processor;
    processor_test::StandaloneApplicationScope application;
};

/** Tap times for the editor's calculator: each clock starts a pause over the longest interval after any tap before
    it, so no series reaches back to an earlier one (nor to the calculator's zeroed history). */
struct TestTapClock
{
    static long long& now()
    {
        // Being static, the time carries over from one test to the next in the same process and is
        // not reset with each clock object.
        static long long value = 0;
        return value;
    }
    static long long read() { return now(); }

    TestTapClock()
    {
        // Starts from the later of the last test time and the real time, then adds 5000 ms, more
        // than the 3000 ms limit between taps. With a test time of 10000 and a real time of 8000
        // the new series starts at 15000. Taking the real time into account also covers taps made
        // earlier with the real clock.
        now() = std::max (now(), Vantor::MonotonicClock::getMilliseconds()) + 5000;
        // The clock is a static function pointer shared by all editors, which is why it can be
        // replaced before or after an editor is built.
        TessivarAudioProcessorEditor::tapClock = &TestTapClock::read;
    }
    // Puts the real clock back, since the pointer would otherwise keep feeding frozen test time to
    // later tests.
    ~TestTapClock() { TessivarAudioProcessorEditor::tapClock = &Vantor::MonotonicClock::getMilliseconds; }

    // Moves time by hand, so tap intervals are exact and the tests do not sleep.
    void advance (long long ms) { now() += ms; }
};

//==============================================================================
TEST_F (EditorTest, FirstStartInsideTheApplication)
{
    // Built inside the application: its play head is set at construction.
    processor_test::StandaloneApplicationScope application;
    // A processor of its own is needed here, because it has to be constructed while the
    // application scope already exists. Declared after that scope, it is also destroyed before it.
    std::unique_ptr<TessivarAudioProcessor> own;
    {
        own = std::make_unique<TessivarAudioProcessor>();
    }
    ASSERT_NE (own->getPlayHead(), nullptr);
    std::unique_ptr<TessivarAudioProcessorEditor> first (dynamic_cast<TessivarAudioProcessorEditor*> (own->createEditor()));
    // The default size is three quarters of the full 1600 x 900.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, 1200, 675));
    EXPECT_EQ (first->activeView, View::AmpA);
    // Building the editor also writes the chosen view into the session, so the stored name is
    // there before any idle pass.
    EXPECT_EQ (sessionText (*own, Metadata::Session::ActiveView), "AmpA");
    for (juce::Component* view : std::initializer_list<juce::Component*>{ &first->pedalsView, &first->ampBView, &first->cabAView,
                                                                          &first->cabBView, &first->equalizerView })
        EXPECT_FALSE (view->isVisible());
    EXPECT_TRUE (first->ampAView.isVisible());
    EXPECT_TRUE (first->tempoField.isVisible());
    EXPECT_TRUE (first->tapTempoButton.isVisible());
    EXPECT_TRUE (first->tempoLabel.isVisible());
    // The constructor leaves the tempo and the mixer button text empty; the first idle pass below
    // fills them from the processor.
    EXPECT_EQ (first->tempoField.getText(), "");
    EXPECT_EQ (first->mixerModeButton.getButtonText(), "");
    EXPECT_EQ (first->versionLabel.getText(), "v2.0.2 x86_64");

    first->idle (true);
    EXPECT_EQ (first->tempoField.getText(), "120.0");
    EXPECT_EQ (first->mixerModeButton.getButtonText(), "Normal Mode");
    EXPECT_TRUE (first->footer.isVisible());
    EXPECT_FALSE (first->footerMixer.isVisible());
    // The editor works on its processor, so it has to go first.
    first.reset();
    own.reset();
}

TEST_F (EditorTest, OutsideTheApplicationTheTempoIsHidden)
{
    // No play head is installed here, so the tempo controls stay hidden and even an idle pass
    // leaves the field empty.
    auto& e = makeEditor (false);
    EXPECT_FALSE (e.tempoField.isVisible());
    EXPECT_FALSE (e.tapTempoButton.isVisible());
    EXPECT_FALSE (e.tempoLabel.isVisible());
    e.idle (true);
    EXPECT_EQ (e.tempoField.getText(), "");
}

TEST_F (EditorTest, HeaderBoundsAtTwoScales)
{
    auto& e = makeEditor (false);
    struct Row
    {
        const char* name;
        juce::Component* control;
        juce::Rectangle<int> at1200, at800;
    };
    // The expected bounds follow from a centre and size given for 1600 x 900. The mixer button has
    // its centre at (800, 125) and measures 140 x 28. At 1200 the scale is 0.75, so the centre
    // becomes (600, 94) after rounding and the size 105 x 21; taking off half the size, 52 and 10,
    // gives (548, 84). The corner resizer is the exception: it stays 16 x 16 and sits flush in the
    // bottom right corner, at 1200 - 16 = 1184.
    const Row rows[] = {
        { "resizeButton", &e.resizeButton, { 14, 27, 27, 27 }, { 9, 18, 18, 18 } },
        { "presetsLabel", &e.presetsLabel, { 88, 2, 261, 27 }, { 58, 1, 174, 18 } },
        { "presetSelector", &e.presetSelector, { 88, 27, 261, 27 }, { 58, 18, 174, 18 } },
        { "previousPresetButton", &e.previousPresetButton, { 56, 27, 27, 27 }, { 37, 18, 18, 18 } },
        { "nextPresetButton", &e.nextPresetButton, { 353, 27, 27, 27 }, { 235, 18, 18, 18 } },
        { "tempoLabel", &e.tempoLabel, { 683, 2, 261, 27 }, { 455, 1, 174, 18 } },
        { "tempoField", &e.tempoField, { 771, 27, 48, 27 }, { 514, 18, 32, 18 } },
        { "tapTempoButton", &e.tapTempoButton, { 822, 27, 33, 27 }, { 548, 18, 22, 18 } },
        { "routingLabel", &e.routingLabel, { 898, 2, 165, 27 }, { 598, 1, 110, 18 } },
        { "routingSelector", &e.routingSelector, { 898, 27, 165, 27 }, { 598, 18, 110, 18 } },
        { "routingLockButton", &e.routingLockButton, { 1067, 27, 27, 27 }, { 711, 18, 18, 18 } },
        { "manualButton", &e.manualButton, { 1160, 27, 27, 27 }, { 773, 18, 18, 18 } },
        { "versionLabel", &e.versionLabel, { 1069, 2, 123, 27 }, { 712, 1, 82, 18 } },
        { "mixerModeButton", &e.mixerModeButton, { 548, 84, 105, 21 }, { 365, 55, 70, 14 } },
        { "cornerResizer", &e.cornerResizer, { 1184, 659, 16, 16 }, { 784, 434, 16, 16 } },
    };
    for (const bool small : { false, true })
    {
        // The first round checks the size the editor opens with; the second shrinks the same
        // editor, so it also proves that a resize lays everything out again.
        if (small)
            e.setSize (800, 450);
        for (const auto& row : rows)
            EXPECT_EQ (row.control->getBounds(), small ? row.at800 : row.at1200) << row.name << (small ? " at 800" : " at 1200");
        // The screens and both footers all fill the editor and lie on top of each other, so
        // visibility, not position, decides what is seen. Hidden ones must be laid out too.
        const juce::Rectangle<int> whole (0, 0, small ? 800 : 1200, small ? 450 : 675);
        for (juce::Component* screen : std::initializer_list<juce::Component*>{ &e.pedalsView, &e.ampAView, &e.cabAView, &e.ampBView,
                                                                                &e.cabBView, &e.equalizerView, &e.footer, &e.footerMixer })
            EXPECT_EQ (screen->getBounds(), whole) << screen->getName();
    }

    // At full size every control has its reference size at its reference centre.
    e.setSize (1600, 900);
    EXPECT_EQ (e.presetSelector.getBounds(), juce::Rectangle<int> (290 - 174, 54 - 18, 348, 36));
    EXPECT_EQ (e.mixerModeButton.getBounds(), juce::Rectangle<int> (800 - 70, 125 - 14, 140, 28));
    EXPECT_EQ (e.manualButton.getBounds(), juce::Rectangle<int> (1564 - 18, 54 - 18, 36, 36));
}

TEST_F (EditorTest, ResizeButtonCyclesAndTheIdlePassStoresTheScale)
{
    auto& e = makeEditor (false);
    // Starting from 1200 the button goes up to 1600, wraps to 800 and returns to 1200.
    const juce::Rectangle<int> expected[] = { { 0, 0, 1600, 900 }, { 0, 0, 800, 450 }, { 0, 0, 1200, 675 } };
    for (const auto& size : expected)
    {
        e.resizeButton.onClick();
        EXPECT_EQ (e.getBounds(), size);
    }
    // A width between the steps goes to the next larger one, so 1000 becomes 1200.
    e.setSize (1000, 562);
    e.resizeButton.onClick();
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1200, 675));

    // The stored scale is the width divided by 1600, here 1000 / 1600 = 0.625. It is written by
    // the idle pass, which is why the check comes after one.
    e.setSize (1000, 562);
    e.idle (true);
    EXPECT_DOUBLE_EQ (processor.getSessionMetadataValue (Metadata::Session::GUIScalingFactor).doubleValue(), 0.625);
}

TEST_F (EditorTest, StoredScaleAndViewAreReadSafely)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        // Numbers outside the range are limited to 0.5 and 1, giving widths of 800 and 1600. NaN,
        // text and null cannot be limited and fall back to the default 1200. An integer counts as
        // a number, so 1 means full size.
        const char* name;
        Vantor::Variant scale;
        int width;
    } scales[] = {
        { "NaN", Vantor::Variant (nan), 1200 }, { "0", Vantor::Variant (0.0), 800 },    { "0.3", Vantor::Variant (0.3), 800 },
        { "2", Vantor::Variant (2.0), 1600 },   { "abc", text ("abc"), 1200 },          { "null", Vantor::Variant(), 1200 },
        { "1 (integer)", Vantor::Variant (1), 1600 }, { "0.625", Vantor::Variant (0.625), 1000 },
    };
    for (const auto& c : scales)
    {
        // The value has to be stored before the editor is built, because the width is checked
        // right after construction, without an idle pass.
        processor.setSessionMetadataValue (Metadata::Session::GUIScalingFactor, c.scale);
        auto& e = makeEditor (false);
        EXPECT_EQ (e.getWidth(), c.width) << c.name;
        // The height is cut to a whole pixel: 1200 * 9 / 16 is 675, while 1000 would give 562.5
        // and becomes 562.
        EXPECT_EQ (e.getHeight(), c.width == 1000 ? 562 : c.width * 9 / 16) << c.name;
    }

    const struct
    {
        // The names are case sensitive, so "ampa" is as unknown as a number or null, and all of
        // these open amp A. The written column shows that the editor also replaces the bad value
        // in the session with the name of the view it opened.
        Vantor::Variant stored;
        View::Value view;
        const char* written;
    } views[] = {
        { text ("Stomps"), View::Stomps, "Stomps" }, { text ("AmpA"), View::AmpA, "AmpA" }, { text ("CabA"), View::CabA, "CabA" },
        { text ("AmpB"), View::AmpB, "AmpB" },       { text ("CabB"), View::CabB, "CabB" }, { text ("EQ"), View::EQ, "EQ" },
        { text ("Mixer"), View::Mixer, "Mixer" },    { text ("ampa"), View::AmpA, "AmpA" }, { text (""), View::AmpA, "AmpA" },
        { Vantor::Variant (5), View::AmpA, "AmpA" }, { Vantor::Variant(), View::AmpA, "AmpA" },
    };
    for (const auto& c : views)
    {
        processor.setSessionMetadataValue (Metadata::Session::ActiveView, c.stored);
        auto& e = makeEditor (false);
        EXPECT_EQ (e.activeView, c.view) << c.written;
        EXPECT_EQ (sessionText (processor, Metadata::Session::ActiveView), c.written);
        const juce::Component* shown[] = { &e.pedalsView, &e.ampAView, &e.cabAView, &e.ampBView, &e.cabBView, &e.equalizerView };
        // The loop index is compared with the enum value, so the array above must keep the order
        // of View. For Mixer no index matches, and all six screens must be hidden.
        for (int v = 0; v < 6; ++v)
            EXPECT_EQ (shown[v]->isVisible(), v == (int) c.view) << c.written << " view " << v;
    }
}

TEST_F (EditorTest, TempoFieldTakesNumbersOnly)
{
    // Installed before the editor is made, so that the editor is built with its tempo controls in
    // use.
    StandaloneScope standalone (processor);
    auto& e = makeEditor (false);
    const struct
    {
        // There are two kinds of outcome. A number out of range is limited to 2 to 960, yet the
        // typed text stays: "5000" sets 960 and still reads "5000". Text that is not a finite
        // number as a whole, such as "128 " with a trailing space, "0x10" or the overflowing
        // "1e999", sets 120 and rewrites the field as "120.0". A leading space is accepted.
        const char* typed;
        double tempo;
        const char* shown;
    } cases[] = {
        { "128", 128, "128" },      { "0.5", 2, "0.5" },      { "5000", 960, "5000" }, { "abc", 120, "120.0" },
        { "128 ", 120, "120.0" },   { "", 120, "120.0" },     { " 128", 128, " 128" }, { "1e999", 120, "120.0" },
        { "nan", 120, "120.0" },    { "-5", 2, "-5" },        { "0x10", 120, "120.0" },
    };
    for (const auto& c : cases)
    {
        // Starting each case at 100 shows that rejected text really sets 120 and does not just
        // leave the old tempo alone.
        processor.setMetadataValue (Metadata::PresetBPM, Vantor::Variant (100.0));
        // The synchronous notification runs the field's handler before setText returns, so the
        // results can be checked at once.
        e.tempoField.setText (c.typed, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (presetTempo (processor), c.tempo) << '"' << c.typed << '"';
        EXPECT_EQ (e.tempoField.getText(), c.shown) << '"' << c.typed << '"';
    }

    // The idle pass shows the tempo the play head reports, only when it changed.
    e.tempoField.setText ("1000", juce::sendNotificationSync);
    // Typing 1000 set the tempo to 960, and this pass replaces the typed text with the tempo in
    // force.
    e.idle (true);
    EXPECT_EQ (e.tempoField.getText(), "960.0");
    processor.setMetadataValue (Metadata::PresetBPM, Vantor::Variant (120.0));
    e.idle (true);
    EXPECT_EQ (e.tempoField.getText(), "120.0");
    e.tempoField.setText ("120", juce::sendNotificationSync);
    // The tempo was already 120 when "120" was typed, so nothing changed for the idle pass and the
    // typed text survives without the decimal. The change to 90 below makes the pass write again.
    e.idle (true);
    EXPECT_EQ (e.tempoField.getText(), "120");
    processor.setMetadataValue (Metadata::PresetBPM, Vantor::Variant (90.0));
    e.idle (true);
    EXPECT_EQ (e.tempoField.getText(), "90.0");
}

TEST_F (EditorTest, TapTempoNeedsThreeTapsWithinTheLongestInterval)
{
    StandaloneScope standalone (processor);
    auto& e = makeEditor (false);
    // Replaces the real clock for this test, so every interval below is exact.
    TestTapClock clock;
    processor.setMetadataValue (Metadata::PresetBPM, Vantor::Variant (100.0));

    e.tapTempoButton.onClick();
    // The calculator is reached through the class and not through this editor, so its tap history
    // can outlast one editor. That is why the test clock begins with a long pause.
    ASSERT_NE (TessivarAudioProcessorEditor::getTapTempoCalculator(), nullptr);
    clock.advance (500);
    e.tapTempoButton.onClick();
    // Two taps give just one interval, which is not enough; the preset keeps its 100.
    EXPECT_DOUBLE_EQ (presetTempo (processor), 100.0);
    clock.advance (500);
    e.tapTempoButton.onClick();
    // Two intervals of 500 ms give 60000 / 500 = 120 beats per minute.
    EXPECT_DOUBLE_EQ (presetTempo (processor), 120.0);

    // After a pause over 3000 ms, only the third tap of the new series sets a tempo.
    clock.advance (3001);
    // The pause was 3001 ms, one more than the limit, so this tap starts a new series and the
    // three earlier ones no longer count.
    e.tapTempoButton.onClick();
    clock.advance (250);
    e.tapTempoButton.onClick();
    EXPECT_DOUBLE_EQ (presetTempo (processor), 120.0);
    clock.advance (250);
    e.tapTempoButton.onClick();
    // Two intervals of 250 ms give 60000 / 250 = 240. Had the old taps been mixed in, the result
    // would differ.
    EXPECT_DOUBLE_EQ (presetTempo (processor), 240.0);
}

TEST_F (EditorTest, MixerModeButtonFlipsTheParameterAndTheIdlePassFollows)
{
    // Sets a known mode before the editor exists, so the first idle pass has to show normal mode.
    mixerModeParameter (processor).setValueNotifyingHost (0.0f);
    auto& e = makeEditor (false);
    e.idle (true);
    ASSERT_EQ (e.mixerModeButton.getButtonText(), "Normal Mode");

    // Empties the history, so that an undo step found afterwards can only come from the click.
    processor.getUndoRedoHandler().resetHistory();
    e.mixerModeButton.onClick();
    EXPECT_FLOAT_EQ (mixerModeParameter (processor).getValue(), 1.0f);
    EXPECT_TRUE (processor.getUndoRedoHandler().canUndo());
    // The click changes the parameter at once, but the button text, its toggle state and the
    // footers follow in the idle pass.
    e.idle (true);
    EXPECT_EQ (e.mixerModeButton.getButtonText(), "Mixer Mode");
    EXPECT_TRUE (e.mixerModeButton.getToggleState());
    EXPECT_TRUE (e.footerMixer.isVisible());
    EXPECT_FALSE (e.footer.isVisible());

    // Back to normal mode while cabinet B shows: cabinet A.
    e.setActiveView (View::CabB);
    // Here the click itself moves the view from cabinet B to cabinet A and stores the name; both
    // are checked before the next idle pass.
    e.mixerModeButton.onClick();
    EXPECT_FLOAT_EQ (mixerModeParameter (processor).getValue(), 0.0f);
    EXPECT_EQ (e.activeView, View::CabA);
    EXPECT_EQ (sessionText (processor, Metadata::Session::ActiveView), "CabA");
    e.idle (true);
    EXPECT_TRUE (e.footer.isVisible());
    EXPECT_FALSE (e.footerMixer.isVisible());

    // A change from elsewhere (a MIDI binding) while amp B shows: amp A on the next pass.
    mixerModeParameter (processor).setValueNotifyingHost (1.0f);
    // Lets the editor take in mixer mode first, so that the later fall to 0 reaches an editor that
    // is showing it.
    e.idle (true);
    e.setActiveView (View::AmpB);
    mixerModeParameter (processor).setValueNotifyingHost (0.0f);
    // Without a click there is no handler to move the view, so the idle pass has to notice the
    // mode and leave amp B.
    e.idle (true);
    EXPECT_EQ (e.activeView, View::AmpA);

    // An open model selector hides the button.
    e.ampAView.modelSelector.setVisible (true);
    // The button's visibility is also brought up to date by the idle pass, so one is needed after
    // opening the selector and another after closing it.
    e.idle (true);
    EXPECT_FALSE (e.mixerModeButton.isVisible());
    e.ampAView.modelSelector.setVisible (false);
    e.idle (true);
    EXPECT_TRUE (e.mixerModeButton.isVisible());
}

TEST_F (EditorTest, RoutingLockKeepsTheRoutingAcrossPrograms)
{
    editor_test::BankListGuard guard (processor);
    auto& e = makeEditor (false);
    processor.setMetadataValue (Metadata::Routing, text ("Stereo"));
    e.idle (true);
    EXPECT_EQ (e.routingSelector.getText(), "Stereo");

    // triggerClick posts the click as a message, so the lock changes only once the message loop
    // runs; hence the wait.
    e.routingLockButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return e.routingLockButton.getToggleState(); }));
    // The lock is stored as the name of the routing being held, not as a flag, so the session
    // alone tells which routing to keep.
    EXPECT_EQ (sessionText (processor, Metadata::Session::RoutingLocked), "Stereo");

    // A program whose routing is "Mono" is loaded: the chain stays stereo and the header keeps showing the lock.
    EXPECT_FALSE (processor.setMetadataValue (Metadata::Routing, text ("Mono")).isOk());
    auto& bank = processor.getProgramBanks().getDefaultProgramBank();
    ASSERT_GE (bank.size(), 2);
    // Picks a program other than the current one, so that a real program change takes place.
    const int other = bank.getDefaultProgramIndex() == 0 ? 1 : 0;
    // Written straight into the program in the bank, because the processor refuses a new routing
    // while the lock is on.
    bank.getProgram (other).setMetadataValue (Metadata::Routing, text ("Mono"));
    processor.setCurrentProgram (other, true);
    ASSERT_EQ (processor.getProgramBanks().getDefaultProgramBank().getDefaultProgramIndex(), other);
    // The processor still runs in the locked stereo mode although the program it has just loaded
    // says "Mono".
    EXPECT_EQ (processor.routingMode.load(), 2);
    e.idle (true);
    EXPECT_EQ (e.routingSelector.getText(), "Stereo");
    EXPECT_FALSE (e.routingSelector.isEnabled());
    EXPECT_TRUE (e.routingLockButton.getToggleState());

    e.routingLockButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! e.routingLockButton.getToggleState(); }));
    // Unlocking clears the session value to null. The routing that was held stays in force, so the
    // current metadata reads "Stereo" and not the loaded program's "Mono".
    EXPECT_TRUE (processor.getSessionMetadataValue (Metadata::Session::RoutingLocked).isNull());
    EXPECT_EQ (Vantor::juce_ext::toJuceString (processor.getMetadataValue (Metadata::Routing).stringValue()), "Stereo");
    e.idle (true);
    EXPECT_TRUE (e.routingSelector.isEnabled());

    // Choosing a routing writes the program's "Routing".
    e.routingSelector.setSelectedId (2, juce::sendNotificationSync);
    // Item 2 is "Mono/Stereo"; items 1 and 3 are mono and stereo, as the next test also relies on.
    EXPECT_EQ (Vantor::juce_ext::toJuceString (processor.getMetadataValue (Metadata::Routing).stringValue()), "Mono/Stereo");
}

TEST_F (EditorTest, OneOutputChannelOffersMonoOnly)
{
    // Two inputs and a single output, set before the editor is built.
    processor.setPlayConfigDetails (2, 1, 48000.0, 128);
    auto& e = makeEditor (false);
    processor.setMetadataValue (Metadata::Routing, text ("Stereo"));
    // Opening the selector is what checks the outputs again, so the callback is called directly,
    // here and after the output count changes back.
    e.routingSelector.clickCallback();
    EXPECT_FALSE (e.routingSelector.isItemEnabled (2));
    EXPECT_FALSE (e.routingSelector.isItemEnabled (3));
    EXPECT_EQ (e.routingSelector.getSelectedId(), 1);
    // A pending update would deliver the changed selection later, as if the user had picked mono.
    // The selector may show mono, but the program must keep its stored "Stereo", as checked below.
    EXPECT_FALSE (e.routingSelector.isUpdatePending());
    e.idle (true);
    EXPECT_EQ (e.routingSelector.getSelectedId(), 1);
    EXPECT_EQ (Vantor::juce_ext::toJuceString (processor.getMetadataValue (Metadata::Routing).stringValue()), "Stereo");
    processor.setPlayConfigDetails (2, 2, 48000.0, 128);
    e.routingSelector.clickCallback();
    EXPECT_TRUE (e.routingSelector.isItemEnabled (3));
}

TEST_F (EditorTest, TooltipsTitlesAndLearnMenus)
{
    auto& e = makeEditor (false);
    // The last column tells whether the title also serves as tooltip. For the others the tooltip
    // must be empty, so a tip added by accident fails as well.
    const struct
    {
        juce::Component* control;
        const char* title;
        bool tooltip;
    } titles[] = {
        { &e.resizeButton, "Resize Graphic User Interface", true }, { &e.previousPresetButton, "Previous Preset", true },
        { &e.nextPresetButton, "Next Preset", true },               { &e.routingLockButton, "Lock Audio Routing on Preset change", true },
        { &e.manualButton, "User Manual", true },                   { &e.tapTempoButton, "Tap Global Tempo", false },
        { &e.tempoField, "Global Tempo BPM (double click to edit)", false }, { &e.mixerModeButton, "Toggle Mixer Mode", false },
    };
    for (const auto& t : titles)
    {
        EXPECT_EQ (t.control->getTitle(), t.title);
        auto* client = dynamic_cast<juce::TooltipClient*> (t.control);
        // Stops the test when a control has no tooltip support, before the null pointer is used.
        ASSERT_NE (client, nullptr) << t.title;
        EXPECT_EQ (client->getTooltip(), t.tooltip ? juce::String (t.title) : juce::String()) << t.title;
    }
    // These captions are hidden from screen readers, while the version and the tempo field stay
    // reachable because they carry information of their own.
    EXPECT_FALSE (e.presetsLabel.isAccessible());
    EXPECT_FALSE (e.routingLabel.isAccessible());
    EXPECT_FALSE (e.tempoLabel.isAccessible());
    EXPECT_TRUE (e.versionLabel.isAccessible());
    EXPECT_TRUE (e.tempoField.isAccessible());

    // Rebuilds a control's menu and maps each item text to its enabled state. Separators have no
    // text and are skipped. Comparing whole maps means that an extra or a missing item fails too.
    const auto learnItems = [] (MidiConfigurableControl& control)
    {
        control.refreshConfigurationMenu();
        std::map<juce::String, bool> enabled;
        for (juce::PopupMenu::MenuItemIterator it (control.getConfigurationMenu()); it.next();)
            if (it.getItem().text.isNotEmpty())
                enabled[it.getItem().text] = it.getItem().isEnabled;
        return enabled;
    };
    // Controls that act on the whole plug-in still list the preset item, but disabled. Mixer mode
    // is a parameter, so it can be learnt for the preset as well as globally.
    const std::map<juce::String, bool> globalOnly{ { "MIDI Learn - Preset", false }, { "MIDI Learn - Global", true } };
    const std::map<juce::String, bool> both{ { "MIDI Learn - Preset", true }, { "MIDI Learn - Global", true } };
    EXPECT_EQ (learnItems (e.tapTempoButton), globalOnly);
    EXPECT_EQ (learnItems (e.previousPresetButton), globalOnly);
    EXPECT_EQ (learnItems (e.nextPresetButton), globalOnly);
    EXPECT_EQ (learnItems (e.presetSelector), globalOnly);
    EXPECT_EQ (learnItems (e.mixerModeButton), both);
    EXPECT_EQ (e.tapTempoButton.getMidiLearnData().target, Vantor::MidiBinding::tapTempo);
    EXPECT_EQ (e.nextPresetButton.getMidiLearnData().target, Vantor::MidiBinding::presetNext);
    EXPECT_EQ (e.previousPresetButton.getMidiLearnData().target, Vantor::MidiBinding::presetPrevious);
    EXPECT_EQ (e.presetSelector.getMidiLearnData().target, Vantor::MidiBinding::presetUserSelected);
    EXPECT_EQ (e.mixerModeButton.getMidiLearnData().target, TessivarAudioProcessor::Parameter::mixerMode);

    // The preset selector's request names the current bank and preset.
    MidiLearnRequest request;
    e.presetLearnPreprocessor.function (request);
    // Checked first, because the lookups below read the data as an object.
    ASSERT_TRUE (request.data.data.isObject());
    const Vantor::Program* program = processor.findCurrentProgram();
    ASSERT_NE (program, nullptr);
    EXPECT_TRUE (request.data.data.objectValue().get ("Preset").stringValue().equals (program->getName()));
    EXPECT_TRUE (request.data.data.objectValue().get ("Bank").stringValue().equals (
        processor.getProgramBanks().getDefaultProgramBank().getName()));
}

TEST_F (EditorTest, ClosingSwitchesTheTunerOffAndThePresetNameFollows)
{
    auto& e = makeEditor (false);
    const Vantor::Program* program = processor.findCurrentProgram();
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (e.presetSelector.getText(), Vantor::juce_ext::toJuceString (program->getName()));
    // No notification is sent, so the wrong text is not taken for a choice of preset; the idle
    // pass has to put the program's name back.
    e.presetSelector.setText ("something else", juce::dontSendNotification);
    e.idle (true);
    EXPECT_EQ (e.presetSelector.getText(), Vantor::juce_ext::toJuceString (program->getName()));

    processor.tuner.setParameterValue (Vantor::GuitarTuner::Parameters::Status, 1.0f);
    // Destroys the editor, which leaves e dangling. The check below therefore reads the tuner from
    // the processor, which lives on.
    editor.reset();
    EXPECT_EQ (processor.tuner.getParameterValue (Vantor::GuitarTuner::Parameters::Status), 0.0f);
}

TEST_F (EditorTest, ManualOpensWithoutAShell)
{
    // A fake xdg-open first on PATH records its arguments, one a line.
    const juce::File bin = juce::File (home.file ("bin"));
    ASSERT_TRUE (bin.createDirectory());
    const juce::File record (home.file ("xdg-open-args"));
    const juce::File fake = bin.getChildFile ("xdg-open");
    // The script writes to a temporary name and then renames it, so the record appears complete as
    // soon as it exists and the waiting test cannot read half of it. Plain text without a byte
    // order mark and with "\n" line ends keeps the first line valid for the system.
    ASSERT_TRUE (fake.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.getFullPathName() +
                                       ".tmp'\nmv '" + record.getFullPathName() + ".tmp' '" + record.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (fake.setExecutePermission (true));
    // The old PATH stays behind the fake folder, because the script itself still has to find mv.
    const std::string path = bin.getFullPathName().toStdString() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}).toStdString();
    ScopedEnvironment withFake ("PATH", path.c_str());

    // The folder name holds spaces, quotes and two forms of command substitution. If a shell read
    // the path, it would run touch and leave a file named "pwned".
    const juce::File documents (home.file ("my docs \"quoted\" $(touch pwned) `touch pwned`"));
    ASSERT_TRUE (documents.createDirectory());
    const juce::File manual = documents.getChildFile ("Tessivar - User Manual.pdf");
    ASSERT_TRUE (manual.replaceWithText ("%PDF-1.4\n"));

    const juce::File cwd = juce::File::getCurrentWorkingDirectory();
    // A relative touch would write into the working directory, so that is moved to the test home,
    // where the checks below look.
    ASSERT_TRUE (juce::File (home.path()).setAsCurrentWorkingDirectory());
    EXPECT_TRUE (TessivarAudioProcessorEditor::openManual (manual));
    ASSERT_TRUE (pumpUntil ([&] { return record.existsAsFile(); }));
    // One line with the full path and nothing else proves that the path arrived as a single,
    // unchanged argument.
    EXPECT_EQ (record.loadFileAsString(), manual.getFullPathName() + "\n");
    EXPECT_FALSE (juce::File (home.file ("pwned")).exists());
    EXPECT_FALSE (documents.getChildFile ("pwned").exists());
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    cwd.setAsCurrentWorkingDirectory();

    // An executable manual is still only an argument.
    record.deleteFile();
    // The manual is now a script that would create the file "ran" if it were started itself. The
    // old record was deleted first, so the wait below is for a new call.
    ASSERT_TRUE (manual.replaceWithText ("#!/bin/sh\ntouch '" + juce::String (home.file ("ran")) + "'\n", false, false, "\n"));
    ASSERT_TRUE (manual.setExecutePermission (true));
    EXPECT_TRUE (TessivarAudioProcessorEditor::openManual (manual));
    ASSERT_TRUE (pumpUntil ([&] { return record.existsAsFile(); }));
    EXPECT_FALSE (juce::File (home.file ("ran")).exists());

    // Missing, a folder, or no viewer on PATH: refused.
    EXPECT_FALSE (TessivarAudioProcessorEditor::openManual (documents.getChildFile ("missing.pdf")));
    EXPECT_FALSE (TessivarAudioProcessorEditor::openManual (documents));
    // This nested scope ends before withFake, so PATH goes back in two steps to its first value.
    // The manual exists at this point, which leaves the missing viewer as the reason for the
    // refusal.
    ScopedEnvironment noViewer ("PATH", "/nonexistent");
    EXPECT_FALSE (TessivarAudioProcessorEditor::openManual (manual));
}

TEST_F (EditorTest, MissingManualShowsTheErrorBox)
{
    auto& e = makeEditor (true);
    const juce::File manual (Vantor::juce_ext::toJuceString (PluginProperties::getInstance().getApplicationManualFile().getFullPath()));
    // Removes the file the button would open, so the click has to end in the error box.
    manual.deleteFile();
    e.manualButton.triggerClick();
    juce::AlertWindow* box = nullptr;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            // The box is a top-level window and not a child of the editor, so it is looked for
            // among the desktop's components.
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                    box = window;
            return box != nullptr;
        }));
    EXPECT_EQ (box->getName(), "Error");
    ASSERT_EQ (box->getNumButtons(), 1);
    bool hasOk = false;
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            hasOk = hasOk || button->getButtonText() == "OK";
    EXPECT_TRUE (hasOk);

    // The editor stays usable meanwhile.
    e.resizeButton.onClick();
    // One step up from the default 1200; the button worked while the box was still open.
    EXPECT_EQ (e.getWidth(), 1600);
    box->exitModalState (0);
    // Closing takes effect through the message loop, so the test waits until at most one window is
    // left and the box does not reach into the next test.
    ASSERT_TRUE (pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() <= 1; }));
}

TEST_F (EditorTest, CheckerSnapshotShowsTheHeaderControls)
{
    auto& e = makeEditor (true);
    e.idle (true);
    // The editor's own background shows where no view covers it: the amp view's panel covers the whole editor.
    e.ampAView.setVisible (false);
    const juce::Image image = snapshot (e);
    ASSERT_EQ (image.getWidth(), 1200);
    // The point (600, 400) lies below the header controls, so with the amp view hidden nothing but
    // the background can show there.
    EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (image, 600, 400), juce::Colours::black));
    const juce::Colour fill (31, 32, 33);
    for (juce::Component* control : std::initializer_list<juce::Component*>{ &e.presetSelector, &e.routingSelector, &e.manualButton,
                                                                             &e.mixerModeButton })
    {
        const auto bounds = control->getBounds();
        // Text, arrows and outlines cover part of each control, so a third of its area in the fill
        // colour is enough, with a tolerance of 2 for the colour.
        EXPECT_GT (tessivar::test::countPixels (image, fill, bounds, 2), bounds.getWidth() * bounds.getHeight() / 3) << control->getTitle();
    }
    // The icons in their checker colours inside the centred 75 % of their buttons.
    const struct
    {
        juce::Component* button;
        const char* entry;
        int frame;
    } icons[] = { { &e.resizeButton, "IconResize.png", 0 }, { &e.previousPresetButton, "IconPrev.png", 0 },
                  { &e.nextPresetButton, "IconNext.png", 0 }, { &e.routingLockButton, "ButtonLock.png", 0 } };
    for (const auto& icon : icons)
    {
        const juce::Colour colour = tessivar::test::checkerColour ("Commons", icon.entry, icon.frame);
        // With the 27 pixel buttons of this size, 27 * 3 / 4 is cut to 20, so the icon should stay
        // within a centred square of 20 pixels.
        const auto inner = icon.button->getBounds().withSizeKeepingCentre (icon.button->getWidth() * 3 / 4, icon.button->getHeight() * 3 / 4);
        EXPECT_GT (tessivar::test::countPixels (image, colour.withAlpha (1.0f), inner, 2), 0) << icon.entry;
        // The bounding box is measured in the cut-out picture of the button, so it is moved back
        // to editor coordinates before the comparison. One extra pixel on each side allows for
        // rounding. The count above makes sure that there are icon pixels to enclose.
        EXPECT_TRUE (inner.expanded (1).contains (tessivar::test::boundingBoxOf (image.getClippedImage (icon.button->getBounds()), colour.withAlpha (1.0f), 2)
                                                      .translated (icon.button->getX(), icon.button->getY())))
            << icon.entry;
    }
}

TEST_F (EditorTest, CheckerSnapshotOfTheTempoControlsMixerModeAndLock)
{
    StandaloneScope standalone (processor);
    mixerModeParameter (processor).setValueNotifyingHost (0.0f);
    auto& e = makeEditor (true);
    e.idle (true);
    const juce::Colour fill (31, 32, 33);
    const juce::Colour outline (39, 39, 39);
    juce::Image image = snapshot (e, "normal");
    const auto field = e.tempoField.getBounds();
    // Two pixels are taken off each side to leave out the outline, which is checked separately. A
    // field of 48 x 27 becomes 44 x 23, or 1012 pixels, of which more than 337 must have the fill
    // colour.
    EXPECT_GT (tessivar::test::countPixels (image, fill, field.reduced (2), 2), field.reduced (2).getWidth() * field.reduced (2).getHeight() / 3);
    EXPECT_GT (tessivar::test::countPixels (image, outline, field, 2), 0);
    const auto tap = e.tapTempoButton.getBounds();
    EXPECT_GT (tessivar::test::countPixels (image, fill, tap, 2), tap.getWidth() * tap.getHeight() / 3);

    // The lock icon has a different colour in each state. Testing that one is present and the
    // other absent catches an icon that does not change as well as two drawn together.
    const juce::Colour unlocked (255, 0, 255);
    const juce::Colour locked (0, 255, 255);
    const auto lock = e.routingLockButton.getBounds();
    EXPECT_GT (tessivar::test::countPixels (image, unlocked, lock, 2), 0);
    EXPECT_EQ (tessivar::test::countPixels (image, locked, lock, 2), 0);

    e.routingLockButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return e.routingLockButton.getToggleState(); }));
    e.mixerModeButton.onClick();
    // One pass brings the mixer button up to date before the second picture is taken.
    e.idle (true);
    image = snapshot (e, "mixer-locked");
    EXPECT_GT (tessivar::test::countPixels (image, locked, lock, 2), 0);
    EXPECT_EQ (tessivar::test::countPixels (image, unlocked, lock, 2), 0);
    const auto mixer = e.mixerModeButton.getBounds();
    // In mixer mode the button is filled with another colour than the (31, 32, 33) used for the
    // controls in normal mode.
    EXPECT_GT (tessivar::test::countPixels (image, juce::Colour (43, 48, 44), mixer, 2), mixer.getWidth() * mixer.getHeight() / 3);
}

// Counts how often the clock is read. It is a global because the editor's clock is a plain
// function pointer, which cannot carry a reference to a local variable.
int tapClockReads = 0;
long long countingTapClock()
{
    ++tapClockReads;
    return Vantor::MonotonicClock::getMilliseconds();
}

TEST_F (EditorTest, RealInputTooltipTapAndCornerDrag)
{
    StandaloneScope standalone (processor);
    auto& e = makeEditor (true);
    // Mouse events are sent to this native window, with positions that match the editor's own
    // coordinates.
    const unsigned long window = host->getWindowId();

    // Hovering the resize button shows its tip inside the editor.
    // Tips show only while the application has the focus, and the pointer enters the button from elsewhere (one
    // already resting there would send no motion): a click on the empty middle of the window first.
    const auto resize = e.resizeButton.getBounds();
    ASSERT_TRUE (tessivar::test::input::click (window, 600, 400));
    ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }));
    ASSERT_TRUE (pumpUntil ([&] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != &e.resizeButton; }));
    pump (100);
    ASSERT_TRUE (tessivar::test::input::move (window, resize.getCentreX(), resize.getCentreY()));
    ASSERT_TRUE (pumpUntil ([&] { return e.resizeButton.isMouseOver(); }));
    // A tip opens after a hover delay, so this wait has its own limit. The width is checked too,
    // because a window without a size would pass the bounds check below without showing anything.
    ASSERT_TRUE (pumpUntil ([&] { return e.tooltipWindow.isVisible() && e.tooltipWindow.getWidth() > 0; }, 2000));
    const auto tip = e.tooltipWindow.getBounds();
    EXPECT_TRUE (e.getLocalBounds().contains (tip)) << tip.toString();
    const juce::Image root = tessivar::test::screenshot (*host, "tooltip");
    ASSERT_TRUE (root.isValid());
    EXPECT_GT (tessivar::test::countPixels (root, juce::Colour (39, 39, 39), tip, 2), tip.getWidth() * tip.getHeight() / 3);

    // A real click on TAP reaches the calculator through the button's clock.
    tapClockReads = 0;
    TessivarAudioProcessorEditor::tapClock = &countingTapClock;
    const auto tap = e.tapTempoButton.getBounds();
    ASSERT_TRUE (tessivar::test::input::click (window, tap.getCentreX(), tap.getCentreY()));
    // One click must read the clock exactly once. The result is kept in a variable, so the real
    // clock is put back before the outcome is checked.
    const bool tapped = pumpUntil ([&] { return tapClockReads == 1; });
    TessivarAudioProcessorEditor::tapClock = &Vantor::MonotonicClock::getMilliseconds;
    EXPECT_TRUE (tapped);
    EXPECT_NE (TessivarAudioProcessorEditor::getTapTempoCalculator(), nullptr);

    // Dragging the corner keeps 16:9 between half and full size; the next idle pass stores the scale.
    const struct
    {
        // Each drag starts from the size the last one left. From 1200 x 675 the first aims at 500
        // x 375, below the minimum; from 800 x 450 the second aims at 1700 x 1050, above the
        // maximum. The third ends in between with uneven steps, so the ratio has to be corrected.
        int dx, dy;
    } drags[] = { { -700, -300 }, { 900, 600 }, { -200, -20 } };
    for (const auto& drag : drags)
    {
        // Read again in each round, because the handle moves with the corner.
        const auto corner = e.cornerResizer.getBounds();
        ASSERT_TRUE (tessivar::test::input::press (window, corner.getCentreX(), corner.getCentreY()));
        ASSERT_TRUE (tessivar::test::input::dragTo (window, corner.getCentreX() + drag.dx / 2, corner.getCentreY() + drag.dy / 2));
        ASSERT_TRUE (tessivar::test::input::dragTo (window, corner.getCentreX() + drag.dx, corner.getCentreY() + drag.dy));
        ASSERT_TRUE (tessivar::test::input::release());
        pump (200);
        EXPECT_GE (e.getWidth(), 800);
        EXPECT_LE (e.getWidth(), 1600);
        EXPECT_GE (e.getHeight(), 450);
        EXPECT_LE (e.getHeight(), 900);
        // The height is a whole pixel, so the ratio is seldom exact: 1000 / 562 is about 1.7794
        // against 1.7778, well within 0.01.
        EXPECT_NEAR (double (e.getWidth()) / e.getHeight(), 16.0 / 9.0, 0.01) << e.getBounds().toString();
        e.idle (true);
        EXPECT_DOUBLE_EQ (processor.getSessionMetadataValue (Metadata::Session::GUIScalingFactor).doubleValue(), e.getWidth() / 1600.0);
    }
}

TEST_F (EditorTest, GlobalLearnFromThePresetSelectorStoresBankAndPreset)
{
    editor_test::BankListGuard guard (processor);
    auto& banks = processor.getProgramBanks();
    const Vantor::Program program = Vantor::Program::buildFromPrototype ("P", *processor.findCurrentProgram());
    Vantor::ProgramBank bank ("B", program, &processor.getProperties());
    // Adds the program only if the bank came up empty, so that index 0 is "P" in either case.
    if (bank.size() == 0)
        bank.addProgram (program, true);
    banks.addProgramBank (bank, true);
    processor.setCurrentProgram (0, true);
    // Confirms that the new bank is the current one and its first program is loaded; the names "P"
    // and "B" are what the binding must contain.
    ASSERT_TRUE (processor.findCurrentProgram()->getName().equals ("P"));

    auto& e = makeEditor (false);
    std::function<void()> learnGlobal;
    // Finds the menu item by its text and copies its action, so the test can run what the user
    // would choose without opening a menu.
    for (juce::PopupMenu::MenuItemIterator it (e.presetSelector.getConfigurationMenu()); it.next();)
        if (it.getItem().text == "MIDI Learn - Global")
            learnGlobal = it.getItem().action;
    ASSERT_TRUE (learnGlobal != nullptr);
    learnGlobal();
    ASSERT_TRUE (processor.isLearningMidi());

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    // Controller 77 on channel 1 is the message to be learnt; it reaches the processor in an
    // ordinary audio block.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 77, 127), 0);
    processor.processBlock (buffer, midi);
    // What processBlock picks up is finished on the message side, so the test waits until the
    // event queue is empty and learning has ended. Before that the binding may not be in the table
    // yet.
    ASSERT_TRUE (pumpUntil ([&] { return processor.getAudioThreadEvents().getNumQueued() == 0 && ! processor.isLearningMidi(); }));

    Vantor::Variant global (Vantor::Variant::Type::Object);
    processor.getMidiLearnHandler()->exportBindingsToJSON (global, false);
    const juce::String text = Vantor::juce_ext::toJuceString (Vantor::JSONSerializer::serialize (global));
    EXPECT_TRUE (text.contains ("Preset - User selected")) << text;
    // Spaces are removed so that the layout of the JSON does not matter. The order still does: the
    // bank must come before the preset.
    EXPECT_TRUE (text.removeCharacters (" ").contains ("\"Data\":{\"Bank\":\"B\",\"Preset\":\"P\"}")) << text;

    // The binding goes again, so later tests and runs see the global table as it was.
    Vantor::MidiMessageReference cc77;
    // The binding is found by message type and number, so both must match the controller sent
    // above.
    cc77.type = Vantor::MidiMessageType::controllerChange;
    cc77.number = 77;
    processor.getMidiLearnHandler()->removeGlobalBinding (Vantor::MidiBinding::presetUserSelected, cc77);
    Vantor::Variant after (Vantor::Variant::Type::Object);
    processor.getMidiLearnHandler()->exportBindingsToJSON (after, false);
    // Exports the table once more to prove that the binding is really gone.
    EXPECT_FALSE (Vantor::juce_ext::toJuceString (Vantor::JSONSerializer::serialize (after)).contains ("Preset - User selected"));
}

} // namespace PluginEditorTestFile
