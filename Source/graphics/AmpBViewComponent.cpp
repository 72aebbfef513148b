/*
 * Ties the shared amp view to slot B; its last panel ends at 189 + 23 - 1 = 211.
 */
#include "graphics/AmpBViewComponent.h"

AmpBViewComponent::AmpBViewComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : BaseAmpViewComponent (processorToUse, TessivarAudioProcessor::Parameter::ampBModel, name)
{
    addAmpPanels (firstParameters);
}

AmpBViewComponent::~AmpBViewComponent() = default;
