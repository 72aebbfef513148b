#pragma once

#include "graphics/amps/StandInAmpComponent.h"

/** Amp panel 4: the controls of the amp views' model 4 (panel-local indices 0-15). */
class Amp4Component : public StandInAmpComponent
{
public:
    Amp4Component (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder, const juce::String& name);
    ~Amp4Component() override;

    /** The number of panel-local indices the panel binds. */
    static constexpr int localCount = 16;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp4Component)
};
