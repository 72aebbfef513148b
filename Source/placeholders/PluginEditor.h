#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TessivarAudioProcessor;

/** The main editor of a processor. While the editor is not built it has no child components and a fixed size of
    1200 x 800; its timer (started by whoever creates it) idles nothing. Message thread. */
class TessivarAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 800;

    explicit TessivarAudioProcessorEditor (TessivarAudioProcessor& processor);
    ~TessivarAudioProcessorEditor() override;

    void timerCallback() override;

    /** Shows the tuner popup when hidden, hides it when shown. */
    void changeTunerVisibility();

    bool isTunerVisible() const noexcept { return tunerVisible; }

private:
    bool tunerVisible = false;
};
