/*
 * Ties the shared amp view to slot A; its last panel ends at 102 + 23 - 1 = 124.
 */
#include "graphics/AmpAViewComponent.h"

AmpAViewComponent::AmpAViewComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : BaseAmpViewComponent (processorToUse, TessivarAudioProcessor::Parameter::ampAModel, name)
{
    addAmpPanels (firstParameters);
}

AmpAViewComponent::~AmpAViewComponent() = default;
