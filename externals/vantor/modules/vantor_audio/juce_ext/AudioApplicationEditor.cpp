/*
 * Wires sliders and buttons to host parameters and drives idle and layout hooks for editors
 * derived from the class. User input travels one way: a control's callback looks up its parameter
 * by index and sends the host a value from 0 to 1. Timer ticks go through idle, which decides
 * which hooks run. Layout starts in setReferenceSize, which must have run before any resize
 * reaches resized.
 */
#include "vantor_audio/juce_ext/AudioApplicationEditor.h"

#include <cassert>
#include <cmath>

namespace Vantor::juce_ext
{

namespace
{
bool onMessageThread()
{
    // Unlike a check through getInstance, this does not create a MessageManager when none exists;
    // it just yields false.
    return juce::MessageManager::existsAndIsCurrentThread();
}

/** The value's linear position in the slider's range, in single precision, clamped to 0..1, whatever skew the slider
    uses. An empty range (minimum = maximum) gives 0. */
float normalisedSliderValue (const juce::Slider& slider)
{
    const float value = static_cast<float> (slider.getValue());
    const float minimum = static_cast<float> (slider.getMinimum());
    const float maximum = static_cast<float> (slider.getMaximum());
    // Tested after the cast to float, since two close double bounds can become equal there.
    // Written as a negation, it also catches NaN bounds, and it keeps the conversion below from
    // dividing by zero.
    if (!(maximum > minimum))
        return 0.0f;
    const juce::NormalisableRange<float> range (minimum, maximum);
    // In a range of -60 to 0, a value of -15 gives 45 / 60 = 0.75.
    return range.convertTo0to1 (juce::jlimit (minimum, maximum, value));
}
} // namespace

AudioApplicationEditor::AudioApplicationEditor (AudioApplication& application, const juce::String& name)
    : juce::AudioProcessorEditor (application)
{
    setName (name);
}

AudioApplicationEditor::~AudioApplicationEditor()
{
    // Releases the helper, which was given this editor as its owner, before any member or base
    // class is torn down.
    resizeHelper = nullptr;
}

void AudioApplicationEditor::onSampleRateChange (float) {}
void AudioApplicationEditor::onBlockSizeChange (int) {}

void AudioApplicationEditor::addMakeVisibleAndListen (juce::Slider& slider, int zOrder)
{
    addAndMakeVisible (slider, zOrder);
    slider.addListener (this);
}

void AudioApplicationEditor::addMakeVisibleAndListen (juce::Button& button, int zOrder)
{
    addAndMakeVisible (button, zOrder);
    button.addListener (this);
}

void AudioApplicationEditor::addMakeVisibleAndListen (juce::ComboBox& comboBox, int zOrder)
{
    addAndMakeVisible (comboBox, zOrder);
    comboBox.addListener (this);
}

void AudioApplicationEditor::addMakeVisibleAndListen (juce::Slider* slider, int zOrder)
{
    // Needs a non-null pointer. Forwarding runs from pointer to reference here, the opposite of
    // addMakeVisibleAndBind, so an override that forwards the other way would recurse without end.
    addMakeVisibleAndListen (*slider, zOrder);
}

void AudioApplicationEditor::addMakeVisibleAndListen (juce::Button* button, int zOrder)
{
    addMakeVisibleAndListen (*button, zOrder);
}

void AudioApplicationEditor::addMakeVisibleAndListen (juce::ComboBox* comboBox, int zOrder)
{
    addMakeVisibleAndListen (*comboBox, zOrder);
}

void AudioApplicationEditor::addMakeVisibleAndBind (juce::Slider& slider, int parameterIndex, int zOrder)
{
    addMakeVisibleAndBind (&slider, parameterIndex, zOrder);
}

void AudioApplicationEditor::addMakeVisibleAndBind (juce::Button& button, int parameterIndex, int zOrder)
{
    addMakeVisibleAndBind (&button, parameterIndex, zOrder);
}

juce::AudioProcessorParameter& AudioApplicationEditor::parameterAt (int parameterIndex) const
{
    const auto& parameters = processor.getParameters();
    assert (parameterIndex >= 0 && parameterIndex < parameters.size());
    // getUnchecked does no range check of its own, so with 10 parameters only indices 0 to 9 may
    // arrive here.
    return *parameters.getUnchecked (parameterIndex);
}

void AudioApplicationEditor::addMakeVisibleAndBind (juce::Slider* slider, int parameterIndex, int zOrder)
{
    assert (onMessageThread());
    juce::AudioProcessorParameter& parameter = parameterAt (parameterIndex);

    // The reset value is worked out once, from the range at this moment, so set the slider's range
    // before binding. The value callback, by contrast, reads the range afresh on each change.
    const double minimum = slider->getMinimum();
    const double maximum = slider->getMaximum();
    const double defaultValue = static_cast<double> (parameter.getDefaultValue());
    // Inverse of normalisedSliderValue: with a range of -60 to 0 and a default of 0.25, the slider
    // returns to -45, which is sent back as 0.25.
    slider->setDoubleClickReturnValue (true, minimum + defaultValue * (maximum - minimum),
                                       juce::ModifierKeys::altModifier);

    addAndMakeVisible (slider, zOrder);

    slider->onDragStart = [this, parameterIndex]
    {
        assert (onMessageThread());
        parameterAt (parameterIndex).beginChangeGesture();
    };
    slider->onValueChange = [this, parameterIndex, slider]
    {
        assert (onMessageThread());
        // Clamping would let NaN through, because its comparisons with the limits are all false,
        // and the host would receive it.
        if (std::isnan (slider->getValue()))
            return;
        parameterAt (parameterIndex).setValueNotifyingHost (normalisedSliderValue (*slider));
    };
    slider->onDragEnd = [this, parameterIndex]
    {
        assert (onMessageThread());
        parameterAt (parameterIndex).endChangeGesture();
    };

    slider->setTitle (parameter.getName (72));
}

void AudioApplicationEditor::addMakeVisibleAndBind (juce::Button* button, int parameterIndex, int zOrder)
{
    assert (onMessageThread());
    juce::AudioProcessorParameter& parameter = parameterAt (parameterIndex);

    addAndMakeVisible (button, zOrder);

    button->onClick = [this, parameterIndex, button]
    {
        assert (onMessageThread());
        // A click has no drag start or end to open and close the gesture, so all three steps
        // happen here.
        parameterAt (parameterIndex).beginChangeGesture();
        parameterAt (parameterIndex).setValueNotifyingHost (button->getToggleState() ? 1.0f : 0.0f);
        parameterAt (parameterIndex).endChangeGesture();
    };

    button->setTitle (parameter.getName (72));
}

void AudioApplicationEditor::sliderValueChanged (juce::Slider*) {}
void AudioApplicationEditor::buttonClicked (juce::Button*) {}
void AudioApplicationEditor::comboBoxChanged (juce::ComboBox*) {}

void AudioApplicationEditor::setReferenceSize (int width, int height)
{
    assert (onMessageThread());
    if (resizeHelper)
        return;
    // The helper must exist before setSize, which calls resized synchronously when the size
    // changes, and resized asserts it.
    resizeHelper = new ResizeHelper (this, width, height);
    setSize (width, height);
}

void AudioApplicationEditor::onIdle() {}
void AudioApplicationEditor::onIdleHighestPriority() {}
void AudioApplicationEditor::onResize() {}
void AudioApplicationEditor::onVisibilityChanged() {}

void AudioApplicationEditor::timerCallback()
{
    idle (false);
}

void AudioApplicationEditor::idle (bool force)
{
    assert (onMessageThread());
    // Skipped passes leave idleCounter untouched, so the divider counts only passes that ran.
    if (!force && !isShowing())
        return;
    onIdleHighestPriority();
    ++idleCounter;
    // With idleDivider at 3, onIdle runs on passes 3, 6 and 9, while onIdleHighestPriority runs on
    // each. The divider must be positive, as 0 would divide by zero.
    if (idleCounter % static_cast<std::uint64_t> (idleDivider) == 0)
        onIdle();
}

void AudioApplicationEditor::resized()
{
    // Layout goes through the helper, which setReferenceSize makes: no editor may be sized before it.
    assert (resizeHelper);
    onResize();
}

void AudioApplicationEditor::visibilityChanged()
{
    // Calls onIdle directly, so neither the divider nor the counter is involved. isVisible is this
    // component's own flag, whereas idle asks isShowing, which also depends on the parents; onIdle
    // can therefore run here while a parent is still hidden.
    if (isVisible())
        onIdle();
    onVisibilityChanged();
}

} // namespace Vantor::juce_ext
