/*
 * Shows the detected note and a pitch marker in a 72 x 104 panel that only reads from the
 * processor's tuner. The constructor sets up the two children, onIdle feeds them, and onResize
 * places them through the resize helper, doing nothing while there is none.
 */
#include "graphics/popups/TunerMiniComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/popups/TunerNoteClassNames.h"

TunerMiniComponent::TunerMiniComponent (TessivarAudioProcessor& processorToUse)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, "TunerMiniView"), processor (processorToUse),
      tunerMeter (RigloftLookAndFeel::getThemePrimaryColour(), 100, {})
{
    tunerMeter.setBackgroundColour (juce::Colours::transparentBlack);
    tunerMeter.setOutlineColour (juce::Colours::transparentBlack);

    noteLabel.setFont (juce::Font (RigloftLookAndFeel::Fonts::getLCDFont()).withHeight (18.0f));
    noteLabel.setJustificationType (juce::Justification::centred);
    noteLabel.setColour (juce::Label::backgroundColourId, RigloftLookAndFeel::getThemeBackgroundColourBrighter());
    // Lets a longer text such as "Error" be squeezed to half its width before it is cut short.
    noteLabel.setMinimumHorizontalScale (0.5f);

    setInterceptsMouseClicks (false, false);

    // The meter is added after the label so that it draws on top of the label's filled plate.
    addAndMakeVisible (noteLabel);
    addAndMakeVisible (tunerMeter);
    setReferenceSize (referenceWidth, referenceHeight);
}

TunerMiniComponent::~TunerMiniComponent() = default;

void TunerMiniComponent::paint (juce::Graphics&) {}

void TunerMiniComponent::onIdle()
{
    Vantor::GuitarTuner::State state;
    processor.tuner.getCurrentState (state);
    tunerMeter.setValue (static_cast<float> (processor.tuner.getCurrentPitchSmoothed()));
    noteLabel.setText (TunerNoteClassNames::get (state.noteClass), juce::dontSendNotification);
}

void TunerMiniComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    constexpr int w = referenceWidth;
    constexpr int h = referenceHeight;
    // 72 * 0.9 is 64.8, truncated to 64. The meter's centre below is 104 * 0.7, or 72, so it spans
    // 66 to 78 and stays inside the note plate, which spans 25 to 79.
    const int innerWidth = static_cast<int> (static_cast<float> (w) * 0.9f);
    tunerMeter.setSize (innerWidth, 12);
    helper->setCenter (tunerMeter, w / 2, static_cast<int> (static_cast<float> (h) * 0.7f));
    noteLabel.setSize (innerWidth, 54);
    helper->setCenter (noteLabel, w / 2, h / 2);
    helper->resizeLabelFont (noteLabel, 34.0f);
}
