// The Amp 6 panel on the shared processor with the checker skins: its lamps, bound switches, shape switch and power
// controls through the real pointer, what each tick shows, its wiring (learn data, listeners, labels, the knobs'
// double-click values) and its layout at two widths.
#include "EditorTestSupport.h"

#include "graphics/amps/Amp6Component.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace Amp6ComponentTestFile
{
using editor_test::EditorTest;
namespace input = tessivar::test::input;
using tessivar::test::checkerColour;
using tessivar::test::colourAt;

/** Every value change and gesture of the processor's parameters, in order. */
struct Amp6Recorder : juce::AudioProcessorParameter::Listener
{
    struct Event
    {
        int index;
        char kind; // 'v' value, 'b' gesture begin, 'e' gesture end
        float value;
    };

    explicit Amp6Recorder (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }
    ~Amp6Recorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float value) override { events.push_back ({ index, 'v', value }); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ({ index, starting ? 'b' : 'e', 0.0f });
    }

    std::vector<int> indices (char kind) const
    {
        std::vector<int> found;
        for (const auto& e : events)
            if (e.kind == kind)
                found.push_back (e.index);
        return found;
    }

    juce::AudioProcessor& processor;
    std::vector<Event> events;
};

/** The panel with a count of the clicks that reach buttonClicked. */
struct CountingAmp6 : Amp6Component
{
    using Amp6Component::Amp6Component;
    void buttonClicked (juce::Button* button) override
    {
        clicked.push_back (button);
        Amp6Component::buttonClicked (button);
    }
    std::vector<juce::Button*> clicked;
};

juce::Rectangle<int> drawnBoundsOf (juce::Component& child)
{
    return child.getParentComponent()->getLocalArea (&child, child.getLocalBounds());
}

struct Amp6Test : EditorTest
{
    ~Amp6Test() override
    {
        panelHost.reset();
        panel.reset();
    }

    /** The panel of the amp A view (first = 102) or the amp B view (189), at a width, shown on the display. */
    CountingAmp6& build (int first, int width = 1600, bool show = true)
    {
        Vantor::ParameterBinder binder;
        for (int local = 0; local < Amp6Component::localCount; ++local)
            binder.addBinding (local, first + local);
        panelHost.reset();
        panel = std::make_unique<CountingAmp6> (processor, binder, "Amp6");
        panel->setSize (width, width * 9 / 16);
        panel->setVisible (true);
        if (show)
        {
            panelHost = std::make_unique<tessivar::test::DesktopHost> (*panel, juce::Point<int> (0, 0));
            window = panelHost->getWindowId();
        }
        return *panel;
    }

    void set (int index, float v) { processor.getParameters()[index]->setValueNotifyingHost (v); }
    float value (int index) { return processor.getParameters()[index]->getValue(); }

    void clickAt (int x, int y)
    {
        park (x, y);
        ASSERT_TRUE (input::click (window, x, y));
        pointer = { x, y };
    }

    void pressAt (int x, int y)
    {
        park (x, y);
        ASSERT_TRUE (input::press (window, x, y));
        pointer = { x, y };
    }

    /** The pointer somewhere else first: xdotool waits when it is already where it is sent. */
    void park (int x, int y)
    {
        for (const juce::Point<int> spot : { juce::Point<int> (8, 8), juce::Point<int> (30, 8) })
            if (spot != pointer && spot != juce::Point<int> (x, y))
            {
                ASSERT_TRUE (input::move (window, spot.x, spot.y));
                pointer = spot;
                return;
            }
    }

    static void settle() { pump (150); }

    std::unique_ptr<CountingAmp6> panel;
    std::unique_ptr<tessivar::test::DesktopHost> panelHost;
    unsigned long window = 0;
    static inline juce::Point<int> pointer{ -1, -1 };
};

