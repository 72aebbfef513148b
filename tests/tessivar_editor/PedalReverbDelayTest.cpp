// The reverb and delay pedals on the shared processor: wiring, clicks, typed values, the delay's time read-outs, TAP
// and the layout with the checker skins; children without skins and with the generated skins.
#include "EditorTestSupport.h"
#include "PanelTestSupport.h"

#include "graphics/pedals/DelayComponent.h"
#include "graphics/pedals/PedalActions.h"
#include "graphics/pedals/ReverbComponent.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_audio/tempo/MonotonicClock.h"
#include "vantor_audio/tempo/TapTempoCalculator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PedalReverbDelayTestFile
{
using editor_test::EditorTest;
using tessivar::test::checkerColour;
using tessivar::test::snapshot;

/** Counts the change gestures begun on a set of parameters. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // The loop reads the member watched and not the argument indices, because indices has been
    // moved from by the time the body runs. The counter registers itself on each watched
    // parameter, so the counts are sums over the entire set.
    GestureCounter (juce::AudioProcessor& p, std::vector<int> indices) : processor (p), watched (std::move (indices))
    {
        for (int index : watched)
            processor.getParameters()[index]->addListener (this);
    }
    // A listener left on a parameter would be called through a dangling pointer once the counter
    // is gone, as the processor lives on after the test. The counter must therefore be destroyed
    // before its processor.
    ~GestureCounter() override
    {
        for (int index : watched)
            processor.getParameters()[index]->removeListener (this);
    }
    void parameterValueChanged (int, float) override {}
    // A change gesture reports its start and its end separately. Keeping two counts lets a test
    // see both how many gestures were made and, by comparing begun with ended, that none was left
    // open.
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }

    juce::AudioProcessor& processor;
    std::vector<int> watched;
    int begun = 0;
    int ended = 0;
};

/** Types a text into a label's editor and commits it with the Return key, as the keyboard does (the editor answers
    Return on the next message-loop turn). */
void typeInto (juce::Label& label, const juce::String& text)
{
    // The ASSERT macros here return from this helper only, so after a failure the calling test
    // carries on with its next line. The label needs to be editable but need not be on the screen.
    label.showEditor();
    juce::TextEditor* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The second argument false keeps the editor from sending a text-change message, so the label
    // hears of the new text only through the Return key that follows.
    editor->setText (text, false);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Pumping ends when the editor has closed. Accepted and refused texts both close it, so
    // callers have to check the parameter or the label's text to learn which of the two happened.
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil ([&] { return !label.isBeingEdited(); }));
}

/** Left clicks where the pointer is, by xdotool running beside the message loop, so that each click is taken when it
    comes (a blocking command would let them all arrive at once afterwards). */
bool clicksBesideTheLoop (int count, int delayMilliseconds)
{
    juce::ChildProcess clicks;
    if (!clicks.start (juce::StringArray{ "xdotool", "click", "--repeat", juce::String (count), "--delay",
                                          juce::String (delayMilliseconds), "1" }))
        return false;
    // The wait is capped at 10000 ms. A non-zero exit code counts as a failure just like a
    // timeout, so a true result means that xdotool itself reported success; whether the panel took
    // the clicks is for the caller to check.
    return tessivar::test::GuiTest::pumpUntil ([&] { return !clicks.isRunning(); }, 10000) && clicks.getExitCode() == 0;
}

/** The pedal panels of the shared processor (set back to its saved state) on the panel kit's hosts: at the width
    366, idled at 30 Hz while shown, a shown one at the screen's origin. */
struct Pedals : panel_test::PanelTest
{
    // The panels go first, while the processor they refer to and the base fixture are still there.
    // The tap clock is a static member and outlives the fixture, so a fed clock that was not put
    // back would still drive the real taps of later tests.
    ~Pedals() override
    {
        reverbHost.reset();
        delayHost.reset();
        DelayComponent::tapClock = savedClock;
    }

    // The old host is released before the new one is built, so two reverb panels of this fixture
    // never exist together. The host owns the panel; the member reverb is a plain pointer into it.
    // The idle pass at the end brings the controls in line with the parameters, so callers can
    // compare them straight away.
    ReverbComponent& makeReverb (bool show = true)
    {
        reverbHost.reset();
        reverbHost = std::make_unique<panel_test::PanelHost> (
            std::make_unique<ReverbComponent> (processor, "Reverb View"), ReverbComponent::referenceWidth, show);
        if (show)
            shownHost = reverbHost.get();
        reverb = &reverbHost->get<ReverbComponent>();
        reverb->idle (true);
        return *reverb;
    }

    // Works as makeReverb does. With show false the member shownHost keeps its former value, so a
    // test that clicks needs at least one panel made with show true; if both were shown, clicks
    // would go to the one made last.
    DelayComponent& makeDelay (bool show = true)
    {
        delayHost.reset();
        delayHost = std::make_unique<panel_test::PanelHost> (std::make_unique<DelayComponent> (processor, "Delay View"),
                                                             DelayComponent::referenceWidth, show);
        if (show)
            shownHost = delayHost.get();
        delay = &delayHost->get<DelayComponent>();
        delay->idle (true);
        return *delay;
    }

    // The result is the parameter's normalised value, so a delay time, for instance, comes back as
    // a fraction and not in milliseconds.
    float value (int index) { return parameter (index).getValue(); }

    /** A real left click at a point of the shown panel, after the pointer was parked elsewhere (the kit's moves wait
        long when the pointer is already there) and once the panel has seen it arrive, then idle passes until the
        condition holds. */
    bool clickAt (int x, int y, const std::function<bool()>& condition)
    {
        // Precondition: a panel has been made with show true, as shownHost is null until then. The
        // parking point lies 150 pixels to the side on row 5 and stays within the 366 pixel width:
        // x 184 parks at 334, x 271 at 121.
        const unsigned long window = shownHost->getWindowId();
        tessivar::test::PointerWatch pointer (shownHost->getDesktop().getHost());
        if (!pointer.moveTo (window, x < 200 ? x + 150 : x - 150, 5) || !pointer.moveTo (window, x, y))
            return false;
        if (!tessivar::test::input::command ("click 1"))
            return false;
        return pumpUntil (
            [&]
            {
                idlePanels();
                return condition();
            });
    }

    void idlePanels()
    {
        // Either panel may be absent, since a test usually makes just one. The pointers are null
        // until the matching make function has run.
        if (reverb != nullptr)
            reverb->idle (true);
        if (delay != nullptr)
            delay->idle (true);
    }

    std::unique_ptr<panel_test::PanelHost> reverbHost;
    std::unique_ptr<panel_test::PanelHost> delayHost;
    panel_test::PanelHost* shownHost = nullptr;
    ReverbComponent* reverb = nullptr;
    DelayComponent* delay = nullptr;
    // Taken when the fixture is constructed, thus before a test body can replace the clock. The
    // destructor puts this value back.
    DelayComponent::TapClock savedClock = DelayComponent::tapClock;
};

/** The fed clock of the TAP tests. The calculator is the process's own and refuses a tap that is not later than the
    one before, so the fed times lie in the minute before the real clock's time at the start of a fed test (never
    before an earlier fed time): the real taps of a later test come after them, more than 3000 ms after. */
