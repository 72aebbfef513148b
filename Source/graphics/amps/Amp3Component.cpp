/*
 * Passes model number 3 and eighteen local indices to StandInAmpComponent, adding no behaviour of
 * its own.
 */
#include "graphics/amps/Amp3Component.h"

Amp3Component::Amp3Component (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binder,
                              const juce::String& name)
    : StandInAmpComponent (processorToUse, binder, name, 3, localCount)
{
}

Amp3Component::~Amp3Component() = default;
