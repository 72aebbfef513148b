#pragma once

#include "vantor_components/parameters/ParameterTextToValueMapper.h"
#include "vantor_gui_basics/controls/MidiConfigurableControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KnobListeningValueLabel;

/** A slider with a configuration menu (MIDI learn) and an optional value label.

    It starts with the defaults every panel relies on: range 0..1 without steps, no text box, no snapping to the
    pointer, the class-wide drag sensitivity, a return to 0.5 on a double-click or an Alt-click, and no JUCE popup menu.
    A press with the configuration keys opens the configuration menu on release instead of moving the slider; a press
    with the value-editor keys (right button and Ctrl) opens the attached label's text editor; a double-click with the
    right button is ignored; the wheel shows the label and leaving the slider hides it. Message thread only. */
class SliderMidiAware : public juce::Slider, public MidiConfigurableControl
{
public:
    /** The drag distance in pixels that covers the whole range. Set once at start-up, before any slider is built. */
    static int defaultMouseDragSensitivity;

    /** The exact modifiers of a press that opens the value label's editor: the right button with Ctrl (flags 0x22). */
    static juce::ModifierKeys defaultValueEditorMenuModifierKeys;

    SliderMidiAware (juce::Slider::SliderStyle style, const juce::String& componentName);
    ~SliderMidiAware() override;

    /** Makes the label follow this slider (exactly once, and no other slider), gives it a copy of the mapper and lets
        it show the current value at once. A null label changes nothing. The label is not owned. */
    void attachValueLabel (KnobListeningValueLabel* label, const Vantor::ParameterTextToValueMapper& mapper);

    KnobListeningValueLabel* getValueLabel() const noexcept { return valueLabel; }

    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    KnobListeningValueLabel* valueLabel = nullptr;
};
