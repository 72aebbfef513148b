// The Amp 3 panel on the shared processor with the checker skins: its controls, learn items and titles, the channel
// section and tube selector as polling shows them, what real clicks write, and its layout.
#include "AmpPanelClickTable.h"

#include "Parameters/ParameterRegistry.h"
#include "graphics/amps/Amp3Component.h"
#include "graphics/resources/BinaryResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace Amp3ComponentTestFile
{
using amp_panel_test::ClickRow;
using tessivar::test::checkerColour;
using tessivar::test::colourAt;
using tessivar::test::snapshot;
using L = Amp3Component::Local;

// A slot's status parameter opens its block, so its index serves as the base: any other parameter
// of the slot is first + L::name. Slot B's block starts 87 indices later (144 - 57) and uses the
// same offsets, which lets one test body run for both slots.
constexpr int firstA = TessivarParameter::amp3AStatus; // 57
constexpr int firstB = TessivarParameter::amp3BStatus; // 144

struct Amp3Test : panel_test::PanelTest
{
    float value (int index) { return processor.getParameters()[index]->getValue(); }
};

TEST_F (Amp3Test, ControlsLearnItemsAndTitles)
{
    // The panel is built directly and never polled here, so what this test sees is the state the
    // constructor leaves. The binder's second argument picks the slot, 0 for A and 1 for B, and
    // has to agree with first.
    for (const int first : { firstA, firstB })
    {
        SCOPED_TRACE (first);
        Amp3Component panel (processor, panel_test::ampBinder (3, first == firstA ? 0 : 1), "Amp3");
        // Children: the thirteen knobs, the thirteen buttons, the thirteen labels, each group in member order.
        const auto knobs = panel.knobs();
        const auto buttons = panel.buttons();
        const auto labels = panel.labels();
        // 13 knobs + 13 buttons + 13 labels = 39. A wrong count ends the test here, since the
        // index arithmetic below (i, 13 + i, 26 + i) only makes sense with three full groups.
        ASSERT_EQ (panel.getNumChildComponents(), 39);
        for (int i = 0; i < 13; ++i)
        {
            EXPECT_EQ (panel.getChildComponent (i), knobs[(size_t) i]) << i;
            EXPECT_EQ (panel.getChildComponent (13 + i), buttons[(size_t) i]) << i;
            EXPECT_EQ (panel.getChildComponent (26 + i), labels[(size_t) i]) << i;
            EXPECT_EQ (labels[(size_t) i]->getSlider(), knobs[(size_t) i]) << i;
        }

        // Learn on the knobs, both mode switches and the channel select switch, each for its own parameter.
        for (int k = 0; k < 13; ++k)
        {
            // Position k means the same knob in knobs(), labels() and knobLocals; knobLocals turns
            // it into an offset in the block. Reordering one of the three without the others makes
            // a knob's title or learn target disagree with its parameter.
            const int index = first + Amp3Component::knobLocals[(size_t) k];
            EXPECT_EQ (knobs[(size_t) k]->getTitle(), processor.getParameters()[index]->getName (72)) << k;
            EXPECT_EQ (knobs[(size_t) k]->getMidiLearnData().target, index) << k;
            EXPECT_EQ (amp_panel_test::menuTexts (knobs[(size_t) k]->getConfigurationMenu()), amp_panel_test::learnMenu);
        }
        // The loop compares titles with the processor's own names, reached through knobLocals. The
        // literal names at both ends also pin which parameter comes first and last, and that the
        // slot letter is right.
        EXPECT_EQ (knobs[0]->getTitle(), first == firstA ? "Amp 3A Ch1 Gain" : "Amp 3B Ch1 Gain");
        EXPECT_EQ (knobs[12]->getTitle(), first == firstA ? "Amp 3A Output" : "Amp 3B Output");

        // learnLocal is an offset rather than an index, so the same table serves both slots. Three
        // of the thirteen buttons can be learned; the others, the tube switches included, must
        // have neither a target nor menu items.
        const struct
        {
            FilmStripToggleButton* button;
            const char* title;
            int learnLocal; // -1: no learn items
            bool momentary;
        } table[] = {
            { &panel.ch1ModeSwitch, "Channel 1 Mode Button", L::ch1Mode, false },
            { &panel.ch2ModeSwitch, "Channel 2 Mode Button", L::ch2Mode, false },
            { &panel.channelSelectSwitch, "Channel Select Button", L::channel, false },
            { &panel.powerSwitch, "", -1, true },
            { &panel.powerLight, "", -1, true },
            { &panel.ch1Light, "", -1, false },
            { &panel.ch2Light, "", -1, false },
            { &panel.el34Switch, "EL34 Button", -1, false },
            { &panel.el34Light, "", -1, false },
            { &panel.sixL6Switch, "6L6 Button", -1, false },
            { &panel.sixL6Light, "", -1, false },
            { &panel.kt88Switch, "KT 88 Button", -1, false },
            { &panel.kt88Light, "", -1, false },
        };
        for (const auto& row : table)
        {
            SCOPED_TRACE (row.title);
            EXPECT_EQ (row.button->getTitle(), row.title);
            EXPECT_EQ (row.button->isMomentary, row.momentary);
            // An offset of -1 stands for "no target" and must not be added to first, which would
            // give the index just before the block. For a learnable button in slot B the target is
            // 144 plus its offset.
            EXPECT_EQ (row.button->getMidiLearnData().target, row.learnLocal < 0 ? -1 : first + row.learnLocal);
            // The 0 to 1 range is expected on every row, including the buttons that have no learn
            // target.
            EXPECT_EQ (row.button->getMidiLearnData().min, 0.0f);
            EXPECT_EQ (row.button->getMidiLearnData().max, 1.0f);
            EXPECT_EQ (amp_panel_test::menuTexts (row.button->getConfigurationMenu()),
                       row.learnLocal < 0 ? std::string() : amp_panel_test::learnMenu);
        }
    }
}

TEST_F (Amp3Test, PollingTheChannelSectionAndTheTubes)
{
    auto& host = hostAmpPanel<Amp3Component> (3, 0, 1600, false);
    // With the host stopped, the test calls onIdle() itself after setting parameters, so each
    // group of expectations follows a poll made at a known point.
    host.stop();
    auto& panel = host.get<Amp3Component>();
    recorder.clear();

    // The frame each channel control shows, read from the checker colours at its centre: the lower frame is the
    // "on" one. The Ch1 LED and the channel select switch are reversed.
    const auto frameAt = [&] (const juce::Image& image, juce::Point<int> centre, const char* entry)
    {
        const auto colour = colourAt (image, centre.x, centre.y);
        if (colour == checkerColour ("Amp 3", entry, 1))
            return 1;
        return colour == checkerColour ("Amp 3", entry, 0) ? 0 : -1;
    };
    // The switch-over lies at 0.5, with 0.4999 just below it still meaning channel 1. For a
    // reversed control a false toggle state shows frame 1, so at channel 0.0 the three controls,
    // all toggled off, show 1, 0 and 1.
    const struct
    {
        float channel;
        int ch1LightFrame, ch2LightFrame, selectFrame;
    } channels[] = { { 0.0f, 1, 0, 1 }, { 0.4999f, 1, 0, 1 }, { 0.5f, 0, 1, 0 }, { 1.0f, 0, 1, 0 } };
    for (const auto& row : channels)
    {
        SCOPED_TRACE (row.channel);
        set (firstA + L::channel, row.channel);
        panel.onIdle();
        const bool channel2 = row.channel >= 0.5f;
        // All three controls take the same toggle state; only the choice of frame differs between
        // them. This is why the states and the drawn frames are checked separately.
        EXPECT_EQ (panel.channelSelectSwitch.getToggleState(), channel2);
        EXPECT_EQ (panel.ch1Light.getToggleState(), channel2);
        EXPECT_EQ (panel.ch2Light.getToggleState(), channel2);
        // Both LEDs stay enabled whichever channel is chosen, unlike the tube lights below. The
        // click test relies on it: clicking the LED of the current channel still writes that
        // channel.
        EXPECT_TRUE (panel.ch1Light.isEnabled());
        EXPECT_TRUE (panel.ch2Light.isEnabled());
        const juce::Image image = snapshot (panel, "channel-" + std::to_string (row.channel));
        EXPECT_EQ (frameAt (image, { 729, 569 }, "IndicatorAmp3CH1LED.png"), row.ch1LightFrame);
        EXPECT_EQ (frameAt (image, { 957, 569 }, "IndicatorAmp3CH2LED.png"), row.ch2LightFrame);
        EXPECT_EQ (frameAt (image, { 1009, 569 }, "ButtonAmp3ChannelSelect.png"), row.selectFrame);
    }

    // Each mode switch follows its own channel's mode.
    for (const auto& [ch1, ch2] : { std::pair (0.5f, 0.0f), std::pair (0.4999f, 1.0f) })
    {
        set (firstA + L::ch1Mode, ch1);
        set (firstA + L::ch2Mode, ch2);
        panel.onIdle();
        EXPECT_EQ (panel.ch1ModeSwitch.getToggleState(), ch1 >= 0.5f);
        EXPECT_EQ (panel.ch2ModeSwitch.getToggleState(), ch2 >= 0.5f);
    }

    // Tubes in thirds of single precision; the selected tube's switch and LED on and disabled.
    const struct
    {
        float tube;
        int selected;
    } tubes[] = { { 0.0f, 0 },       { 0.3333333f, 0 }, { 0.33333334f, 1 }, { 0.5f, 1 },
                  { 0.6666666f, 1 }, { 0.6666667f, 2 }, { 1.0f, 2 } };
    // Both arrays list the tubes in the order of the selected column (EL34 0, 6L6 1, KT88 2), so t
    // can be compared with it directly.
    FilmStripToggleButton* switches[] = { &panel.el34Switch, &panel.sixL6Switch, &panel.kt88Switch };
    FilmStripToggleButton* lights[] = { &panel.el34Light, &panel.sixL6Light, &panel.kt88Light };
    for (const auto& row : tubes)
    {
        set (firstA + L::powerTube, row.tube);
        panel.onIdle();
        // Every tube is checked on every row, not just the selected one, so a poll that switched a
        // tube on without releasing the previous one would be caught.
        for (int t = 0; t < 3; ++t)
        {
            EXPECT_EQ (switches[t]->getToggleState(), t == row.selected) << row.tube << " tube " << t;
            EXPECT_EQ (lights[t]->getToggleState(), t == row.selected) << row.tube << " tube " << t;
            EXPECT_EQ (switches[t]->isEnabled(), t != row.selected) << row.tube << " tube " << t;
            EXPECT_EQ (lights[t]->isEnabled(), t != row.selected) << row.tube << " tube " << t;
        }
    }

    // Status drives the power switch's reported state; the power LED's is never set by polling.
    panel.powerLight.setToggleState (true, juce::dontSendNotification);
    for (const float status : { 0.4999f, 0.5f, 0.0f })
    {
        set (firstA + L::status, status);
        panel.onIdle();
        EXPECT_EQ (panel.powerSwitch.getToggleState(), status >= 0.5f);
        EXPECT_TRUE (panel.powerLight.getToggleState());
    }

    // Knobs clamp; polling never writes.
    for (size_t k = 0; k < 13; ++k)
        set (firstA + Amp3Component::knobLocals[k], 0.05f + 0.07f * float (k));
    // Setting the knobs above changes parameters itself. Clearing afterwards leaves the recorder
    // with nothing but what the hundred polls cause, which must be nothing.
    recorder.clear();
    for (int i = 0; i < 100; ++i)
        panel.onIdle();
    for (size_t k = 0; k < 13; ++k)
        EXPECT_FLOAT_EQ ((float) panel.knobs()[k]->getValue(), 0.05f + 0.07f * float (k)) << k;
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (Amp3Test, RealClicksOnTheChannelSectionTubesAndPower)
{
    // The expected result of a power click: one write for each of the thirteen knob parameters.
    // Channel, modes, tube and status are absent from the list, so a write to one of them would
    // not match.
    const auto reset = amp_panel_test::resetWrites ({ L::ch1Gain, L::ch1Bass, L::ch1Mid, L::ch1Treble, L::ch1Presence,
                                                      L::ch1Master, L::ch2Gain, L::ch2Bass, L::ch2Mid, L::ch2Treble,
                                                      L::ch2Presence, L::ch2Master, L::output });
    // Each row gives a name, the point clicked at 1600 width, the writes expected and the number
    // of gestures. Order matters, since a row starts from what the earlier ones left: the select
    // switch takes the channel 0 to 1 and back to 0, then the Ch2 LED writes 1 twice. The select
    // switch inverts the channel, while an LED writes its own fixed value.
    const std::vector<ClickRow> rows = {
        { "power switch", { 405, 604 }, reset, 0 },
        { "power LED", { 405, 534 }, reset, 0 },
        { "channel select from channel 1", { 1009, 569 }, { { L::channel, 1.0f } }, 1 },
        { "channel select from channel 2", { 1009, 569 }, { { L::channel, 0.0f } }, 1 },
        { "Ch2 LED", { 957, 569 }, { { L::channel, 1.0f } }, 1 },
        { "Ch2 LED while channel 2 sounds", { 957, 569 }, { { L::channel, 1.0f } }, 1 },
        { "Ch1 LED", { 729, 569 }, { { L::channel, 0.0f } }, 1 },
        { "Ch1 LED while channel 1 sounds", { 729, 569 }, { { L::channel, 0.0f } }, 1 },
        { "Ch1 mode showing off", { 541, 569 }, { { L::ch1Mode, 1.0f } }, 1 },
        { "Ch2 mode showing off", { 769, 569 }, { { L::ch2Mode, 1.0f } }, 1 },
        { "Ch1 mode showing on", { 541, 569 }, { { L::ch1Mode, 0.0f } }, 1 },
        { "EL34 switch", { 1120, 534 }, { { L::powerTube, 0.0f } }, 1 },
        { "EL34 LED, selected and disabled", { 1177, 534 }, {}, 0 },
        { "6L6 LED", { 1177, 569 }, { { L::powerTube, 0.5f } }, 1 },
        { "KT88 LED", { 1177, 604 }, { { L::powerTube, 1.0f } }, 1 },
        { "KT88 switch, selected and disabled", { 1120, 604 }, {}, 0 },
        { "6L6 switch", { 1120, 569 }, { { L::powerTube, 0.5f } }, 1 },
    };
    // Slot B repeats the first four rows: both power controls and the select switch in both
    // directions. They depend only on the channel starting at 0, so the cut leaves no row without
    // the state it needs.
    const std::vector<ClickRow> rowsB (rows.begin(), rows.begin() + 4);
    for (const int first : { firstA, firstB })
    {
        SCOPED_TRACE (first);
        auto& host = hostAmpPanel<Amp3Component> (3, first == firstA ? 0 : 1);
        // The starting state the row names assume: channel 1, both modes off, 6L6 selected. With
        // another tube at the start, the EL34 or KT88 rows could meet a control that is already
        // disabled.
        set (first + L::channel, 0.0f);
        set (first + L::ch1Mode, 0.0f);
        set (first + L::ch2Mode, 0.0f);
        set (first + L::powerTube, 0.5f);
        amp_panel_test::clickRows (
            host, processor, first, Amp3Component::localCount, first == firstA ? rows : rowsB,
            [&]
            {
                // 0.9 lies away from the 0.5 that a power click writes, so each of the thirteen
                // resets is a real change of value.
                for (size_t k = 0; k < 13; ++k)
                    set (first + Amp3Component::knobLocals[k], 0.9f);
            },
            [&] (const ClickRow& row)
            {
                // Power: channel, modes and tube untouched (checked by the writes), the press frame gone.
                EXPECT_FALSE (host.get<Amp3Component>().powerSwitch.isDown()) << row.name;
                EXPECT_FALSE (host.get<Amp3Component>().powerLight.isDown()) << row.name;
            });
    }
}

TEST_F (Amp3Test, LayoutWithTheCheckerSkins)
{
    // Set before the panel is hosted and read by the single poll made at each width. The mix of
    // states makes some buttons show the upper frame and some the lower one, and gives each knob
    // its own frame: 111 x 0.05 truncates to 5 for the first, 111 x 0.89 to 98 for the last.
    for (size_t k = 0; k < 13; ++k)
        set (firstA + Amp3Component::knobLocals[k], 0.05f + 0.07f * float (k));
    set (firstA + L::channel, 0.0f);
    set (firstA + L::ch1Mode, 1.0f);
    set (firstA + L::ch2Mode, 0.0f);
    set (firstA + L::powerTube, 0.5f);

    // The order must match knobLocals, because entry k is looked up with the value set through
    // knobLocals[k] and with knobCentres[k].
    static const char* const knobImages[13] = { "KnobAmp3Ch1Gain.png",     "KnobAmp3Ch1Bass.png",   "KnobAmp3Ch1Mid.png",
                                                "KnobAmp3Ch1Treble.png",   "KnobAmp3Ch1Presence.png", "KnobAmp3Ch1Master.png",
                                                "KnobAmp3Ch2Gain.png",     "KnobAmp3Ch2Bass.png",   "KnobAmp3Ch2Mid.png",
                                                "KnobAmp3Ch2Treble.png",   "KnobAmp3Ch2Presence.png", "KnobAmp3Ch2Master.png",
                                                "KnobAmp3Output.png" };
    // Centres in pixels at 1600 width. There are two rows, y = 534 and y = 604, and the channel 2
    // knobs repeat the channel 1 arrangement 231 pixels to the right, as in 689 to 920 for the
    // Gain knobs.
    const juce::Point<int> knobCentres[13] = { { 689, 534 }, { 575, 604 }, { 632, 604 }, { 689, 604 }, { 575, 534 },
                                               { 632, 534 }, { 920, 534 }, { 806, 604 }, { 863, 604 }, { 920, 604 },
                                               { 806, 534 }, { 863, 534 }, { 473, 604 } };
    // scale is the drawn size as a fraction of the 64-pixel frame, and frame is the one the states
    // set above should select. The channel select switch alone uses 0.45.
    const struct
    {
        const char* image;
        juce::Point<int> centre;
        float scale;
        int frame;
    } buttons[13] = {
        { "ButtonAmp3CH1TightNormal.png", { 541, 569 }, 0.39f, 1 }, // mode on
        { "ButtonAmp3CH2TightNormal.png", { 769, 569 }, 0.39f, 0 },
        { "ButtonAmp3ChannelSelect.png", { 1009, 569 }, 0.45f, 1 }, // reversed, channel 1
        { "ButtonAmp3PowerSwitch.png", { 405, 604 }, 0.39f, 1 },    // reversed, at rest
        { "ButtonAmp3PowerLED.png", { 405, 534 }, 0.39f, 1 },
        { "IndicatorAmp3CH1LED.png", { 729, 569 }, 0.39f, 1 }, // reversed: lit for channel 1
        { "IndicatorAmp3CH2LED.png", { 957, 569 }, 0.39f, 0 },
        { "ButtonAmp3EL34Switch.png", { 1120, 534 }, 0.39f, 0 },
        { "IndicatorAmp3EL34LED.png", { 1177, 534 }, 0.39f, 0 },
        { "ButtonAmp36L6Switch.png", { 1120, 569 }, 0.39f, 1 },
        { "IndicatorAmp36L6LED.png", { 1177, 569 }, 0.39f, 1 },
        { "ButtonAmp3KT88Switch.png", { 1120, 604 }, 0.39f, 0 },
        { "ButtonAmp3KT88LED.png", { 1177, 604 }, 0.39f, 0 },
    };
    for (const int width : { 1600, 800 })
    {
        SCOPED_TRACE (width);
        auto& host = hostAmpPanel<Amp3Component> (3, 0, width, false);
        host.stop();
        auto& panel = host.get<Amp3Component>();
        panel.onIdle();
        const double r = width / 1600.0;
        const juce::Image image = snapshot (panel, "width" + std::to_string (width));
        // Finds the area painted in the colour of one particular frame, so a wrong frame fails
        // just as a wrong place or size does.
        const auto expectBox = [&] (const char* entry, int frame, juce::Point<int> centre, int frameSize, float scale)
        {
            SCOPED_TRACE (entry);
            // The frame is scaled to the panel and rounded first, then reduced by the control's
            // own scale. A knob gives 112 x 0.39 = 43.68 pixels at 1600 and 56 x 0.39 = 21.84 at
            // 800.
            const double size = std::round (frameSize * r) * scale;
            const juce::Point<double> c (centre.x * r, centre.y * r);
            const auto box = amp_panel_test::boxNear (image, checkerColour ("Amp 3", entry, frame), c, size + 4);
            EXPECT_NEAR (box.getCentreX(), c.x, 2.0);
            EXPECT_NEAR (box.getCentreY(), c.y, 2.0);
            EXPECT_NEAR (box.getWidth(), size, 2.0);
            EXPECT_NEAR (box.getHeight(), size, 2.0);
        };
        for (size_t k = 0; k < 13; ++k)
            expectBox (knobImages[k], int (111.0f * (0.05f + 0.07f * float (k))), knobCentres[k], 112, 0.39f);
        for (const auto& b : buttons)
            expectBox (b.image, b.frame, b.centre, 64, b.scale);

        // Labels 40 above an upper-row knob, 40 below a lower-row one; 48 x 20 at every width.
        for (size_t k = 0; k < 13; ++k)
        {
            const auto label = panel.labels()[k]->getBounds();
            // The row decides the side. Ch1 Gain at y = 534 has its label at 494, which becomes
            // 247 at width 800; Ch1 Bass at 604 has it at 644, which becomes 322. Only the centre
            // follows the width, the size does not.
            const int offset = knobCentres[k].y == 534 ? -40 : 40;
            EXPECT_EQ (label.getWidth(), 48);
            EXPECT_EQ (label.getHeight(), 20);
            EXPECT_NEAR (label.getCentreX(), knobCentres[k].x * r, 1.0) << k;
            EXPECT_NEAR (label.getCentreY(), (knobCentres[k].y + offset) * r, 1.0) << k;
        }
    }
}

//======================================================================================================================
// Without skins and banks (the no-skins child): registered defaults, every archive missing.

TEST (NoSkinsChild, PanelAmp3WithoutSkinsOrBanks)
{
    // Skipping returns before the child's processor is touched, so an ordinary run of the suite
    // never reaches it.
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    TessivarAudioProcessor& p = panel_test::noSkinsChild().fresh();
    panel_test::ParameterRecorder recorder (p);
    Amp3Component panel (p, panel_test::ampBinder (3, 0), "Amp3");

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
        // The inner scope destroys the Graphics before the pixels are counted, so no drawing is
        // still pending. paint() is called directly and covers just the panel's own drawing; the
        // snapshot further down takes the children in as well.
        juce::Graphics g (image);
        panel.paint (g);
    }
    EXPECT_EQ (tessivar::test::countPixels (image, juce::Colours::transparentBlack, image.getBounds()), 1600 * 900);
    EXPECT_TRUE (tessivar::test::snapshot (panel).isValid());

    // Polling by component calls on the registered defaults: channel 1, both modes off, 6L6 (0.5) selected.
    panel.idle (true);
    for (auto* knob : panel.knobs())
        EXPECT_EQ (knob->getValue(), 0.5);
    EXPECT_FALSE (panel.channelSelectSwitch.getToggleState() || panel.ch1ModeSwitch.getToggleState() ||
                  panel.ch2ModeSwitch.getToggleState());
    EXPECT_TRUE (panel.sixL6Switch.getToggleState() && !panel.sixL6Light.isEnabled());
    // The power switch reports status >= 0.5, so this also shows that the slot is on by default.
    EXPECT_TRUE (panel.powerSwitch.getToggleState());

    // The power switch writes 0.5 to the thirteen knobs in ascending order, without gestures.
    for (const int local : Amp3Component::knobLocals)
        p.getParameters()[firstA + local]->setValueNotifyingHost (0.9f);
    // Drops the thirteen 0.9 writes made just above; otherwise the wait below would be satisfied
    // before the click had done anything.
    recorder.clear();
    // triggerClick() only posts the click, so the message loop has to be pumped before a write can
    // appear. Waiting for "at least 13" and then asserting exactly 13 lets a surplus write be
    // reported, and the assert guards the indexing below.
    panel.powerSwitch.triggerClick();
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil ([&] { return recorder.values().size() >= 13; }, 2000));
    const auto values = recorder.values();
    ASSERT_EQ (values.size(), 13u);
    for (size_t k = 0; k < 13; ++k)
    {
        EXPECT_EQ (values[k].index, firstA + Amp3Component::knobLocals[k]);
        EXPECT_EQ (values[k].value, 0.5f);
    }
    EXPECT_TRUE (recorder.gestures().empty());

    // The channel select switch by component call writes its new state in one gesture.
    recorder.clear();
    panel.channelSelectSwitch.triggerClick();
    // Two gesture events, a begin and an end, make one gesture. Waiting for the end ensures that
    // the value is read after the write it encloses.
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil ([&] { return recorder.gestures().size() == 2; }, 2000));
    EXPECT_EQ (p.getParameters()[firstA + Amp3Component::channel]->getValue(), 1.0f);
}

