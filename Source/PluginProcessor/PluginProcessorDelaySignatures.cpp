/*
 * Divides the 0 to 1 range into 21 equal steps, one per note-length text: a value gives its step's
 * index, an index the middle of its step.
 */
#include "PluginProcessor/PluginProcessor.h"

const juce::String* TessivarAudioProcessor::getDelaySignatures()
{
    static const juce::String signatures[21] = {
        "1/32 T", "1/32",  "1/32 D", "1/16 T", "1/16", "1/16 D", "1/8 T", "1/8", "1/8 D", "1/4 T", "1/4",
        "1/4 D",  "1/2 T", "1/2",    "1/2 D",  "1 T",  "1",      "1 D",   "2 T", "2",     "2 D",
    };
    return signatures;
}

int TessivarAudioProcessor::delaySignatureIndexForValue (float value) noexcept
{
    // Compared before the conversion, so that neither NaN nor a huge value ever reaches the float-to-int cast.
    const volatile float scaled = value * 21.0f;
    const float product = scaled;
    if (!(product > 0.0f))
        return 0;
    if (product >= 21.0f)
        return 20;
    return static_cast<int> (product);
}

float TessivarAudioProcessor::delaySignatureValue (int index) noexcept
{
    // Index 4 gives 4/21 + 1/42 = 0.214, and times 21 that is 4.5, which truncates back to 4.
    const volatile float product = static_cast<float> (index) * 0.0476190485f;
    return product + 0.0238095243f;
}
