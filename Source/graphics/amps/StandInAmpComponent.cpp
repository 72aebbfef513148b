/*
 * Fills an amp panel's place with one flat colour chosen by its number. It keeps the base class's
 * binder, test switch and destruction record, but its idle and resize handlers do nothing.
 */
#include "graphics/amps/StandInAmpComponent.h"

#include "PluginProcessor/PluginProcessor.h"

StandInAmpComponent::StandInAmpComponent (TessivarAudioProcessor& processorToUse,
                                          const Vantor::ParameterBinder& binderToCopy, const juce::String& name,
                                          int number, int localCount)
    : BaseAmpComponent (processorToUse, binderToCopy, name), panelNumber (number)
{
    throwWhenTestsAskFor (panelNumber);
    // Only the assertion reads localCount, and it compiles away in release builds, hence the
    // ignoreUnused below.
    jassert (binder.size() == localCount);
    juce::ignoreUnused (localCount);

    setReferenceSize (1600, 900);
    setVisible (false);
}

StandInAmpComponent::~StandInAmpComponent()
{
    destroyedPanelsForTests().push_back (panelNumber);
}

juce::Colour StandInAmpComponent::getStandInColour() const noexcept
{
    // Only red varies: panel 1 gives 40 and panel 6 gives 240. From 7 on the product would wrap in
    // 8 bits (280 becomes 24).
    return juce::Colour (static_cast<juce::uint8> (40 * panelNumber), static_cast<juce::uint8> (96),
                         static_cast<juce::uint8> (160));
}

void StandInAmpComponent::paint (juce::Graphics& g)
{
    g.fillAll (getStandInColour());
}

void StandInAmpComponent::onIdle() {}

void StandInAmpComponent::onResize() {}
