#include "graphics/CabinetMicPositionerComponent.h"

#include "PluginProcessor/PluginProcessor.h"

CabinetMicPositionerComponent::CabinetMicPositionerComponent (TessivarAudioProcessor& processorToUse,
                                                              const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse)
{
    setInterceptsMouseClicks (false, false);
    setReferenceSize (400, 400);
}

CabinetMicPositionerComponent::~CabinetMicPositionerComponent() = default;

void CabinetMicPositionerComponent::registerParameterBinding (int parameterIndex, int localIndex)
{
    if (localIndex >= 0 && localIndex < numBindings)
        bindings[localIndex] = parameterIndex;
}

int CabinetMicPositionerComponent::getParameterBinding (int localIndex) const noexcept
{
    return localIndex >= 0 && localIndex < numBindings ? bindings[localIndex] : -1;
}

void CabinetMicPositionerComponent::addMicPositionListener (MicPositionListener* listener)
{
    if (listener != nullptr)
        listeners.addIfMissing (listener);
}

void CabinetMicPositionerComponent::notifyMicPositionChanged()
{
    for (MicPositionListener* listener : listeners)
        listener->onMicPositionChanged (this);
}

void CabinetMicPositionerComponent::notifyMicDraggingStarted()
{
    for (MicPositionListener* listener : listeners)
        listener->onMicDraggingStarted (this);
}

void CabinetMicPositionerComponent::notifyMicDraggingEnded()
{
    for (MicPositionListener* listener : listeners)
        listener->onMicDraggingEnded (this);
}
