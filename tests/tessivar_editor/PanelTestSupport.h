#pragma once
// The panel test kit: a panel of the amp views (or any screen of the editor base) on the shared processor, on the test
// display at a chosen width and idled by a 30 Hz timer as the editor idles it; a recorder of every parameter change
// and gesture; the binder the amp views give each amp panel; and the two child processes that run the panels without
// skins and with the generated skins.
//
// The child suites: each is run by one parent test in one child process of the executable, because the banks folder
// and the skin folder are fixed once per process.
//   NoSkinsChild.Panel*  HOME with a regular file where the banks folder would be (the processor's one bank "Default"
//                        holds the prototype, so every getDefaultValue() is the registered default) and the skin
//                        loader on an empty folder (every archive missing: controls are 0 x 0). Its tests start with
//                        panel_test::noSkinsChild() and share its processor.
//   PanelsSmokeChild.*   a fresh HOME (the factory banks installed) and the generated skins; its tests start with
//                        panel_test::smokeChild() and share its processor.
// Every panel adds its tests to these two suites; the parents (PanelKit.*) start each child once.
#include "EditorTestSupport.h"

#include "graphics/resources/BinaryResources.h"
#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_components/binding/ParameterBinder.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panel_test
{

/** The first processor parameter of amp model m (1-6) on amp A, and the number of its panel-local indices; amp B's
    parameters are amp A's + 87. */
inline constexpr int ampFirstParameter[6] = { 38, 48, 57, 75, 91, 102 };
inline constexpr int ampLocalCount[6] = { 10, 9, 18, 16, 11, 23 };
inline constexpr int ampBOffset = 87;

/** The binder an amp view gives the panel of model m (1-6) on side 0 (A) or 1 (B): local i to the model's first
    parameter + i. */
inline Vantor::ParameterBinder ampBinder (int model, int side)
{
    Vantor::ParameterBinder binder;
    const int first = ampFirstParameter[model - 1] + (side == 1 ? ampBOffset : 0);
    for (int local = 0; local < ampLocalCount[model - 1]; ++local)
        binder.addBinding (local, first + local);
    return binder;
}

/** The amp panel of model m as an amp view builds it: its binder and the name "Amp<m>". */
template <class Panel>
std::unique_ptr<Panel> makeAmpPanel (TessivarAudioProcessor& processor, int model, int side)
{
    return std::make_unique<Panel> (processor, ampBinder (model, side), "Amp" + juce::String (model));
}

/** Every value change and gesture of the processor's 287 host parameters, in order, while it lives. Message thread
    (the host parameters tell their listeners there). */
class ParameterRecorder : public juce::AudioProcessorParameter::Listener
{
public:
    enum class Kind
    {
        value,
        begin,
        end
    };

    struct Event
    {
        Kind kind;
        int index;
        float value; // the new value of a value change
    };

    explicit ParameterRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~ParameterRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    ParameterRecorder (const ParameterRecorder&) = delete;
    ParameterRecorder& operator= (const ParameterRecorder&) = delete;

    void parameterValueChanged (int index, float value) override { events.push_back ({ Kind::value, index, value }); }

    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ({ starting ? Kind::begin : Kind::end, index, 0.0f });
    }

    void clear() { events.clear(); }

    /** The value changes, in order. */
    std::vector<Event> values() const { return only (Kind::value); }

    /** The gesture starts and ends, in order. */
    std::vector<Event> gestures() const
    {
        std::vector<Event> found;
        for (const Event& e : events)
            if (e.kind != Kind::value)
                found.push_back (e);
        return found;
    }

    /** The indices of the value changes, in order. */
    std::vector<int> valueIndices() const
    {
        std::vector<int> found;
        for (const Event& e : events)
            if (e.kind == Kind::value)
                found.push_back (e.index);
        return found;
    }

    /** Whether any event (change or gesture) named an index outside [first, last]. */
    bool onlyWithin (int first, int last) const
    {
        for (const Event& e : events)
            if (e.index < first || e.index > last)
                return false;
        return true;
    }

    /** The last value change of the index, if any. */
    std::optional<float> lastValue (int index) const
    {
        std::optional<float> found;
        for (const Event& e : events)
            if (e.kind == Kind::value && e.index == index)
                found = e.value;
        return found;
    }

    std::vector<Event> events;

private:
    std::vector<Event> only (Kind kind) const
    {
        std::vector<Event> found;
        for (const Event& e : events)
            if (e.kind == kind)
                found.push_back (e);
        return found;
    }

    juce::AudioProcessor& processor;
};

/** One panel on the test display at a given width (its height by its reference size), the host's window at the screen
    origin, so window and panel coordinates are the same; a 30 Hz timer calls idle(false) as the editor's timer does
    and counts its ticks. */
class PanelHost : private juce::Timer
{
public:
    PanelHost (std::unique_ptr<Vantor::juce_ext::AudioApplicationEditor> panelToHost, int width = 1600,
               bool show = true)
        : panel (std::move (panelToHost))
    {
        panel->setVisible (true);
        setWidth (width);
        if (show)
        {
            desktop = std::make_unique<tessivar::test::DesktopHost> (*panel, juce::Point<int> (0, 0));
            desktop->flush();
        }
        startTimerHz (30);
    }

    ~PanelHost() override
    {
        stopTimer();
        desktop.reset();
    }

    PanelHost (const PanelHost&) = delete;
    PanelHost& operator= (const PanelHost&) = delete;

    /** The panel at this width and the height its reference size gives (the host follows). */
    void setWidth (int width)
    {
        int height = width * 900 / 1600;
        if (auto* helper = panel->getResizeHelper())
            height = juce::roundToInt (width * (double)helper->getReferenceHeight() / helper->getReferenceWidth());
        panel->setSize (width, height);
        if (desktop != nullptr)
        {
            desktop->getHost().setSize (width, height);
            desktop->flush();
        }
    }

