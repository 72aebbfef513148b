/*
 * Shows JUCE components in real desktop windows for the GUI tests, drives them with outside input
 * and reads their pixels back. A component is either rendered off screen or placed in a
 * DesktopHost, whose window id links it to the command-line tools: xdotool sends pointer and key
 * events, import captures the window. Those events reach JUCE only while the message loop runs, so
 * tests pump after input and a host is flushed before it is captured. Pictures go to files named
 * after the running test, and the pixel helpers compare them with expected colours, such as those
 * read from the checker index.
 */
#include "GuiTestSupport.h"

#include <cstdlib>
#include <sstream>
#include <unistd.h>

#ifndef TESSIVAR_GUI_ARTEFACTS_DIR
#error "TESSIVAR_GUI_ARTEFACTS_DIR must name the folder of the GUI tests' pictures"
#endif
#ifndef TESSIVAR_CHECKER_INDEX
#error "TESSIVAR_CHECKER_INDEX must name the checker skins' index"
#endif

namespace tessivar::test
{

// A null value removes the variable for the scope's lifetime. Nested scopes on the same name must
// close in reverse order, since each one restores what it found.
GuiTest::ScopedEnvironment::ScopedEnvironment (const char* name, const char* value) : variable (name)
{
    // The old value is copied before the change, because setenv may invalidate the pointer getenv
    // returned. A variable that was set but empty is restored as empty, not removed.
    if (const char* previous = std::getenv (name))
        saved = previous;
    if (value != nullptr)
        ::setenv (name, value, 1);
    else
        ::unsetenv (name);
}

GuiTest::ScopedEnvironment::~ScopedEnvironment()
{
    if (saved)
        ::setenv (variable.c_str(), saved->c_str(), 1);
    else
        ::unsetenv (variable.c_str());
}

void GuiTest::pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Returns as soon as the condition holds, without pumping at all if it holds at the start. The
// condition can run many times, so it should have no side effects.
bool GuiTest::pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;
    while (!condition())
    {
        // The condition gets one last look at the deadline, so a change that arrives late still
        // counts.
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return condition();
        // Short slices of 5 ms keep the wait close to the moment the condition turns true.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

//==============================================================================
struct DesktopHost::Host : juce::Component
{
    Host (juce::Component& contentToShow, juce::Colour backgroundColour)
        : content (contentToShow), background (backgroundColour)
    {
        // Opaque is a promise to JUCE that paint covers every pixel; the fillAll in paint keeps
        // it.
        setOpaque (true);
        addAndMakeVisible (content);
        content.setTopLeftPosition (0, 0);
        // The window takes the content's size at this moment, so content must be sized before it
        // is hosted. Unsized content still gets a 1 by 1 window.
        setSize (juce::jmax (1, content.getWidth()), juce::jmax (1, content.getHeight()));
    }

    // The content belongs to the caller and must outlive the host; it is only detached here.
    ~Host() override { removeChildComponent (&content); }

    void paint (juce::Graphics& g) override { g.fillAll (background); }

    juce::Component& content;
    juce::Colour background;
};

DesktopHost::DesktopHost (juce::Component& content, juce::Point<int> screenPosition, juce::Colour background)
    : host (std::make_unique<Host> (content, background))
{
    host->setTopLeftPosition (screenPosition);
    host->addToDesktop (0); // no title bar, no border, no drop shadow
    host->setVisible (true);
    // The native window appears asynchronously, so the message loop has to run before the first
    // flush can paint anything.
    GuiTest::pumpUntil ([this] { return host->isShowing() && host->getPeer() != nullptr; });
    flush();
}

DesktopHost::~DesktopHost()
{
    host->removeFromDesktop();
}

juce::Component& DesktopHost::getHost() noexcept
{
    return *host;
}

juce::ComponentPeer* DesktopHost::getPeer() const
{
    return host->getPeer();
}

unsigned long DesktopHost::getWindowId() const
{
    // On X11 the native handle is the window's id, which the tools accept as a decimal number. The
    // result is 0 when there is no peer.
    juce::ComponentPeer* const peer = host->getPeer();
    return peer != nullptr
               ? static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()))
               : 0;
}

