#include "graphics/pedals/PedalsViewComponent.h"

#include "PluginProcessor/PluginProcessor.h"

PedalsViewComponent::PedalsViewComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse)
{
    setReferenceSize (1600, 900);
}

PedalsViewComponent::~PedalsViewComponent() = default;

void PedalsViewComponent::paint (juce::Graphics&)
{
    ++paintCount;
}

void PedalsViewComponent::onIdle()
{
    ++idleCount;
}