long long fedTime = 0;
long long fedClock()
{
    // The time stands still until a test moves fedTime on, so two clicks without a step between
    // them carry the same time. It is a free function because tapClock is given a plain function
    // address.
    return fedTime;
}
void startFedTaps()
{
    // Takes the later of two times. With the real clock at 100000 and fedTime 0 the start is
    // 40000. If a test left fedTime at 46100 and the clock then reads 101000, the candidates are
    // 41000 and 51100 and the later one wins, which keeps the fed times rising.
    fedTime = std::max (Vantor::MonotonicClock::getMilliseconds() - 60'000, fedTime + 5000);
    // A lower bound for the case that both candidates are smaller, for instance when the clock has
    // not yet run a full minute past its offset.
    fedTime = std::max (fedTime, Vantor::MonotonicClock::offsetMs);
}
/** A pause longer than the calculator's longest interval before the next series. */
void startFedSeries()
{
    fedTime += 5000;
}

/** A click of the button as the message loop delivers it (triggerClick posts it). */
void clickNow (juce::Button& button)
{
    // The click has to be delivered before this function returns. Otherwise a caller would move
    // fedTime on while the tap is still in the queue, and the tap could be given the wrong time.
    button.triggerClick();
    tessivar::test::GuiTest::pump (20);
}

//==============================================================================
// Reverb

struct Learnable
{
    // The control is paired with the parameter index it has to announce for MIDI learn. A control
    // that cannot be learned announces -1 instead.
    MidiConfigurableControl* control;
    int target;
};

TEST_F (Pedals, ReverbFollowsItsParametersAndLearnsOnNineControls)
{
    // The panel stays off the screen, as nothing is clicked here. The checks follow one pattern:
    // set the parameters, run an idle pass, then compare the controls.
    ReverbComponent& r = makeReverb (false);
    EXPECT_EQ (r.getName(), "Reverb View");
    EXPECT_EQ (r.getBounds(), juce::Rectangle<int> (0, 0, 366, 650));

    // A fresh program's status and position, set explicitly.
    set (16, 0.0f);
    // Parameter 16 is the status and 24 the position. Position 1 is post and 0 is pre, and the two
    // position lamps always have to show opposite states.
    set (24, 1.0f);
    r.idle (true);
    EXPECT_FALSE (r.footswitch.getToggleState());
    EXPECT_FALSE (r.powerLed.getToggleState());
    EXPECT_TRUE (r.postLed.getToggleState());
    EXPECT_FALSE (r.preLed.getToggleState());
    EXPECT_TRUE (r.positionSwitch.getToggleState());
    // The reversed switch shows its upper frame when on.
    const juce::Image picture = snapshot (r, "fresh");
    EXPECT_TRUE (
        tessivar::test::coloursMatch (tessivar::test::colourAt (picture, 184, 173), juce::Colour (255, 0, 255)));
    // The point 184, 218 is the centre of the post lamp, and frame 1 of the indicator strip is its
    // lit picture. This checks what is drawn and not just the toggle state.
    EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (picture, 184, 218),
                                               checkerColour ("Reverb", "indicatorReverbLED.png", 1)));

    // Exactly 0.5 is post and on.
    set (16, 0.5f);
    set (24, 0.5f);
    r.idle (true);
    EXPECT_TRUE (r.footswitch.getToggleState());
    EXPECT_TRUE (r.powerLed.getToggleState());
    EXPECT_TRUE (r.positionSwitch.getToggleState());
    EXPECT_TRUE (r.postLed.getToggleState());
    EXPECT_FALSE (r.preLed.getToggleState());

    // Knobs take the limited value; NaN reads as 0; the refresh shows no value label.
    struct KnobCase
    {
        FilmStripKnob* knob;
        int index;
    };
    // The table names the parameter index of each knob. The indices do not follow the order in
    // which the knobs sit on the panel: pre-delay is 18 and time is 19.
    const KnobCase knobs[] = { { &r.wetLevelKnob, 17 }, { &r.preDelayKnob, 18 }, { &r.timeKnob, 19 },
                               { &r.hpfKnob, 20 },      { &r.lpfKnob, 21 },      { &r.modRateKnob, 22 },
                               { &r.modDepthKnob, 23 } };
    // The order matters: the last round leaves the knobs at 0, and the check for frame 0 right
    // after the loop relies on it.
    for (const float v : { 0.25f, 1.0f, 0.0f })
    {
        for (const KnobCase& k : knobs)
            set (k.index, v);
        r.idle (true);
        for (const KnobCase& k : knobs)
            EXPECT_FLOAT_EQ (static_cast<float> (k.knob->getValue()), v) << k.index;
    }
    EXPECT_EQ (r.wetLevelKnob.getShownFrame(), 0);
    set (17, 1.0f);
    r.idle (true);
    // The full value has to reach frame 110, the last one, so the range from 0 to 1 is spread over
    // frames 0 to 110. A frame count that is off by one would show up here.
    EXPECT_EQ (r.wetLevelKnob.getShownFrame(), 110);
    EXPECT_FLOAT_EQ (PedalActions::limitedValue (std::nanf ("")), 0.0f);
    EXPECT_FLOAT_EQ (PedalActions::limitedValue (7.0f), 1.0f);
    EXPECT_FLOAT_EQ (PedalActions::limitedValue (-1.0f), 0.0f);
    for (auto* label : { &r.wetLevelValueLabel, &r.timeValueLabel, &r.preDelayValueLabel, &r.hpfValueLabel,
                         &r.lpfValueLabel, &r.modRateValueLabel, &r.modDepthValueLabel })
        EXPECT_FALSE (label->isVisible());

    // Titles from the parameters' names.
    const std::map<juce::Component*, juce::String> titles = {
        { &r.wetLevelKnob, "Reverb Wet" },
        { &r.timeKnob, "Reverb Length" },
        { &r.preDelayKnob, "Reverb Delay" },
        { &r.hpfKnob, "Reverb Hi Pass" },
        { &r.lpfKnob, "Reverb Lo Pass" },
        { &r.modRateKnob, "Reverb Modulation Rate" },
        { &r.modDepthKnob, "Reverb Modulation Depth" },
        { &r.positionSwitch, "Reverb Position" },
        { &r.preLed, "Reverb Position" },
        { &r.postLed, "Reverb Position" },
        { &r.footswitch, "Reverb Status" },
        { &r.powerLed, "Reverb Status" },
    };
    // The table is keyed by component because controls that share one parameter share its title
    // too: the position switch and both of its lamps all read "Reverb Position".
    for (const auto& [control, title] : titles)
        EXPECT_EQ (control->getTitle(), title);

    // MIDI learn on the knobs, the position switch and the footswitch; none on the lamps.
    const Learnable learnable[] = { { &r.wetLevelKnob, 17 }, { &r.timeKnob, 19 },       { &r.preDelayKnob, 18 },
                                    { &r.hpfKnob, 20 },      { &r.lpfKnob, 21 },        { &r.modRateKnob, 22 },
                                    { &r.modDepthKnob, 23 }, { &r.positionSwitch, 24 }, { &r.footswitch, 16 } };
    for (const Learnable& l : learnable)
    {
        const MidiLearnRequest::Data& data = l.control->getMidiLearnData();
        EXPECT_EQ (data.target, l.target);
        // Learned controllers work on the normalised range 0 to 1, without the tap flag and
        // without extra data.
        EXPECT_EQ (data.min, 0.0f);
        EXPECT_EQ (data.max, 1.0f);
        EXPECT_FALSE (data.tap);
        EXPECT_TRUE (data.data.isNull());
    }
    // The casts give the braced list a single element type, which the loop needs to deduce the
    // list's type from pointers to different classes.
    for (MidiConfigurableControl* lamp :
         { static_cast<MidiConfigurableControl*> (&r.powerLed), static_cast<MidiConfigurableControl*> (&r.preLed),
           static_cast<MidiConfigurableControl*> (&r.postLed) })
        EXPECT_EQ (lamp->getMidiLearnData().target, -1);
}

