#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_core/containers/Array.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The microphone position pad of one cabinet slot: it drives up to four processor parameters (local index 0 X, 1 Y,
    2 distance, 3 angle) and tells its listeners when the microphone moves and when a drag on it begins and ends.

    So far it holds its bindings and its listeners only: it draws nothing and takes no mouse input. Message thread. */
class CabinetMicPositionerComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    /** Told about the pad's microphone; each call names the pad that makes it. */
    class MicPositionListener
    {
    public:
        /** The pad's parameters already hold their new values. */
        virtual void onMicPositionChanged (CabinetMicPositionerComponent* positioner) = 0;
        virtual void onMicDraggingStarted (CabinetMicPositionerComponent* positioner) = 0;
        virtual void onMicDraggingEnded (CabinetMicPositionerComponent* positioner) = 0;
    };

    /** Local indices of the four bindings. */
    enum Binding : int
    {
        bindingX = 0,
        bindingY = 1,
        bindingDistance = 2,
        bindingAngle = 3,
        numBindings = 4
    };

    /** A 400 x 400 reference size. */
    CabinetMicPositionerComponent (TessivarAudioProcessor& processor, const juce::String& name);
    ~CabinetMicPositionerComponent() override;

    /** Binds a processor parameter to one of the four local indices (others are ignored). */
    void registerParameterBinding (int parameterIndex, int localIndex);

    /** The processor parameter bound to a local index, or -1. */
    int getParameterBinding (int localIndex) const noexcept;

    /** Adds the listener unless it is already there; listeners are called in the order of adding. */
    void addMicPositionListener (MicPositionListener* listener);

    int getNumMicPositionListeners() const noexcept { return listeners.getSize(); }

    /** Each listener's onMicPositionChanged, onMicDraggingStarted or onMicDraggingEnded, in the order of adding. */
    void notifyMicPositionChanged();
    void notifyMicDraggingStarted();
    void notifyMicDraggingEnded();

    TessivarAudioProcessor& processor;

private:
    int bindings[numBindings] = { -1, -1, -1, -1 };
    Vantor::Array<MicPositionListener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabinetMicPositionerComponent)
};