TEST_F (Amp6Test, LampsSelectOrFlipTheirParameterInOneGesture)
{
    auto& p = build (102);
    const struct
    {
        const char* lamp;
        juce::Point<int> at;
        int index;
        float before, expected;
    } clicks[] = {
        // The channel and vintage/modern lamps select, whatever they showed.
        { "channel 1", { 590, 530 }, 103, 0.0f, 0.0f },   { "channel 1", { 590, 530 }, 103, 1.0f, 0.0f },
        { "channel 2", { 590, 618 }, 103, 0.0f, 1.0f },   { "channel 2", { 590, 618 }, 103, 1.0f, 1.0f },
        { "vintage", { 1063, 592 }, 114, 1.0f, 0.0f },    { "vintage", { 1063, 592 }, 114, 0.0f, 0.0f },
        { "modern", { 1063, 644 }, 114, 0.0f, 1.0f },
        // The OD, bright and mid shift lamps flip.
        { "OD", { 355, 530 }, 104, 1.0f, 0.0f },          { "OD", { 355, 530 }, 104, 0.0f, 1.0f },
        { "bright", { 1063, 530 }, 108, 0.0f, 1.0f },     { "bright", { 1063, 530 }, 108, 1.0f, 0.0f },
        { "mid shift", { 851, 612 }, 120, 0.0f, 1.0f },   { "mid shift", { 851, 612 }, 120, 1.0f, 0.0f },
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (std::string (c.lamp) + " from " + std::to_string (c.before));
        set (c.index, c.before);
        p.idle (true);
        p.clicked.clear();
        Amp6Recorder recorder (processor);
        clickAt (c.at.x, c.at.y);
        ASSERT_TRUE (pumpUntil ([&] { return !recorder.indices ('e').empty(); }, 3000));
        EXPECT_EQ (value (c.index), c.expected);
        EXPECT_EQ (recorder.indices ('b'), std::vector<int> ({ c.index }));
        EXPECT_EQ (recorder.indices ('v'), std::vector<int> ({ c.index }));
        EXPECT_EQ (recorder.indices ('e'), std::vector<int> ({ c.index }));
        EXPECT_EQ (p.clicked.size(), 1u);
    }

    // After a tick the OD switch and lamp follow the parameter the OD lamp wrote.
    set (104, 1.0f);
    p.idle (true);
    clickAt (355, 530);
    ASSERT_TRUE (pumpUntil ([&] { return value (104) == 0.0f; }, 3000));
    p.idle (true);
    EXPECT_FALSE (p.odSwitch.getToggleState());
    EXPECT_FALSE (p.odLed.getToggleState());
}

TEST_F (Amp6Test, BoundSwitchesWriteThroughTheirBindingAndTheShapeSwitchSteps)
{
    auto& p = build (102);
    const struct
    {
        const char* name;
        juce::Point<int> at;
        int index;
    } switches[] = {
        { "channel", { 590, 574 }, 103 }, { "OD", { 314, 530 }, 104 },           { "bright", { 1032, 530 }, 108 },
        { "vintage/modern", { 1032, 618 }, 114 }, { "mid shift", { 851, 570 }, 120 },
    };
    for (const auto& s : switches)
        for (const float before : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (s.name);
            set (s.index, before);
            p.idle (true);
            p.clicked.clear();
            Amp6Recorder recorder (processor);
            clickAt (s.at.x, s.at.y);
            ASSERT_TRUE (pumpUntil ([&] { return !recorder.indices ('e').empty(); }, 3000));
            EXPECT_EQ (value (s.index), 1.0f - before);
            EXPECT_EQ (recorder.indices ('v'), std::vector<int> ({ s.index }));
            EXPECT_EQ (recorder.indices ('b'), std::vector<int> ({ s.index }));
            EXPECT_TRUE (p.clicked.empty());
        }

    set (124, 0.0f);
    p.idle (true);
    for (const float expected : { 0.5f, 0.8333334f, 0.16666667f })
    {
        Amp6Recorder recorder (processor);
        clickAt (1208, 530);
        ASSERT_TRUE (pumpUntil ([&] { return !recorder.indices ('e').empty(); }, 3000));
        EXPECT_EQ (value (124), expected);
        EXPECT_EQ (recorder.indices ('v'), std::vector<int> ({ 124 }));
        EXPECT_EQ (recorder.indices ('b'), std::vector<int> ({ 124 }));
        p.idle (true);
    }
    EXPECT_TRUE (p.clicked.empty());
}

