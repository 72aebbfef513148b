#include "graphics/AmpBViewComponent.h"

#include "PluginProcessor/PluginProcessor.h"

AmpBViewComponent::AmpBViewComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      modelSelector (processorToUse, 1, TessivarAudioProcessor::Parameter::ampBModel)
{
    addChildComponent (modelSelector);
    modelSelector.addChangeListener (this);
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
    modelSelector.idle (false);
}

void AmpBViewComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    ++layoutCount;
    helper->setCenter (modelSelector, 1600 / 2, 900 / 2 + 100);
}

void AmpBViewComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &modelSelector)
        onResize();
}

void AmpBViewComponent::openModelSelector()
{
    modelSelector.setVisible (true);
    modelSelector.enterModalState (true, nullptr, false);
}
