#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_components/binding/ParameterBinder.h"
#include "vantor_components/parameters/ParameterTextToValueMapper.h"
#include "vantor_gui_basics/controls/MidiConfigurableControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

class TessivarAudioProcessor;
class SliderMidiAware;
class KnobListeningValueLabel;

/** The base of the six amp panels (Amp1Component ... Amp6Component).

    A panel shows one amp model's front plate with its knobs, switches and lights, writes the processor's parameters
    when the player turns or clicks them and follows the processor on every idle tick. It knows its parameters only by
    panel-local indices (0 is always the model's "Status"); its own copy of the binder the amp view gives it turns a
    local index into the processor's parameter index, looked up at each use. Everything a panel does to the processor
    goes through the host parameters (getValue, getDefaultValue, setValueNotifyingHost and the change gestures) and
    the processor's MIDI learn requests.

    The protected helpers are the rules every panel shares: polling without notification (knobs clamped, toggles on
    from 0.5, the power-tube selection), one-gesture writes of switches, the reset to the JUCE defaults without
    gestures, the MIDI learn data of a control and the value labels' mapper. A local index the binder does not hold
    is a programming error (a debug assertion fires): its control is never bound, polled or written.

    Message thread only: construction, painting, layout, clicks and polling. */
class BaseAmpComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    /** The editor base on the processor with the component name; the binder is copied (all four of its maps). */
    BaseAmpComponent (TessivarAudioProcessor& processor, const Vantor::ParameterBinder& binder,
                      const juce::String& name);
    ~BaseAmpComponent() override;

    /** Every panel polls. */
    void onIdle() override = 0;

    /** A parameter value as a control shows it: limited to 0..1, a value that is not a number as 0. */
    static float clampedValue (float value) noexcept;

    /** Whether a switch or light shows on for the (clamped) value: from 0.5 on. */
    static bool isOn (float value) noexcept;

    /** The power tube of n that the (clamped) value selects: trunc(n x value), with n itself (a value of 1.0) taken
        as the last tube. */
    static int selectedTube (float value, int tubes) noexcept;

    /** The value labels' mapper: 0.0 to 10.0, linear, one decimal, no unit. */
    static Vantor::ParameterTextToValueMapper makeValueLabelMapper();

    /** The panel's own copy of the binder it was built with (for the tests). */
    Vantor::ParameterBinder& getBinder() noexcept { return binder; }

    /** The processor index the binder gives each panel-local index from 0 up to the binder's size (-1 where it has
        none), asked now (for the tests). */
    std::vector<int> getBoundParameters();

    /** The polls the panel has run: its idle passes and its polls on becoming visible (for the tests). */
    int getIdleCount() const noexcept { return static_cast<int> (idleCounter) + visibilityPolls; }

    /** The editor base's poll on becoming visible, counted. */
    void visibilityChanged() override;

    /** Test switch: while it holds n (1 .. 6), building panel n throws std::runtime_error. 0 turns it off. */
    static int throwingPanelForTests;

    /** Test hook: every panel appends its number here as it is destroyed. */
    static std::vector<int>& destroyedPanelsForTests();

protected:
    /** The processor index of a local index through the forward binding; -1 when the binder has none. */
    int parameterIndexOf (int local);

    /** The host parameter of a local index; null when the binder has none. */
    juce::AudioProcessorParameter* parameterOf (int local);

    /** getValue() of the local index's parameter, clamped (0 when the binder has none). */
    float valueOf (int local);

    /** Sets the knob from its parameter without notification: the clamped value spread over the knob's range in
        single precision. Never writes back. */
    void pollKnob (juce::Slider& knob, int local);

    /** Whether the local index's parameter shows on (from 0.5). */
    bool pollToggle (int local);

    /** The power tube (0 .. tubes - 1) that the local index's parameter selects. */
    int pollTubeSelection (int local, int tubes);

    /** A switch or light set without notification. */
    static void showToggle (juce::Button& button, bool on);

    /** The selected tube's controls on and disabled, the others off and enabled: first the toggle states of every
        switch, then of every light, then the enablement in the same order. A null entry is skipped (a tube with a
        light only). */
    static void showTubeSelection (std::span<juce::Button* const> switches, std::span<juce::Button* const> lights,
                                   int selected);
    static void showTubeSelection (std::initializer_list<juce::Button*> switches,
                                   std::initializer_list<juce::Button*> lights, int selected);

    /** A switch's write: begin gesture, the value, end gesture (one undo step). */
    void writeInOneGesture (int local, float value);

    /** Each local index's parameter, in the order given, set to its own getDefaultValue() without gestures (no undo
        step), also where it already holds it. */
    void resetToDefaults (std::span<const int> locals);
    void resetToDefaults (std::initializer_list<int> locals);

    /** The control's MIDI learn items: target the forward binding of the local index, 0.0 to 1.0, null data, no tap;
        the processor takes the requests, no preprocessor. */
    void offerMidiLearn (MidiConfigurableControl& control, int local);

    /** The panel constructors' test switch: throws std::runtime_error while throwingPanelForTests is the number. */
    static void throwWhenTestsAskFor (int panelNumber);

    /** The learn data offerMidiLearn gives a control for a processor index. */
    static MidiLearnRequest::Data midiLearnDataFor (int parameterIndex);

    /** addMakeVisibleAndBind of the knob with the forward binding of the local index. */
    void bindKnob (juce::Slider& knob, int local, int zOrder = -1);

    /** The label follows the knob with a fresh mapper of makeValueLabelMapper. */
    static void attachValueLabel (SliderMidiAware& knob, KnobListeningValueLabel& label);

    /** The panel's own copy of the binder (getForwardBinding is not const, so the copy is what the panel asks). */
    Vantor::ParameterBinder binder;

    /** The one audio processor. */
    TessivarAudioProcessor& processor;

private:
    int visibilityPolls = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseAmpComponent)
};
