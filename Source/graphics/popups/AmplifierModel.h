#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace Brannoch::Model
{

/** The six amplifier models of the amp slots, by number and by name ("Amp 1" is model 0, ... "Amp 6" model 5). */
struct Amplifier
{
    enum Value
    {
        Amp1 = 0,
        Amp2,
        Amp3,
        Amp4,
        Amp5,
        Amp6,
    };

    static constexpr int count = 6;

    /** The model named so, ignoring letter case; any other name, the empty one included, is model 0. */
    static Value fromName (const juce::String& name);

    /** "Amp 1" ... "Amp 6"; empty outside 0-5. */
    static juce::String getName (int value);

    /** The model's guide image, "Amp<n>Guide.png" of the skin archive "Amp <n>"; an invalid image outside 0-5 or
        when the archive lacks it. */
    static juce::Image getBackgroundImage (int value);

    /** One sentence naming the hardware the model is based on; empty outside 0-5. */
    static juce::String getDescription (int value);
};

} // namespace Brannoch::Model
