// The Amp 2 panel on the shared processor (factory banks, so the JUCE defaults are the default program's) with the
// checker skins: its controls and their learn data, what polling shows, what real clicks write, and its layout.
#include "AmpPanelClickTable.h"

#include "Parameters/ParameterRegistry.h"
#include "graphics/amps/Amp2Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Amp2ComponentTestFile
{
using tessivar::test::checkerColour;
using tessivar::test::snapshot;

// Index of each amp's first parameter, Status, in the processor's list. The tests add a local
// index to it: the seven knobs are locals 1 to 7, so amp A's Gain is 48 + 1 = 49 and amp B's is
// 135 + 1 = 136.
constexpr int firstA = TessivarParameter::amp2AStatus; // 48
constexpr int firstB = TessivarParameter::amp2BStatus; // 135

struct Amp2Test : panel_test::PanelTest
{
    // Takes an index into the whole processor, not a local one, so callers add firstA or firstB.
    // The result is the host's normalised value, 0 to 1, and the index must exist because the
    // pointer is used unchecked.
    float value (int index) { return processor.getParameters()[index]->getValue(); }
    float defaultOf (int index) { return processor.getParameters()[index]->getDefaultValue(); }
};

// Builds the panel directly for each amp and checks what its constructor set up. Child order
// counts because JUCE draws later children in front of earlier ones and offers them the mouse
// first.
TEST_F (Amp2Test, ControlsTitlesAndMidiLearnInBuildOrder)
{
    for (const int first : { firstA, firstB })
    {
        Amp2Component panel (processor, panel_test::ampBinder (2, first == firstA ? 0 : 1), "Amp2");
        SCOPED_TRACE (first);
        // Children: the seven knobs, the eight buttons in the order they were added, the seven labels.
        const std::vector<juce::Component*> expected = {
            &panel.gainKnob,    &panel.bassKnob,     &panel.middleKnob,  &panel.trebleKnob,  &panel.focusKnob,
            &panel.presenceKnob, &panel.volumeKnob,  &panel.powerSwitch, &panel.powerLight,  &panel.sixL6Switch,
            &panel.sixL6Light,  &panel.el34Switch,   &panel.el34Light,   &panel.kt88Switch,  &panel.kt88Light,
            &panel.gainLabel,   &panel.bassLabel,    &panel.middleLabel, &panel.trebleLabel, &panel.focusLabel,
            &panel.presenceLabel, &panel.volumeLabel
        };
        // Asserted before the loop, since a child beyond the list would otherwise go unnoticed: 7
        // knobs + 8 buttons + 7 labels = 22.
        ASSERT_EQ (panel.getNumChildComponents(), (int) expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (panel.getChildComponent ((int) i), expected[i]) << i;
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));

        const auto knobs = panel.knobs();
        for (int k = 0; k < 7; ++k)
        {
            auto& knob = *knobs[(size_t) k];
            // The + 1 steps over Status. For amp B, k = 2 gives 135 + 1 + 2 = 138, Middle.
            const int index = first + 1 + k;
            EXPECT_EQ (knob.getTitle(), processor.getParameters()[index]->getName (72)) << k;
            // The learn target is the processor-wide index, not the panel's local one. Both amps
            // share the panel class, so a local index here would bind either amp's knob to the
            // same wrong parameter.
            EXPECT_EQ (knob.getMidiLearnData().target, index) << k;
            EXPECT_EQ (knob.getMidiLearnData().min, 0.0f);
            EXPECT_EQ (knob.getMidiLearnData().max, 1.0f);
            EXPECT_FALSE (knob.getMidiLearnData().tap);
            EXPECT_EQ (amp_panel_test::menuTexts (knob.getConfigurationMenu()), amp_panel_test::learnMenu) << k;
            EXPECT_TRUE (knob.isVisible());
            // Labels start hidden but are already tied to their knob, so the pairing is checked by
            // pointer.
            EXPECT_FALSE (panel.labels()[(size_t) k]->isVisible());
            EXPECT_EQ (panel.labels()[(size_t) k]->getSlider(), &knob);
        }
        // Literal names back up the loop above, which takes its expected titles from the same
        // index arithmetic: a shifted firstA or firstB would agree with itself there but fail
        // here.
        EXPECT_EQ (knobs[0]->getTitle(), first == firstA ? "Amp 2A Gain" : "Amp 2B Gain");
        EXPECT_EQ (knobs[2]->getTitle(), first == firstA ? "Amp 2A Middle" : "Amp 2B Middle");

        // The power pair is momentary because it triggers a reset, while the tube buttons hold the
        // selection. None of the eight offers MIDI learn: the menu is empty and the target is -1.
        // Lights and the power switch have empty titles, so a failure on one of them prints no
        // name.
        const struct
        {
            FilmStripToggleButton* button;
            const char* title;
            bool momentary;
        } buttons[] = { { &panel.powerSwitch, "", true }, { &panel.powerLight, "", true },
                        { &panel.sixL6Switch, "6L6 Button", false }, { &panel.sixL6Light, "", false },
                        { &panel.kt88Switch, "KT88 Button", false }, { &panel.kt88Light, "", false },
                        { &panel.el34Switch, "EL34 Button", false }, { &panel.el34Light, "", false } };
        for (const auto& b : buttons)
        {
            EXPECT_EQ (b.button->getTitle(), b.title);
            EXPECT_EQ (b.button->isMomentary, b.momentary) << b.title;
            EXPECT_EQ (amp_panel_test::menuTexts (b.button->getConfigurationMenu()), "") << b.title;
            EXPECT_EQ (b.button->getMidiLearnData().target, -1) << b.title;
        }
    }
}

