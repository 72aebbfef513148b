#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_components/binding/ParameterBinder.h"
#include "vantor_core/containers/Set.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The microphone drawn on a cabinet's speaker: a 45-frame film strip of "KnobMicrophone.png", frame k showing the
    microphone turned k/44 of its angle range. Display only: neither the pointer nor its knob takes mouse clicks. */
class PointerComponent : public juce::Component
{
public:
    /** 128 x 128, named "PointerComponent" by its owner. */
    explicit PointerComponent (const juce::String& name);

    /** The knob fills the pointer. */
    void resized() override;

    FilmStripKnob knob;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PointerComponent)
};

/** The microphone position pad of one cabinet slot, 400 x 400 reference units. The microphone (the pointer) sits in a
    circle of radius 160 around the pad's centre and is dragged there with the left button (X and Y); a vertical drag
    with the left button and the control key changes its distance (the pointer grows from 64 to 96 units), one with the
    right button its angle (the frame shown). A right-click or control-click on the pointer offers MIDI learn of X and
    Y. Each value written is one change gesture of its parameter; the pointer follows the parameters on the idle pass
    only, so changes from presets, MIDI or undo show the same way.

    Four roles are bound to processor parameters: 0 X, 1 Y (both 0..1, Y growing downwards), 2 distance, 3 angle.
    Message thread. */
class CabinetMicPositionerComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    /** Told about the pad's microphone; each call names the pad that makes it. It has no virtual destructor: the pad
        never deletes a listener, and a listener outlives the pads it listens to. */
    class MicPositionListener
    {
    public:
        /** The pad has just written one or more of its parameters from the mouse; they hold their new values. */
        virtual void onMicPositionChanged (CabinetMicPositionerComponent* positioner) = 0;
        /** A press landed on the pointer. */
        virtual void onMicDraggingStarted (CabinetMicPositionerComponent* positioner) = 0;
        /** The mouse was released, wherever it had been pressed. */
        virtual void onMicDraggingEnded (CabinetMicPositionerComponent* positioner) = 0;
    };

    /** The roles a processor parameter can be bound to. */
    enum Binding : int
    {
        bindingX = 0,
        bindingY = 1,
        bindingDistance = 2,
        bindingAngle = 3,
        numBindings = 4
    };

    /** A 400 x 400 pad with the pointer at its centre. */
    CabinetMicPositionerComponent (TessivarAudioProcessor& processor, const juce::String& name);
    ~CabinetMicPositionerComponent() override;

    /** Binds a processor parameter to a role. The owner binds all four roles right after construction: only the
        layout copes with unbound roles. */
    void registerParameterBinding (int parameterIndex, int role);

    /** The processor parameter bound to a role, or -1. */
    int getParameterBinding (int role);

    /** Adds the listener unless it is already there; listeners are called in the order of adding. */
    void addMicPositionListener (MicPositionListener* listener);

    int getNumMicPositionListeners() const noexcept { return listeners.getSize(); }

    /** Each listener's onMicPositionChanged, onMicDraggingStarted or onMicDraggingEnded, in the order of adding. */
    void notifyMicPositionChanged();
    void notifyMicDraggingStarted();
    void notifyMicDraggingEnded();

    /** Draws nothing: the owner draws the cabinet, the pointer draws itself. */
    void paint (juce::Graphics& g) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** Places the pointer from X and Y (0.5 for an unbound role). */
    void onResize() override;
    /** Moves and scales the pointer when X, Y or the distance changed, and turns it to the angle. */
    void onIdle() override;

    /** The MIDI learn menu of a right-click or control-click on the pointer: 1 and 2 learn X as a preset and a global
        binding, 3 and 4 the same for Y. */
    static juce::PopupMenu createMidiLearnMenu();
    /** Starts the learn of the menu item picked; any other result (0 when the menu was dismissed) does nothing. */
    void handleMidiLearnMenuResult (int result);

    /** Whether a position of the pad lies on the pointer as it is drawn (left and top edges inside). */
    bool isOverPointer (juce::Point<int> position) const;

    TessivarAudioProcessor& processor;
    PointerComponent pointer;

private:
    juce::AudioProcessorParameter& parameterOf (int role);
    float valueOf (int role);
    /** One change gesture of the role's parameter. */
    void write (int role, float value);
    /** The pointer centred at a point of the reference square. */
    void placePointer (float x, float y);

    bool draggingDistance = false;
    bool draggingPosition = false;
    bool draggingAngle = false;
    bool angleDragged = false;
    float lastX = -1.0f, lastY = -1.0f;
    float lastDistance = -1.0f;
    float startX = 0.0f, startY = 0.0f, startDistance = 0.0f, startAngle = 0.0f;
    /** Processor parameter index -> role forwards, role -> processor parameter index in reverse. */
    Vantor::ParameterBinder binder;
    Vantor::Set<MicPositionListener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabinetMicPositionerComponent)
};
