#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_gui_basics/widgets/AutoResizableLabel.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"
#include "vantor_gui_basics/widgets/TextButtonMidiAware.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

namespace Vantor
{
class ProgrammableComponent;
class TapTempoCalculator;
} // namespace Vantor

/** The delay stomp box: time (free or synced to the tempo), mix, feedback, filter and modulation knobs, the BPM sync
    button, the pre/post switch between its lamps, the footswitch under the power lamp, the TAP button and the two
    editable time read-outs (milliseconds in free mode, a note value in sync mode), over the "Delay" skin on a
    366 x 650 grid that scales with the panel's width. Every control is bound to one of the delay's processor
    parameters (5-15) and follows it on each idle tick; the panel keeps no state of its own. Message thread. */
class DelayComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    DelayComponent (TessivarAudioProcessor& processor, const juce::String& name);
    ~DelayComponent() override;

    void paint (juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    static constexpr int referenceWidth = 366;
    static constexpr int referenceHeight = 650;

    /** Where the TAP handler reads the time of a tap, in milliseconds: by default the monotonic clock that the tap
        calculator's own tap() reads. Tests put a clock of their own here. */
    using TapClock = long long (*)();
    static TapClock tapClock;

    /** The tap calculator that every delay panel of the process shares (history 3, longest interval 3000 ms, 2 to
        960 BPM), made at the first TAP click; null before. */
    static Vantor::TapTempoCalculator* getTapTempo() noexcept;

    /** The processor's first delay effect (the pre-amp delay of the left channel), read only: its "Delay Time"
        range and value. */
    const Vantor::ProgrammableComponent& getFirstDelayEffect() const noexcept;

    TessivarAudioProcessor& processor;

    FilmStripKnob delayTimeKnob;
    FilmStripKnob delayTempoKnob;
    FilmStripKnob mixKnob;
    FilmStripKnob feedbackKnob;
    FilmStripKnob hpfKnob;
    FilmStripKnob lpfKnob;
    FilmStripKnob modRateKnob;
    FilmStripKnob modDepthKnob;
    FilmStripToggleButton bpmSyncButton;
    FilmStripToggleButton positionSwitch;
    TextButtonMidiAware tapButton;
    AutoResizableLabel delayTimeMsLabel;
    AutoResizableLabel delayTimeBeatLabel;
    FilmStripToggleButton footswitch;
    FilmStripToggleButton powerLed;
    FilmStripToggleButton preLed;
    FilmStripToggleButton postLed;
    KnobListeningValueLabel mixValueLabel;
    KnobListeningValueLabel feedbackValueLabel;
    KnobListeningValueLabel hpfValueLabel;
    KnobListeningValueLabel lpfValueLabel;
    KnobListeningValueLabel modRateValueLabel;
    KnobListeningValueLabel modDepthValueLabel;

private:
    /** A TAP click: a tap at tapClock's time; a tap that completes a series sets the delay time to its rate. */
    void tapped();
    /** A committed edit of the millisecond read-out: one number sets the delay time, anything else is refused. */
    void millisecondsEdited();
    /** A committed edit of the note read-out: a note value's text (any letter case) selects it. */
    void noteValueEdited();

    /** Writes a normalised value to a processor parameter in one change gesture. */
    void writeParameter (int index, float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayComponent)
};