void DesktopHost::flush()
{
    // A paint in flight (shared memory) holds back the next until its completion event has been handled, so a few
    // turns of paint, round trip and message loop. Asking JUCE for the pointer's live position is a round trip on
    // its own connection: the server has then done everything JUCE sent before.
    for (int turn = 0; turn < 3; ++turn)
    {
        if (juce::ComponentPeer* const peer = host->getPeer())
            peer->performAnyPendingRepaintsNow();
        juce::Desktop::getMousePosition();
        GuiTest::pump (10);
    }
}

//==============================================================================
juce::File artefactFile (const std::string& name)
{
    const ::testing::TestInfo* const info = ::testing::UnitTest::GetInstance()->current_test_info();
    juce::String suite = info != nullptr ? info->test_suite_name() : "NoSuite";
    juce::String test = info != nullptr ? info->name() : "NoTest";
    // Names of parameterised tests contain slashes, which would otherwise become subfolders:
    // Sizes/Knob and Draws/2 with the name hover give Sizes_Knob/Draws_2-hover.png.
    suite = suite.replaceCharacter ('/', '_');
    test = test.replaceCharacter ('/', '_');
    if (!name.empty())
        test << "-" << juce::String (name);
    const juce::File folder = juce::File (TESSIVAR_GUI_ARTEFACTS_DIR).getChildFile (suite);
    folder.createDirectory();
    return folder.getChildFile (test + ".png");
}

namespace
{
/** A file beside the given one that only this process writes, written in full before it replaces the other. */
juce::File privateSibling (const juce::File& file)
{
    return file.getSiblingFile (file.getFileNameWithoutExtension() + "." + juce::String (::getpid()) + ".part.png");
}

void keep (const juce::Image& image, const juce::File& file)
{
    if (image.isNull())
        return;
    // The inner block closes the stream before the move, so the finished file holds all the data.
    const juce::File part = privateSibling (file);
    {
        // FileOutputStream appends to an existing file, so a leftover part must go first.
        part.deleteFile();
        juce::FileOutputStream stream (part);
        if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, stream))
            return;
    }
    part.moveFileTo (file);
}

std::string quoted (const std::string& text)
{
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return result + "'";
}

// The arguments go into the command line as they stand, so callers must quote free text first.
bool xdotool (const std::string& arguments)
{
    return runCommand ("xdotool " + arguments + " 2>&1").exitCode == 0;
}

std::string window (unsigned long windowId)
{
    return std::to_string (windowId);
}
} // namespace

juce::Image snapshot (juce::Component& component, const std::string& name)
{
    // Scale 1 makes one image pixel equal one component unit, so component coordinates can index
    // the picture directly.
    const juce::Image image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f)
                                  .convertedToFormat (juce::Image::ARGB);
    keep (image, artefactFile (name));
    return image;
}

juce::Image screenshotWindow (unsigned long windowId, const std::string& name)
{
    const juce::File file = artefactFile (name);
    const juce::File part = privateSibling (file);
    const CommandResult result = runCommand ("import -window " + window (windowId) + " " +
                                             quoted ("png:" + part.getFullPathName().toStdString()) + " 2>&1");
    const juce::Image image = juce::ImageFileFormat::loadFrom (part);
    if (result.exitCode != 0 || image.isNull())
    {
        // Fails the running test but lets it go on; the caller then receives a null image.
        ADD_FAILURE() << "import failed: " << result.output;
        part.deleteFile();
        return {};
    }
    part.moveFileTo (file);
    return image.convertedToFormat (juce::Image::ARGB);
}

juce::Image screenshot (DesktopHost& host, const std::string& name)
{
    host.flush();
    return screenshotWindow (host.getWindowId(), name);
}

bool coloursMatch (juce::Colour a, juce::Colour b, int tolerance)
{
    // The limit applies to each channel separately and includes alpha: reds 200 and 203 match at
    // tolerance 3 but not at 2.
    return std::abs (int (a.getRed()) - int (b.getRed())) <= tolerance &&
           std::abs (int (a.getGreen()) - int (b.getGreen())) <= tolerance &&
           std::abs (int (a.getBlue()) - int (b.getBlue())) <= tolerance &&
           std::abs (int (a.getAlpha()) - int (b.getAlpha())) <= tolerance;
}

juce::Rectangle<int> boundingBoxOf (const juce::Image& image, juce::Colour colour, int tolerance)
{
    // Starts as an inside-out box, so the first match sets all four edges and right stays -1 if
    // nothing matches.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (coloursMatch (pixels.getPixelColour (x, y), colour, tolerance))
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    if (right < 0)
        return {};
    // The edges are inclusive, hence the + 1: matches at x 3 and 7 give a width of 5.
    return { left, top, right - left + 1, bottom - top + 1 };
}