// Sets parameters, polls by hand and compares the controls. The recorder must stay empty
// throughout, because a poll that wrote back would overwrite the host's automation with what the
// panel shows.
TEST_F (Amp2Test, PollingShowsTheParametersWithoutWriting)
{
    auto& host = hostAmpPanel<Amp2Component> (2, 0);
    host.stop();
    auto& panel = host.get<Amp2Component>();
    recorder.clear();

    // Power tube: below 1/3 EL34, below 2/3 6L6, the rest KT88; the selected tube's switch and light on and
    // disabled, the others off and enabled.
    const struct
    {
        float tube;
        // Index into switches and lights below: 0 EL34, 1 6L6, 2 KT88, so the three orders must
        // stay in step. The values around each limit are neighbouring floats: 0.3333333f lies just
        // under 1.0f / 3.0f and 0.33333334f equals it, which shows that the limit itself belongs
        // to the upper tube. The pair at 2/3 works alike.
        int selected;
    } tubes[] = { { 0.0f, 0 },        { 0.3333333f, 0 }, { 0.33333334f, 1 }, { 0.5f, 1 },
                  { 0.6666666f, 1 }, { 0.6666667f, 2 }, { 1.0f, 2 } };
    FilmStripToggleButton* switches[] = { &panel.el34Switch, &panel.sixL6Switch, &panel.kt88Switch };
    FilmStripToggleButton* lights[] = { &panel.el34Light, &panel.sixL6Light, &panel.kt88Light };
    for (const auto& row : tubes)
    {
        set (firstA + Amp2Component::powerTube, row.tube);
        // Cleared after the set, so that whatever the recorder holds at the end of the row came
        // from the poll.
        recorder.clear();
        panel.idle (false);
        for (int t = 0; t < 3; ++t)
        {
            EXPECT_EQ (switches[t]->getToggleState(), t == row.selected) << row.tube << " tube " << t;
            EXPECT_EQ (lights[t]->getToggleState(), t == row.selected) << row.tube << " tube " << t;
            // Enabled is the opposite of on: the selected tube can't be clicked again, which the
            // click table below relies on for its row without writes.
            EXPECT_EQ (switches[t]->isEnabled(), t != row.selected) << row.tube << " tube " << t;
            EXPECT_EQ (lights[t]->isEnabled(), t != row.selected) << row.tube << " tube " << t;
        }
        EXPECT_TRUE (recorder.events.empty());
    }

    // Status from 0.5 on turns the power switch and light on; knobs show their values, clamped.
    for (const float status : { 0.5f, 0.4999f })
    {
        // On first, then just under the limit, so the second pass proves that a poll also turns
        // the pair off again.
        set (firstA, status);
        panel.idle (false);
        EXPECT_EQ (panel.powerSwitch.getToggleState(), status >= 0.5f);
        EXPECT_EQ (panel.powerLight.getToggleState(), status >= 0.5f);
    }
    for (int k = 0; k < 7; ++k)
        set (firstA + 1 + k, 0.1f * float (k + 1));
    recorder.clear();
    // The values differ from knob to knob, 0.1 to 0.7, so swapped knobs would show. Repeating the
    // poll on unchanged parameters gives a stray write or a drifting value a hundred chances to
    // appear.
    for (int i = 0; i < 100; ++i)
        panel.idle (false);
    for (int k = 0; k < 7; ++k)
        EXPECT_FLOAT_EQ ((float) panel.knobs()[(size_t) k]->getValue(), 0.1f * float (k + 1)) << k;
    EXPECT_TRUE (recorder.events.empty());
}

