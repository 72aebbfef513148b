/*
 * Passes model number 4 and sixteen local indices to StandInAmpComponent, adding no behaviour of
 * its own.
 */
#include "graphics/amps/Amp4Component.h"

Amp4Component::Amp4Component (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binder,
                              const juce::String& name)
    : StandInAmpComponent (processorToUse, binder, name, 4, localCount)
{
}

Amp4Component::~Amp4Component() = default;
