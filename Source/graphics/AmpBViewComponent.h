#pragma once

#include "graphics/popups/ModelSelectorComponent.h"
#include "vantor_audio/juce_ext/AudioApplicationEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The amp B view: the second amplifier's panel, shown in mixer mode.

    So far a screen that covers the editor's reference canvas of 1600 x 900 and draws nothing; it counts its idle
    passes, paints and layouts. It owns the slot's amp model selector. Message thread. */
class AmpBViewComponent : public Vantor::juce_ext::AudioApplicationEditor, public juce::ChangeListener
{
public:
    explicit AmpBViewComponent (TessivarAudioProcessor& processor, const juce::String& name = {});
    ~AmpBViewComponent() override;

    void paint (juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;
    /** The selector closed: the view lays itself out again. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** What the view's model button does: shows the selector and makes it modal with the keyboard focus. */
    void openModelSelector();

    int getIdleCount() const noexcept { return idleCount; }
    int getPaintCount() const noexcept { return paintCount; }
    int getLayoutCount() const noexcept { return layoutCount; }

    TessivarAudioProcessor& processor;

    /** The amp model selector of this slot (parameter 30), hidden until it is opened. */
    ModelSelectorComponent modelSelector;

private:
    int idleCount = 0;
    int paintCount = 0;
    int layoutCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpBViewComponent)
};
