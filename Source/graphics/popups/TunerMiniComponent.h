#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_gui_basics/widgets/VectorSimpleTunerMeterV2.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The small read-only tuner a footer shows over its tuner-module button while the tuner popup is closed: the
    detected note name on a dark plate with a small pitch marker across its lower part. It writes nothing and lets
    every click through to what lies beneath. Idled by its footer while it shows; message thread only. */
class TunerMiniComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    explicit TunerMiniComponent (TessivarAudioProcessor& processor);
    ~TunerMiniComponent() override;

    /** Draws nothing: only the children draw. */
    void paint (juce::Graphics& g) override;
    /** The tuner state, one smoothed reading for the marker, the note name. */
    void onIdle() override;
    void onResize() override;

    static constexpr int referenceWidth = 72;
    static constexpr int referenceHeight = 104;

    TessivarAudioProcessor& processor;

    VectorSimpleTunerMeterV2 tunerMeter;
    juce::Label noteLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerMiniComponent)
};
