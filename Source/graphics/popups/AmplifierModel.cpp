#include "graphics/popups/AmplifierModel.h"

namespace Brannoch::Model
{

Amplifier::Value Amplifier::fromName (const juce::String& name)
{
    static const juce::String modelNames[count] = { "Amp 1", "Amp 2", "Amp 3", "Amp 4", "Amp 5", "Amp 6" };
    for (int i = 0; i < count; ++i)
        if (name.compareIgnoreCase (modelNames[i]) == 0)
            return static_cast<Value> (i);
    return Amp1;
}

} // namespace Brannoch::Model
