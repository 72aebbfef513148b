#pragma once

// Helpers of the widget tests: strips painted by the test, synthesised mouse events, a recorder of a slider's
// notifications, xdotool with held keys and a count of open popup menus.

#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tessivar::test::widgets
{
namespace input = tessivar::test::input;

/** The colour of frame k of a test strip: k, 255 - k, 128, opaque. */
inline juce::Colour frameColour (int k)
{
    return juce::Colour (static_cast<juce::uint8> (k), static_cast<juce::uint8> (255 - k),
                         static_cast<juce::uint8> (128));
}

/** A strip of frames of width x height, frame k filled with frameColour (k); with discs, each frame holds an opaque
    disc filling it, drawn without smoothing, on transparent corners. */
inline juce::Image makeStrip (int width, int height, int frames, bool discs = false)
{
    juce::Image image (juce::Image::ARGB, width, height * frames, true, juce::SoftwareImageType());
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const double dx = (x + 0.5) - width / 2.0;
                const double dy = (y + 0.5) - height / 2.0;
                const double r = juce::jmin (width, height) / 2.0;
                if (!discs || dx * dx + dy * dy < r * r)
                    image.setPixelAt (x, k * height + y, frameColour (k));
            }
    return image;
}

/** Whether the test disc of a frame of width x height covers the pixel (x, y) of the frame. */
inline bool discCovers (int width, int height, int x, int y)
{
    const double dx = (x + 0.5) - width / 2.0;
    const double dy = (y + 0.5) - height / 2.0;
    const double r = juce::jmin (width, height) / 2.0;
    return dx * dx + dy * dy < r * r;
}

/** A mouse event at a point of the component with the given modifiers (buttons included) and click count. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys mods, int clicks = 1,
                                    juce::Point<float> position = { -1.0f, -1.0f })
{
    if (position.x < 0.0f)
        position = component.getLocalBounds().getCentre().toFloat();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             now, position, now, clicks, false);
}

constexpr int leftButton = juce::ModifierKeys::leftButtonModifier;
constexpr int rightButton = juce::ModifierKeys::rightButtonModifier;
constexpr int ctrlKey = juce::ModifierKeys::ctrlModifier;
constexpr int shiftKey = juce::ModifierKeys::shiftModifier;
constexpr int altKey = juce::ModifierKeys::altModifier;

/** What a slider told its listeners, in order: "start", "value", "end". */
struct SliderEvents : juce::Slider::Listener
{
    explicit SliderEvents (juce::Slider& sliderToWatch) : slider (sliderToWatch) { slider.addListener (this); }
    ~SliderEvents() override { slider.removeListener (this); }

    void sliderValueChanged (juce::Slider*) override { events.push_back ("value"); }
    void sliderDragStarted (juce::Slider*) override { events.push_back ("start"); }
    void sliderDragEnded (juce::Slider*) override { events.push_back ("end"); }

    int count (const std::string& name) const
    {
        return static_cast<int> (std::count (events.begin(), events.end(), name));
    }

    juce::Slider& slider;
    std::vector<std::string> events;
};

/** Runs xdotool with the arguments (key and button commands at the pointer's place). */
inline bool xdotool (const std::string& arguments)
{
    return runCommand ("xdotool " + arguments + " 2>&1").exitCode == 0;
}

/** The kit's moves wait until the pointer has moved (xdotool's --sync), which it never does when it already stands
    at the target: the pointer is parked at the screen's origin first, outside the test windows. */
inline bool moveTo (unsigned long windowId, int x, int y)
{
    return xdotool ("mousemove 0 0") && input::move (windowId, x, y);
}

inline bool clickAt (unsigned long windowId, int x, int y, int button = 1)
{
    return xdotool ("mousemove 0 0") && input::click (windowId, x, y, button);
}

inline bool pressAt (unsigned long windowId, int x, int y, int button = 1)
{
    return xdotool ("mousemove 0 0") && input::press (windowId, x, y, button);
}

/** The number of windows on the desktop (a popup menu opens one of its own). */
inline int desktopWindows()
{
    return juce::Desktop::getInstance().getNumComponents();
}

/** Dismisses every open popup menu; true when there was one. */
inline bool dismissMenus()
{
    return juce::PopupMenu::dismissAllActiveMenus();
}

} // namespace tessivar::test::widgets