// Clicks at panel positions, given in 1600 x 900 units as the control centres of the layout test,
// and compares the parameter writes with each row.
TEST_F (Amp2Test, RealClicksWriteTheTubeOrResetTheKnobs)
{
    using amp_panel_test::ClickRow;
    // Only the knobs are listed: a reset leaves Status and the power tube alone, so the tube
    // chosen by an earlier row is still selected after a power click.
    const auto reset = amp_panel_test::resetWrites ({ Amp2Component::gain, Amp2Component::bass, Amp2Component::middle,
                                                      Amp2Component::treble, Amp2Component::focus,
                                                      Amp2Component::presence, Amp2Component::volume });
    const int tube = Amp2Component::powerTube;
    // Row order matters, as the tube carries over from row to row. Starting at 6L6, the clicks
    // select EL34, KT88 and 6L6, then hit the 6L6 light, which is disabled by then and writes
    // nothing. Each row that expects a tube write must aim at a tube not selected at that point.
    const std::vector<ClickRow> rows = {
        { "power switch", { 213, 587 }, reset, 0 },
        { "EL34 switch", { 1246, 603 }, { { tube, 0.0f } }, 1 },
        { "KT88 light", { 1386, 543 }, { { tube, 1.0f } }, 1 },
        { "6L6 switch", { 1316, 603 }, { { tube, 0.5f } }, 1 },
        { "6L6 light, selected and disabled", { 1316, 543 }, {}, 0 },
        { "power light", { 258, 587 }, reset, 0 },
        { "KT88 switch", { 1386, 603 }, { { tube, 1.0f } }, 1 },
        { "EL34 light", { 1246, 543 }, { { tube, 0.0f } }, 1 },
    };
    // Amp B too: on this host the default program sets amp B's Amp 2 knobs apart from the registered 0.5.
    for (const int first : { firstA, firstB })
    {
        SCOPED_TRACE (first);
        auto& host = hostAmpPanel<Amp2Component> (2, first == firstA ? 0 : 1);
        auto& panel = host.get<Amp2Component>();
        // The 6L6 start makes the first tube row, EL34, a real change; with EL34 already selected
        // its switch would be disabled.
        set (first + tube, 0.5f);
        amp_panel_test::clickRows (
            host, processor, first, Amp2Component::localCount, rows,
            [&]
            {
                // Gives each knob its own value, from 0.9 at k = 0 down to 0.3 at k = 6. The tube
                // is left out on purpose, since the rows depend on it carrying over.
                for (int k = 0; k < 7; ++k)
                    set (first + 1 + k, 0.9f - 0.1f * float (k));
            },
            [&] (const ClickRow&)
            {
                // The next poll shows the written tube: its switch and light on and disabled.
                const float t = value (first + tube);
                // Worked out from the parameter rather than the row, so rows that leave the tube
                // alone are checked as well. For example 0.5 is not below 1/3 but is below 2/3,
                // giving 1, the 6L6.
                const int selected = t < 1.0f / 3.0f ? 0 : (t < 2.0f / 3.0f ? 1 : 2);
                FilmStripToggleButton* switches[] = { &panel.el34Switch, &panel.sixL6Switch, &panel.kt88Switch };
                FilmStripToggleButton* lights[] = { &panel.el34Light, &panel.sixL6Light, &panel.kt88Light };
                for (int i = 0; i < 3; ++i)
                {
                    EXPECT_EQ (switches[i]->getToggleState(), i == selected) << i;
                    EXPECT_EQ (lights[i]->isEnabled(), i != selected) << i;
                }
                // The power pair is momentary, so neither may stay pressed once the click is over.
                EXPECT_FALSE (panel.powerSwitch.isDown());
                EXPECT_FALSE (panel.powerLight.isDown());
            });
    }
    // On this host amp B's defaults are the default program's, not 0.5: the resets above compared with them.
    EXPECT_NE (defaultOf (firstB + Amp2Component::gain), 0.5f);
}

