#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The base of the popups a footer opens over the whole editor. While a popup shows it is modal (with the keyboard
    focus) and a translucent black layer, added to the popup's parent directly behind it, dims everything of the
    editor below; hiding the popup takes the layer away and ends the modal state.

    The layer takes the size of the outermost editor above the popup when the popup is shown: a resize of the editor
    while the popup shows does not follow until it is shown again. Without an editor above it the popup is modal
    without the layer. A popup that overrides onVisibilityChanged without calling this one is neither modal nor
    dimmed. Message thread only. */
class BasePopupComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    /** Paints its whole area black at half alpha; takes the clicks that land on it. */
    class BackgroundDimmer : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
    };

    /** Sets no reference size, bounds or visibility: the subclass sets its reference size at the end of its own
        constructor, and the owner places and shows the popup. */
    BasePopupComponent (TessivarAudioProcessor& processor, const juce::String& name);
    ~BasePopupComponent() override;

    /** Runs after the editor base's reaction to the change (which has already idled the popup once when it turned
        visible). */
    void onVisibilityChanged() override;

    BackgroundDimmer backgroundDimmer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasePopupComponent)
};
