#pragma once

#include "graphics/amps/BaseAmpComponent.h"

#include <vector>

/** The amp panels that have no plate and controls yet (Amp 2-6): each takes the reference size of 1600 x 900, its
    component name and a copy of the view's binder (which must hold the panel-local indices 0 .. localCount - 1) and
   fills itself with a flat colour of its own, RGB(40 x n, 96, 160) for panel n. It has no controls and leaves itself
   invisible. Message thread. */
class StandInAmpComponent : public BaseAmpComponent
{
public:
    StandInAmpComponent (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder,
                         const juce::String& name, int panelNumber, int localCount);
    ~StandInAmpComponent() override;

    void paint (juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    /** 1 .. 6. */
    int getPanelNumber() const noexcept { return panelNumber; }

    /** The flat colour the panel paints itself with. */
    juce::Colour getStandInColour() const noexcept;

private:
    const int panelNumber;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandInAmpComponent)
};