// Finds each control in a snapshot by the colour of the frame it should show, so a wrong position,
// size or frame fails alike.
TEST_F (Amp2Test, LayoutWithTheCheckerSkins)
{
    const struct
    {
        // Lambdas without captures convert to plain function pointers, so the table can exist
        // before either panel does and serve both widths.
        juce::Component* (*control) (Amp2Component&);
        const char* image;
        // Centre and frame size at the full width of 1600. Left to right the knobs run Bass,
        // Middle, Treble, Presence, Focus, Gain, Volume, 94 units apart, which is not their
        // parameter order.
        int x, y, frameSize;
        float scale;
        int frame; // the frame it shows
    } controls[] = {
        { [] (Amp2Component& p) -> juce::Component* { return &p.gainKnob; }, "KnobAmp2Gain.png", 988, 603, 144, 0.52f, 11 },
        { [] (Amp2Component& p) -> juce::Component* { return &p.bassKnob; }, "KnobAmp2Bass.png", 518, 603, 144, 0.52f, 22 },
        { [] (Amp2Component& p) -> juce::Component* { return &p.middleKnob; }, "KnobAmp2Middle.png", 612, 603, 144, 0.52f, 33 },
        { [] (Amp2Component& p) -> juce::Component* { return &p.trebleKnob; }, "KnobAmp2Treble.png", 706, 603, 144, 0.52f, 44 },
        { [] (Amp2Component& p) -> juce::Component* { return &p.focusKnob; }, "KnobAmp2Focus.png", 894, 603, 144, 0.52f, 55 },
        { [] (Amp2Component& p) -> juce::Component* { return &p.presenceKnob; }, "KnobAmp2Presence.png", 800, 603, 144, 0.52f, 66 },
        { [] (Amp2Component& p) -> juce::Component* { return &p.volumeKnob; }, "KnobAmp2Volume.png", 1082, 603, 144, 0.52f, 77 },
        // Reversed and momentary, at rest: the lower frame.
        { [] (Amp2Component& p) -> juce::Component* { return &p.powerSwitch; }, "ButtonAmp2PowerSwitch.png", 213, 587, 80, 0.5f, 1 },
        { [] (Amp2Component& p) -> juce::Component* { return &p.powerLight; }, "IndicatorAmp2PowerLED.png", 258, 587, 80, 0.5f, 1 },
        // 6L6 selected: its switch and light on (lower frame), the others off.
        { [] (Amp2Component& p) -> juce::Component* { return &p.el34Switch; }, "ButtonAmp2EL34Switch.png", 1246, 603, 80, 0.52f, 0 },
        { [] (Amp2Component& p) -> juce::Component* { return &p.el34Light; }, "IndicatorAmp2EL34LED.png", 1246, 543, 80, 0.52f, 0 },
        { [] (Amp2Component& p) -> juce::Component* { return &p.sixL6Switch; }, "ButtonAmp26L6Switch.png", 1316, 603, 80, 0.52f, 1 },
        { [] (Amp2Component& p) -> juce::Component* { return &p.sixL6Light; }, "IndicatorAmp26L6LED.png", 1316, 543, 80, 0.52f, 1 },
        { [] (Amp2Component& p) -> juce::Component* { return &p.kt88Switch; }, "ButtonAmp2KT88Switch.png", 1386, 603, 80, 0.52f, 0 },
        { [] (Amp2Component& p) -> juce::Component* { return &p.kt88Light; }, "IndicatorAmp2KT88LED.png", 1386, 543, 80, 0.52f, 0 },
    };
    // The cast truncates: k = 4 has the value 0.5, and 111 x 0.5 = 55.5 shows frame 55. Each knob
    // thus gets its own frame.
    for (int k = 0; k < 7; ++k)
        set (firstA + 1 + k, 0.1f * float (k + 1)); // knob k shows frame int(111 x 0.1 (k + 1))
    set (firstA + Amp2Component::powerTube, 0.5f);

    for (const int width : { 1600, 800 })
    {
        SCOPED_TRACE (width);
        auto& host = hostAmpPanel<Amp2Component> (2, 0, width, false);
        host.stop();
        auto& panel = host.get<Amp2Component>();
        // Polls once before the snapshot, so the controls show the parameters set above.
        panel.onIdle();
        const double r = width / 1600.0;
        const juce::Image image = snapshot (panel, "width" + std::to_string (width));
        EXPECT_EQ (image.getWidth(), width);
        for (const auto& c : controls)
        {
            SCOPED_TRACE (c.image);
            const juce::Point<double> centre (c.x * r, c.y * r);
            // The frame is rounded to whole pixels before the drawing scale applies. A knob is 144
            // x 0.52 = 74.88 wide at 1600, and 72 x 0.52 = 37.44 at 800; the tolerance of 2 below
            // absorbs such fractions.
            const double size = std::round (c.frameSize * r) * c.scale;
            const auto box = amp_panel_test::boxNear (image, checkerColour ("Amp 2", c.image, c.frame), centre, size + 4);
            EXPECT_NEAR (box.getCentreX(), centre.x, 2.0);
            EXPECT_NEAR (box.getCentreY(), centre.y, 2.0);
            EXPECT_NEAR (box.getWidth(), size, 2.0);
            EXPECT_NEAR (box.getHeight(), size, 2.0);
        }
        // Each value label 50 units below its knob, 48 x 20 at every width.
        for (int k = 0; k < 7; ++k)
        {
            const auto knob = amp_panel_test::drawnBounds (*panel.knobs()[(size_t) k]);
            const auto label = panel.labels()[(size_t) k]->getBounds();
            EXPECT_EQ (label.getWidth(), 48);
            EXPECT_EQ (label.getHeight(), 20);
            EXPECT_NEAR (label.getCentreX(), knob.getCentreX(), 1.0) << k;
            // Only the distance scales with the width, 50 pixels at 1600 and 25 at 800, while the
            // label keeps its size.
            EXPECT_NEAR (label.getCentreY() - knob.getCentreY(), 50.0 * r, 1.0) << k;
        }
    }
}

