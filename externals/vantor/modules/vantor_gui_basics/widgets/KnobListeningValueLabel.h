#pragma once

#include "vantor_components/parameters/ParameterTextToValueMapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The value read-out of one knob: hidden while the knob is idle, it shows the knob's value as text (number and unit,
    through its mapper) while the knob is dragged or wheeled, and takes a typed value in its text editor (opened by a
    click on it or by the knob's value-editor click). A typed value moves the knob with a synchronous notification and
    no drag, so it reaches a bound parameter through the knob's value callback alone.

    The owner adds it as a hidden child and attaches it with SliderMidiAware::attachValueLabel. It never unregisters
    from its knob: the owner destroys the two together. Message thread only. */
class KnobListeningValueLabel : public juce::Label, public juce::Slider::Listener
{
public:
    /** 48 x 20, centred text, the slider text-box colours of the look and feel, editable on a single click, hidden;
        listens to the knob when one is given. Until a mapper is attached it reads the knob's position 0..1 with two
        decimals. */
    explicit KnobListeningValueLabel (juce::Slider* knob = nullptr);
    ~KnobListeningValueLabel() override;

    /** The knob's position, (value - minimum) / (maximum - minimum) in single precision, limited to 0..1 (0 for an
        empty range). */
    static float getNormalisedPosition (const juce::Slider& knob);

    juce::Slider* getSlider() const noexcept { return slider; }
    const Vantor::ParameterTextToValueMapper& getMapper() const noexcept { return mapper; }

    void sliderValueChanged (juce::Slider* knob) override;
    void sliderDragStarted (juce::Slider* knob) override;
    void sliderDragEnded (juce::Slider* knob) override;

    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;

protected:
    /** The label's editor, centred, opened with the bare number (no unit) of the knob's value. */
    juce::TextEditor* createEditorComponent() override;

private:
    friend class SliderMidiAware;

    /** Closes the editor without taking its text and hides the label. */
    void closeEditorAndHide();

    juce::Slider* slider = nullptr;
    Vantor::ParameterTextToValueMapper mapper;
};
