#include "graphics/amps/Amp1Component.h"

Amp1Component::Amp1Component (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binder,
                              const juce::String& name)
    : BaseAmpComponent (processorToUse, binder, name, 1, localCount)
{
}

Amp1Component::~Amp1Component() = default;