TEST_F (Pedals, ReverbLampsSwitchAndFootswitchByRealClicks)
{
    // The panel is shown, because clickAt works on the window of the shown host and real clicks
    // need one.
    ReverbComponent& r = makeReverb();
    GestureCounter gestures (processor, { 16, 24 });
    set (16, 0.0f);

    struct Case
    {
        const char* what;
        int x, y;
        float before, after;
    };
    // A click on either lamp switches the position, whether that lamp is lit or dark. From 0 it
    // goes to 1 and from 1 to 0. The value 0.7 already reads as post, yet a click takes it to a
    // full 1 and not to 0.
    const Case cases[] = {
        { "lit pre lamp", 184, 128, 0.0f, 1.0f },     { "dark pre lamp", 184, 128, 1.0f, 0.0f },
        { "pre lamp between", 184, 128, 0.7f, 1.0f }, { "dark post lamp", 184, 218, 0.0f, 1.0f },
        { "lit post lamp", 184, 218, 1.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        set (24, c.before);
        r.idle (true);
        // Read after the parameter has been set, so that a gesture made by the setting itself
        // cannot be counted as one made by the click.
        const int before = gestures.begun;
        EXPECT_TRUE (clickAt (c.x, c.y, [&] { return value (24) == c.after; }));
        EXPECT_EQ (value (24), c.after);
        // One click has to make exactly one gesture, which a host needs to record the change as a
        // single step. The next line checks that each gesture begun was also ended.
        EXPECT_EQ (gestures.begun - before, 1);
        EXPECT_EQ (gestures.ended, gestures.begun);
    }

    // Two clicks from either state: the first flips the status and the second brings it back. Each
    // clickAt waits for its value before the next begins and parks the pointer in between, so the
    // two remain separate single clicks.
    for (const float status : { 0.0f, 1.0f })
    {
        set (16, status);
        r.idle (true);
        const int before = gestures.begun;
        EXPECT_TRUE (clickAt (183, 488, [&] { return value (16) == 1.0f - status; }));
        EXPECT_TRUE (clickAt (183, 488, [&] { return value (16) == status; }));
        EXPECT_EQ (gestures.begun - before, 2);
    }
}

TEST_F (Pedals, ReverbKnobsReturnToTheirDefaultsOnADoubleClick)
{
    ReverbComponent& r = makeReverb();
    struct Case
    {
        FilmStripKnob* knob;
        int index;
        // The default the knob has to return to, written out here so that the outcome does not
        // depend on the value the parameter reports.
        float registered;
        int x, y;
    };
    const Case cases[] = { { &r.wetLevelKnob, 17, 0.5f, 97, 169 }, { &r.preDelayKnob, 18, 0.0f, 271, 169 },
                           { &r.timeKnob, 19, 0.5f, 184, 288 },    { &r.hpfKnob, 20, 0.0f, 271, 288 },
                           { &r.lpfKnob, 21, 1.0f, 97, 288 },      { &r.modRateKnob, 22, 0.5f, 271, 407 },
                           { &r.modDepthKnob, 23, 0.0f, 97, 407 } };
    const unsigned long window = shownHost->getWindowId();
    tessivar::test::PointerWatch pointer (shownHost->getDesktop().getHost());
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.index);
        // The knob's double-click value is compared with the parameter's own default, so the two
        // cannot drift apart without a failure.
        EXPECT_FLOAT_EQ (static_cast<float> (c.knob->getDoubleClickReturnValue()),
                         parameter (c.index).getDefaultValue());
        // The start has to differ clearly from the default, or a double-click that does nothing
        // would pass. A default of 1.0 starts from 0.2; defaults of 0.5 and 0.0 start from 0.8.
        const float away = c.registered > 0.5f ? 0.2f : 0.8f;
        set (c.index, away);
        r.idle (true);
        // JUCE has seen the pointer arrive at the very point before the first click: seeing it anywhere over the knob
        // is not enough, as a move still on its way can take the first click to where it ends, apart from the second.
        ASSERT_TRUE (pointer.moveTo (window, c.x, c.y + 40));
        // The stop 40 pixels below makes this a real move even when the pointer was already at the
        // knob's centre, so its arrival can be seen.
        ASSERT_TRUE (pointer.moveTo (window, c.x, c.y));
        ASSERT_TRUE (c.knob->isMouseOver());
        // A pair of clicks that a loaded machine hands over too late to count as a double-click is two single
        // clicks, which leave the value alone: then the pair is played again (at most three pairs).
        for (int pair = 0; pair < 3; ++pair)
        {
            // The clicks come 60 ms apart, well within the time JUCE allows for a double-click.
            ASSERT_TRUE (clicksBesideTheLoop (2, 60));
            if (pumpUntil ([&] { return std::abs (value (c.index) - c.registered) < 1e-6f; }, 2000))
                break;
            // Before another pair is played the value must still be the start value. Anything else
            // means that the clicks dragged or changed the knob, and a repeat would hide that.
            ASSERT_NEAR (value (c.index), away, 1e-6f) << "single clicks moved the knob";
        }
        // After three pairs without effect the loop simply ends, and this line reports the
        // failure.
        EXPECT_NEAR (value (c.index), c.registered, 1e-6f);
    }
}

