#pragma once

#include "graphics/amps/BaseAmpComponent.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"

#include <array>

/** The panel of amp model 1: eight knobs (Pre, Low, Mid, High, Focus, Resonance, Presence, Post), a three-way
    power-tube selector (EL34, 6L6, KT88) of a switch and a light per tube, and a power switch with its light that
    puts the eight knobs back to their defaults. Panel-local indices: 0 Status, 1-8 the knobs in that order, 9 the
    power tube (the amp A view binds them onto 38-47, the amp B view onto 125-134). Images from the folder "Amp 1".
    Message thread only. */
class Amp1Component : public BaseAmpComponent
{
public:
    Amp1Component (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder, const juce::String& name);
    ~Amp1Component() override;

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void onIdle() override;
    void onResize() override;

    /** The panel-local indices. */
    enum Local
    {
        status = 0,
        pre = 1,
        low = 2,
        mid = 3,
        high = 4,
        focus = 5,
        resonance = 6,
        presence = 7,
        post = 8,
        powerTube = 9
    };

    /** The number of panel-local indices the panel binds. */
    static constexpr int localCount = 10;

    /** The scale of every knob, switch and light (the single-precision value nearest 0.54). */
    static constexpr float controlScale = 0.54f;

    // The controls, in the order they are built. Public for the tests.
    FilmStripKnob preKnob;
    FilmStripKnob lowKnob;
    FilmStripKnob midKnob;
    FilmStripKnob highKnob;
    FilmStripKnob focusKnob;
    FilmStripKnob resonanceKnob;
    FilmStripKnob presenceKnob;
    FilmStripKnob postKnob;
    FilmStripToggleButton kt88Switch;
    FilmStripToggleButton sixL6Switch;
    FilmStripToggleButton el34Switch;
    FilmStripToggleButton kt88Light;
    FilmStripToggleButton sixL6Light;
    FilmStripToggleButton el34Light;
    FilmStripToggleButton powerSwitch;
    FilmStripToggleButton powerLight;
    KnobListeningValueLabel preLabel;
    KnobListeningValueLabel lowLabel;
    KnobListeningValueLabel midLabel;
    KnobListeningValueLabel highLabel;
    KnobListeningValueLabel focusLabel;
    KnobListeningValueLabel resonanceLabel;
    KnobListeningValueLabel presenceLabel;
    KnobListeningValueLabel postLabel;

    /** The knobs in local order (locals 1-8) and their labels. */
    std::array<FilmStripKnob*, 8> knobs();
    std::array<KnobListeningValueLabel*, 8> labels();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp1Component)
};
