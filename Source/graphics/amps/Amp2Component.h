#pragma once

#include "graphics/amps/StandInAmpComponent.h"

/** Amp panel 2: the controls of the amp views' model 2 (panel-local indices 0-8). */
class Amp2Component : public StandInAmpComponent
{
public:
    Amp2Component (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder, const juce::String& name);
    ~Amp2Component() override;

    /** The number of panel-local indices the panel binds. */
    static constexpr int localCount = 9;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp2Component)
};
