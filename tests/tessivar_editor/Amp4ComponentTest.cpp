// The Amp 4 panel on the shared processor with the checker skins: its controls, learn items and titles, the channel
// lights and the four-tube selector as polling shows them, what real clicks write, and its layout (with the one value
// label that scales).
#include "AmpPanelClickTable.h"

#include "Parameters/ParameterRegistry.h"
#include "graphics/amps/Amp4Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Amp4ComponentTestFile
{
using amp_panel_test::ClickRow;
using tessivar::test::checkerColour;
using tessivar::test::snapshot;
namespace input = tessivar::test::input;
using L = Amp4Component::Local;

// As base indices these give every parameter of a slot as first + L::name, with slot B 87 further
// on (162 - 75). The tests also rely on the thirteen knob parameters being consecutive from
// rhythmGain, so a knob's parameter is first + L::rhythmGain + its position.
constexpr int firstA = TessivarParameter::amp4AStatus; // 75
constexpr int firstB = TessivarParameter::amp4BStatus; // 162

struct Amp4Test : panel_test::PanelTest
{
    float value (int index) { return processor.getParameters()[index]->getValue(); }
};

TEST_F (Amp4Test, ControlsLearnItemsAndTitles)
{
    // Nothing polls the panel in this test, so titles, targets and child order are those the
    // constructor sets. The slot given to the binder must agree with first, or each index below
    // would point into the other slot's block.
    for (const int first : { firstA, firstB })
    {
        SCOPED_TRACE (first);
        Amp4Component panel (processor, panel_test::ampBinder (4, first == firstA ? 0 : 1), "Amp4");
        // Children: the knobs, the buttons with the power switch first, the labels.
        const auto knobs = panel.knobs();
        const auto labels = panel.labels();
        // Listed in child order, which is not the order of the table further down: there the power
        // switch comes last.
        const std::vector<juce::Component*> buttons = { &panel.powerSwitch, &panel.rhythmLight, &panel.leadLight,
                                                        &panel.el34Light,   &panel.sixL6Light,  &panel.kt88Light,
                                                        &panel.kt77Light };
        // 13 knobs + 7 buttons + 13 labels = 33, which puts the buttons at 13 to 19 and the labels
        // from 20 on. The offsets in the loops below depend on this split.
        ASSERT_EQ (panel.getNumChildComponents(), 33);
        for (int i = 0; i < 13; ++i)
        {
            EXPECT_EQ (panel.getChildComponent (i), knobs[(size_t) i]) << i;
            EXPECT_EQ (panel.getChildComponent (20 + i), labels[(size_t) i]) << i;
            const int index = first + L::rhythmGain + i;
            EXPECT_EQ (knobs[(size_t) i]->getTitle(), processor.getParameters()[index]->getName (72)) << i;
            EXPECT_EQ (knobs[(size_t) i]->getMidiLearnData().target, index) << i;
            EXPECT_EQ (amp_panel_test::menuTexts (knobs[(size_t) i]->getConfigurationMenu()), amp_panel_test::learnMenu);
        }
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (panel.getChildComponent (13 + i), buttons[(size_t) i]) << i;
        // Titles were compared with the processor's names above; the literal names fix the first
        // and last knob and the slot letter independently of the index arithmetic.
        EXPECT_EQ (knobs[0]->getTitle(), first == firstA ? "Amp 4A Rhythm Gain" : "Amp 4B Rhythm Gain");
        EXPECT_EQ (knobs[12]->getTitle(), first == firstA ? "Amp 4A Volume" : "Amp 4B Volume");

        // No button of this panel can be learned, so the target is -1 and the menu empty on every
        // row. The tube lights carry titles because they are the selectors themselves; this panel
        // has no separate tube switches.
        const struct
        {
            FilmStripToggleButton* button;
            const char* title;
            bool momentary;
        } table[] = { { &panel.rhythmLight, "", false },         { &panel.leadLight, "", false },
                      { &panel.el34Light, "EL34 Button", false }, { &panel.sixL6Light, "6L6 Button", false },
                      { &panel.kt88Light, "KT88 Button", false }, { &panel.kt77Light, "KT77 Button", false },
                      { &panel.powerSwitch, "", true } };
        for (const auto& row : table)
        {
            EXPECT_EQ (row.button->getTitle(), row.title);
            EXPECT_EQ (row.button->isMomentary, row.momentary) << row.title;
            EXPECT_EQ (row.button->getMidiLearnData().target, -1) << row.title;
            EXPECT_EQ (amp_panel_test::menuTexts (row.button->getConfigurationMenu()), "") << row.title;
        }
    }
}

TEST_F (Amp4Test, PollingTheChannelLightsAndTheFourTubes)
{
    auto& host = hostAmpPanel<Amp4Component> (4, 0, 1600, false);
    // Once the host is stopped, the test makes each poll itself, so the checks below follow
    // directly from the parameter just set.
    host.stop();
    auto& panel = host.get<Amp4Component>();
    recorder.clear();

    // The lit channel light is disabled; the other one is dark and can be clicked.
    for (const float channel : { 0.0f, 0.4999f, 0.5f, 1.0f })
    {
        set (firstA + L::channel, channel);
        panel.onIdle();
        const bool lead = channel >= 0.5f;
        EXPECT_EQ (panel.rhythmLight.getToggleState(), !lead) << channel;
        EXPECT_EQ (panel.leadLight.getToggleState(), lead) << channel;
        EXPECT_EQ (panel.rhythmLight.isEnabled(), lead) << channel;
        EXPECT_EQ (panel.leadLight.isEnabled(), !lead) << channel;
    }

    // Quarters: no fifth position.
    const struct
    {
        float tube;
        int selected;
    } tubes[] = { { 0.0f, 0 }, { 0.2499f, 0 }, { 0.25f, 1 },   { 0.33f, 1 }, { 0.4999f, 1 }, { 0.5f, 2 },
                  { 0.66f, 2 }, { 0.7499f, 2 }, { 0.75f, 3 }, { 1.0f, 3 } };
    // The array order is the tube numbering used by the selected column: EL34 0, 6L6 1, KT88 2,
    // KT77 3.
    FilmStripToggleButton* lights[] = { &panel.el34Light, &panel.sixL6Light, &panel.kt88Light, &panel.kt77Light };
    for (const auto& row : tubes)
    {
        set (firstA + L::powerTube, row.tube);
        panel.onIdle();
        // Checking all four lights on every row also catches a light left on, or left disabled,
        // from the row before.
        for (int t = 0; t < 4; ++t)
        {
            EXPECT_EQ (lights[t]->getToggleState(), t == row.selected) << row.tube << " tube " << t;
            EXPECT_EQ (lights[t]->isEnabled(), t != row.selected) << row.tube << " tube " << t;
        }
    }

    for (const float status : { 0.5f, 0.4999f })
    {
        set (firstA + L::status, status);
        panel.onIdle();
        EXPECT_EQ (panel.powerSwitch.getToggleState(), status >= 0.5f);
    }

    // Thirteen different values, from 0.04 to 0.88, so a knob tied to a neighbour's parameter
    // cannot pass.
    for (int k = 0; k < 13; ++k)
        set (firstA + L::rhythmGain + k, 0.04f + 0.07f * float (k));
    // Forgets the changes made by the sets above, so that any event found after the hundred polls
    // must come from polling.
    recorder.clear();
    for (int i = 0; i < 100; ++i)
        panel.onIdle();
    for (int k = 0; k < 13; ++k)
        EXPECT_FLOAT_EQ ((float) panel.knobs()[(size_t) k]->getValue(), 0.04f + 0.07f * float (k)) << k;
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (Amp4Test, RealClicksOnTheLightsAndThePowerSwitch)
{
    // What a power click should write: the thirteen knob parameters and nothing else. Channel,
    // tube and status are left out, so a write to them would show as a mismatch.
    const auto reset = amp_panel_test::resetWrites ({ L::rhythmGain, L::rhythmBass, L::rhythmMiddle, L::rhythmTreble,
                                                      L::rhythmVolume, L::leadGain, L::leadBass, L::leadMiddle,
                                                      L::leadTreble, L::leadVolume, L::masterDeep, L::masterPresence,
                                                      L::masterVolume });
    // The rows form a sequence from channel 0 and tube 1.0. The Rhythm light is disabled until the
    // Lead light has moved the channel to 1, and the 6L6 light accepts one click and is then
    // disabled. Inserting or moving a row changes what the later ones start from.
    const std::vector<ClickRow> rows = {
        { "power switch", { 1302, 532 }, reset, 0 },
        { "Rhythm light, lit and disabled", { 640, 507 }, {}, 0 },
        { "Lead light", { 955, 507 }, { { L::channel, 1.0f } }, 1 },
        { "Rhythm light", { 640, 507 }, { { L::channel, 0.0f } }, 1 },
        { "EL34 light", { 1222, 603 }, { { L::powerTube, 0.0f } }, 1 },
        { "6L6 light", { 1280, 603 }, { { L::powerTube, 0.33f } }, 1 },
        { "6L6 light, selected and disabled", { 1280, 603 }, {}, 0 },
        { "KT88 light", { 1338, 603 }, { { L::powerTube, 0.66f } }, 1 },
        { "KT77 light", { 1396, 603 }, { { L::powerTube, 1.0f } }, 1 },
    };
    // The three rows chosen for slot B need none of the rows left out: from channel 0 and tube
    // 1.0, the Lead and 6L6 lights are both enabled at once.
    const std::vector<ClickRow> rowsB = { rows[0], rows[2], rows[5] };
    for (const int first : { firstA, firstB })
    {
        SCOPED_TRACE (first);
        auto& host = hostAmpPanel<Amp4Component> (4, first == firstA ? 0 : 1);
        auto& panel = host.get<Amp4Component>();
        // Rhythm channel and KT77 selected, the state the first rows assume. It leaves the EL34
        // light enabled when its turn comes.
        set (first + L::channel, 0.0f);
        set (first + L::powerTube, 1.0f);
        amp_panel_test::clickRows (
            host, processor, first, Amp4Component::localCount, first == firstA ? rows : rowsB,
            [&]
            {
                // Knobs start at 0.1, away from the 0.5 a power click writes, so that each reset
                // changes a value.
                for (int k = 0; k < 13; ++k)
                    set (first + L::rhythmGain + k, 0.1f);
            },
            [&] (const ClickRow& row)
            {
                // The next poll selects the tube written: lit and disabled.
                if (row.writes.size() == 1 && row.writes[0].first == L::powerTube)
                {
                    FilmStripToggleButton* lights[] = { &panel.el34Light, &panel.sixL6Light, &panel.kt88Light,
                                                        &panel.kt77Light };
                    // Converts the written value back to a position: 0.0 gives 0, 0.33 gives int
                    // (1.32) = 1, 0.66 gives int (2.64) = 2, and 1.0 gives 4, capped to 3.
                    const int selected = juce::jmin (3, int (4.0f * row.writes[0].second));
                    for (int t = 0; t < 4; ++t)
                    {
                        EXPECT_EQ (lights[t]->getToggleState(), t == selected) << t;
                        EXPECT_EQ (lights[t]->isEnabled(), t != selected) << t;
                    }
                }
            });
    }

    // The power switch shows its upper frame only while it is held down.
    auto& host = hostAmpPanel<Amp4Component> (4, 0);
    // Reads the colour at the centre of the power switch from a new snapshot on each call, so the
    // three calls below compare the switch at rest, held and released.
    const auto frameOfPower = [&]
    {
        const juce::Image image = snapshot (host.getPanel());
        return tessivar::test::colourAt (image, 1302, 532);
    };
    EXPECT_EQ (frameOfPower(), checkerColour ("Amp 4", "ButtonAmp4Power.png", 1));
    // Takes the pointer to a spot away from the switch before pressing, so that the press does not
    // depend on where the last click of the table left it.
    ASSERT_TRUE (input::move (host.getWindowId(), 800, 160));
    ASSERT_TRUE (input::press (host.getWindowId(), 1302, 532));
    // The press is real input and reaches the switch through the message loop, so the snapshot has
    // to wait until the switch reports being down. The release is waited for in the same way.
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil ([&] { return host.get<Amp4Component>().powerSwitch.isDown(); }));
    EXPECT_EQ (frameOfPower(), checkerColour ("Amp 4", "ButtonAmp4Power.png", 0));
    ASSERT_TRUE (input::release());
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil ([&] { return !host.get<Amp4Component>().powerSwitch.isDown(); }));
    EXPECT_EQ (frameOfPower(), checkerColour ("Amp 4", "ButtonAmp4Power.png", 1));
}

