#include "graphics/pedals/PedalActions.h"

namespace PedalActions
{

void flipParameter (juce::AudioProcessor& processor, int parameterIndex)
{
    juce::AudioProcessorParameter& parameter = *processor.getParameters()[parameterIndex];
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.getValue() == 1.0f ? 0.0f : 1.0f);
    parameter.endChangeGesture();
}

std::function<void()> makeFlipAction (juce::AudioProcessor& processor, int parameterIndex)
{
    return [&processor, parameterIndex] { flipParameter (processor, parameterIndex); };
}

float limitedValue (float value) noexcept
{
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

float limitedValue (juce::AudioProcessor& processor, int parameterIndex)
{
    return limitedValue (processor.getParameters()[parameterIndex]->getValue());
}

bool isOn (juce::AudioProcessor& processor, int parameterIndex)
{
    return processor.getParameters()[parameterIndex]->getValue() >= 0.5f;
}

} // namespace PedalActions