//======================================================================================================================
// Without skins and banks (the no-skins child): registered defaults, every archive missing.

TEST (NoSkinsChild, PanelAmp2WithoutSkinsOrBanks)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    TessivarAudioProcessor& p = panel_test::noSkinsChild().fresh();
    panel_test::ParameterRecorder recorder (p);
    Amp2Component panel (p, panel_test::ampBinder (2, 0), "Amp2");

    // Every control 0 x 0 (the labels keep their own size); the plate and the shadow draw nothing.
    for (juce::Component* c : panel.getChildren())
    {
        if (dynamic_cast<KnobListeningValueLabel*> (c) == nullptr)
        {
            EXPECT_TRUE (c->getBounds().isEmpty()) << c->getBounds().toString();
        }
    }
    juce::Image image (juce::Image::ARGB, 1600, 900, true);
    {
        juce::Graphics g (image);
        // Calls the panel's own paint alone, without its children, on a cleared image: a single
        // drawn pixel would lower the transparent count.
        panel.paint (g);
    }
    EXPECT_EQ (tessivar::test::countPixels (image, juce::Colours::transparentBlack, image.getBounds()), 1600 * 900);
    EXPECT_TRUE (tessivar::test::snapshot (panel).isValid());

    // Polling by component calls on the registered defaults: knobs at mid travel, EL34 (0.0) selected.
    panel.idle (true);
    // Exact comparison is fine, as 0.5 has an exact float and double form.
    for (auto* knob : panel.knobs())
        EXPECT_EQ (knob->getValue(), 0.5);
    // Checks one half of each pair only: the switch is on, its light is disabled, and the other
    // tubes remain open to clicks.
    EXPECT_TRUE (panel.el34Switch.getToggleState() && !panel.el34Light.isEnabled());
    EXPECT_TRUE (panel.sixL6Switch.isEnabled() && panel.kt88Light.isEnabled());
    EXPECT_TRUE (panel.powerSwitch.getToggleState() && panel.powerLight.getToggleState());

    // The power switch writes 0.5 to each knob, in order, without gestures; Status and the tube stay.
    for (int local = Amp2Component::gain; local <= Amp2Component::volume; ++local)
        p.getParameters()[firstA + local]->setValueNotifyingHost (0.9f);
    // The 0.9 writes above notify listeners too, so the recorder is emptied before the click.
    recorder.clear();
    // JUCE delivers triggerClick as a posted message, so nothing is written until the message loop
    // runs; hence the pump, with a limit of 2000 ms.
    panel.powerSwitch.triggerClick();
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil ([&] { return recorder.values().size() >= 7; }, 2000));
    const auto values = recorder.values();
    // The pump stops at seven or more, so the exact count is checked separately. It also guards
    // the indexing below.
    ASSERT_EQ (values.size(), 7u);
    for (int k = 0; k < 7; ++k)
    {
        EXPECT_EQ (values[(size_t) k].index, firstA + Amp2Component::gain + k);
        EXPECT_EQ (values[(size_t) k].value, 0.5f);
    }
    EXPECT_TRUE (recorder.gestures().empty());

    // A tube by component call: one gesture.
    recorder.clear();
    // KT88 is open to a click because EL34 is still selected: the reset did not touch the tube.
    panel.kt88Light.triggerClick();
    // One gesture is two events, its begin and its end.
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil ([&] { return recorder.gestures().size() == 2; }, 2000));
    EXPECT_EQ (p.getParameters()[firstA + Amp2Component::powerTube]->getValue(), 1.0f);
}

//======================================================================================================================
// With the generated skins in the whole editor (the smoke child).

TEST (PanelsSmokeChild, Amp2InTheAmpAView)
{
    // Outside a child process the test reports a skip rather than a pass, and nothing below runs.
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    amp_panel_test::smokeRow<Amp2Component> (0.25f, "amp2-a");
}

} // namespace Amp2ComponentTestFile