//======================================================================================================================
// With the generated skins in the whole editor (the smoke child).

TEST (PanelsSmokeChild, Amp3InTheAmpAView)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    amp_panel_test::smokeRow<Amp3Component> (
        0.4166667f, "amp3-a",
        [] (const juce::Image& image, Amp3Component& panel, juce::Rectangle<int> area)
        {
            // Exactly one channel LED shows its lit art: each LED's centre is nearer the centre of its lit frame than
            // of its dark one, or the other way round.
            const auto lit = [&] (FilmStripToggleButton& led, const char* entry)
            {
                const juce::Image strip = BinaryResources::getImage ("Amp 3", entry);
                const int h = strip.getHeight() / 2;
                const juce::Colour dark = strip.getPixelAt (strip.getWidth() / 2, h / 2);
                const juce::Colour on = strip.getPixelAt (strip.getWidth() / 2, h + h / 2);
                // The LED's bounds are relative to the panel while the image shows the whole
                // editor, so the panel's position in the editor is added.
                const juce::Point<int> centre = area.getPosition() + amp_panel_test::drawnBounds (led).getCentre();
                const juce::Colour seen = tessivar::test::colourAt (image, centre.x, centre.y);
                const auto distance = [] (juce::Colour a, juce::Colour b)
                {
                    // The sum of the three channel differences runs from 0 to 765. Comparing
                    // distances instead of testing for equality allows for art whose colours shift
                    // a little when it is scaled.
                    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
                           std::abs (a.getBlue() - b.getBlue());
                };
                return distance (seen, on) < distance (seen, dark);
            };
            const bool ch1 = lit (panel.ch1Light, "IndicatorAmp3CH1LED.png");
            const bool ch2 = lit (panel.ch2Light, "IndicatorAmp3CH2LED.png");
            // lit() judges the picture and not the toggle state, so the reversed Ch1 LED needs no
            // special case: whichever channel plays, one result is true and the other false.
            EXPECT_NE (ch1, ch2);
            // The channel the processor plays is the lit one.
            const bool channel2 = panel_test::smokeChild().processor->getParameters()[57 + Amp3Component::channel]->getValue() >= 0.5f;
            EXPECT_EQ (ch2, channel2);
        });
}

} // namespace Amp3ComponentTestFile
