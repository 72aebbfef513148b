/*
 * Adds the MIDI learn items to a control's configuration menu and turns the choice of one into a
 * request for the stored listener. The menu actions carry just the request type; target, listener
 * and preprocessor are read when an item is chosen, so a later setMidiLearn takes effect without
 * rebuilding the menu. Listener and preprocessor are held as plain pointers and must stay alive
 * while they are set here.
 */
#include "vantor_gui_basics/controls/MidiConfigurableControl.h"

#include <cassert>

namespace
{
const juce::String presetLearnText ("MIDI Learn - Preset");
const juce::String globalLearnText ("MIDI Learn - Global");
} // namespace

const ConfigurableControl::ConfigurationMenuItemStatusChecker*
MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker()
{
    // The item is recognised by its wording alone, so this text must stay equal to
    // presetLearnText.
    static const ConfigurationMenuItemStatusChecker checker (
        [] (int, const juce::String& text) { return text != "MIDI Learn - Preset"; }, {});
    return &checker;
}

MidiConfigurableControl::MidiConfigurableControl() = default;

MidiConfigurableControl::~MidiConfigurableControl() = default;

void MidiConfigurableControl::setMidiLearn (MidiLearnListener* listener, const MidiLearnRequest::Data& data,
                                            const MidiLearnRequestPreprocessor* preprocessor)
{
    assert (juce::MessageManager::existsAndIsCurrentThread());
    setMidiLearnListener (listener);
    midiLearnData = data;
    midiLearnPreprocessor = preprocessor;
}

void MidiConfigurableControl::setMidiLearnListener (MidiLearnListener* listener)
{
    if (midiLearnListener == nullptr)
    {
        // The actions hold the control weakly when it is a component: an item chosen after the control is gone (the
        // menu's deletion check aside) sends nothing.
        juce::Component* const component = dynamic_cast<juce::Component*> (this);
        // A deleted component leaves its raw pointer non-null while the SafePointer turns null; a
        // control that is no component has both null and still sends.
        auto action = [this, component, watched = juce::Component::SafePointer<juce::Component> (component)] (int type)
        {
            return [this, component, watched, type]
            {
                if (component != nullptr && watched == nullptr)
                    return;
                sendMidiLearnRequest (type);
            };
        };
        addConfigurationMenuSeparator();
        addConfigurationMenuItem (presetLearnText, action (0));
        addConfigurationMenuItem (globalLearnText, action (1));
        addConfigurationMenuSeparator();
    }
    midiLearnListener = listener;
}

void MidiConfigurableControl::sendMidiLearnRequest (int type) const
{
    assert (juce::MessageManager::existsAndIsCurrentThread());
    if (midiLearnListener == nullptr)
        return;
    MidiLearnRequest request;
    request.type = type;
    request.data = midiLearnData;
    // The hook edits the local request, so a field it replaces there does not alter the stored
    // target for the next request.
    if (midiLearnPreprocessor != nullptr && midiLearnPreprocessor->function)
        midiLearnPreprocessor->function (request);
    midiLearnListener->onMidiLearn (request);
}
