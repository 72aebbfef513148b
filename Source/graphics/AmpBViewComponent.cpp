#include "graphics/AmpBViewComponent.h"

#include "PluginProcessor/PluginProcessor.h"

AmpBViewComponent::AmpBViewComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse)
{
    modelSelector.setName ("ModelSelector");
    addChildComponent (modelSelector);
    setReferenceSize (1600, 900);
}

AmpBViewComponent::~AmpBViewComponent() = default;

void AmpBViewComponent::paint (juce::Graphics&)
{
    ++paintCount;
}

void AmpBViewComponent::onIdle()
{
    ++idleCount;
}