TEST_F (Amp6Test, PowerControlsResetKnobsAndShapeToTheirDefaultsWithoutGestures)
{
    const std::vector<int> resetLocals{ 3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20, 21, 22 };
    for (const int local : resetLocals)
        ASSERT_EQ (processor.getParameters()[102 + local]->getDefaultValue(), local == 3 || local == 22 ? 0.0f : 0.5f)
            << 102 + local;

    for (const auto& [first, at] : { std::pair<int, juce::Point<int>> (102, { 1350, 574 }),
                                     std::pair<int, juce::Point<int>> (102, { 1410, 574 }),
                                     std::pair<int, juce::Point<int>> (189, { 1410, 574 }) })
    {
        SCOPED_TRACE (first);
        for (int local = 1; local < Amp6Component::localCount; ++local)
            set (first + local, 0.9f);
        build (first);
        Amp6Recorder recorder (processor);
        clickAt (at.x, at.y);
        ASSERT_TRUE (pumpUntil ([&] { return recorder.events.size() >= resetLocals.size(); }, 3000));
        settle();
        std::vector<int> expected;
        for (const int local : resetLocals)
            expected.push_back (first + local);
        EXPECT_EQ (recorder.indices ('v'), expected);
        EXPECT_TRUE (recorder.indices ('b').empty());
        for (const auto& e : recorder.events)
            EXPECT_EQ (e.value, processor.getParameters()[e.index]->getDefaultValue());
        for (const int local : { 1, 2, 6, 12, 18 })
            EXPECT_EQ (value (first + local), 0.9f) << local;
    }
}

TEST_F (Amp6Test, EachTickShowsSwitchesLampsAndKnobs)
{
    auto& p = build (102, 1600, false);
    const struct
    {
        float channel, mode;
        bool channelOn, modernOn;
    } rows[] = { { 0.5f, 0.5f, true, true }, { 0.4999f, 0.4999f, false, false }, { 1.0f, 0.0f, true, false } };
    for (const auto& row : rows)
    {
        set (103, row.channel);
        set (114, row.mode);
        Amp6Recorder recorder (processor);
        p.idle (true);
        EXPECT_EQ (p.channelSwitch.getToggleState(), row.channelOn);
        EXPECT_EQ (p.channel2Led.getToggleState(), row.channelOn);
        EXPECT_EQ (p.channel1Led.getToggleState(), !row.channelOn);
        EXPECT_EQ (p.vintageModernSwitch.getToggleState(), row.modernOn);
        EXPECT_EQ (p.modernLed.getToggleState(), row.modernOn);
        EXPECT_EQ (p.vintageLed.getToggleState(), !row.modernOn);
        EXPECT_TRUE (recorder.events.empty());
    }

    const auto knobList = p.knobs();
    for (std::size_t k = 0; k < knobList.size(); ++k)
        set (102 + Amp6Component::knobLocals[k], 0.0625f * float (k));
    set (124, 1.0f);
    p.idle (true);
    for (std::size_t k = 0; k < knobList.size(); ++k)
        EXPECT_EQ (knobList[k]->getValue(), 0.0625f * float (k)) << k;
    EXPECT_EQ (p.shapeSwitch.getShownFrame(), 2);

    // Frames with the checker strips (upper magenta, lower cyan): the vintage/modern and mid shift switches show
    // their upper frame when on, the other switches and the lamps their lower frame; the power controls their lower
    // frame at rest whatever their toggle state.
    const juce::Colour upper (255, 0, 255), lower (0, 255, 255);
    for (const float v : { 0.0f, 1.0f })
    {
        for (const int local : { 0, 1, 2, 6, 12, 18 })
            set (102 + local, v);
        p.idle (true);
        const bool on = v == 1.0f;
        const juce::Image picture = tessivar::test::snapshot (p, on ? "on" : "off");
        const struct
        {
            const char* name;
            juce::Point<int> at;
            juce::Colour colour;
        } shown[] = {
            { "channel", { 590, 574 }, on ? lower : upper },     { "OD", { 314, 530 }, on ? lower : upper },
            { "bright", { 1032, 530 }, on ? lower : upper },     { "vintage/modern", { 1032, 618 }, on ? upper : lower },
            { "mid shift", { 851, 570 }, on ? upper : lower },   { "OD lamp", { 355, 530 }, on ? lower : upper },
            { "channel 1 lamp", { 590, 530 }, on ? upper : lower }, { "channel 2 lamp", { 590, 618 }, on ? lower : upper },
            { "modern lamp", { 1063, 644 }, on ? lower : upper }, { "vintage lamp", { 1063, 592 }, on ? upper : lower },
            { "power switch", { 1350, 574 }, lower },            { "power lamp", { 1410, 574 }, lower },
        };
        for (const auto& s : shown)
            EXPECT_EQ (colourAt (picture, s.at.x, s.at.y), s.colour) << s.name << " at " << v;
    }
}

