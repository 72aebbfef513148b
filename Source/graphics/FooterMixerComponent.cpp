#include "graphics/FooterMixerComponent.h"

#include "PluginProcessor/PluginProcessor.h"

FooterMixerComponent::FooterMixerComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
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

FooterMixerComponent::~FooterMixerComponent() = default;

void FooterMixerComponent::paint (juce::Graphics&)
{
    ++paintCount;
}

void FooterMixerComponent::onIdle()
{
    ++idleCount;
    if (inputLevelListener.isShowing())
        inputLevelListener.idle (false);
    MidiSettingsComponent::idleMidiLearnAlert (*this, processor, midiSettings, midiLearnAlert);
}

void FooterMixerComponent::onResize()
{
    if (auto* helper = getResizeHelper())
    {
        helper->setCenter (inputLevelListener, helper->getReferenceWidth() / 2, helper->getReferenceHeight() / 2);
        helper->setCenter (midiSettings, helper->getReferenceWidth() / 2, helper->getReferenceHeight() / 2);
    }
}

void FooterMixerComponent::toggleInputLevelListener()
{
    inputLevelListener.setVisible (!inputLevelListener.isVisible());
}

void FooterMixerComponent::changeTunerVisibility()
{
    tunerVisible = !tunerVisible;
}

void FooterMixerComponent::toggleMidiSettings()
{
    midiSettings.setVisible (!midiSettings.isVisible());
}
