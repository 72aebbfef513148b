// The amp panels' poll on the message thread: onIdle of a panel that shows on the display, with the generated skins,
// while the processor's values stay where they are (the usual case at 30 Hz: nothing to repaint). Run by hand on an X
// display: build/release/bench/panels/panels_bench.
#include "PluginProcessor/PluginProcessor.h"
#include "graphics/amps/Amp1Component.h"
#include "graphics/amps/Amp2Component.h"
#include "graphics/amps/Amp3Component.h"
#include "graphics/amps/Amp4Component.h"
#include "graphics/amps/Amp5Component.h"
#include "graphics/amps/Amp6Component.h"
#include "graphics/resources/BinaryResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
/** HOME at a fresh folder for the run, so the processor's folders and banks stay out of the user's. */
struct PanelsBenchmarkHome
{
    PanelsBenchmarkHome()
    {
        char pattern[] = "/tmp/panels-bench-XXXXXX";
        if (const char* made = ::mkdtemp (pattern))
        {
            folder = made;
            ::setenv ("HOME", made, 1);
        }
    }
    ~PanelsBenchmarkHome()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all (folder, ignored);
    }
    std::string folder;
};

/** The fields of Xlib's XErrorEvent that the handler reads (the library is opened at run time, as JUCE opens it). */
struct PanelsXErrorEvent
{
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code, request_code, minor_code;
};

/** Without a window manager JUCE asks for a property of atom 0 (BadAtom on resource 0): harmless, so ignored; any
    other X error is printed. Xlib's default handler would end the process. */
int panelsXErrorHandler (void*, PanelsXErrorEvent* event)
{
    constexpr unsigned char badAtom = 5;
    if (!(event->error_code == badAtom && event->resourceid == 0))
        std::fprintf (stderr, "X error %d (request %d.%d)\n", event->error_code, event->request_code,
                      event->minor_code);
    return 0;
}

void installPanelsXErrorHandler()
{
    using SetErrorHandler = void* (*)(int (*) (void*, PanelsXErrorEvent*));
    if (void* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE))
        if (auto set = reinterpret_cast<SetErrorHandler> (::dlsym (x11, "XSetErrorHandler")))
            set (&panelsXErrorHandler);
}

/** The process's processor, built once on the benchmark thread (JUCE's message thread here). */
TessivarAudioProcessor& panelsProcessor()
{
    static PanelsBenchmarkHome home;
    // Set up once and left for the process to end, as the processor benchmarks do.
    [[maybe_unused]] static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    [[maybe_unused]] static const bool handler = (installPanelsXErrorHandler(), true);
    [[maybe_unused]] static const bool skins =
        PluginResourceLoader::useFolderForTests (juce::File (TESSIVAR_GENERATED_SKINS_DIR));
    static auto* processor = new TessivarAudioProcessor();
    return *processor;
}

/** The amp views' binder of a panel: local i to the model's first parameter + i. */
Vantor::ParameterBinder panelsBinder (int firstParameter, int locals)
{
    Vantor::ParameterBinder binder;
    for (int local = 0; local < locals; ++local)
        binder.addBinding (local, firstParameter + local);
    return binder;
}

/** An opaque window holding a panel, as the editor's window holds the views. */
struct PanelsBenchmarkWindow : juce::Component
{
    explicit PanelsBenchmarkWindow (juce::Component& panel)
    {
        setOpaque (true);
        addAndMakeVisible (panel);
        setSize (panel.getWidth(), panel.getHeight());
        addToDesktop (0);
        setVisible (true);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

/** A panel on the desktop, at full size, showing; its onIdle timed at steady values. */
template <class Panel>
void benchmarkPanelIdle (benchmark::State& state, int firstParameter, int locals)
{
    TessivarAudioProcessor& processor = panelsProcessor();
    Panel panel (processor, panelsBinder (firstParameter, locals), "Panel");
    panel.setVisible (true);
    PanelsBenchmarkWindow window (panel);
    if (!panel.isShowing())
    {
        state.SkipWithError ("the panel does not show (no X display?)");
        return;
    }
    // The first polls move the controls to the processor's values and paint once.
    for (int i = 0; i < 3; ++i)
        panel.onIdle();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    for (auto _ : state)
        panel.onIdle();
}

void BM_Amp1PanelIdle (benchmark::State& state)
{
    benchmarkPanelIdle<Amp1Component> (state, TessivarParameter::amp1AStatus, 10);
}
BENCHMARK (BM_Amp1PanelIdle)->Unit (benchmark::kMicrosecond);

void BM_Amp2PanelIdle (benchmark::State& state)
{
    benchmarkPanelIdle<Amp2Component> (state, TessivarParameter::amp2AStatus, Amp2Component::localCount);
}
BENCHMARK (BM_Amp2PanelIdle)->Unit (benchmark::kMicrosecond);

void BM_Amp3PanelIdle (benchmark::State& state)
{
    benchmarkPanelIdle<Amp3Component> (state, TessivarParameter::amp3AStatus, Amp3Component::localCount);
}
BENCHMARK (BM_Amp3PanelIdle)->Unit (benchmark::kMicrosecond);

void BM_Amp4PanelIdle (benchmark::State& state)
{
    benchmarkPanelIdle<Amp4Component> (state, TessivarParameter::amp4AStatus, Amp4Component::localCount);
}
BENCHMARK (BM_Amp4PanelIdle)->Unit (benchmark::kMicrosecond);

void BM_Amp5PanelIdle (benchmark::State& state)
{
    benchmarkPanelIdle<Amp5Component> (state, TessivarParameter::amp5AStatus, Amp5Component::localCount);
}
BENCHMARK (BM_Amp5PanelIdle)->Unit (benchmark::kMicrosecond);

void BM_Amp6PanelIdle (benchmark::State& state)
{
    benchmarkPanelIdle<Amp6Component> (state, TessivarParameter::amp6AStatus, Amp6Component::localCount);
}
BENCHMARK (BM_Amp6PanelIdle)->Unit (benchmark::kMicrosecond);

} // namespace