TEST_F (Amp6Test, PowerControlsShowTheirUpperFrameOnlyWhileHeld)
{
    auto& p = build (102);
    for (const float status : { 0.0f, 1.0f })
    {
        set (102, status);
        p.idle (true);
        for (const juce::Point<int> at : { juce::Point<int> (1350, 574), juce::Point<int> (1410, 574) })
        {
            pressAt (at.x, at.y);
            ASSERT_TRUE (pumpUntil ([&] { return p.powerSwitch.isDown() || p.powerLed.isDown(); }, 3000));
            EXPECT_EQ (colourAt (tessivar::test::snapshot (p, "held"), at.x, at.y), juce::Colour (255, 0, 255));
            ASSERT_TRUE (input::release());
            ASSERT_TRUE (pumpUntil ([&] { return !p.powerSwitch.isDown() && !p.powerLed.isDown(); }, 3000));
            p.idle (true);
            EXPECT_EQ (colourAt (tessivar::test::snapshot (p, "released"), at.x, at.y), juce::Colour (0, 255, 255));
        }
    }
}

TEST_F (Amp6Test, WiringLearnDataListenersLabelsAndDoubleClickValues)
{
    for (const int first : { 102, 189 })
    {
        SCOPED_TRACE (first);
        auto& p = build (first, 1600, false);
        const auto knobList = p.knobs();
        std::vector<std::pair<MidiConfigurableControl*, int>> learnable;
        for (std::size_t k = 0; k < knobList.size(); ++k)
            learnable.push_back ({ knobList[k], Amp6Component::knobLocals[k] });
        learnable.insert (learnable.end(), { { &p.channelSwitch, 1 }, { &p.odSwitch, 2 }, { &p.brightSwitch, 6 },
                                             { &p.vintageModernSwitch, 12 }, { &p.midShiftSwitch, 18 },
                                             { &p.shapeSwitch, 22 } });
        ASSERT_EQ (learnable.size(), 22u);
        for (const auto& [control, local] : learnable)
        {
            const auto& data = control->getMidiLearnData();
            EXPECT_EQ (data.target, first + local);
            EXPECT_EQ (data.min, 0.0f);
            EXPECT_EQ (data.max, 1.0f);
            EXPECT_TRUE (data.data.isNull());
            EXPECT_FALSE (data.tap);
            EXPECT_EQ (dynamic_cast<juce::Component*> (control)->getTitle(),
                       processor.getParameters()[first + local]->getName (72));
        }
        for (auto* unlearnt : { &p.powerSwitch, &p.odLed, &p.channel1Led, &p.channel2Led, &p.midShiftLed, &p.vintageLed,
                                &p.modernLed, &p.brightLed, &p.powerLed })
            EXPECT_EQ (unlearnt->getMidiLearnData().target, -1);

        // Exactly the power switch and the eight lamps reach buttonClicked.
        juce::Button* const all[] = { &p.powerSwitch, &p.channelSwitch, &p.odSwitch, &p.brightSwitch,
                                      &p.vintageModernSwitch, &p.midShiftSwitch, &p.odLed, &p.channel1Led,
                                      &p.channel2Led, &p.midShiftLed, &p.vintageLed, &p.modernLed, &p.brightLed,
                                      &p.powerLed };
        p.clicked.clear();
        for (auto* button : all)
            button->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return p.clicked.size() >= 9; }, 3000));
        settle();
        const std::vector<juce::Button*> listened{ &p.powerSwitch, &p.odLed,     &p.channel1Led, &p.channel2Led,
                                                   &p.midShiftLed, &p.vintageLed, &p.modernLed,  &p.brightLed,
                                                   &p.powerLed };
        EXPECT_EQ (p.clicked, listened);

        // Children: the knobs, the five switches, the shape switch, the power switch, the lamps, then the labels of
        // knobs 1-13, depth, presence and master.
        const int labelsStart = p.getNumChildComponents() - 16;
        for (int k = 0; k < 13; ++k)
            EXPECT_EQ (p.getChildComponent (labelsStart + k), &p.valueLabels[(size_t) k]);
        EXPECT_EQ (p.getChildComponent (labelsStart + 13), &p.valueLabels[15]);
        EXPECT_EQ (p.getChildComponent (labelsStart + 14), &p.valueLabels[14]);
        EXPECT_EQ (p.getChildComponent (labelsStart + 15), &p.valueLabels[13]);
        EXPECT_EQ (p.getChildComponent (0), &p.odDriveKnob);
        EXPECT_EQ (p.getChildComponent (16), &p.channelSwitch);
        EXPECT_EQ (p.getChildComponent (21), &p.shapeSwitch);
        EXPECT_EQ (p.getChildComponent (22), &p.powerSwitch);
        EXPECT_EQ (p.getChildComponent (23), &p.odLed);
        EXPECT_EQ (p.getChildComponent (30), &p.powerLed);
        for (auto& label : p.valueLabels)
            EXPECT_FALSE (label.isVisible());

        // Double-click values: each knob's parameter default (OD drive 0, not the widget's own 0.5).
        for (std::size_t k = 0; k < knobList.size(); ++k)
            EXPECT_EQ (knobList[k]->getDoubleClickReturnValue(),
                       processor.getParameters()[first + Amp6Component::knobLocals[k]]->getDefaultValue());
        EXPECT_EQ (p.odDriveKnob.getDoubleClickReturnValue(), 0.0);
    }

}

