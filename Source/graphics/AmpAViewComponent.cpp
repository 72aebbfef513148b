#include "graphics/AmpAViewComponent.h"

#include "PluginProcessor/PluginProcessor.h"

AmpAViewComponent::AmpAViewComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse)
{
    modelSelector.setName ("ModelSelector");
    addChildComponent (modelSelector);
    setReferenceSize (1600, 900);
}

AmpAViewComponent::~AmpAViewComponent() = default;

void AmpAViewComponent::paint (juce::Graphics&)
{
    ++paintCount;
}

void AmpAViewComponent::onIdle()
{
    ++idleCount;
}
