#pragma once

#include "vantor_components/midi/MidiLearnRequest.h"
#include "vantor_gui_basics/controls/ConfigurableControl.h"

#include <functional>

/** A configurable control with MIDI learn: its learn target (a parameter index or a special function id, with range,
    data and tap flag), the listener that takes learn requests (the application) and an optional hook that may change
    a request just before it is sent. setMidiLearn adds the items "MIDI Learn - Preset" (a request of type 0) and
    "MIDI Learn - Global" (type 1) between two separators. Message thread only. */
class MidiConfigurableControl : public ConfigurableControl
{
public:
    /** Receives each request before it is sent and may change any field of it; an empty function changes nothing. */
    class MidiLearnRequestPreprocessor
    {
    public:
        explicit MidiLearnRequestPreprocessor (std::function<void (MidiLearnRequest&)> functionToUse = {})
            : function (std::move (functionToUse))
        {
        }

        std::function<void (MidiLearnRequest&)> function;
    };

    /** The process-wide checker that disables "MIDI Learn - Preset" and enables every other item, ticking none: for
        the special functions, which can only be learnt globally. */
    static const ConfigurationMenuItemStatusChecker* getGlobalOnlyMenuItemStatusChecker();

    MidiConfigurableControl();
    ~MidiConfigurableControl() override;

    /** setMidiLearnListener, then the target is copied and the preprocessor (null for none) stored. May be called again
        to change the target: the items are added once. */
    void setMidiLearn (MidiLearnListener* listener, const MidiLearnRequest::Data& data,
                       const MidiLearnRequestPreprocessor* preprocessor);

    /** While no listener is stored, appends a separator, the two learn items and a separator; then stores the listener
        (null too). */
    void setMidiLearnListener (MidiLearnListener* listener);

    const MidiLearnRequest::Data& getMidiLearnData() const noexcept { return midiLearnData; }

private:
    /** The action of a learn item: a request of the type for the target as it is now, through the preprocessor, to
        the listener. Nothing without a listener. */
    void sendMidiLearnRequest (int type) const;

    MidiLearnRequest::Data midiLearnData;
    MidiLearnListener* midiLearnListener = nullptr;
    const MidiLearnRequestPreprocessor* midiLearnPreprocessor = nullptr;
};