TEST_F (Amp6Test, TheTwoPanelsStayInTheirOwnRanges)
{
    for (const int first : { 102, 189 })
    {
        SCOPED_TRACE (first);
        auto& p = build (first);
        set (first + 1, 0.0f);
        set (first + 3, 0.2f);
        p.idle (true);
        Amp6Recorder recorder (processor);
        // OD drive a little up, the channel switch, the shape switch, an OD lamp click and a power reset.
        pressAt (273, 574);
        ASSERT_TRUE (input::dragTo (window, 273, 560));
        ASSERT_TRUE (input::release());
        pointer = { 273, 560 };
        clickAt (590, 574);
        clickAt (1208, 530);
        clickAt (355, 530);
        clickAt (1350, 574);
        ASSERT_TRUE (pumpUntil ([&] { return recorder.indices ('e').size() >= 4 && recorder.indices ('v').size() >= 21; },
                                5000));
        std::vector<int> gestures = recorder.indices ('b');
        EXPECT_EQ (gestures, std::vector<int> ({ first + 3, first + 1, first + 22, first + 2 }));
        for (const auto& e : recorder.events)
        {
            EXPECT_GE (e.index, first);
            EXPECT_LT (e.index, first + Amp6Component::localCount);
        }
    }
}

TEST_F (Amp6Test, LayoutWithTheCheckerSkinsAtTwoWidths)
{
    const struct
    {
        const char* name;
        juce::Point<int> centre;
        float scale;
        int frame;
    } places[] = {
        { "odSwitch", { 314, 530 }, 0.41f, 72 },       { "odLed", { 355, 530 }, 0.36f, 72 },
        { "channel1Led", { 590, 530 }, 0.36f, 72 },    { "channelSwitch", { 590, 574 }, 0.41f, 72 },
        { "channel2Led", { 590, 618 }, 0.36f, 72 },    { "midShiftSwitch", { 851, 570 }, 0.41f, 72 },
        { "midShiftLed", { 851, 612 }, 0.36f, 72 },    { "brightSwitch", { 1032, 530 }, 0.41f, 72 },
        { "brightLed", { 1063, 530 }, 0.36f, 72 },     { "vintageModernSwitch", { 1032, 618 }, 0.41f, 72 },
        { "vintageLed", { 1063, 592 }, 0.36f, 72 },    { "modernLed", { 1063, 644 }, 0.36f, 72 },
        { "shapeSwitch", { 1208, 530 }, 0.41f, 64 },   { "powerSwitch", { 1350, 574 }, 0.41f, 72 },
        { "powerLed", { 1410, 574 }, 0.41f, 72 },
    };
    const juce::Point<int> knobCentres[16] = { { 273, 574 }, { 355, 574 }, { 437, 574 }, { 647, 530 }, { 729, 530 },
                                               { 811, 530 }, { 893, 530 }, { 975, 530 }, { 647, 618 }, { 729, 618 },
                                               { 811, 618 }, { 893, 618 }, { 975, 618 }, { 1126, 574 },
                                               { 1208, 574 }, { 1290, 574 } };
    const juce::Point<int> labelCentres[16] = { { 273, 634 }, { 355, 634 }, { 437, 634 }, { 647, 490 }, { 729, 490 },
                                                { 811, 490 }, { 893, 490 }, { 975, 490 }, { 647, 658 }, { 729, 658 },
                                                { 811, 658 }, { 893, 658 }, { 975, 658 }, { 1126, 634 },
                                                { 1208, 634 }, { 1290, 634 } };
    for (const int width : { 1600, 800 })
    {
        SCOPED_TRACE (width);
        auto& p = build (102, width, false);
        const double r = width / 1600.0;
        for (const int local : Amp6Component::knobLocals)
            set (102 + local, 0.5f);
        p.idle (true);
        const juce::Image picture = tessivar::test::snapshot (p, "width-" + std::to_string (width));
        juce::Component* const controls[] = { &p.odSwitch,    &p.odLed,      &p.channel1Led,  &p.channelSwitch,
                                              &p.channel2Led, &p.midShiftSwitch, &p.midShiftLed, &p.brightSwitch,
                                              &p.brightLed,   &p.vintageModernSwitch, &p.vintageLed, &p.modernLed,
                                              &p.shapeSwitch, &p.powerSwitch, &p.powerLed };
        for (std::size_t i = 0; i < std::size (places); ++i)
        {
            const auto drawn = drawnBoundsOf (*controls[i]);
            EXPECT_LE (std::abs (drawn.getCentreX() - juce::roundToInt (places[i].centre.x * r)), 2) << places[i].name;
            EXPECT_LE (std::abs (drawn.getCentreY() - juce::roundToInt (places[i].centre.y * r)), 2) << places[i].name;
            EXPECT_NEAR (drawn.getWidth(), places[i].frame * r * places[i].scale, 2.0) << places[i].name;
        }
        const auto knobList = p.knobs();
        for (std::size_t k = 0; k < knobList.size(); ++k)
        {
            const auto drawn = drawnBoundsOf (*knobList[k]);
            const juce::Point<int> centre (juce::roundToInt (knobCentres[k].x * r), juce::roundToInt (knobCentres[k].y * r));
            EXPECT_LE (std::abs (drawn.getCentreX() - centre.x), 2) << k;
            EXPECT_LE (std::abs (drawn.getCentreY() - centre.y), 2) << k;
            EXPECT_NEAR (drawn.getWidth(), 128 * r * 0.41, 2.0) << k;
            EXPECT_EQ (colourAt (picture, centre.x, centre.y), checkerColour ("Amp 6", "KnobAmp6ODDrive.png", 55)) << k;
            auto& label = p.valueLabels[k];
            EXPECT_EQ (label.getWidth(), 48);
            EXPECT_EQ (label.getHeight(), 20);
            EXPECT_LE (label.getBounds().getCentre().getDistanceFrom (
                           { juce::roundToInt (labelCentres[k].x * r), juce::roundToInt (labelCentres[k].y * r) }),
                       1)
                << k;
        }
        if (width == 800)
        {
            const auto presence = drawnBoundsOf (p.presenceKnob);
            EXPECT_LE (presence.getCentre().getDistanceFrom ({ 604, 287 }), 1);
            // Drawn at about 0.205 of its frame: the box of its frame colour near its centre.
            const juce::Image around = picture.getClippedImage ({ 584, 267, 40, 40 });
            const auto box = tessivar::test::boundingBoxOf (around, checkerColour ("Amp 6", "KnobAmp6MasterPresence.png", 55));
            EXPECT_NEAR (box.getWidth(), 0.205 * 128, 1.0);
            EXPECT_NEAR (box.getHeight(), 0.205 * 128, 1.0);
            EXPECT_LE (box.getCentre().translated (584, 267).getDistanceFrom ({ 604, 287 }), 1);
            EXPECT_EQ (p.valueLabels[14].getBounds().getCentre(), juce::Point<int> (604, 317));
        }
    }
}

} // namespace Amp6ComponentTestFile