juce::Colour colourAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

int countPixels (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance)
{
    // Clipping keeps the unchecked BitmapData reads inside the image; an area wholly outside
    // counts 0.
    area = area.getIntersection (image.getBounds());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (coloursMatch (pixels.getPixelColour (x, y), colour, tolerance))
                ++count;
    return count;
}

//==============================================================================
namespace input
{
bool move (unsigned long windowId, int x, int y)
{
    return xdotool ("mousemove --sync --window " + window (windowId) + " " + std::to_string (x) + " " +
                    std::to_string (y));
}

bool click (unsigned long windowId, int x, int y, int button)
{
    return move (windowId, x, y) && xdotool ("click " + std::to_string (button));
}

// Leaves the button down, so dragTo moves with it held until release is called with the same
// button.
bool press (unsigned long windowId, int x, int y, int button)
{
    return move (windowId, x, y) && xdotool ("mousedown " + std::to_string (button));
}

bool dragTo (unsigned long windowId, int x, int y)
{
    return move (windowId, x, y);
}

bool release (int button)
{
    return xdotool ("mouseup " + std::to_string (button));
}

bool wheel (unsigned long windowId, int x, int y, int steps)
{
    // Zero steps only move the pointer. Otherwise X11 reports wheel turns as clicks of button 4
    // (up) or 5 (down): -3 becomes three clicks of button 5.
    if (steps == 0)
        return move (windowId, x, y);
    return move (windowId, x, y) &&
           xdotool ("click --repeat " + std::to_string (std::abs (steps)) + " --delay 10 " + (steps > 0 ? "4" : "5"));
}

bool key (const std::string& keyName)
{
    return xdotool ("key " + quoted (keyName));
}

bool type (const std::string& text)
{
    return xdotool ("type --delay 10 " + quoted (text));
}

bool command (const std::string& arguments)
{
    return xdotool (arguments);
}
} // namespace input

//==============================================================================
PointerWatch::PointerWatch (juce::Component& componentToWatch) : component (componentToWatch)
{
    // The true also delivers events from nested children, whose positions are relative to the
    // child; seen converts them back.
    component.addMouseListener (this, true);
}

PointerWatch::~PointerWatch()
{
    component.removeMouseListener (this);
}

bool PointerWatch::isAt (juce::Point<int> point) const
{
    return last == point;
}

bool PointerWatch::moveTo (unsigned long windowId, int x, int y)
{
    // Waits until JUCE has handled the move, not just until the server has made it. The window's
    // and the watched component's coordinates must coincide for the positions to match.
    return input::move (windowId, x, y) && GuiTest::pumpUntil ([this, x, y] { return isAt ({ x, y }); });
}

void PointerWatch::seen (const juce::MouseEvent& e)
{
    last = e.getEventRelativeTo (&component).position.roundToInt();
}

//==============================================================================
const juce::var& checkerIndex()
{
    // Parsed once per process, so a missing or broken index is reported only in the test that asks
    // first.
    static const juce::var index = []
    {
        const juce::File file (TESSIVAR_CHECKER_INDEX);
        juce::var parsed;
        const juce::Result result = juce::JSON::parse (file.loadFileAsString(), parsed);
        if (result.failed() || !parsed.isObject())
            ADD_FAILURE() << "no checker index at " << file.getFullPathName() << ": " << result.getErrorMessage();
        return parsed;
    }();
    return index;
}

juce::Colour checkerColour (const juce::String& archive, const juce::String& entry, int frame)
{
    // A missing archive or entry yields a void var rather than an error, which the array check
    // below turns into transparent black.
    const juce::var colours = checkerIndex()[juce::Identifier (archive)][juce::Identifier (entry)]["colours"];
    if (!colours.isArray() || frame < 0 || frame >= colours.size())
        return juce::Colours::transparentBlack;
    const juce::var& c = colours[frame];
    // The four numbers are read in the order red, green, blue, alpha.
    return juce::Colour (juce::uint8 (int (c[0])), juce::uint8 (int (c[1])), juce::uint8 (int (c[2])),
                         juce::uint8 (int (c[3])));
}

} // namespace tessivar::test
