/*
 * Ties a popup's modal state and the dimming layer behind it to one visibility hook, so that
 * showing the popup sets up both and hiding it undoes both.
 */
#include "graphics/popups/BasePopupComponent.h"

#include "PluginProcessor/PluginProcessor.h"

void BasePopupComponent::BackgroundDimmer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.5f));
}

BasePopupComponent::BasePopupComponent (TessivarAudioProcessor& processor, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processor, name)
{
}

// The dimmer, a member, leaves its parent by itself when it goes.
BasePopupComponent::~BasePopupComponent() = default;

void BasePopupComponent::onVisibilityChanged()
{
    if (!isShowing())
    {
        // The layer has no parent if the popup was shown without an editor above it.
        if (auto* parent = backgroundDimmer.getParentComponent())
            parent->removeChildComponent (&backgroundDimmer);
        exitModalState (0);
        return;
    }

    // No callback and no automatic deletion: the popup stays with its owner.
    enterModalState (true, nullptr, false);

    auto* parent = getParentComponent();
    juce::AudioProcessorEditor* outermost = nullptr;
    for (auto* ancestor = parent; ancestor != nullptr; ancestor = ancestor->getParentComponent())
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (ancestor))
            outermost = editor;
    if (outermost == nullptr)
        return;

    // Goes on top of all siblings first; toBehind then moves it just under the popup.
    parent->addAndMakeVisible (backgroundDimmer, -1);
    const int width = outermost->getWidth();
    const int height = outermost->getHeight();
    backgroundDimmer.setSize (width, height);
    // Centring at half the size puts the layer's corner at the parent's origin.
    backgroundDimmer.setCentrePosition (width / 2, height / 2);
    backgroundDimmer.toBehind (this);
}
