/*
 * Turns a knob's value into text and typed text back into a knob value, with the mapper working on
 * a 0..1 position in both directions. A drag start shows the label, value changes refresh it and
 * the drag end hides it. Typing starts in createEditorComponent; the return key hands the parsed
 * position to the knob, and return, escape and focus loss each end in closeEditorAndHide.
 */
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"

#include "vantor_audio/juce_ext/JuceStrings.h"

KnobListeningValueLabel::KnobListeningValueLabel (juce::Slider* knob)
    : juce::Label (juce::String(), juce::String()), mapper (0.0f, 1.0f, Vantor::linearScale, 2, Vantor::String::empty)
{
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::backgroundColourId, findColour (juce::Slider::textBoxBackgroundColourId, false));
    setColour (juce::Label::outlineColourId, findColour (juce::Slider::textBoxOutlineColourId, false));
    setColour (juce::Label::textColourId, findColour (juce::Slider::textBoxTextColourId, false));
    setSize (48, 20);
    setMinimumHorizontalScale (0.5f);
    setEditable (true, false, false);
    if (knob != nullptr)
    {
        slider = knob;
        knob->addListener (this);
    }
    // Covers the cases where JUCE closes the editor itself, without passing through
    // closeEditorAndHide.
    onEditorHide = [this] { setVisible (false); };
}

KnobListeningValueLabel::~KnobListeningValueLabel() = default;

float KnobListeningValueLabel::getNormalisedPosition (const juce::Slider& knob)
{
    const float value = static_cast<float> (knob.getValue());
    const float minimum = static_cast<float> (knob.getMinimum());
    const float maximum = static_cast<float> (knob.getMaximum());
    // On a range of -12..12, a value of 6 gives 18 / 24 = 0.75.
    const float position = (value - minimum) / (maximum - minimum);
    if (!(position > 0.0f)) // below 0, or no number for an empty range
        return 0.0f;
    return position > 1.0f ? 1.0f : position;
}

void KnobListeningValueLabel::sliderValueChanged (juce::Slider* knob)
{
    if (knob == nullptr)
        return;
    setText (Vantor::juce_ext::toJuceString (mapper.getFullTextValueFor (getNormalisedPosition (*knob))),
             juce::dontSendNotification);
}

void KnobListeningValueLabel::sliderDragStarted (juce::Slider* knob)
{
    setVisible (true);
    // Rewrites the text even before the value moves, because an abandoned edit leaves the bare
    // number without its unit.
    sliderValueChanged (knob);
}

void KnobListeningValueLabel::sliderDragEnded (juce::Slider*)
{
    setVisible (false);
}

juce::TextEditor* KnobListeningValueLabel::createEditorComponent()
{
    // JUCE fills the new editor from the label's own text after this method returns, so the bare
    // number has to be in the label by then.
    if (slider != nullptr)
        setText (Vantor::juce_ext::toJuceString (mapper.getValueAsStringFor (getNormalisedPosition (*slider))),
                 juce::dontSendNotification);
    juce::TextEditor* const editor = juce::Label::createEditorComponent();
    editor->setJustification (juce::Justification::centred);
    return editor;
}

void KnobListeningValueLabel::textEditorTextChanged (juce::TextEditor&)
{
    // Typing alone commits nothing.
}

void KnobListeningValueLabel::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (slider != nullptr)
    {
        // Copied out first: the synchronous setValue can reach setText, which closes this editor.
        const juce::String text = editor.getText();
        float position = -1.0f;
        // A decimal comma is accepted, so "0,5" is read as "0.5"; empty or unreadable text leaves
        // the knob where it is.
        if (text.isNotEmpty() &&
            mapper.getNormalizedValueFromString (Vantor::juce_ext::fromJuceString (text.replace (",", ".")), position))
        {
            const float minimum = static_cast<float> (slider->getMinimum());
            const float maximum = static_cast<float> (slider->getMaximum());
            // The inverse of getNormalisedPosition: 0.75 on -12..12 gives -12 + 24 * 0.75 = 6.
            slider->setValue (static_cast<double> (minimum + (maximum - minimum) * position),
                              juce::sendNotificationSync);
        }
    }
    closeEditorAndHide();
}

void KnobListeningValueLabel::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    closeEditorAndHide();
}

void KnobListeningValueLabel::textEditorFocusLost (juce::TextEditor&)
{
    closeEditorAndHide();
}

void KnobListeningValueLabel::closeEditorAndHide()
{
    hideEditor (true);
    setVisible (false);
}
