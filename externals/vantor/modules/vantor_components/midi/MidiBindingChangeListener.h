#pragma once

#include "vantor_components/midi/MidiBinding.h"

#include <cstdint>

namespace Vantor
{

class MidiBindingChangeBroadcaster;

/** What happened to a binding. */
enum class MidiBindingChangeType : std::int32_t
{
    added = 0,      ///< added by a learn
    minChanged = 1,
    maxChanged = 2,
    removed = 4
};

/** Hears the binding changes of a broadcaster; called on the message thread. */
class MidiBindingChangeListener
{
public:
    virtual ~MidiBindingChangeListener() = default;

    virtual void onPresetMidiBindingChanged (MidiBindingChangeBroadcaster* broadcaster, const MidiBinding& binding,
                                             MidiBindingChangeType change) = 0;
    virtual void onGlobalMidiBindingChanged (MidiBindingChangeBroadcaster* broadcaster, const MidiBinding& binding,
                                             MidiBindingChangeType change) = 0;
};

} // namespace Vantor
