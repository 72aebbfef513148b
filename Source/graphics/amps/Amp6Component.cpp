#include "graphics/amps/Amp6Component.h"

Amp6Component::Amp6Component (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binder,
                              const juce::String& name)
    : BaseAmpComponent (processorToUse, binder, name, 6, localCount)
{
}

Amp6Component::~Amp6Component() = default;
