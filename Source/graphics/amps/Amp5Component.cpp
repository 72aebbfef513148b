#include "graphics/amps/Amp5Component.h"

Amp5Component::Amp5Component (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binder,
                              const juce::String& name)
    : BaseAmpComponent (processorToUse, binder, name, 5, localCount)
{
}

Amp5Component::~Amp5Component() = default;
