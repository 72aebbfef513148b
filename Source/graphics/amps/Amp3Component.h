#pragma once

#include "graphics/amps/StandInAmpComponent.h"

/** Amp panel 3: the controls of the amp views' model 3 (panel-local indices 0-17). */
class Amp3Component : public StandInAmpComponent
{
public:
    Amp3Component (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder, const juce::String& name);
    ~Amp3Component() override;

    /** The number of panel-local indices the panel binds. */
    static constexpr int localCount = 18;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp3Component)
};
