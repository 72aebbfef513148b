#include "graphics/amps/BaseAmpComponent.h"

#include "PluginProcessor/PluginProcessor.h"

#include <stdexcept>

int BaseAmpComponent::throwingPanelForTests = 0;

std::vector<int>& BaseAmpComponent::destroyedPanelsForTests()
{
    static std::vector<int> destroyed;
    return destroyed;
}

BaseAmpComponent::BaseAmpComponent (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binderToCopy,
                                    const juce::String& name, int number, int localCount)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      binder (binderToCopy), panelNumber (number)
{
    if (throwingPanelForTests == panelNumber)
        throw std::runtime_error ("amp panel " + std::to_string (panelNumber) + " refused to build (test switch)");

    setName (name);
    boundParameters.reserve (static_cast<std::size_t> (localCount));
    for (int local = 0; local < localCount; ++local)
        boundParameters.push_back (binder.getForwardBinding (local, -1));

    setReferenceSize (1600, 900);
    setVisible (false);
}

BaseAmpComponent::~BaseAmpComponent()
{
    destroyedPanelsForTests().push_back (panelNumber);
}

juce::Colour BaseAmpComponent::getStandInColour() const noexcept
{
    return juce::Colour (static_cast<juce::uint8> (40 * panelNumber), static_cast<juce::uint8> (96),
                         static_cast<juce::uint8> (160));
}

void BaseAmpComponent::paint (juce::Graphics& g)
{
    g.fillAll (getStandInColour());
}

void BaseAmpComponent::onIdle()
{
    ++idleCount;
}

void BaseAmpComponent::onResize() {}
