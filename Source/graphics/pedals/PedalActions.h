#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** What the pedal panels share of their controls' behaviour. Message thread. */
namespace PedalActions
{

/** Flips a two-state parameter of the processor in one change gesture: a value of exactly 1.0 becomes 0.0, any other
    value 1.0. The index must name one of the processor's parameters. */
void flipParameter (juce::AudioProcessor& processor, int parameterIndex);

/** The click action of a lamp that shows the opposite state of its parameter (a pre lamp lit for position 0): it
    flips the parameter with flipParameter instead of writing the lamp's own new state. */
std::function<void()> makeFlipAction (juce::AudioProcessor& processor, int parameterIndex);

/** A parameter value as a knob or switch shows it: limited to 0..1, NaN as 0 (the amp panels' rule). */
float limitedValue (float value) noexcept;

/** The processor parameter's value limited with limitedValue. */
float limitedValue (juce::AudioProcessor& processor, int parameterIndex);

/** Whether a two-state parameter is on: its value at 0.5 or above (never for NaN). */
bool isOn (juce::AudioProcessor& processor, int parameterIndex);

} // namespace PedalActions
