#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The pedal board view with the reverb, delay, distortion and fuzz panels.

    So far a screen that covers the editor's reference canvas of 1600 x 900 and draws nothing; it counts its idle
    passes and paints. Message thread. */
class PedalsViewComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    explicit PedalsViewComponent (TessivarAudioProcessor& processor, const juce::String& name = {});
    ~PedalsViewComponent() override;

    void paint (juce::Graphics& g) override;
    void onIdle() override;

    int getIdleCount() const noexcept { return idleCount; }
    int getPaintCount() const noexcept { return paintCount; }

    TessivarAudioProcessor& processor;

private:
    int idleCount = 0;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalsViewComponent)
};
