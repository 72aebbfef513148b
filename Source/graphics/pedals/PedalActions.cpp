/*
 * Reads and flips processor parameters by their position in getParameters(). The limits and the
 * on/off threshold come from BaseAmpComponent, so pedals and amps judge a value alike.
 */
#include "graphics/pedals/PedalActions.h"

#include "graphics/amps/BaseAmpComponent.h"

namespace PedalActions
{

void flipParameter (juce::AudioProcessor& processor, int parameterIndex)
{
    juce::AudioProcessorParameter& parameter = *processor.getParameters()[parameterIndex];
    // The begin and end calls must stay paired around the write, so that a host records it as one
    // edit.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.getValue() == 1.0f ? 0.0f : 1.0f);
    parameter.endChangeGesture();
}

std::function<void()> makeFlipAction (juce::AudioProcessor& processor, int parameterIndex)
{
    // The processor is captured by reference and must outlive the returned action.
    return [&processor, parameterIndex] { flipParameter (processor, parameterIndex); };
}

float limitedValue (float value) noexcept
{
    // The rule every panel polls with.
    return BaseAmpComponent::clampedValue (value);
}

float limitedValue (juce::AudioProcessor& processor, int parameterIndex)
{
    return limitedValue (processor.getParameters()[parameterIndex]->getValue());
}

bool isOn (juce::AudioProcessor& processor, int parameterIndex)
{
    return BaseAmpComponent::isOn (processor.getParameters()[parameterIndex]->getValue());
}

} // namespace PedalActions
