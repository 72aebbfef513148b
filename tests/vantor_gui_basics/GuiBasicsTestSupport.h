#pragma once

// What the editor-base and widget tests share: an application that records what reaches it through its host
// parameters, a learn listener that keeps the requests, synthesised mouse events and the JUCE windows on the display.

#include "GuiTestSupport.h"
#include "TestApplications.h"

#include "vantor_components/midi/MidiLearnRequest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace gui_basics_test
{

/** One thing that reached the application through a host parameter. */
struct ParameterEvent
{
    enum Kind
    {
        gestureStart,
        value,
        gestureEnd
    };

    Kind kind;
    int index;
    float number = 0.0f;

    bool operator== (const ParameterEvent& other) const
    {
        return kind == other.kind && index == other.index && (kind != value || number == other.number);
    }
};

inline void PrintTo (const ParameterEvent& event, std::ostream* out)
{
    const char* names[] = { "start", "value", "end" };
    *out << names[event.kind] << " " << event.index;
    if (event.kind == ParameterEvent::value)
        *out << " " << juce::String (event.number, 9).toStdString();
}

inline ParameterEvent started (int index)
{
    return { ParameterEvent::gestureStart, index };
}
inline ParameterEvent valued (int index, float number)
{
    return { ParameterEvent::value, index, number };
}
inline ParameterEvent ended (int index)
{
    return { ParameterEvent::gestureEnd, index };
}

/** The bridge tests' application, recording in order the gesture starts and ends and the values its host parameters
    report (then doing what the bridge does with them). */
class RecordingApplication : public bridge_test::TestApplication
{
public:
    RecordingApplication() { events.clear(); }

    void parameterValueChanged (int index, float value) override
    {
        events.push_back (valued (index, value));
        TestApplication::parameterValueChanged (index, value);
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back (starting ? started (index) : ended (index));
        TestApplication::parameterGestureChanged (index, starting);
    }

    std::vector<ParameterEvent> events;
};

/** Keeps every learn request it is sent. */
struct RecordingLearnListener : MidiLearnListener
{
    void onMidiLearn (const MidiLearnRequest& request) override { requests.push_back (request); }
    std::vector<MidiLearnRequest> requests;
};

/** A mouse event on a component at its centre with the given flag word (buttons and keys). */
inline juce::MouseEvent mouseEventOn (juce::Component& component, int flags, int clicks = 1)
{
    const juce::Point<float> position = component.getLocalBounds().getCentre().toFloat();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (flags),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             now, position, now, clicks, false);
}

/** The top-level components on the desktop other than those given (popup menus, alert windows). */
inline std::vector<juce::Component*> otherDesktopComponents (std::initializer_list<const juce::Component*> known)
{
    std::vector<juce::Component*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        juce::Component* const component = desktop.getComponent (i);
        if (std::find (known.begin(), known.end(), component) == known.end() && component->isVisible())
            found.push_back (component);
    }
    return found;
}

/** The visible popup menu window (or any, visible or not), or null: JUCE's menu windows are the only desktop
    components whose class name says so. Polled while waiting for input, so it asks nothing of the X server: a round
    trip there (isShowing asks whether the window is minimised) reads pending input into Xlib's queue, where JUCE's
    loop, which waits on the connection, does not see it until more arrives. */
inline juce::Component* findMenuWindow (bool visibleOnly = true)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        juce::Component* const component = desktop.getComponent (i);
        if ((!visibleOnly || component->isVisible()) &&
            juce::String (typeid (*component).name()).contains ("MenuWindow"))
            return component;
    }
    return nullptr;
}

/** The X window of a desktop component. */
inline unsigned long windowIdOf (juce::Component& component)
{
    juce::ComponentPeer* const peer = component.getPeer();
    return peer != nullptr
               ? static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()))
               : 0;
}

/** Gives the host's window the keyboard focus, as a player's click on the application does: JUCE dismisses a popup
    menu at once while none of the process's windows has it. */
inline void focus (tessivar::test::DesktopHost& host)
{
    juce::ComponentPeer* const peer = host.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->grabFocus();
    const auto focused = [peer] { return peer->isFocused() && juce::Process::isForegroundProcess(); };
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil (focused));
    // The focus events of windows that went before this call arrive on the next turns of the loop.
    tessivar::test::GuiTest::pump (30);
    if (!focused())
        peer->grabFocus();
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil (focused));
}

/** Closes every popup menu, waits until their windows are gone and gives the host the focus again (the X server gives
    it to no window when the menu's window goes, where a window manager would give it back). */
inline void closeMenus (tessivar::test::DesktopHost& host)
{
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil ([] { return findMenuWindow (false) == nullptr; }));
    focus (host);
}

/** A click of the button where the pointer is. The kit's click moves first, and a move that has nowhere to go waits
    for the pointer's motion (xdotool's --sync) some fifteen seconds; with modifier keys held (xdotool key names,
   "shift") around it when given. */
inline bool clickHere (int button, const std::string& heldKeys = {})
{
    const std::string click = "click " + std::to_string (button);
    const std::string command = heldKeys.empty() ? click : "keydown " + heldKeys + " " + click + " keyup " + heldKeys;
    return tessivar::test::runCommand ("xdotool " + command + " 2>&1").exitCode == 0;
}

/** The texts of a menu's top-level items in order, "---" for a separator. */
inline std::vector<std::string> menuTexts (const juce::PopupMenu& menu)
{
    std::vector<std::string> texts;
    for (juce::PopupMenu::MenuItemIterator iterator (menu, false); iterator.next();)
    {
        const juce::PopupMenu::Item& item = iterator.getItem();
        texts.push_back (item.isSeparator ? std::string ("---") : item.text.toStdString());
    }
    return texts;
}

/** The top-level item with this text (null when none). */
inline const juce::PopupMenu::Item* menuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator iterator (menu, false); iterator.next();)
        if (!iterator.getItem().isSeparator && iterator.getItem().text == text)
            return &iterator.getItem();
    return nullptr;
}

} // namespace gui_basics_test
