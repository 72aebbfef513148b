#pragma once

#include "graphics/amps/BaseAmpComponent.h"

/** Amp panel 6: the controls of the amp views' model 6 (panel-local indices 0-22). */
class Amp6Component : public BaseAmpComponent
{
public:
    Amp6Component (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder, const juce::String& name);
    ~Amp6Component() override;

    /** The number of panel-local indices the panel binds. */
    static constexpr int localCount = 23;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp6Component)
};
