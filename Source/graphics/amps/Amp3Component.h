#pragma once

#include "graphics/amps/BaseAmpComponent.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"

#include <array>

/** The panel of amp model 3, a two-channel head: six knobs and a mode switch per channel, a channel select switch
    with one LED per channel, an Output knob, a three-way power-tube selector (EL34, 6L6, KT88: a switch and an LED per
    tube) and a power switch with its LED that puts the thirteen knobs back to their defaults.

    Panel-local indices: 0 Status, 1 the channel (below 0.5 channel 1), 2 channel 1's mode, 3-8 channel 1's Gain,
    Bass, Mid, Treble, Presence and Master, 9 channel 2's mode, 10-15 channel 2's knobs in the same order, 16 Output,
    17 the power tube (the amp A view binds them onto 57-74, the amp B view onto 144-161; the processor's identifiers
    count the channels "Ch2" and "Ch3"). Images from the folder "Amp 3". Message thread only. */
class Amp3Component : public BaseAmpComponent
{
public:
    Amp3Component (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder, const juce::String& name);
    ~Amp3Component() override;

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void onIdle() override;
    void onResize() override;

    /** The panel-local indices. */
    enum Local
    {
        status = 0,
        channel = 1,
        ch1Mode = 2,
        ch1Gain = 3,
        ch1Bass = 4,
        ch1Mid = 5,
        ch1Treble = 6,
        ch1Presence = 7,
        ch1Master = 8,
        ch2Mode = 9,
        ch2Gain = 10,
        ch2Bass = 11,
        ch2Mid = 12,
        ch2Treble = 13,
        ch2Presence = 14,
        ch2Master = 15,
        output = 16,
        powerTube = 17
    };

    /** The number of panel-local indices the panel binds. */
    static constexpr int localCount = 18;

    /** The scale of every control but the channel select switch (the single-precision values nearest 0.39 and
        0.45). */
    static constexpr float controlScale = 0.39f;
    static constexpr float channelSelectScale = 0.45f;

    // The controls, in the order they are built. Public for the tests.
    FilmStripKnob ch1GainKnob;
    FilmStripKnob ch1BassKnob;
    FilmStripKnob ch1MidKnob;
    FilmStripKnob ch1TrebleKnob;
    FilmStripKnob ch1PresenceKnob;
    FilmStripKnob ch1MasterKnob;
    FilmStripKnob ch2GainKnob;
    FilmStripKnob ch2BassKnob;
    FilmStripKnob ch2MidKnob;
    FilmStripKnob ch2TrebleKnob;
    FilmStripKnob ch2PresenceKnob;
    FilmStripKnob ch2MasterKnob;
    FilmStripKnob outputKnob;
    FilmStripToggleButton ch1ModeSwitch;
    FilmStripToggleButton ch2ModeSwitch;
    FilmStripToggleButton channelSelectSwitch;
    FilmStripToggleButton powerSwitch;
    FilmStripToggleButton powerLight;
    FilmStripToggleButton ch1Light;
    FilmStripToggleButton ch2Light;
    FilmStripToggleButton el34Switch;
    FilmStripToggleButton el34Light;
    FilmStripToggleButton sixL6Switch;
    FilmStripToggleButton sixL6Light;
    FilmStripToggleButton kt88Switch;
    FilmStripToggleButton kt88Light;
    KnobListeningValueLabel ch1GainLabel;
    KnobListeningValueLabel ch1BassLabel;
    KnobListeningValueLabel ch1MidLabel;
    KnobListeningValueLabel ch1TrebleLabel;
    KnobListeningValueLabel ch1PresenceLabel;
    KnobListeningValueLabel ch1MasterLabel;
    KnobListeningValueLabel ch2GainLabel;
    KnobListeningValueLabel ch2BassLabel;
    KnobListeningValueLabel ch2MidLabel;
    KnobListeningValueLabel ch2TrebleLabel;
    KnobListeningValueLabel ch2PresenceLabel;
    KnobListeningValueLabel ch2MasterLabel;
    KnobListeningValueLabel outputLabel;

    /** The knobs in member order, their labels, and the local index of each (3-8, 10-16). */
    std::array<FilmStripKnob*, 13> knobs();
    std::array<KnobListeningValueLabel*, 13> labels();
    static constexpr std::array<int, 13> knobLocals{ ch1Gain, ch1Bass, ch1Mid, ch1Treble, ch1Presence,
                                                     ch1Master, ch2Gain, ch2Bass, ch2Mid, ch2Treble,
                                                     ch2Presence, ch2Master, output };

    /** The thirteen buttons in member order. */
    std::array<FilmStripToggleButton*, 13> buttons();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp3Component)
};
