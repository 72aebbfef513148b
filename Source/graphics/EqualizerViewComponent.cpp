#include "graphics/EqualizerViewComponent.h"

#include "PluginProcessor/PluginProcessor.h"

EqualizerViewComponent::EqualizerViewComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse)
{
    setReferenceSize (1600, 900);
}

EqualizerViewComponent::~EqualizerViewComponent() = default;

void EqualizerViewComponent::paint (juce::Graphics&)
{
    ++paintCount;
}

void EqualizerViewComponent::onIdle()
{
    ++idleCount;
}