    template <class Panel>
    Panel& get()
    {
        return dynamic_cast<Panel&> (*panel);
    }

    Vantor::juce_ext::AudioApplicationEditor& getPanel() noexcept { return *panel; }
    tessivar::test::DesktopHost& getDesktop() { return *desktop; }
    unsigned long getWindowId() const { return desktop->getWindowId(); }

    int getTicks() const noexcept { return ticks; }
    void stop() { stopTimer(); }
    void start() { startTimerHz (30); }

    /** Runs the message loop until the timer has ticked n more times (false after the timeout). */
    bool waitTicks (int n = 3, int timeoutMilliseconds = 2000)
    {
        const int target = ticks + n;
        return tessivar::test::GuiTest::pumpUntil ([&] { return ticks >= target; }, timeoutMilliseconds);
    }

private:
    void timerCallback() override
    {
        panel->idle (false);
        ++ticks;
    }

    std::unique_ptr<Vantor::juce_ext::AudioApplicationEditor> panel;
    std::unique_ptr<tessivar::test::DesktopHost> desktop;
    int ticks = 0;
};

/** A panel test on the shared processor (set back to its saved state before each test), with a recorder of every
    parameter event from the test's start on. */
struct PanelTest : editor_test::EditorTest
{
    /** An amp panel of the model and side on the display at the width. */
    template <class Panel>
    PanelHost& hostAmpPanel (int model, int side, int width = 1600, bool show = true)
    {
        panelHost.reset();
        panelHost = std::make_unique<PanelHost> (makeAmpPanel<Panel> (processor, model, side), width, show);
        return *panelHost;
    }

    juce::AudioProcessorParameter& parameter (int index) { return *processor.getParameters()[index]; }

    /** Sets a host parameter as a preset or the audio thread would: notifying the host, without a gesture. */
    void set (int index, float value) { parameter (index).setValueNotifyingHost (value); }

    /** The actions in effect: what undo can take back. */
    int undoSteps() { return processor.getUndoRedoHandler().getCursor() + 1; }

    ~PanelTest() override { panelHost.reset(); }

    ParameterRecorder recorder{ processor };
    std::unique_ptr<PanelHost> panelHost;
};

/** The bounding box of the pixels within the tolerance of a colour inside the area only (in image coordinates):
    one of several controls that show the same frame colour. */
inline juce::Rectangle<int> boundingBoxIn (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area,
                                           int tolerance = 0)
{
    const juce::Rectangle<int> clipped = area.getIntersection (image.getBounds());
    if (clipped.isEmpty())
        return {};
    const juce::Rectangle<int> box = tessivar::test::boundingBoxOf (image.getClippedImage (clipped), colour, tolerance);
    return box.isEmpty() ? box : box.translated (clipped.getX(), clipped.getY());
}

//======================================================================================================================
// The child processes.

/** The variables the parents hand their children. */
inline constexpr const char* noSkinsFolderVariable = "TESSIVAR_PANELS_EMPTY_SKINS";

/** What a child suite's tests share: JUCE, the skin loader's folder and one processor built under the child's HOME. */
struct ChildProcess
{
    explicit ChildProcess (const juce::File& skins)
    {
        skinsSet = PluginResourceLoader::useFolderForTests (skins);
        processor = std::make_unique<TessivarAudioProcessor>();
        processor->getStateInformation (initialState);
    }

    /** The processor back at the state it had when it was built. */
    TessivarAudioProcessor& fresh()
    {
        processor->setStateInformation (initialState.getData(), (int)initialState.getSize());
        juce::LookAndFeel::setDefaultLookAndFeel (&Vantor::Singleton<RigloftLookAndFeel>::getInstance());
        return *processor;
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    bool skinsSet = false;
    std::unique_ptr<TessivarAudioProcessor> processor;
    juce::MemoryBlock initialState;
};

inline std::unique_ptr<ChildProcess>& childSlot()
{
    static std::unique_ptr<ChildProcess> child;
    return child;
}

/** Deletes the child's processor, then its JUCE initialiser, before the leak check runs. */
struct ChildProcessEnvironment : ::testing::Environment
{
    void TearDown() override
    {
        if (auto& child = childSlot())
        {
            child->processor.reset();
            child->juce.reset();
            child.reset();
        }
    }
};

inline ::testing::Environment* const childProcessEnvironment =
    ::testing::AddGlobalTestEnvironment (new ChildProcessEnvironment);

/** The no-skins child's shared state: the loader on the parent's empty folder, the processor without banks. Only
    inside the child (the callers skip outside it). */
inline ChildProcess& noSkinsChild()
{
    auto& child = childSlot();
    if (child == nullptr)
    {
        const char* folder = std::getenv (noSkinsFolderVariable);
        child = std::make_unique<ChildProcess> (juce::File (folder != nullptr ? folder : ""));
    }
    return *child;
}

/** The smoke child's shared state: the loader on the generated skins, the processor with the factory banks. */
inline ChildProcess& smokeChild()
{
    auto& child = childSlot();
    if (child == nullptr)
        child = std::make_unique<ChildProcess> (juce::File (TESSIVAR_GENERATED_SKINS_DIR));
    return *child;
}

/** Where a smoke row's picture is kept: build/<config>/gui-artefacts/panels/<row>.png. */
inline juce::File smokePicture (const juce::String& row)
{
    const juce::File folder = juce::File (TESSIVAR_GUI_ARTEFACTS_DIR).getChildFile ("panels");
    folder.createDirectory();
    return folder.getChildFile (row + ".png");
}

/** Writes a picture as PNG (replacing an older one). */
inline bool keepPicture (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

} // namespace panel_test
