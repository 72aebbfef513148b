/*
 * Passes model number 2 and nine local indices to StandInAmpComponent, adding no behaviour of its
 * own.
 */
#include "graphics/amps/Amp2Component.h"

Amp2Component::Amp2Component (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binder,
                              const juce::String& name)
    : StandInAmpComponent (processorToUse, binder, name, 2, localCount)
{
}

Amp2Component::~Amp2Component() = default;
