#pragma once

// The GUI test kit: a fixture with a fresh home and JUCE's message loop, a host that shows a component on the test
// process's own X display (tests/common/XvfbDisplay.cpp), pictures of components and windows, image queries, real
// input through xdotool and the checker skins' index.

#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tessivar::test
{

/** HOME at a fresh folder with XDG_CONFIG_HOME below it, XDG_DATA_HOME unset (both restored afterwards), and JUCE's
    message manager on the test thread. Waits run the message loop until a condition holds: never sleep. */
struct GuiTest : ::testing::Test
{
    TemporaryHome home;

    /** Sets or unsets an environment variable for the life of the object, then restores it. */
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment (const char* name, const char* value);
        ~ScopedEnvironment();
        ScopedEnvironment (const ScopedEnvironment&) = delete;
        ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

    private:
        std::string variable;
        std::optional<std::string> saved;
    };

    ScopedEnvironment configHome{ "XDG_CONFIG_HOME", home.file (".config").c_str() };
    ScopedEnvironment dataHome{ "XDG_DATA_HOME", nullptr };
    juce::ScopedJuceInitialiser_GUI juce;

    /** Runs the message loop for about the given time. */
    static void pump (int milliseconds = 50);

    /** Runs the message loop in short steps until the condition holds (true) or the time is up (false). The
        condition is checked first. The default time only catches a condition that never comes: it is long, so that a
        loaded machine does not fail a test that waits for an event. */
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 10000);
};

/** Shows a component on the display, at a fixed screen position without decoration, inside an opaque host of a known
    colour (a non-opaque window would get an ARGB visual whose unpainted pixels read back black). The host has the
    component's size, and the component sits at its origin: window coordinates are the component's. */
class DesktopHost
{
public:
    explicit DesktopHost (juce::Component& content, juce::Point<int> screenPosition = { 100, 100 },
                          juce::Colour background = juce::Colour (0, 0, 64));
    ~DesktopHost();
    DesktopHost (const DesktopHost&) = delete;
    DesktopHost& operator= (const DesktopHost&) = delete;

    juce::Component& getHost() noexcept;
    juce::ComponentPeer* getPeer() const;

    /** The X window id of the host. */
    unsigned long getWindowId() const;

    /** Paints what is pending and waits until the X server has drawn it (a round trip on JUCE's own connection). */
    void flush();

private:
    struct Host;
    std::unique_ptr<Host> host;
};

/** The component drawn by JUCE's software renderer (the one the X peer paints with), at scale 1; layout and colour
    checks use this. Kept as <artefacts>/<suite>/<test>[-<name>].png. */
juce::Image snapshot (juce::Component& component, const std::string& name = {});

/** What the X server shows of the host's window (ImageMagick import, after a flush), for what only the server shows.
    Kept as <artefacts>/<suite>/<test>[-<name>].png. A null image when import fails. */
juce::Image screenshot (DesktopHost& host, const std::string& name = {});

/** What the X server shows of a window by its id (popup menus and dialogs in their own windows; the root window). */
juce::Image screenshotWindow (unsigned long windowId, const std::string& name = {});

/** Where pictures of the running test are kept: <artefacts>/<suite>/<test>[-<name>].png (its folder created). */
juce::File artefactFile (const std::string& name = {});

/** True when every channel (alpha too) of the two colours differs by at most the tolerance. */
bool coloursMatch (juce::Colour a, juce::Colour b, int tolerance = 0);

/** The bounding box of the pixels within the tolerance of a colour (empty when there are none). */
juce::Rectangle<int> boundingBoxOf (const juce::Image& image, juce::Colour colour, int tolerance = 0);

/** The colour of one pixel. */
juce::Colour colourAt (const juce::Image& image, int x, int y);

/** The number of pixels within the tolerance of a colour inside a rectangle (clipped to the image). */
int countPixels (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance = 0);

/** Real input through xdotool, in window coordinates of the given X window. Each call returns once xdotool has sent
    the events; the application sees them on its next message-loop turns (wait with pumpUntil). */
namespace input
{
bool move (unsigned long windowId, int x, int y);
/** Button 1 = left, 2 = middle, 3 = right. */
bool click (unsigned long windowId, int x, int y, int button = 1);
bool press (unsigned long windowId, int x, int y, int button = 1);
bool dragTo (unsigned long windowId, int x, int y);
bool release (int button = 1);
/** Positive steps scroll up (button 4), negative down (button 5), at the given point. */
bool wheel (unsigned long windowId, int x, int y, int steps);
/** An xdotool key name ("Escape", "Return", "ctrl+z", "s") to whichever window has the focus. */
bool key (const std::string& keyName);
/** Types the text into whichever window has the focus. */
bool type (const std::string& text);
/** Any other xdotool command line, as given (several chained commands too, e.g. "mousedown 1 mousemove_relative --
    0 -27"). */
bool command (const std::string& arguments);
} // namespace input

/** Where a component, or any component inside it, was last told the pointer is, in the component's coordinates
    (from its mouse events). A real move has arrived once this shows its target: press only then. JUCE's own idea of
    the pointer asks the X server, so it cannot tell; and a move that JUCE handles late, after anything asked for the
    real-time button state, is handled with the buttons as they are by then, so that a press already sent lands where
    the pointer was before (the press goes to the wrong component, a double-click's halves lie apart). */
class PointerWatch : private juce::MouseListener
{
public:
    explicit PointerWatch (juce::Component& componentToWatch);
    ~PointerWatch() override;
    PointerWatch (const PointerWatch&) = delete;
    PointerWatch& operator= (const PointerWatch&) = delete;

    /** True once the last event told of the pointer at this point (the component's coordinates). */
    bool isAt (juce::Point<int> point) const;

    /** input::move to x, y of the window that shows the component at its origin, then runs the message loop until the
        component has been told of the pointer there. */
    bool moveTo (unsigned long windowId, int x, int y);

private:
    void seen (const juce::MouseEvent& e);
    void mouseMove (const juce::MouseEvent& e) override { seen (e); }
    void mouseEnter (const juce::MouseEvent& e) override { seen (e); }
    void mouseDrag (const juce::MouseEvent& e) override { seen (e); }
    void mouseDown (const juce::MouseEvent& e) override { seen (e); }
    void mouseUp (const juce::MouseEvent& e) override { seen (e); }

    juce::Component& component;
    std::optional<juce::Point<int>> last;
};

/** The parsed checker-index.json of the checker skins: per archive and entry its width, height, frames, the colour
    of every frame ("colours", [r, g, b, a] each) and any marker. */
const juce::var& checkerIndex();

/** The checker colour of one frame of one entry (transparent black when the index has no such frame). */
juce::Colour checkerColour (const juce::String& archive, const juce::String& entry, int frame = 0);

} // namespace tessivar::test
