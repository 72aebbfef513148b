/*
 * Gives the editor its fixed size and flips a stored tuner flag; the timer callback does nothing.
 */
#include "placeholders/PluginEditor.h"

#include "PluginProcessor/PluginProcessor.h"

TessivarAudioProcessorEditor::TessivarAudioProcessorEditor (TessivarAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor)
{
    setSize (defaultWidth, defaultHeight);
}

TessivarAudioProcessorEditor::~TessivarAudioProcessorEditor()
{
    // The timer must not call into an editor that is being destroyed.
    stopTimer();
}

void TessivarAudioProcessorEditor::timerCallback() {}

void TessivarAudioProcessorEditor::changeTunerVisibility()
{
    tunerVisible = !tunerVisible;
}
