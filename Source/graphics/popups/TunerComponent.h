#pragma once

#include "graphics/popups/BasePopupComponent.h"
#include "vantor_gui_basics/widgets/FilmStripIconButton.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/IconButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"
#include "vantor_gui_basics/widgets/VectorSimpleTunerMeterV2.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The tuner popup: the detected note name, a pitch marker over a -50..+50 cent scale, the mute switch, the
    sensitivity knob and the reference frequency. Its controls stand for the session values "TunerMute",
    "TunerSensitivity" and "TunerFrequency", which the processor applies to its tuner; every shown value is read back
    from the tuner or the session on each tick. Built hidden by each footer, idled by it while it shows; only the close
    button and Escape hide it from inside. Message thread only. */
class TunerComponent : public BasePopupComponent
{
public:
    explicit TunerComponent (TessivarAudioProcessor& processor);
    ~TunerComponent() override;

    /** The skin image "TunerView.png" stretched over the whole popup. */
    void paint (juce::Graphics& g) override;
    /** State, first smoothed reading (meter), note, knob, mute, reference text, second reading (description). */
    void onIdle() override;
    void onResize() override;

    /** The accessible deviation text of a smoothed position p in 0..1 (0.5 on the note, the ends at -50 and +50
        cents): "In tune" within 2 cents, else "<n> cents sharp" or "<n> cents flat"; cents rounded, halves away from
        zero. */
    static juce::String describeDeviation (double position);

    /** The typed reference frequency applied: one number (leading blanks allowed, nothing after it) is clamped to
        200..600 Hz and stored as "TunerFrequency"; anything else stores nothing. The field then shows the tuner's
        calibration in whole Hz and gives the focus away. */
    void applyReferenceEntry();

    static constexpr int referenceWidth = 1000;
    static constexpr int referenceHeight = 331;

    TessivarAudioProcessor& processor;

    juce::Label titleLabel;
    IconButton closeButton;
    VectorSimpleTunerMeterV2 tunerMeter;
    juce::Label sharpEndLabel;
    juce::Label flatEndLabel;
    juce::Label muteLabel;
    juce::Label sensitivityLabel;
    juce::Label noteLabel;
    juce::Label referenceLabel;
    juce::TextEditor referenceEditor;
    FilmStripIconButton muteButton;
    FilmStripKnob sensitivityKnob;
    KnobListeningValueLabel sensitivityValueLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerComponent)
};
