#include "vantor_gui_basics/widgets/SliderMidiAware.h"

#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"

int SliderMidiAware::defaultMouseDragSensitivity = 250;
juce::ModifierKeys SliderMidiAware::defaultValueEditorMenuModifierKeys{ juce::ModifierKeys::rightButtonModifier |
                                                                        juce::ModifierKeys::ctrlModifier };

SliderMidiAware::SliderMidiAware (juce::Slider::SliderStyle style, const juce::String& componentName)
    : juce::Slider (componentName)
{
    setSliderStyle (style);
    setSliderSnapsToMousePosition (false);
    setMouseDragSensitivity (defaultMouseDragSensitivity);
    setRange (0.0, 1.0, 0.0);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
    setPopupMenuEnabled (false);
}

SliderMidiAware::~SliderMidiAware() = default;

void SliderMidiAware::attachValueLabel (KnobListeningValueLabel* label,
                                        const Vantor::ParameterTextToValueMapper& mapper)
{
    if (label == nullptr)
        return;

    valueLabel = label;

    // Registered here first, so that a label that already followed this slider is still registered once after its
    // previous slider (this one) dropped it.
    addListener (label);
    if (label->slider != nullptr)
        label->slider->removeListener (label);
    label->slider = this;
    addListener (label);

    label->mapper = mapper;
    label->sliderValueChanged (this);
}

void SliderMidiAware::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    // The label's editor runs modally, and going modal sends this slider an exit: the label being typed into stays.
    if (valueLabel != nullptr && valueLabel->isVisible() && !valueLabel->isBeingEdited())
        valueLabel->setVisible (false);
}

void SliderMidiAware::mouseDown (const juce::MouseEvent& e)
{
    if (shouldShowConfigurationPopup (e.mods))
        return;
    if (e.mods.getRawFlags() == defaultValueEditorMenuModifierKeys.getRawFlags())
    {
        if (valueLabel != nullptr)
        {
            valueLabel->setVisible (true);
            valueLabel->showEditor();
        }
        return;
    }
    juce::Slider::mouseDown (e);
}

void SliderMidiAware::mouseDrag (const juce::MouseEvent& e)
{
    if (shouldShowConfigurationPopup (e.mods))
        return;
    juce::Slider::mouseDrag (e);
}

void SliderMidiAware::mouseUp (const juce::MouseEvent& e)
{
    if (shouldShowConfigurationPopup (e.mods))
    {
        showConfigurationPopup();
        return;
    }
    juce::Slider::mouseUp (e);
}

void SliderMidiAware::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    juce::Slider::mouseDoubleClick (e);
}

void SliderMidiAware::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // JUCE wraps each wheel step in a drag start and end, so the label's own drag handlers show and hide it in
    // there; showing it afterwards is what leaves it visible.
    juce::Slider::mouseWheelMove (e, wheel);
    if (valueLabel != nullptr && !valueLabel->isVisible())
        valueLabel->setVisible (true);
}
