#pragma once

#include "graphics/amps/BaseAmpComponent.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"

#include <array>

/** The panel of amp model 4, a two-channel head: a Rhythm and a Lead channel with Gain, Bass, Middle, Treble and
    Volume each, a master section with Deep, Presence and Volume, a pair of channel lights that choose the channel, a
    power-tube selector of one light per tube (EL34, 6L6, KT88, KT77) and a power switch, without a light, that puts
    the thirteen knobs back to their defaults.

    Panel-local indices: 0 Status, 1 the channel (below 0.5 Rhythm), 2-6 the Rhythm knobs and 7-11 the Lead knobs
    (Gain, Bass, Middle, Treble, Volume), 12 Deep, 13 Presence, 14 the master Volume, 15 the power tube in quarters
    (the amp A view binds them onto 75-90, the amp B view onto 162-177). Images from the folder "Amp 4". Message
    thread only. */
class Amp4Component : public BaseAmpComponent
{
public:
    Amp4Component (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder, const juce::String& name);
    ~Amp4Component() override;

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void onIdle() override;
    void onResize() override;

    /** The panel-local indices. */
    enum Local
    {
        status = 0,
        channel = 1,
        rhythmGain = 2,
        rhythmBass = 3,
        rhythmMiddle = 4,
        rhythmTreble = 5,
        rhythmVolume = 6,
        leadGain = 7,
        leadBass = 8,
        leadMiddle = 9,
        leadTreble = 10,
        leadVolume = 11,
        masterDeep = 12,
        masterPresence = 13,
        masterVolume = 14,
        powerTube = 15
    };

    /** The number of panel-local indices the panel binds. */
    static constexpr int localCount = 16;

    /** The scale of every control (the single-precision value nearest 0.43). */
    static constexpr float controlScale = 0.43f;

    /** The power-tube values the lights write: single-precision 0.33 and 0.66, not thirds; each lies in the quarter
        that reads back as its tube. */
    static constexpr float el34Value = 0.0f;
    static constexpr float sixL6Value = 0.33f;
    static constexpr float kt88Value = 0.66f;
    static constexpr float kt77Value = 1.0f;

    // The controls, in the order they are built. Public for the tests.
    FilmStripKnob rhythmGainKnob;
    FilmStripKnob rhythmBassKnob;
    FilmStripKnob rhythmMiddleKnob;
    FilmStripKnob rhythmTrebleKnob;
    FilmStripKnob rhythmVolumeKnob;
    FilmStripKnob leadGainKnob;
    FilmStripKnob leadBassKnob;
    FilmStripKnob leadMiddleKnob;
    FilmStripKnob leadTrebleKnob;
    FilmStripKnob leadVolumeKnob;
    FilmStripKnob masterDeepKnob;
    FilmStripKnob masterPresenceKnob;
    FilmStripKnob masterVolumeKnob;
    FilmStripToggleButton rhythmLight;
    FilmStripToggleButton leadLight;
    FilmStripToggleButton el34Light;
    FilmStripToggleButton sixL6Light;
    FilmStripToggleButton kt88Light;
    FilmStripToggleButton kt77Light;
    FilmStripToggleButton powerSwitch;
    KnobListeningValueLabel rhythmGainLabel;
    KnobListeningValueLabel rhythmBassLabel;
    KnobListeningValueLabel rhythmMiddleLabel;
    KnobListeningValueLabel rhythmTrebleLabel;
    KnobListeningValueLabel rhythmVolumeLabel;
    KnobListeningValueLabel leadGainLabel;
    KnobListeningValueLabel leadBassLabel;
    KnobListeningValueLabel leadMiddleLabel;
    KnobListeningValueLabel leadTrebleLabel;
    KnobListeningValueLabel leadVolumeLabel;
    KnobListeningValueLabel masterDeepLabel;
    KnobListeningValueLabel masterPresenceLabel;
    KnobListeningValueLabel masterVolumeLabel;

    /** The knobs in member order, which is the order of their locals 2-14, and their labels. */
    std::array<FilmStripKnob*, 13> knobs();
    std::array<KnobListeningValueLabel*, 13> labels();

    /** The seven buttons in member order. */
    std::array<FilmStripToggleButton*, 7> buttons();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp4Component)
};
