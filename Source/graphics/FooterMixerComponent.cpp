#include "graphics/FooterMixerComponent.h"

#include "PluginProcessor/PluginProcessor.h"

FooterMixerComponent::FooterMixerComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse)
{
    setInterceptsMouseClicks (false, true);
    setReferenceSize (1600, 900);
}

FooterMixerComponent::~FooterMixerComponent() = default;

void FooterMixerComponent::paint (juce::Graphics&)
{
    ++paintCount;
}

void FooterMixerComponent::onIdle()
{
    ++idleCount;
}

void FooterMixerComponent::changeTunerVisibility()
{
    tunerVisible = !tunerVisible;
}
