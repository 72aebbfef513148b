#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The cabinet view of one side (0 = A, 1 = B).

    So far a screen that covers the editor's reference canvas of 1600 x 900 and draws nothing; it counts its idle
    passes and paints. Message thread. */
class CabViewComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    CabViewComponent (TessivarAudioProcessor& processor, int side, const juce::String& name = {});
    ~CabViewComponent() override;

    void paint (juce::Graphics& g) override;
    void onIdle() override;

    int getSide() const noexcept { return side; }

    int getIdleCount() const noexcept { return idleCount; }
    int getPaintCount() const noexcept { return paintCount; }

    TessivarAudioProcessor& processor;

private:
    int side;
    int idleCount = 0;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabViewComponent)
};
