#pragma once

#include "graphics/AmpAViewComponent.h"
#include "graphics/AmpBViewComponent.h"
#include "graphics/CabViewComponent.h"
#include "graphics/EqualizerViewComponent.h"
#include "graphics/FooterComponent.h"
#include "graphics/FooterMixerComponent.h"
#include "graphics/pedals/PedalsViewComponent.h"
#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_gui_basics/widgets/AutoResizableLabel.h"
#include "vantor_gui_basics/widgets/ComboBoxWithClickCallback.h"
#include "vantor_gui_basics/widgets/FilmStripIconButton.h"
#include "vantor_gui_basics/widgets/IconButton.h"
#include "vantor_gui_basics/widgets/TextButtonMidiAware.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TessivarAudioProcessor;

namespace Vantor
{
class TapTempoCalculator;
}

/** The whole content of the application's window: the header bar (presets, tempo, routing and its lock, manual,
    version, GUI scale), six views of which one is shown at a time, the single-amp and the mixer footers above them,
    the mixer-mode button, a tooltip window and a corner resizer.

    Laid out on a reference canvas of 1600 x 900, scaled uniformly between half and full size at 16:9; the scale and
    the view shown live in the session metadata ("GUIScalingFactor", "ActiveView") and survive restarts. Nothing is
    pushed to the editor: its controls change the processor through its setters and every value shown is read back
    by the next idle pass (30 Hz, from the timer the processor starts). Message thread only. */
class TessivarAudioProcessorEditor : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    /** The views, by their place in the session metadata "ActiveView". */
    struct View
    {
        enum Value
        {
            Stomps = 0,
            AmpA = 1,
            CabA = 2,
            AmpB = 3,
            CabB = 4,
            EQ = 5,
            Mixer = 6
        };

        /** The "ActiveView" text of a view. */
        static const char* toSession (Value view) noexcept;

        /** The view an "ActiveView" text names (exact comparison); any other text gives amp A. */
        static Value fromSession (const Vantor::String& text);
    };

    /** The clock of the TAP button, in milliseconds; Vantor::MonotonicClock unless a test replaces it. */
    using TapClock = long long (*)();
    static TapClock tapClock;

    /** The tap calculator shared by every editor of the process (not the processor's one for MIDI taps); null until
        the first TAP click. */
    static Vantor::TapTempoCalculator* getTapTempoCalculator() noexcept;

    explicit TessivarAudioProcessorEditor (TessivarAudioProcessor& processor);
    /** Switches the tuner module off before any member goes. */
    ~TessivarAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void onIdle() override;
    void onResize() override;

    /** Shows one view (none for View::Mixer) and records it in the session metadata "ActiveView". */
    void setActiveView (View::Value view);

    /** Toggles the tuner popup of both footers. */
    void changeTunerVisibility();

    /** With true, the shown text becomes the current program's name (empty without one), without notification.
        Nothing while the selector holds a change notification not yet delivered. */
    void refreshPresetSelector (bool textOnly);

    //==============================================================================
    // Members, in construction order.

    Vantor::juce_ext::AudioApplication& application;
    TessivarAudioProcessor& processor;

    ComboBoxWithClickCallback presetSelector{ {} };
    juce::PopupMenu saveIntoBankMenu;
    IconButton previousPresetButton;
    IconButton nextPresetButton;
    IconButton resizeButton;
    juce::TextButton manualButton{ {}, {} };
    TextButtonMidiAware tapTempoButton{ {} };
    FilmStripIconButton routingLockButton;
    AutoResizableLabel presetsLabel{ {}, {} };
    AutoResizableLabel tempoLabel{ {}, {} };
    AutoResizableLabel tempoField{ {}, {} };
    AutoResizableLabel routingLabel{ {}, {} };
    AutoResizableLabel versionLabel{ {}, {} };
    ComboBoxWithClickCallback routingSelector{ {} };
    juce::TooltipWindow tooltipWindow{ this, 700 };
    FooterComponent footer;
    FooterMixerComponent footerMixer;
    AmpAViewComponent ampAView;
    AmpBViewComponent ampBView;
    PedalsViewComponent pedalsView;
    CabViewComponent cabAView;
    CabViewComponent cabBView;
    EqualizerViewComponent equalizerView;
    View::Value activeView = View::AmpA;
    juce::ResizableCornerComponent cornerResizer{ this, &sizeConstrainer };
    juce::ComponentBoundsConstrainer sizeConstrainer;
    MidiConfigurableControl::MidiLearnRequestPreprocessor presetLearnPreprocessor;
    std::unique_ptr<juce::AlertWindow> presetDialog;
    TextButtonMidiAware mixerModeButton{ {} };
    double lastShownTempo = 0.0;

    //==============================================================================
    /** The version text: "v", the product version, a blank and the build's target architecture. */
    static juce::String getVersionText();

    /** Opens the manual with the desktop's viewer (xdg-open, started without a shell, the path its one argument).
        False when the file is missing or not a regular file, or xdg-open is not on PATH. */
    static bool openManual (const juce::File& manual);

private:
    /** Whether the editor runs inside the standalone application with its play head, where the tempo is shown. */
    bool showsTempo() const;
    void onRoutingSelectorClicked();
    void onResizeButtonClicked();
    void onTempoFieldChanged();
    void onTapTempoClicked();
    void onMixerModeClicked();
    void onManualClicked();
    void onRoutingLockClicked();
    void setMixerMode (float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessivarAudioProcessorEditor)
};
