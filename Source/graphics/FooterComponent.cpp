#include "graphics/FooterComponent.h"

#include "PluginProcessor/PluginProcessor.h"

FooterComponent::FooterComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      inputLevelListener (processorToUse), midiSettings (processorToUse)
{
    setInterceptsMouseClicks (false, true);
    addChildComponent (inputLevelListener);
    addChildComponent (midiSettings);
    // The learn notice goes on the desktop only while it shows.
    midiLearnAlert.removeFromDesktop();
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
    if (inputLevelListener.isShowing())
        inputLevelListener.idle (false);
    MidiSettingsComponent::idleMidiLearnAlert (*this, processor, midiSettings, midiLearnAlert);
}

void FooterComponent::onResize()
{
    if (auto* helper = getResizeHelper())
    {
        helper->setCenter (inputLevelListener, helper->getReferenceWidth() / 2, helper->getReferenceHeight() / 2);
        helper->setCenter (midiSettings, helper->getReferenceWidth() / 2, helper->getReferenceHeight() / 2);
    }
}

void FooterComponent::toggleInputLevelListener()
{
    inputLevelListener.setVisible (!inputLevelListener.isVisible());
}

void FooterComponent::changeTunerVisibility()
{
    tunerVisible = !tunerVisible;
}

void FooterComponent::toggleMidiSettings()
{
    midiSettings.setVisible (!midiSettings.isVisible());
}
