#include "vantor_components/midi/MidiBindingChangeBroadcaster.h"

namespace Vantor
{

void MidiBindingChangeBroadcaster::attachListener (MidiBindingChangeListener* listener)
{
    listeners.add (listener);
}

void MidiBindingChangeBroadcaster::detachListener (MidiBindingChangeListener* listener)
{
    const int index = listeners.indexOf (listener);
    if (index >= 0)
        listeners.remove (index);
}

void MidiBindingChangeBroadcaster::announceBindingChange (const MidiBinding& binding, MidiBindingChangeType change)
{
    // The binding may live in tables that a listener's reaction replaces: announce a copy.
    const MidiBinding announced (binding);
    for (int i = 0; i < listeners.getSize(); ++i)
    {
        MidiBindingChangeListener* const listener = listeners[i];
        if (announced.isGlobal())
            listener->onGlobalMidiBindingChanged (this, announced, change);
        else
            listener->onPresetMidiBindingChanged (this, announced, change);
        // A listener that detached itself moved the later ones down by one.
        if (i < listeners.getSize() && listeners[i] != listener)
            --i;
    }
}

} // namespace Vantor
