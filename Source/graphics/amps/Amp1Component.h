#pragma once

#include "graphics/amps/BaseAmpComponent.h"

/** Amp panel 1: the controls of the amp views' model 1 (panel-local indices 0-9). */
class Amp1Component : public BaseAmpComponent
{
public:
    Amp1Component (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder, const juce::String& name);
    ~Amp1Component() override;

    /** The number of panel-local indices the panel binds. */
    static constexpr int localCount = 10;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp1Component)
};
