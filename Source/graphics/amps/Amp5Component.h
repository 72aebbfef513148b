#pragma once

#include "graphics/amps/BaseAmpComponent.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/FilmStripMultiStateButton.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The panel of amp model 5, the SVT bass head (skin folder "Amp 5"): five knobs (volume, treble, midrange, bass,
    master volume) with their value labels, the ultra low and midrange mode three-position switches, the ultra high
    switch, the bright and normal inputs (invisible buttons over the plate's jacks, with a full-panel overlay that
    lights the active input's lamp) and a power switch with its lamp, which return the five knobs to their defaults.

    Panel-local index i is processor parameter 91 + i in the amp A view and 178 + i in the amp B view, through the
    view's binder; locals 0 (status) and 10 (power tube type) have no control here and are never read or written.
    Everything is refreshed from the processor on each idle tick while the panel shows. Message thread only. */
class Amp5Component : public BaseAmpComponent
{
public:
    /** The panel-local indices of the controls. */
    enum Local
    {
        inputModeLocal = 1,
        volumeLocal = 2,
        ultraLowLocal = 3,
        ultraHighLocal = 4,
        bassLocal = 5,
        midrangeLocal = 6,
        midrangeModeLocal = 7,
        trebleLocal = 8,
        masterVolumeLocal = 9,
    };

    /** The number of panel-local indices the views bind for this panel. */
    static constexpr int localCount = 11;

    /** The scale every film-strip control is drawn at. */
    static constexpr float controlScale = 0.55f;

    Amp5Component (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder, const juce::String& name);
    ~Amp5Component() override;

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void onIdle() override;
    void onResize() override;

    // The controls, in the order they are built (and destroyed in reverse); public for the tests.
    FilmStripKnob volumeKnob;
    FilmStripKnob bassKnob;
    FilmStripKnob midrangeKnob;
    FilmStripKnob trebleKnob;
    FilmStripKnob masterVolumeKnob;
    juce::TextButton normalInputButton;
    juce::TextButton brightInputButton;
    juce::ImageComponent normalInputIndicator{ juce::String() };
    juce::ImageComponent brightInputIndicator{ juce::String() };
    FilmStripMultiStateButton ultraLowSwitch;
    FilmStripToggleButton ultraHighSwitch;
    FilmStripMultiStateButton midrangeModeSwitch;
    FilmStripToggleButton powerSwitch;
    FilmStripToggleButton powerLed;
    KnobListeningValueLabel volumeLabel;
    KnobListeningValueLabel bassLabel;
    KnobListeningValueLabel midrangeLabel;
    KnobListeningValueLabel trebleLabel;
    KnobListeningValueLabel masterVolumeLabel;

private:
    /** addMakeVisibleAndBind of a two-state switch with the forward binding of the local index. */
    void bindSwitch (juce::Button& button, int local);

    /** Input mode: bright at 0.5 or more. The active input's button is disabled, its overlay shown. */
    void showInputMode (bool bright);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp5Component)
};
