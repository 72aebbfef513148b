#include "graphics/FooterComponent.h"

#include "PluginProcessor/PluginProcessor.h"

FooterComponent::FooterComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse)
{
    setInterceptsMouseClicks (false, true);
    setReferenceSize (1600, 900);
}

FooterComponent::~FooterComponent() = default;

void FooterComponent::paint (juce::Graphics&)
{
    ++paintCount;
}

void FooterComponent::onIdle()
{
    ++idleCount;
}

void FooterComponent::changeTunerVisibility()
{
    tunerVisible = !tunerVisible;
}
