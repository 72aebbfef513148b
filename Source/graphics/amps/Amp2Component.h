#pragma once

#include "graphics/amps/BaseAmpComponent.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"

#include <array>

/** The panel of amp model 2: seven knobs (from the left Bass, Middle, Treble, Presence, Focus, Gain, Volume), a power
    switch with its light that puts the seven knobs back to their defaults, and a three-way power-tube selector (EL34,
    6L6, KT88) of a switch and, above it, a light per tube. Panel-local indices: 0 Status, 1 Gain, 2 Bass, 3 Middle,
    4 Treble, 5 Focus, 6 Presence, 7 Volume, 8 the power tube (the amp A view binds them onto 48-56, the amp B view
    onto 135-143). Images from the folder "Amp 2". Message thread only. */
class Amp2Component : public BaseAmpComponent
{
public:
    Amp2Component (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder, const juce::String& name);
    ~Amp2Component() override;

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void onIdle() override;
    void onResize() override;

    /** The panel-local indices. */
    enum Local
    {
        status = 0,
        gain = 1,
        bass = 2,
        middle = 3,
        treble = 4,
        focus = 5,
        presence = 6,
        volume = 7,
        powerTube = 8
    };

    /** The number of panel-local indices the panel binds. */
    static constexpr int localCount = 9;

    /** The scale of the knobs and the tube controls (the single-precision value nearest 0.52), and of the power
        switch and its light. */
    static constexpr float controlScale = 0.52f;
    static constexpr float powerScale = 0.5f;

    // The controls, in the order they are built. Public for the tests.
    FilmStripKnob gainKnob;
    FilmStripKnob bassKnob;
    FilmStripKnob middleKnob;
    FilmStripKnob trebleKnob;
    FilmStripKnob focusKnob;
    FilmStripKnob presenceKnob;
    FilmStripKnob volumeKnob;
    FilmStripToggleButton powerSwitch;
    FilmStripToggleButton powerLight;
    FilmStripToggleButton sixL6Switch;
    FilmStripToggleButton sixL6Light;
    FilmStripToggleButton kt88Switch;
    FilmStripToggleButton kt88Light;
    FilmStripToggleButton el34Switch;
    FilmStripToggleButton el34Light;
    KnobListeningValueLabel gainLabel;
    KnobListeningValueLabel bassLabel;
    KnobListeningValueLabel middleLabel;
    KnobListeningValueLabel trebleLabel;
    KnobListeningValueLabel focusLabel;
    KnobListeningValueLabel presenceLabel;
    KnobListeningValueLabel volumeLabel;

    /** The knobs in local order (locals 1-7) and their labels. */
    std::array<FilmStripKnob*, 7> knobs();
    std::array<KnobListeningValueLabel*, 7> labels();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp2Component)
};