TEST_F (Pedals, ReverbValueLabelsShowAndTakeTypedValues)
{
    ReverbComponent& r = makeReverb (false);
    for (int index = 17; index <= 23; ++index)
        set (index, 0.5f);
    r.idle (true);
    struct Case
    {
        FilmStripKnob* knob;
        KnobListeningValueLabel* label;
        const char* text;
    };
    const Case cases[] = {
        { &r.wetLevelKnob, &r.wetLevelValueLabel, "50 %" },   { &r.timeKnob, &r.timeValueLabel, "5.0" },
        { &r.preDelayKnob, &r.preDelayValueLabel, "100 ms" }, { &r.hpfKnob, &r.hpfValueLabel, "118 Hz" },
        { &r.lpfKnob, &r.lpfValueLabel, "3105 Hz" },          { &r.modRateKnob, &r.modRateValueLabel, "5.0 Hz" },
        { &r.modDepthKnob, &r.modDepthValueLabel, "50 %" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ (c.knob->getValueLabel(), c.label);
        // The refresh notifies nobody: the label's text comes from its knob's value.
        c.knob->setValue (0.25, juce::dontSendNotification);
        // A JUCE slider does not notify its listeners when it is set to the value it already has.
        // The knob is at 0.5 from the idle pass, so it is first moved silently to 0.25; only then
        // does setting 0.5 produce the notification that writes the label's text.
        c.knob->setValue (0.5, juce::sendNotificationSync);
        EXPECT_EQ (c.label->getText(), c.text);
        EXPECT_EQ (c.label->getWidth(), 48);
        EXPECT_EQ (c.label->getHeight(), 20);
    }

    // Created after the loop above, so that gestures from moving the knobs directly are not in the
    // count.
    GestureCounter gestures (processor, { 17, 20 });
    set (20, 0.0f);
    r.idle (true);
    typeInto (r.hpfValueLabel, "118");
    // The tolerance is needed because 118 is a rounded read-out. The knob at 0.5 shows "118 Hz",
    // but typing 118 leads back to a value close to 0.5 and not exactly to it.
    EXPECT_NEAR (value (20), 0.5f, 2e-3f);

    struct Typed
    {
        const char* text;
        float expected;
    };
    // Blanks around the number and a percent sign are accepted, and numbers outside the range are
    // limited to its ends: -5 gives 0 and 1e9 gives 1.
    const Typed typed[] = { { " 50 % ", 0.5f }, { "50%", 0.5f }, { "-5", 0.0f }, { "1e9", 1.0f } };
    for (const Typed& t : typed)
    {
        // Each text starts from 0.3, which is none of the expected values, so a text that was
        // ignored cannot pass.
        set (17, 0.3f);
        r.idle (true);
        typeInto (r.wetLevelValueLabel, t.text);
        EXPECT_FLOAT_EQ (value (17), t.expected) << t.text;
    }
    set (17, 0.3f);
    r.idle (true);
    typeInto (r.wetLevelValueLabel, "abc");
    EXPECT_FLOAT_EQ (value (17), 0.3f);
    // Values typed into these knob labels reach the parameter without a change gesture. The
    // delay's time labels differ: there each accepted text makes one gesture.
    EXPECT_EQ (gestures.begun, 0);
}

//==============================================================================
// Delay

TEST_F (Pedals, DelayWiringAfterTheFirstIdle)
{
    // The processor's defaults for status, sync and position, set explicitly.
    set (5, 0.0f);
    // Parameter 5 is the delay's status, 8 its sync switch and 15 its position. They are set
    // before the panel is built, so the idle pass inside makeDelay is the only one behind the
    // checks that follow.
    set (8, 1.0f);
    set (15, 1.0f);
    DelayComponent& d = makeDelay (false);
    EXPECT_EQ (d.getName(), "Delay View");
    EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (0, 0, 366, 650));
    EXPECT_FALSE (d.footswitch.getToggleState());
    EXPECT_FALSE (d.powerLed.getToggleState());
    EXPECT_TRUE (d.bpmSyncButton.getToggleState());
    EXPECT_TRUE (d.positionSwitch.getToggleState());
    EXPECT_TRUE (d.postLed.getToggleState());
    EXPECT_FALSE (d.preLed.getToggleState());
    // Two sets of controls share the same place. With sync on, the tempo knob and the beat label
    // are visible; with sync off, the time knob, the millisecond label and TAP are. No control of
    // one set may show together with the other.
    EXPECT_TRUE (d.delayTempoKnob.isVisible());
    EXPECT_TRUE (d.delayTimeBeatLabel.isVisible());
    EXPECT_FALSE (d.delayTimeKnob.isVisible());
    EXPECT_FALSE (d.delayTimeMsLabel.isVisible());
    EXPECT_FALSE (d.tapButton.isVisible());
    const juce::Image picture = snapshot (d, "defaults");
    EXPECT_TRUE (
        tessivar::test::coloursMatch (tessivar::test::colourAt (picture, 184, 293), juce::Colour (255, 0, 255)));

    // Exactly 0.5 is sync; below it free.
    set (8, 0.5f);
    d.idle (true);
    EXPECT_TRUE (d.delayTempoKnob.isVisible());
    EXPECT_FALSE (d.tapButton.isVisible());
    // Just below the threshold of 0.5, to prove that the switch compares the value itself and does
    // not round it first.
    set (8, 0.4999f);
    d.idle (true);
    EXPECT_FALSE (d.delayTempoKnob.isVisible());
    EXPECT_FALSE (d.delayTimeBeatLabel.isVisible());
    EXPECT_TRUE (d.delayTimeKnob.isVisible());
    EXPECT_TRUE (d.delayTimeMsLabel.isVisible());
    EXPECT_TRUE (d.tapButton.isVisible());

    struct LearnCase
    {
        MidiConfigurableControl* control;
        int target;
        float min, max;
        // TAP is the one entry with the flag set. It shares parameter 6 with the time knob, but
        // its range is 1 to 2000, the span of the delay time in milliseconds, where the other
        // controls use 0 to 1.
        bool tap;
    };
    const LearnCase learn[] = {
        { &d.delayTimeKnob, 6, 0.0f, 1.0f, false }, { &d.delayTempoKnob, 7, 0.0f, 1.0f, false },
        { &d.mixKnob, 10, 0.0f, 1.0f, false },      { &d.feedbackKnob, 9, 0.0f, 1.0f, false },
        { &d.hpfKnob, 11, 0.0f, 1.0f, false },      { &d.lpfKnob, 12, 0.0f, 1.0f, false },
        { &d.modRateKnob, 13, 0.0f, 1.0f, false },  { &d.modDepthKnob, 14, 0.0f, 1.0f, false },
        { &d.bpmSyncButton, 8, 0.0f, 1.0f, false }, { &d.positionSwitch, 15, 0.0f, 1.0f, false },
        { &d.footswitch, 5, 0.0f, 1.0f, false },    { &d.tapButton, 6, 1.0f, 2000.0f, true },
    };
    for (const LearnCase& l : learn)
    {
        const MidiLearnRequest::Data& data = l.control->getMidiLearnData();
        EXPECT_EQ (data.target, l.target);
        EXPECT_EQ (data.min, l.min);
        EXPECT_EQ (data.max, l.max);
        EXPECT_EQ (data.tap, l.tap);
        EXPECT_TRUE (data.data.isNull());
    }
    for (MidiConfigurableControl* lamp :
         { static_cast<MidiConfigurableControl*> (&d.powerLed), static_cast<MidiConfigurableControl*> (&d.preLed),
           static_cast<MidiConfigurableControl*> (&d.postLed) })
        EXPECT_EQ (lamp->getMidiLearnData().target, -1);

    const std::map<juce::Component*, juce::String> titles = {
        { &d.delayTimeKnob, "Delay Time" },
        { &d.delayTempoKnob, "Delay Tempo" },
        { &d.mixKnob, "Delay Wet" },
        { &d.feedbackKnob, "Delay Feedback" },
        { &d.hpfKnob, "Delay Hi Pass" },
        { &d.lpfKnob, "Delay Lo Pass" },
        { &d.modRateKnob, "Delay Modulation Rate" },
        { &d.modDepthKnob, "Delay Modulation Depth" },
        { &d.bpmSyncButton, "Delay BPM Sync" },
        { &d.positionSwitch, "Delay Position" },
        { &d.preLed, "Delay Position" },
        { &d.postLed, "Delay Position" },
        { &d.footswitch, "Delay Status" },
        { &d.powerLed, "Delay Status" },
        { &d.tapButton, "Delay Tap Tempo" },
        { &d.delayTimeMsLabel, "Delay Time Millisecond Value" },
        { &d.delayTimeBeatLabel, "Delay Time Synced Beat Value" },
    };
    for (const auto& [control, title] : titles)
        EXPECT_EQ (control->getTitle(), title);

    // TAP and the time read-outs.
    EXPECT_EQ (d.tapButton.getButtonText(), "TAP");
    // The centre of this box, 183 and 37, is the point that the test with real clicks aims at.
    EXPECT_EQ (d.tapButton.getBounds(), juce::Rectangle<int> (158, 25, 50, 25));
    EXPECT_EQ (d.tapButton.findColour (juce::TextButton::textColourOffId), juce::Colour (203, 202, 202));
    EXPECT_EQ (d.delayTimeMsLabel.getBounds(), juce::Rectangle<int> (242, 101, 57, 20));
    EXPECT_EQ (d.delayTimeBeatLabel.getBounds(), juce::Rectangle<int> (241, 101, 57, 20));
    for (AutoResizableLabel* label : { &d.delayTimeMsLabel, &d.delayTimeBeatLabel })
    {
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 18.0f);
        EXPECT_EQ (label->getFont().getTypefaceName(), "Inter");
        EXPECT_EQ (label->getFont().getTypefaceStyle(), "Italic");
        EXPECT_EQ (label->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (203, 202, 202));
        EXPECT_TRUE (label->isEditableOnSingleClick());
        EXPECT_TRUE (label->isEditableOnDoubleClick());
        // Losing the focus has to commit the text and not drop it. The keyboard test relies on
        // this when it clicks elsewhere to finish an entry.
        EXPECT_FALSE (label->doesLossOfFocusDiscardChanges());
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
    }

    // Read-outs at 0.5.
    struct ReadOut
    {
        FilmStripKnob* knob;
        KnobListeningValueLabel* label;
        const char* text;
    };
    // The delay's percentages carry one decimal place, "50.0 %", where the reverb's read "50 %".
    const ReadOut readOuts[] = {
        { &d.mixKnob, &d.mixValueLabel, "50.0 %" },         { &d.feedbackKnob, &d.feedbackValueLabel, "50.0 %" },
        { &d.hpfKnob, &d.hpfValueLabel, "118 Hz" },         { &d.lpfKnob, &d.lpfValueLabel, "3105 Hz" },
        { &d.modRateKnob, &d.modRateValueLabel, "5.0 Hz" }, { &d.modDepthKnob, &d.modDepthValueLabel, "50.0 %" },
    };
    for (const ReadOut& r : readOuts)
    {
        EXPECT_EQ (r.knob->getValueLabel(), r.label);
        // Moved away silently first, so that the next line is a real change and notifies the
        // label.
        r.knob->setValue (0.25, juce::dontSendNotification);
        r.knob->setValue (0.5, juce::sendNotificationSync);
        EXPECT_EQ (r.label->getText(), r.text);
        EXPECT_FALSE (r.label->isVisible());
    }
}

