#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_components/binding/ParameterBinder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class TessivarAudioProcessor;

/** The base of the six amp panels that the amp views own, lay out and idle.

    Until the panels get their plates and controls, each one is a flat stand-in: it takes the reference size of
    1600 x 900, its component name and a copy of the view's binder, looks up the parameters its controls will be bound
    to (panel-local indices 0 .. localCount - 1) and keeps them, counts its idle passes and fills itself with a flat
    colour of its own, RGB(40 x n, 96, 160) for panel n. It has no controls and leaves itself invisible. Message
    thread. */
class BaseAmpComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    BaseAmpComponent (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder,
                      const juce::String& name, int panelNumber, int localCount);
    ~BaseAmpComponent() override;

    void paint (juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    /** 1 .. 6. */
    int getPanelNumber() const noexcept { return panelNumber; }

    /** The flat colour the panel paints itself with. */
    juce::Colour getStandInColour() const noexcept;

    int getIdleCount() const noexcept { return idleCount; }

    /** The parameter bound to each panel-local index, as the binder answered while the panel was built (-1 where
        it had no binding). */
    const std::vector<int>& getBoundParameters() const noexcept { return boundParameters; }

    /** The panel's own copy of the binder it was built with. */
    Vantor::ParameterBinder& getBinder() noexcept { return binder; }

    /** Test switch: while it holds n (1 .. 6), building panel n throws std::runtime_error. 0 turns it off. */
    static int throwingPanelForTests;

    /** Test hook: every panel appends its number here as it is destroyed. */
    static std::vector<int>& destroyedPanelsForTests();

protected:
    TessivarAudioProcessor& processor;

private:
    Vantor::ParameterBinder binder;
    const int panelNumber;
    std::vector<int> boundParameters;
    int idleCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseAmpComponent)
};
