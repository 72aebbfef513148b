#pragma once

#include "graphics/amps/BaseAmpComponent.h"

/** Amp panel 5: the controls of the amp views' model 5 (panel-local indices 0-10). */
class Amp5Component : public BaseAmpComponent
{
public:
    Amp5Component (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder, const juce::String& name);
    ~Amp5Component() override;

    /** The number of panel-local indices the panel binds. */
    static constexpr int localCount = 11;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp5Component)
};
