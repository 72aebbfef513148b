#include "graphics/CabViewComponent.h"

#include "PluginProcessor/PluginProcessor.h"

CabViewComponent::CabViewComponent (TessivarAudioProcessor& processorToUse, int sideToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse), side (sideToUse)
{
    setReferenceSize (1600, 900);
}

CabViewComponent::~CabViewComponent() = default;

void CabViewComponent::paint (juce::Graphics&)
{
    ++paintCount;
}

void CabViewComponent::onIdle()
{
    ++idleCount;
}
