#pragma once

#include "vantor_components/midi/MidiBindingChangeListener.h"
#include "vantor_core/containers/PointersSet.h"

namespace Vantor
{

/** Announces binding changes to its listeners, in the order they were attached: a global
    binding through onGlobalMidiBindingChanged, a preset one through onPresetMidiBindingChanged.
    The listeners are not owned. Message thread only. */
class MidiBindingChangeBroadcaster
{
public:
    MidiBindingChangeBroadcaster() = default;
    MidiBindingChangeBroadcaster (const MidiBindingChangeBroadcaster&) = delete;
    MidiBindingChangeBroadcaster& operator= (const MidiBindingChangeBroadcaster&) = delete;
    virtual ~MidiBindingChangeBroadcaster() = default;

    /** Appends the listener unless it is already attached. */
    virtual void attachListener (MidiBindingChangeListener* listener);

    /** Removes the listener (its first occurrence). */
    virtual void detachListener (MidiBindingChangeListener* listener);

    int getNumListeners() const noexcept { return listeners.getSize(); }

protected:
    /** Tells every listener, in order. A listener may detach itself (or a later one) while being told. */
    void announceBindingChange (const MidiBinding& binding, MidiBindingChangeType change);

private:
    PointersSet<MidiBindingChangeListener> listeners;
};

} // namespace Vantor