TEST_F (Amp4Test, LayoutWithTheCheckerSkins)
{
    // The values give each knob its own frame: 111 x 0.04 = 4.44 truncates to 4 for the first and
    // 111 x 0.88 = 97.68 to 97 for the last. The Lead channel and tube 0.33 light one channel
    // light and the 6L6 light, leaving the others dark.
    for (int k = 0; k < 13; ++k)
        set (firstA + L::rhythmGain + k, 0.04f + 0.07f * float (k));
    set (firstA + L::channel, 1.0f);
    set (firstA + L::powerTube, 0.33f);

    // Listed in parameter order from rhythmGain, since image k is checked against the value set on
    // parameter rhythmGain + k.
    static const char* const knobImages[13] = {
        "KnobAmp4RhythmGain.png", "KnobAmp4RhythmBass.png", "KnobAmp4RhythmMiddle.png", "KnobAmp4RhythmTreble.png",
        "KnobAmp4RhythmVolume.png", "KnobAmp4LeadGain.png", "KnobAmp4LeadBass.png",    "KnobAmp4LeadMiddle.png",
        "KnobAmp4LeadTreble.png",   "KnobAmp4LeadVolume.png", "KnobAmp4MasterDeep.png", "KnobAmp4MasterPresence.png",
        "KnobAmp4MasterVolume.png"
    };
    // Knob and label centres at 1600 width. The knobs stand on slanting lines, so the side of the
    // label cannot be read off a row as on the Amp 3 panel: the five Rhythm labels lie 40 above
    // their knobs, the eight Lead and Master labels 40 below.
    const struct
    {
        juce::Point<int> knob, label;
    } places[13] = { { { 583, 532 }, { 583, 492 } }, { { 391, 648 }, { 391, 608 } }, { { 439, 619 }, { 439, 579 } },
                     { { 487, 590 }, { 487, 550 } }, { { 535, 561 }, { 535, 521 } }, { { 901, 532 }, { 901, 572 } },
                     { { 717, 648 }, { 717, 688 } }, { { 763, 619 }, { 763, 659 } }, { { 809, 590 }, { 809, 630 } },
                     { { 855, 561 }, { 855, 601 } }, { { 982, 648 }, { 982, 688 } }, { { 1072, 590 }, { 1072, 630 } },
                     { { 1162, 532 }, { 1162, 572 } } };
    const struct
    {
        const char* image;
        juce::Point<int> centre;
        int frame;
    } buttons[7] = { { "ButtonAmp4LEDRhythmChannel.png", { 640, 507 }, 0 }, // the Lead channel chosen
                     { "ButtonAmp4LEDLeadChannel.png", { 955, 507 }, 1 },
                     { "ButtonAmp4LEDEL34.png", { 1222, 603 }, 0 },
                     { "ButtonAmp4LED6L6.png", { 1280, 603 }, 1 },
                     { "ButtonAmp4LEDKT88.png", { 1338, 603 }, 0 },
                     { "ButtonAmp4LEDKT77.png", { 1396, 603 }, 0 },
                     { "ButtonAmp4Power.png", { 1302, 532 }, 1 } }; // reversed, at rest
    for (const int width : { 1600, 800 })
    {
        SCOPED_TRACE (width);
        auto& host = hostAmpPanel<Amp4Component> (4, 0, width, false);
        host.stop();
        auto& panel = host.get<Amp4Component>();
        panel.onIdle();
        const double r = width / 1600.0;
        const juce::Image image = snapshot (panel, "width" + std::to_string (width));
        const auto expectBox = [&] (const char* entry, int frame, juce::Point<int> centre, int frameSize)
        {
            SCOPED_TRACE (entry);
            // Rounding to the panel's scale comes before the factor 0.43, which knobs and buttons
            // share. A knob measures 104 x 0.43 = 44.72 pixels at 1600 and 52 x 0.43 = 22.36 at
            // 800; a button 34.4 and 17.2.
            const double size = std::round (frameSize * r) * 0.43;
            const juce::Point<double> c (centre.x * r, centre.y * r);
            // Searching for the colour of the expected frame ties the checks together: the box has
            // the right place and size only if the right frame was drawn.
            const auto box = amp_panel_test::boxNear (image, checkerColour ("Amp 4", entry, frame), c, size + 4);
            EXPECT_NEAR (box.getCentreX(), c.x, 2.0);
            EXPECT_NEAR (box.getCentreY(), c.y, 2.0);
            EXPECT_NEAR (box.getWidth(), size, 2.0);
            EXPECT_NEAR (box.getHeight(), size, 2.0);
        };
        for (int k = 0; k < 13; ++k)
            expectBox (knobImages[k], int (111.0f * (0.04f + 0.07f * float (k))), places[k].knob, 104);
        for (const auto& b : buttons)
            expectBox (b.image, b.frame, b.centre, 80);

        // Twelve labels keep 48 x 20; the Lead Middle label scales with the panel.
        for (int k = 0; k < 13; ++k)
        {
            const auto label = panel.labels()[(size_t) k]->getBounds();
            // Position 7 is Lead Middle: five Rhythm knobs, then Lead Gain, Bass and Middle. Its
            // bounds are checked exactly after the loop, as its size changes with the width.
            if (k == 7)
                continue;
            EXPECT_EQ (label.getWidth(), 48) << k;
            EXPECT_EQ (label.getHeight(), 20) << k;
            EXPECT_NEAR (label.getCentreX(), places[k].label.x * r, 1.0) << k;
            EXPECT_NEAR (label.getCentreY(), places[k].label.y * r, 1.0) << k;
        }
        // 763 x 0.5 = 381.5 and 659 x 0.5 = 329.5, both rounded half to even.
        EXPECT_EQ (panel.leadMiddleLabel.getBounds(), width == 1600 ? juce::Rectangle<int> (739, 649, 48, 20)
                                                                    : juce::Rectangle<int> (370, 325, 24, 10));
    }
}