TEST_F (Pedals, DelayLampsAndSwitchesByRealClicks)
{
    set (8, 0.0f);
    DelayComponent& d = makeDelay();
    GestureCounter gestures (processor, { 5, 8, 15 });
    struct Case
    {
        const char* what;
        int index, x, y;
        float before, after;
    };
    // Each case sets its own start value, so the cases do not depend on one another. The power
    // lamp switches the status just as the footswitch does, and either position lamp acts like the
    // position switch. The sync case comes last because it exchanges the visible time controls.
    const Case cases[] = {
        { "lit pre lamp", 15, 184, 248, 0.0f, 1.0f },     { "dark pre lamp", 15, 184, 248, 1.0f, 0.0f },
        { "pre lamp between", 15, 184, 248, 0.7f, 1.0f }, { "dark post lamp", 15, 184, 338, 0.0f, 1.0f },
        { "lit post lamp", 15, 184, 338, 1.0f, 0.0f },    { "switch off", 15, 184, 293, 1.0f, 0.0f },
        { "switch on", 15, 184, 293, 0.0f, 1.0f },        { "footswitch on", 5, 183, 488, 0.0f, 1.0f },
        { "power lamp off", 5, 183, 447, 1.0f, 0.0f },    { "sync on", 8, 184, 109, 0.0f, 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        set (c.index, c.before);
        d.idle (true);
        const int before = gestures.begun;
        EXPECT_TRUE (clickAt (c.x, c.y, [&] { return value (c.index) == c.after; }));
        EXPECT_EQ (value (c.index), c.after);
        EXPECT_EQ (gestures.begun - before, 1);
        EXPECT_EQ (gestures.ended, gestures.begun);
    }
}

TEST_F (Pedals, DelayTimeReadOutsFollowTheirParameters)
{
    set (8, 0.0f);
    DelayComponent& d = makeDelay (false);
    struct Case
    {
        float value;
        const char* text;
    };
    // The time is 1 + 1999 * value, cut to whole milliseconds: 0.5 gives 1000.5 and reads "1000
    // ms". Values beyond the range read as its nearest end, and NaN reads as the shortest time.
    const Case times[] = { { 0.0f, "1 ms" },    { 1.0f, "2000 ms" }, { 0.5f, "1000 ms" },
                           { 3.0f, "2000 ms" }, { -1.0f, "1 ms" },   { NAN, "1 ms" } };
    for (const Case& c : times)
    {
        set (6, c.value);
        d.idle (true);
        EXPECT_EQ (d.delayTimeMsLabel.getText(), c.text) << c.value;
        // The description has to carry the same text as the label, so that assistive software
        // reads out the current time.
        EXPECT_EQ (d.delayTimeMsLabel.getDescription(), c.text) << c.value;
    }
    // The list of note values has 21 entries. Value 0 picks the first, 0.5 the middle one and 1
    // the last; an index taken from 1.0 without a limit would run past the end.
    const Case notes[] = { { 1.0f, "2 D" }, { 0.5f, "1/4" }, { 0.0f, "1/32 T" }, { 2.0f, "2 D" }, { NAN, "1/32 T" } };
    for (const Case& c : notes)
    {
        set (7, c.value);
        d.idle (true);
        EXPECT_EQ (d.delayTimeBeatLabel.getText(), c.text) << c.value;
        EXPECT_EQ (d.delayTimeBeatLabel.getDescription(), c.text) << c.value;
    }
}

TEST_F (Pedals, DelayTakesTypedMilliseconds)
{
    set (8, 0.0f);
    DelayComponent& d = makeDelay (false);
    GestureCounter gestures (processor, { 6 });

    struct Case
    {
        const char* typed;
        float expected;
    };
    // A typed time t is stored as (t - 1) / 1999: 350 becomes 349 / 1999. Fractions are kept, so
    // 350.5 becomes 349.5 / 1999. Times are limited to 1 to 2000 ms, so 5000 gives 1 while 0 and
    // -3 give 0. A leading blank is accepted.
    const Case accepted[] = {
        { "350", 349.0f / 1999.0f },
        { " 350", 349.0f / 1999.0f },
        { "3.5e2", 349.0f / 1999.0f },
        { "350.5", 349.5f / 1999.0f },
        { "5000", 1.0f },
        { "0", 0.0f },
        { "-3", 0.0f },
    };
    for (const Case& c : accepted)
    {
        SCOPED_TRACE (c.typed);
        // The start value 0.9 equals none of the expected ones, so each accepted text has to cause
        // a real change.
        set (6, 0.9f);
        d.idle (true);
        const int before = gestures.begun;
        typeInto (d.delayTimeMsLabel, c.typed);
        // Compared exactly: the panel's arithmetic has to give the very same single-precision
        // number as the expression in the table.
        EXPECT_EQ (value (6), c.expected);
        EXPECT_EQ (gestures.begun - before, 1);
        // The typed text stays until the next tick.
        EXPECT_EQ (d.delayTimeMsLabel.getText(), c.typed);
    }
    typeInto (d.delayTimeMsLabel, "350");
    EXPECT_FLOAT_EQ (value (6), 0.1745873f);
    // Shows that the typed time has reached the processor's own delay and not just the parameter.
    EXPECT_FLOAT_EQ (processor.preDelayLeft.getParameterValueInRange (1), 350.0f);
    d.idle (true);
    EXPECT_EQ (d.delayTimeMsLabel.getText(), "350 ms");

    // Integers whose value, read back in single precision, truncates one lower.
    for (const int typed : { 126, 128, 251, 255, 256, 501, 506, 509, 511, 1001, 1006, 1011, 1016, 1017, 1021, 1022 })
    {
        // No idle pass is needed before typing, because typeInto replaces the editor's entire
        // text.
        typeInto (d.delayTimeMsLabel, juce::String (typed));
        EXPECT_EQ (value (6), static_cast<float> (typed - 1) / 1999.0f) << typed;
        d.idle (true);
        // Typing 126 stores 125 / 1999. Read back in single precision this gives slightly less
        // than 126, and cutting the fraction off leaves "125 ms". The parameter is still exactly
        // what was typed; only the read-out is one lower.
        EXPECT_EQ (d.delayTimeMsLabel.getText(), juce::String (typed - 1) + " ms") << typed;
    }
    // The counterexample: 127 survives the way there and back, so the read-out is not lower for
    // every number.
    typeInto (d.delayTimeMsLabel, "127");
    d.idle (true);
    EXPECT_EQ (d.delayTimeMsLabel.getText(), "127 ms");

    // Refused: unchanged, no gesture, the current time at once.
    set (6, 0.5f);
    d.idle (true);
    const int before = gestures.begun;
    // Built with the same cut to whole milliseconds as the label: at 0.5 the time is 1000.5 and
    // the text "1000 ms".
    const juce::String current =
        juce::String (static_cast<int> (processor.preDelayLeft.getParameterValueInRange (1))) + " ms";
    // A trailing blank, a unit or a decimal comma makes the text invalid. The forms "nan", "inf"
    // and "0x10" would be taken by the C library's strtod, and 1e400 is too large for a double, so
    // the label has to turn them down itself.
    for (const char* typed : { "350 ", "350ms", "350 ms", "abc", "nan", "inf", "0x10", "1e400", "-nan", "1,5" })
    {
        typeInto (d.delayTimeMsLabel, typed);
        EXPECT_EQ (value (6), 0.5f) << typed;
        EXPECT_EQ (d.delayTimeMsLabel.getText(), current) << typed;
    }
    // An empty text changes nothing either.
    d.delayTimeMsLabel.setText ("abc", juce::dontSendNotification);
    typeInto (d.delayTimeMsLabel, "");
    EXPECT_EQ (value (6), 0.5f);
    // Covers the refused texts and the empty one together: none of them may open a gesture.
    EXPECT_EQ (gestures.begun, before);
    EXPECT_TRUE (std::isfinite (value (6)));
}

TEST_F (Pedals, DelayTakesTypedNoteValues)
{
    set (8, 1.0f);
    set (7, 0.5f);
    DelayComponent& d = makeDelay (false);
    GestureCounter gestures (processor, { 7 });
    // The case of the letters does not matter, so "1/4 d" finds the entry "1/4 D".
    typeInto (d.delayTimeBeatLabel, "1/4 d");
    // The number is 11.5 / 21, the middle of the twelfth of 21 equal steps. A value in the middle
    // of its step keeps its entry even after small rounding errors.
    EXPECT_EQ (value (7), 0.5476191f);
    EXPECT_EQ (gestures.begun, 1);
    d.idle (true);
    EXPECT_EQ (d.delayTimeBeatLabel.getText(), "1/4 D");

    // Apart from the case the text has to match an entry exactly: a missing inner blank, a blank
    // at either end and a note that is not in the list are all refused, and the label returns to
    // the current entry without an idle pass.
    for (const char* typed : { "1/4D", " 1/4 D", "1/4 D ", "quarter", "1/64" })
    {
        typeInto (d.delayTimeBeatLabel, typed);
        EXPECT_EQ (value (7), 0.5476191f) << typed;
        EXPECT_EQ (d.delayTimeBeatLabel.getText(), "1/4 D") << typed;
    }
    EXPECT_EQ (gestures.begun, 1);

    // Every entry by its text in upper case.
    for (int i = 0; i < 21; ++i)
    {
        // Compared by index after the way there and back, so the test holds for the whole list
        // without naming each stored value. Each text differs from the entry set before it, so
        // each round changes the parameter.
        typeInto (d.delayTimeBeatLabel, TessivarAudioProcessor::getDelaySignatures()[i].toUpperCase());
        EXPECT_EQ (TessivarAudioProcessor::delaySignatureIndexForValue (value (7)), i);
    }
}

TEST_F (Pedals, AnOpenEditorKeepsItsTextWhileTheOtherLabelRefreshes)
{
    set (8, 0.0f);
    set (6, 0.5f);
    set (7, 0.5f);
    DelayComponent& d = makeDelay();
    d.delayTimeMsLabel.showEditor();
    ASSERT_TRUE (d.delayTimeMsLabel.isBeingEdited());
    set (6, 0.0f);
    set (7, 1.0f);
    // Both parameters have moved, but the millisecond label has its editor open and must keep
    // "1000 ms", or the refresh would disturb the user's typing. The beat label is not being
    // edited and follows to "2 D".
    d.idle (true);
    EXPECT_EQ (d.delayTimeMsLabel.getText(), "1000 ms");
    EXPECT_EQ (d.delayTimeMsLabel.getDescription(), "1000 ms");
    EXPECT_EQ (d.delayTimeBeatLabel.getText(), "2 D");
    // Visibility still follows the sync switch.
    set (8, 1.0f);
    d.idle (true);
    EXPECT_FALSE (d.delayTimeMsLabel.isVisible());
    // The argument true discards the editor's text, so closing it commits nothing to the
    // parameter.
    d.delayTimeMsLabel.hideEditor (true);

    d.delayTimeBeatLabel.showEditor();
    ASSERT_TRUE (d.delayTimeBeatLabel.isBeingEdited());
    set (7, 0.0f);
    set (6, 1.0f);
    d.idle (true);
    EXPECT_EQ (d.delayTimeBeatLabel.getText(), "2 D");
    // The millisecond label is hidden now, as sync is on, but it is still refreshed. It therefore
    // shows the right time as soon as sync is switched off.
    EXPECT_EQ (d.delayTimeMsLabel.getText(), "2000 ms");
    d.delayTimeBeatLabel.hideEditor (true);
}

TEST_F (Pedals, DelayMillisecondsByKeyboard)
{
    set (8, 0.0f);
    set (6, 0.5f);
    DelayComponent& d = makeDelay();
    d.idle (true);
    const unsigned long window = shownHost->getWindowId();
    // The window has to be in front to receive the keys sent below.
    shownHost->getDesktop().getHost().toFront (true);
    ASSERT_TRUE (tessivar::test::input::move (window, 100, 5));
    // The point 270, 111 is the centre of the millisecond label's box, which starts at 242, 101
    // and measures 57 by 20. One click is enough to open the editor.
    ASSERT_TRUE (tessivar::test::input::click (window, 270, 111));
    ASSERT_TRUE (pumpUntil ([&] { return d.delayTimeMsLabel.isBeingEdited(); }));
    // An open editor does not have the keyboard focus at once. Keys sent before it does would go
    // elsewhere and be lost.
    ASSERT_TRUE (pumpUntil ([&] { return d.delayTimeMsLabel.getCurrentTextEditor()->hasKeyboardFocus (true); }));
    // Selects the old text so that the digits replace it. Otherwise they would be added to "1000
    // ms" and the result refused.
    ASSERT_TRUE (tessivar::test::input::key ("ctrl+a"));
    ASSERT_TRUE (tessivar::test::input::type ("350"));
    ASSERT_TRUE (tessivar::test::input::key ("Return"));
    EXPECT_TRUE (pumpUntil ([&] { return value (6) == 349.0f / 1999.0f; }));
    d.idle (true);
    EXPECT_EQ (d.delayTimeMsLabel.getText(), "350 ms");

    // Moving the focus away commits as Return does.
    ASSERT_TRUE (tessivar::test::input::move (window, 100, 5));
    ASSERT_TRUE (tessivar::test::input::click (window, 270, 111));
    ASSERT_TRUE (pumpUntil ([&] { return d.delayTimeMsLabel.isBeingEdited(); }));
    ASSERT_TRUE (pumpUntil ([&] { return d.delayTimeMsLabel.getCurrentTextEditor()->hasKeyboardFocus (true); }));
    ASSERT_TRUE (tessivar::test::input::key ("ctrl+a"));
    ASSERT_TRUE (tessivar::test::input::type ("700"));
    // All the digits have to be in the editor before the click takes the focus away, or a part of
    // the number would be committed.
    ASSERT_TRUE (pumpUntil ([&] { return d.delayTimeMsLabel.getCurrentTextEditor()->getText() == "700"; }));
    // The point 60, 560 lies below the lowest controls of the layout, so the click moves the focus
    // without switching anything.
    ASSERT_TRUE (tessivar::test::input::click (window, 60, 560));
    EXPECT_TRUE (pumpUntil ([&] { return value (6) == 699.0f / 1999.0f; }));
}

TEST_F (Pedals, TapSetsTheTimeFromFedTaps)
{
    set (8, 0.0f);
    set (6, 0.9f);
    DelayComponent& d = makeDelay (false);
    // From here on the panels read fedTime. The fixture's destructor puts the real clock back,
    // also when an assertion ends the test early.
    DelayComponent::tapClock = &fedClock;
    GestureCounter gestures (processor, { 6 });

    startFedTaps();
    clickNow (d.tapButton);
    fedTime += 500;
    clickNow (d.tapButton);
    pump (20);
    // Two taps give just one interval and must leave the time alone. The calculator works on three
    // taps, as its history size shows.
    EXPECT_EQ (value (6), 0.9f);
    ASSERT_NE (DelayComponent::getTapTempo(), nullptr);
    EXPECT_EQ (DelayComponent::getTapTempo()->getHistorySize(), 3);
    fedTime += 500;
    clickNow (d.tapButton);
    EXPECT_TRUE (pumpUntil ([&] { return value (6) != 0.9f; }));
    // Taps 500 ms apart give 500 ms, stored as (500 - 1) / 1999. The three taps together make a
    // single gesture.
    EXPECT_EQ (value (6), 499.0f / 1999.0f);
    EXPECT_EQ (gestures.begun, 1);

    // 2500 ms apart: the longest time.
    startFedSeries();
    for (int i = 0; i < 3; ++i)
    {
        // The step comes before the tap, so the first tap is 7500 ms after the last one and begins
        // a new series. The gap of 2500 ms is still short enough to keep the series together, but
        // longer than the 2000 ms the parameter can hold, so the result is limited to 1.
        fedTime += 2500;
        clickNow (d.tapButton);
    }
    EXPECT_TRUE (pumpUntil ([&] { return value (6) == 1.0f; }));

    // After a pause of 3001 ms two taps change nothing; the third uses the new taps only.
    fedTime += 3001;
    clickNow (d.tapButton);
    fedTime += 300;
    clickNow (d.tapButton);
    pump (20);
    EXPECT_EQ (value (6), 1.0f);
    // The third tap of the new series: two gaps of 300 ms give 299 / 1999. Had the older taps been
    // used as well, the long pause would have raised the average.
    fedTime += 300;
    clickNow (d.tapButton);
    EXPECT_TRUE (pumpUntil ([&] { return value (6) != 1.0f; }));
    EXPECT_EQ (value (6), 299.0f / 1999.0f);

    // A tap at the same time is not recorded.
    const int gesturesBefore = gestures.begun;
    clickNow (d.tapButton);
    pump (20);
    EXPECT_EQ (gestures.begun, gesturesBefore);

    // Two panels share one series.
    DelayComponent other (processor, "Delay View");
    // The second panel is neither hosted nor shown; its button is clicked in code. Begun after a
    // long pause, the series holds only the three taps that follow.
    startFedSeries();
    clickNow (d.tapButton);
    fedTime += 400;
    // The middle tap comes from the other panel. With a calculator for each panel, neither would
    // have the three taps that a result needs, and the time would not change.
    clickNow (other.tapButton);
    fedTime += 400;
    clickNow (d.tapButton);
    EXPECT_TRUE (pumpUntil ([&] { return value (6) == 399.0f / 1999.0f; }));
}

TEST_F (Pedals, TapByRealClicks)
{
    set (8, 0.0f);
    // The start value 0 cannot be the result of the taps, so any other value shows that they have
    // arrived.
    set (6, 0.0f);
    DelayComponent& d = makeDelay();
    d.idle (true);
    const unsigned long window = shownHost->getWindowId();
    tessivar::test::PointerWatch pointer (shownHost->getDesktop().getHost());
    ASSERT_TRUE (pointer.moveTo (window, 100, 5));
    ASSERT_TRUE (pointer.moveTo (window, 183, 37));
    // Everything drawn and the pointer over TAP before the first click, so that no late paint delays one tap.
    ASSERT_TRUE (pumpUntil ([&] { return d.tapButton.isOver(); }));
    shownHost->getDesktop().flush();
    pump (100);
    // The calculator's last taps lie far back: these three make one series on their own.
    ASSERT_TRUE (clicksBesideTheLoop (3, 500));
    ASSERT_TRUE (pumpUntil ([&] { return value (6) != 0.0f; }));
    const float milliseconds = processor.preDelayLeft.getParameterValueInRange (1);
    // The clicks are spaced by a separate process and timed by the real clock, so the measured
    // interval may differ from 500 ms by up to 25 ms.
    EXPECT_NEAR (milliseconds, 500.0f, 25.0f);
}

//==============================================================================
// Layout with the checker skins

/** The centre and size of what a control draws, found by its checker colour near its expected centre. */
juce::Rectangle<int> drawnBox (const juce::Image& picture, juce::Colour colour, juce::Point<int> centre, int reach)
{
    // The search is confined to a square around the expected centre, because several controls are
    // drawn in the same colour and a search of the entire picture would join them into one box.
    const juce::Rectangle<int> area = juce::Rectangle<int> (2 * reach, 2 * reach).withCentre (centre);
    const juce::Rectangle<int> found =
        tessivar::test::boundingBoxOf (picture.getClippedImage (area.getIntersection (picture.getBounds())), colour);
    // The box found is relative to the clipped part and is moved back to the picture's
    // coordinates. Where the square sticks out at the left or top the clipping starts at 0, so a
    // negative origin must not be added: an area starting at -28 needs a shift of 0.
    return found.translated (juce::jmax (0, area.getX()), juce::jmax (0, area.getY()));
}

struct Placed
{
    const char* what;
    juce::Colour colour;
    // The centre is given at the reference width of 366. The frame is the edge length of the
    // control's picture frame, of which only the inner 60 percent is filled with the checker
    // colour.
    int x, y, frame;
};

void expectPlaced (const juce::Image& picture, const std::vector<Placed>& controls, double ratio)
{
    for (const Placed& p : controls)
    {
        SCOPED_TRACE (p.what);
        // A frame of 120 gives 72 pixels at ratio 1 and 144 at ratio 2. The search reaches 2
        // pixels further on each side, so a control drawn too large measures up to 76 and fails
        // the tolerance of 2.
        const int size = juce::roundToInt (0.6 * p.frame * ratio);
        const juce::Point<int> centre (juce::roundToInt (p.x * ratio), juce::roundToInt (p.y * ratio));
        const juce::Rectangle<int> box = drawnBox (picture, p.colour, centre, size / 2 + 2);
        EXPECT_NEAR (box.getCentreX(), centre.x, 2);
        EXPECT_NEAR (box.getCentreY(), centre.y, 2);
        EXPECT_NEAR (box.getWidth(), size, 2);
        EXPECT_NEAR (box.getHeight(), size, 2);
    }
}

TEST_F (Pedals, LayoutOnTheGridAtTwoWidths)
{
    set (16, 0.0f);
    set (24, 1.0f);
    set (5, 0.0f);
    // Sync off makes the time knob visible. The tempo knob, parameter 7, is hidden in this state,
    // so it is missing from the list of parameters set below.
    set (8, 0.0f);
    set (15, 1.0f);
    // All knobs are set to 0 so that each shows frame 0 of its strip, whose colour the tables
    // below look for.
    for (int index : { 17, 18, 19, 20, 21, 22, 23, 6, 9, 10, 11, 12, 13, 14 })
        set (index, 0.0f);
    ReverbComponent& r = makeReverb (false);
    DelayComponent& d = makeDelay (false);

    const juce::Colour knobR = checkerColour ("Reverb", "knobReverb.png", 0);
    const juce::Colour knobD = checkerColour ("Delay", "knobDelay.png", 0);
    const juce::Colour off = checkerColour ("Reverb", "indicatorReverbLED.png", 0);
    const juce::Colour on = checkerColour ("Reverb", "indicatorReverbLED.png", 1);
    // The positions are set to 1, yet the position switch is looked for in the colour of frame 0,
    // because the reversed switch shows its upper frame when on. The lit post lamp is the only
    // control in the colour of frame 1.
    const std::vector<Placed> reverbControls = {
        { "wet", knobR, 97, 169, 120 },       { "pre-delay", knobR, 271, 169, 120 },
        { "time", knobR, 184, 288, 120 },     { "high-pass", knobR, 271, 288, 120 },
        { "low-pass", knobR, 97, 288, 120 },  { "mod rate", knobR, 271, 407, 120 },
        { "mod depth", knobR, 97, 407, 120 }, { "position", off, 184, 173, 72 },
        { "footswitch", off, 183, 488, 80 },  { "power lamp", off, 183, 447, 48 },
        { "pre lamp", off, 184, 128, 48 },    { "post lamp", on, 184, 218, 48 },
    };
    const std::vector<Placed> delayControls = {
        { "mix", knobD, 97, 169, 120 },        { "feedback", knobD, 184, 169, 120 },
        { "time", knobD, 271, 169, 120 },      { "low-pass", knobD, 97, 288, 120 },
        { "high-pass", knobD, 271, 288, 120 }, { "mod depth", knobD, 97, 407, 120 },
        { "mod rate", knobD, 271, 407, 120 },  { "sync", off, 184, 109, 72 },
        { "position", off, 184, 293, 72 },     { "footswitch", off, 183, 488, 80 },
        { "power lamp", off, 183, 447, 48 },   { "pre lamp", off, 184, 248, 48 },
        { "post lamp", on, 184, 338, 48 },
    };
    // The plates are one colour each.
    EXPECT_NE (checkerColour ("Reverb", "ReverbSkin.png"), checkerColour ("Delay", "DelaySkin.png"));

    // The order matters: the exact checks after the loop rely on the panels having been left at
    // 732, twice the reference width.
    for (const int width : { 366, 732 })
    {
        SCOPED_TRACE (width);
        const double ratio = width / 366.0;
        r.setSize (width, juce::roundToInt (650 * ratio));
        d.setSize (width, juce::roundToInt (650 * ratio));
        r.idle (true);
        d.idle (true);
        const juce::Image reverbPicture = snapshot (r, "reverb-" + std::to_string (width));
        const juce::Image delayPicture = snapshot (d, "delay-" + std::to_string (width));
        ASSERT_EQ (reverbPicture.getHeight(), juce::roundToInt (650 * ratio));
        // The point 10, 10 is bare plate at both widths, so the skin's own colour has to show
        // there.
        EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (reverbPicture, 10, 10),
                                                   checkerColour ("Reverb", "ReverbSkin.png")));
        EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (delayPicture, 10, 10),
                                                   checkerColour ("Delay", "DelaySkin.png")));
        expectPlaced (reverbPicture, reverbControls, ratio);
        expectPlaced (delayPicture, delayControls, ratio);

        // Value labels keep their size; TAP and the time labels scale.
        for (auto* label : { &r.wetLevelValueLabel, &r.timeValueLabel, &r.hpfValueLabel, &r.modRateValueLabel })
            EXPECT_EQ (label->getBounds().getWidth(), 48);
        EXPECT_EQ (r.wetLevelValueLabel.getBounds().getCentre(),
                   juce::Point<int> (juce::roundToInt (97 * ratio), juce::roundToInt (122 * ratio)));
        EXPECT_EQ (d.feedbackValueLabel.getBounds().getCentre(),
                   juce::Point<int> (juce::roundToInt (184 * ratio), juce::roundToInt (122 * ratio)));
        EXPECT_EQ (d.tapButton.getBounds().getCentre(),
                   juce::Point<int> (juce::roundToInt (183 * ratio), juce::roundToInt (37 * ratio)));
        EXPECT_EQ (d.tapButton.getWidth(), juce::roundToInt (50 * ratio));
        EXPECT_EQ (d.tapButton.getHeight(), juce::roundToInt (25 * ratio));
        EXPECT_EQ (d.delayTimeMsLabel.getWidth(), juce::roundToInt (57 * ratio));
        EXPECT_EQ (d.delayTimeMsLabel.getHeight(), juce::roundToInt (20 * ratio));
        // The font height is 0.9 of the label's height: 18 at the reference width and 36 at twice
        // that width.
        EXPECT_FLOAT_EQ (d.delayTimeMsLabel.getFont().getHeight(), static_cast<float> (0.9 * 20 * ratio));
    }
    // Drawn bounds round to whole pixels: the centres within one pixel.
    EXPECT_NEAR (r.footswitch.getBoundsInParent().getCentreX(), 366, 1);
    EXPECT_NEAR (r.footswitch.getBoundsInParent().getCentreY(), 976, 1);
    EXPECT_NEAR (r.wetLevelKnob.getBoundsInParent().getCentreX(), 194, 1);
    EXPECT_NEAR (r.wetLevelKnob.getBoundsInParent().getCentreY(), 338, 1);
    // The label's centre scales, but its size does not: 97, 122 becomes 194, 244, and a box of 48
    // by 20 around it starts at 170, 234.
    EXPECT_EQ (r.wetLevelValueLabel.getBounds(), juce::Rectangle<int> (170, 234, 48, 20));
    // TAP scales in both respects: its centre 183, 37 becomes 366, 74 and its size 50 by 25
    // becomes 100 by 50, which puts the corner at 316, 49.
    EXPECT_EQ (d.tapButton.getBounds(), juce::Rectangle<int> (316, 49, 100, 50));
    EXPECT_EQ (d.delayTimeMsLabel.getBounds().getCentre(), juce::Point<int> (540, 222));
}

