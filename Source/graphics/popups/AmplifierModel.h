#pragma once

#include <juce_core/juce_core.h>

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
};

} // namespace Brannoch::Model