//======================================================================================================================
// Without skins and banks (the no-skins child): registered defaults, every archive missing.

TEST (NoSkinsChild, PanelAmp4WithoutSkinsOrBanks)
{
    // The skip returns from the test before the child's processor is requested.
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    TessivarAudioProcessor& p = panel_test::noSkinsChild().fresh();
    panel_test::ParameterRecorder recorder (p);
    Amp4Component panel (p, panel_test::ampBinder (4, 0), "Amp4");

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
        // The Graphics ends with this scope, before the pixels are read. The image was created
        // cleared, so all 1600 x 900 pixels still being transparent means that the panel's own
        // paint() left no mark.
        juce::Graphics g (image);
        panel.paint (g);
    }
    EXPECT_EQ (tessivar::test::countPixels (image, juce::Colours::transparentBlack, image.getBounds()), 1600 * 900);
    EXPECT_TRUE (tessivar::test::snapshot (panel).isValid());

    // Polling by component calls on the registered defaults: the Rhythm channel, KT77 (1.0) selected.
    panel.idle (true);
    for (auto* knob : panel.knobs())
        EXPECT_EQ (knob->getValue(), 0.5);
    EXPECT_TRUE (panel.rhythmLight.getToggleState() && !panel.rhythmLight.isEnabled() && panel.leadLight.isEnabled());
    // The default of 1.0 is the top of the range, so the last tube being selected also exercises
    // the cap at position 3.
    EXPECT_TRUE (panel.kt77Light.getToggleState() && !panel.kt77Light.isEnabled());
    EXPECT_TRUE (panel.powerSwitch.getToggleState());

    // The power switch writes 0.5 to the thirteen knobs in ascending order, without gestures.
    for (int local = Amp4Component::rhythmGain; local <= Amp4Component::masterVolume; ++local)
        p.getParameters()[firstA + local]->setValueNotifyingHost (0.9f);
    // The 0.9 writes above have been recorded too; without this the wait for thirteen values would
    // end before the click is delivered.
    recorder.clear();
    // The click is posted and takes effect only while messages are pumped. The wait accepts
    // thirteen or more values, and the exact count is asserted afterwards, so an additional write
    // fails and a missing one cannot lead to reading past the end.
    panel.powerSwitch.triggerClick();
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil ([&] { return recorder.values().size() >= 13; }, 2000));
    const auto values = recorder.values();
    ASSERT_EQ (values.size(), 13u);
    for (int k = 0; k < 13; ++k)
    {
        // Comparing by position checks the order of the writes as well as their targets.
        EXPECT_EQ (values[(size_t) k].index, firstA + Amp4Component::rhythmGain + k);
        EXPECT_EQ (values[(size_t) k].value, 0.5f);
    }
    EXPECT_TRUE (recorder.gestures().empty());

    // The 6L6 light by component call: 0.33 in one gesture.
    recorder.clear();
    // The light can take the click because the poll above selected KT77 and left 6L6 enabled.
    panel.sixL6Light.triggerClick();
    // A begin and an end event make up the one gesture, so the value is read once the gesture has
    // closed.
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil ([&] { return recorder.gestures().size() == 2; }, 2000));
    EXPECT_EQ (p.getParameters()[firstA + Amp4Component::powerTube]->getValue(), 0.33f);
}

//======================================================================================================================
// With the generated skins in the whole editor (the smoke child).

TEST (PanelsSmokeChild, Amp4InTheAmpAView)
{
    // Leaves the test at once in an ordinary run; the whole-editor check that follows uses the
    // child process.
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    amp_panel_test::smokeRow<Amp4Component> (0.5833333f, "amp4-a");
}

} // namespace Amp4ComponentTestFile