//==============================================================================
// Children: no skins, and the generated skins

// In the kit's child without skins or banks: every control from a missing image is 0 x 0, TAP and the time labels keep
// their sizes, the footswitches and typed milliseconds still work, and the knobs return to the registered defaults.
TEST (NoSkinsChild, PanelPedalsReverbDelay)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    auto& child = panel_test::noSkinsChild();
    ASSERT_TRUE (child.skinsSet);
    // The processor belongs to the kit's child; the pointer must not be deleted here.
    TessivarAudioProcessor* processor = &child.fresh();
    // Makes sure that the images really are missing. Otherwise the size checks below would say
    // nothing about panels without skins.
    ASSERT_TRUE (BinaryResources::getImage ("Reverb", "knobReverb.png").isNull());

    ReverbComponent reverb (*processor, "Reverb View");
    DelayComponent delay (*processor, "Delay View");
    reverb.idle (true);
    delay.idle (true);
    // The list's type is spelled out because its entries point to different classes and no common
    // type could be deduced.
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{ &reverb.wetLevelKnob, &reverb.footswitch, &reverb.preLed,
                                                  &delay.delayTimeKnob, &delay.bpmSyncButton, &delay.footswitch })
        EXPECT_EQ (c->getBounds().getWidth() + c->getBounds().getHeight(), 0);
    EXPECT_EQ (delay.tapButton.getBounds(), juce::Rectangle<int> (158, 25, 50, 25));
    EXPECT_EQ (delay.delayTimeMsLabel.getBounds(), juce::Rectangle<int> (242, 101, 57, 20));
    EXPECT_TRUE (snapshot (reverb, "reverb").isValid());
    EXPECT_TRUE (snapshot (delay, "delay").isValid());

    // The knobs' double-click values are the registered defaults.
    const std::pair<juce::Slider*, double> defaults[] = {
        { &reverb.lpfKnob, 1.0 },      { &reverb.timeKnob, 0.5 },     { &reverb.wetLevelKnob, 0.5 },
        { &reverb.modRateKnob, 0.5 },  { &reverb.preDelayKnob, 0.0 }, { &reverb.hpfKnob, 0.0 },
        { &reverb.modDepthKnob, 0.0 }, { &delay.delayTimeKnob, 0.5 }, { &delay.lpfKnob, 1.0 },
        { &delay.hpfKnob, 0.0 },
    };
    for (const auto& [knob, expected] : defaults)
        EXPECT_NEAR (knob->getDoubleClickReturnValue(), expected, 1e-6);

    auto& parameters = processor->getParameters();
    const float reverbStatus = parameters[16]->getValue();
    // A control of size 0 x 0 cannot be hit by the pointer, so the click is triggered in code.
    clickNow (reverb.footswitch);
    EXPECT_EQ (parameters[16]->getValue(), reverbStatus >= 0.5f ? 0.0f : 1.0f);
    const float delayStatus = parameters[5]->getValue();
    clickNow (delay.footswitch);
    EXPECT_EQ (parameters[5]->getValue(), delayStatus >= 0.5f ? 0.0f : 1.0f);

    typeInto (delay.delayTimeMsLabel, "350");
    EXPECT_EQ (parameters[6]->getValue(), 349.0f / 1999.0f);
}

