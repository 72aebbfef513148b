#include "graphics/AmpAViewComponent.h"

#include "PluginProcessor/PluginProcessor.h"

AmpAViewComponent::AmpAViewComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      modelSelector (processorToUse, 1, TessivarAudioProcessor::Parameter::ampAModel)
{
    addChildComponent (modelSelector);
    modelSelector.addChangeListener (this);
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
    modelSelector.idle (false);
}

void AmpAViewComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    ++layoutCount;
    helper->setCenter (modelSelector, 1600 / 2, 900 / 2 + 100);
}

void AmpAViewComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &modelSelector)
        onResize();
}

void AmpAViewComponent::openModelSelector()
{
    modelSelector.setVisible (true);
    modelSelector.enterModalState (true, nullptr, false);
}
