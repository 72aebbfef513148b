#pragma once

#include "graphics/amps/BaseAmpComponent.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/FilmStripMultiStateButton.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"

#include <array>

/** The panel of amp model 6 (skin folder "Amp 6"): an overdrive section (switch, lamp, drive, tone and level), two
    channels (a channel switch between the channel 1 and channel 2 lamps; five knobs each; bright for channel 1,
    vintage/modern and mid shift for channel 2, each switch with its lamp), master, presence and depth knobs under a
    three-position shape switch, and a power switch with its lamp, which return the knobs and the shape switch to
    their defaults. Every knob has a value label.

    Panel-local index i is processor parameter 102 + i in the amp A view and 189 + i in the amp B view, through the
    view's binder. The knobs and the six switches write their parameters through their bindings; the lamps write
    through buttonClicked (a channel or vintage/modern lamp selects, the OD, bright and mid shift lamps flip). Every
    control follows the processor on each idle tick while the panel shows. Message thread only. */
class Amp6Component : public BaseAmpComponent
{
public:
    /** The panel-local indices. */
    enum Local
    {
        status = 0,
        channel = 1,
        odOn = 2,
        odDrive = 3,
        odTone = 4,
        odLevel = 5,
        ch1Bright = 6,
        ch1Gain = 7,
        ch1Bass = 8,
        ch1Mids = 9,
        ch1Treble = 10,
        ch1Volume = 11,
        ch2Mode = 12,
        ch2Gain = 13,
        ch2Bass = 14,
        ch2Mids = 15,
        ch2Treble = 16,
        ch2Volume = 17,
        ch2MidShift = 18,
        master = 19,
        presence = 20,
        depth = 21,
        shape = 22
    };

    /** The number of panel-local indices the views bind for this panel. */
    static constexpr int localCount = 23;

    /** The scale of the knobs, the switches and the power lamp, and of the other seven lamps. */
    static constexpr float controlScale = 0.41f;
    static constexpr float lampScale = 0.36f;

    /** The knobs' locals in member order (OD drive ... depth). */
    static constexpr std::array<int, 16> knobLocals{ odDrive,   odTone,    odLevel,  ch1Gain, ch1Bass, ch1Mids,
                                                     ch1Treble, ch1Volume, ch2Gain,  ch2Bass, ch2Mids, ch2Treble,
                                                     ch2Volume, master,    presence, depth };

    Amp6Component (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder, const juce::String& name);
    ~Amp6Component() override;

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void onIdle() override;
    void onResize() override;

    // The controls, in the order they are built (and destroyed in reverse); public for the tests.
    FilmStripKnob odDriveKnob;
    FilmStripKnob odToneKnob;
    FilmStripKnob odLevelKnob;
    FilmStripKnob ch1GainKnob;
    FilmStripKnob ch1BassKnob;
    FilmStripKnob ch1MidsKnob;
    FilmStripKnob ch1TrebleKnob;
    FilmStripKnob ch1VolumeKnob;
    FilmStripKnob ch2GainKnob;
    FilmStripKnob ch2BassKnob;
    FilmStripKnob ch2MidsKnob;
    FilmStripKnob ch2TrebleKnob;
    FilmStripKnob ch2VolumeKnob;
    FilmStripKnob masterKnob;
    FilmStripKnob presenceKnob;
    FilmStripKnob depthKnob;
    FilmStripToggleButton powerSwitch;
    FilmStripToggleButton channelSwitch;
    FilmStripToggleButton odSwitch;
    FilmStripToggleButton brightSwitch;
    FilmStripToggleButton vintageModernSwitch;
    FilmStripToggleButton midShiftSwitch;
    FilmStripMultiStateButton shapeSwitch;
    FilmStripToggleButton odLed;
    FilmStripToggleButton channel1Led;
    FilmStripToggleButton channel2Led;
    FilmStripToggleButton midShiftLed;
    FilmStripToggleButton vintageLed;
    FilmStripToggleButton modernLed;
    FilmStripToggleButton brightLed;
    FilmStripToggleButton powerLed;
    std::array<KnobListeningValueLabel, 16> valueLabels;

    /** The knobs in member order (their locals are knobLocals). */
    std::array<FilmStripKnob*, 16> knobs();

private:
    /** addMakeVisibleAndBind of a two-state switch with the forward binding of the local index. */
    void bindSwitch (juce::Button& button, int local);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp6Component)
};