/** Whether a box of a picture holds pixels that are not the given colour (something drawn over the skin). */
bool drawsOver (const juce::Image& picture, juce::Rectangle<int> box, juce::Colour skin)
{
    // One pixel that differs from the skin by more than the tolerance of 8 is enough for a true
    // result.
    const int all = box.getWidth() * box.getHeight();
    return tessivar::test::countPixels (picture, skin, box, 8) < all;
}

// In the kit's smoke child with the generated skins: both pedals side by side as on the board, the delay free and
// synced; the skins drawn, every control drawn over its skin, TAP and the time read-out drawn. Kept as
// panels/pedals-reverb-delay-free.png and panels/pedals-reverb-delay-sync.png.
TEST (PanelsSmokeChild, PedalsReverbDelay)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    auto& child = panel_test::smokeChild();
    ASSERT_TRUE (child.skinsSet);
    TessivarAudioProcessor* processor = &child.fresh();

    juce::Component board;
    // Wide enough for two panels of the reference width 366, the reverb at the left and the delay
    // at the right. The board is declared before the panels, so they are destroyed first and leave
    // it while it still exists.
    board.setSize (732, 650);
    ReverbComponent reverb (*processor, "Reverb View");
    DelayComponent delay (*processor, "Delay View");
    board.addAndMakeVisible (reverb);
    board.addAndMakeVisible (delay);
    reverb.setTopLeftPosition (0, 0);
    delay.setTopLeftPosition (366, 0);

    const juce::Image reverbSkin = BinaryResources::getImage ("Reverb", "ReverbSkin.png");
    const juce::Image delaySkin = BinaryResources::getImage ("Delay", "DelaySkin.png");
    ASSERT_TRUE (reverbSkin.isValid());
    ASSERT_TRUE (delaySkin.isValid());

    for (const bool sync : { false, true })
    {
        SCOPED_TRACE (sync);
        processor->getParameters()[8]->setValueNotifyingHost (sync ? 1.0f : 0.0f);
        reverb.idle (true);
        delay.idle (true);
        const juce::String row = sync ? "pedals-reverb-delay-sync" : "pedals-reverb-delay-free";
        const juce::Image picture = snapshot (board, row.toStdString());
        EXPECT_TRUE (panel_test::keepPicture (picture, panel_test::smokePicture (row)));
        ASSERT_EQ (picture.getWidth(), 732);

        // The skins are drawn: the plates' own colour at a bare point of each.
        const juce::Colour reverbPlate = picture.getPixelAt (60, 460);
        // The delay's points need 366 added to x, because the picture shows the entire board while
        // the panel counts from its own left edge.
        const juce::Colour delayPlate = picture.getPixelAt (366 + 60, 460);
        // The skin picture is twice the size of the panel, so the panel's point 60, 460
        // corresponds to 120, 920 in the skin.
        EXPECT_TRUE (tessivar::test::coloursMatch (reverbPlate, reverbSkin.getPixelAt (120, 920), 8));
        EXPECT_TRUE (tessivar::test::coloursMatch (delayPlate, delaySkin.getPixelAt (120, 920), 8));

        // Every control draws something other than the skin at its centre.
        for (juce::Component* c : reverb.getChildren())
            if (c->isVisible() && dynamic_cast<juce::Label*> (c) == nullptr)
            {
                // Labels are left out of this check, as the pixel at the centre of a text may well
                // show the bare skin between two letters.
                const juce::Point<int> centre = c->getBoundsInParent().getCentre();
                EXPECT_FALSE (tessivar::test::coloursMatch (picture.getPixelAt (centre.x, centre.y),
                                                            reverbSkin.getPixelAt (2 * centre.x, 2 * centre.y), 4))
                    << "reverb " << centre.x << "," << centre.y;
            }
        for (juce::Component* c : delay.getChildren())
            if (c->isVisible() && dynamic_cast<juce::Label*> (c) == nullptr && c != &delay.tapButton)
            {
                // TAP is left out here for the same reason and is checked over its entire box
                // below.
                const juce::Point<int> centre = c->getBoundsInParent().getCentre();
                EXPECT_FALSE (tessivar::test::coloursMatch (picture.getPixelAt (366 + centre.x, centre.y),
                                                            delaySkin.getPixelAt (2 * centre.x, 2 * centre.y), 4))
                    << "delay " << centre.x << "," << centre.y;
            }

        // TAP and the time read-out draw over the skin inside their boxes.
        if (!sync)
        {
            // The comparison colour comes from the skin at 336, 74, which is 168, 37 on the panel
            // and so inside TAP's own box. TAP is visible only without sync.
            EXPECT_TRUE (drawsOver (picture, delay.tapButton.getBounds().translated (366, 0),
                                    delaySkin.getPixelAt (2 * 183 - 30, 2 * 37)));
        }
        juce::Label& shown = sync ? static_cast<juce::Label&> (delay.delayTimeBeatLabel) : delay.delayTimeMsLabel;
        EXPECT_TRUE (shown.isVisible());
        // The wide tolerance of 60 lets the softened edges of the thin letters count as text
        // colour, and a single matching pixel is enough.
        EXPECT_GT (tessivar::test::countPixels (picture, juce::Colour (203, 202, 202),
                                                shown.getBounds().translated (366, 0), 60),
                   0);
    }
}

} // namespace PedalReverbDelayTestFile
