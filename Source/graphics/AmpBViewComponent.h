#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The amp B view: the second amplifier's panel, shown in mixer mode.

    So far a screen that covers the editor's reference canvas of 1600 x 900 and draws nothing; it counts its idle
    passes and paints. Message thread. */
class AmpBViewComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    explicit AmpBViewComponent (TessivarAudioProcessor& processor, const juce::String& name = {});
    ~AmpBViewComponent() override;

    void paint (juce::Graphics& g) override;
    void onIdle() override;

    int getIdleCount() const noexcept { return idleCount; }
    int getPaintCount() const noexcept { return paintCount; }

    TessivarAudioProcessor& processor;

    /** The amp model selector popup, hidden until it is opened. */
    juce::Component modelSelector;

private:
    int idleCount = 0;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpBViewComponent)
};
