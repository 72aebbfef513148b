/*
 * Hosts the four pedal panels side by side and draws the shadow image behind them. The board lays
 * out only the panels' centres, and each panel arranges its own controls. Idle ticks arrive at the
 * board and are handed down, so a panel left out of onIdle would stop following its parameters.
 */
#include "graphics/pedals/PedalsViewComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/resources/BinaryResources.h"

PedalsViewComponent::PedalsViewComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      distortion (processorToUse, "Distortion View"), delay (processorToUse, "Delay View"),
      reverb (processorToUse, "Reverb View"), fuzz (processorToUse, "Fuzz View")
{
    // Each panel is added at the front, so the order of these calls decides the stacking and must
    // keep the fuzz last.
    addAndMakeVisible (distortion, -1);
    addAndMakeVisible (delay, -1);
    addAndMakeVisible (reverb, -1);
    addAndMakeVisible (fuzz, -1);

    // Last: the first layout records each panel's own reference size.
    setReferenceSize (referenceWidth, referenceHeight);
}

PedalsViewComponent::~PedalsViewComponent() = default;

void PedalsViewComponent::paint (juce::Graphics& g)
{
    const juce::Image shadow = BinaryResources::getImage ("BackgroundShadow.png");
    g.drawImage (shadow, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void PedalsViewComponent::onResize()
{
    const auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    // A quarter of the grid's width per pedal, all centred on the middle line.
    const float quarter = static_cast<float> (helper->getReferenceWidth()) * 0.25f;
    const float middle = static_cast<float> (helper->getReferenceHeight()) * 0.5f;
    // On the 1600 x 900 grid a quarter is 400 and the middle 450, which puts the centres at x =
    // 200, 600, 1000 and 1400. This left-to-right order differs from the stacking order.
    helper->setCenter (distortion, static_cast<int> (0.5f * quarter), static_cast<int> (middle));
    helper->setCenter (fuzz, static_cast<int> (1.5f * quarter), static_cast<int> (middle));
    helper->setCenter (delay, static_cast<int> (2.5f * quarter), static_cast<int> (middle));
    helper->setCenter (reverb, static_cast<int> (3.5f * quarter), static_cast<int> (middle));
}

void PedalsViewComponent::onIdle()
{
    distortion.idle (false);
    delay.idle (false);
    reverb.idle (false);
    fuzz.idle (false);
}
