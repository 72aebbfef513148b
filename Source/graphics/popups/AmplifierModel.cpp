/*
 * Supplies the name, guide image and description of an amplifier model from its number, and turns
 * a name back into a number. The three lookups by number test it with isModel first and return an
 * empty result when it is out of range.
 */
#include "graphics/popups/AmplifierModel.h"

#include "graphics/resources/BinaryResources.h"

namespace Brannoch::Model
{
namespace
{
struct ModelText
{
    const char* firstPiece;
    const char* secondPiece;
};

// Indexed by model number, so the rows must keep the order of the Value enum.
const ModelText modelTexts[Amplifier::count] = {
    { "This model is based on a Peavey", " 5150 II" },
    { "This model is based on a Bogner", " Uberschall" },
    { "This model is based on a 1974 Mesa Boogie", " Triple Crown" },
    { "This model is based on a Diezel", " VH4" },
    { "This model is based on an Ampeg", " SVT" },
    { "This model is based on a Driftwood", " Purple Nightmare" },
};

bool isModel (int value)
{
    return value >= 0 && value < Amplifier::count;
}
} // namespace

juce::String Amplifier::getName (int value)
{
    return isModel (value) ? "Amp " + juce::String (value + 1) : juce::String();
}

juce::Image Amplifier::getBackgroundImage (int value)
{
    if (!isModel (value))
        return {};
    // Numbers shown to the user start at 1: model 2 reads "Amp3Guide.png" from "Amp 3".
    return BinaryResources::getImage ("Amp " + juce::String (value + 1), "Amp" + juce::String (value + 1) + "Guide.png");
}

juce::String Amplifier::getDescription (int value)
{
    if (!isModel (value))
        return {};
    const ModelText& text = modelTexts[value];
    return juce::String (text.firstPiece) + juce::String::charToString (juce::juce_wchar (0x00a9)) + text.secondPiece +
           juce::String::charToString (juce::juce_wchar (0x2122)) + " amplifier.";
}

Amplifier::Value Amplifier::fromName (const juce::String& name)
{
    // Must match what getName builds, or names would no longer convert back.
    static const juce::String modelNames[count] = { "Amp 1", "Amp 2", "Amp 3", "Amp 4", "Amp 5", "Amp 6" };
    for (int i = 0; i < count; ++i)
        if (name.compareIgnoreCase (modelNames[i]) == 0)
            return static_cast<Value> (i);
    return Amp1;
}

} // namespace Brannoch::Model
