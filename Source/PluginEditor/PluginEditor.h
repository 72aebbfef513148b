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

#include <functional>
#include <memory>

class TessivarAudioProcessor;

namespace Vantor
{
class Program;
class TapTempoCalculator;
} // namespace Vantor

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
    View::Value getActiveView() const noexcept { return activeView; }

    /** Toggles the tuner popup of both footers. */
    void changeTunerVisibility();

    /** With true, the shown text becomes the current program's name (empty without one); with false the menu is
        rebuilt from the bank list and the current preset's item selected. Both without notification, and nothing
        while the selector holds a change notification not yet delivered. */
    void refreshPresetSelector (bool textOnly);

    //==============================================================================
    // Presets: the selector's actions, the switch, the guards and the clipboard (PluginEditorPresets.cpp).

    /** What a guard runs after its check or the user's answer; an empty one does nothing. */
    using Continuation = std::function<void()>;

    /** The preset clipboard of the process, shared by every editor: empty until the first Copy. */
    struct Clipboard
    {
        static std::unique_ptr<Vantor::Program> program;
    };

    /** The answer of a yes/no prompt: 1 runs proceed, any other answer refuse. Handed to AlertManager, which calls it
        only while the editor lives and deletes it afterwards. */
    class ConfirmationCallback : public juce::ModalComponentManager::Callback
    {
    public:
        ConfirmationCallback (TessivarAudioProcessorEditor& editor, Continuation proceed, Continuation refuse);
        void modalStateFinished (int result) override;

        TessivarAudioProcessorEditor& editor;
        Continuation proceed;
        Continuation refuse;
    };

    /** proceed at once unless the program is temporary; then the "Warning" prompt decides. */
    void evaluateProgramIsTemporary (const Vantor::Program& program, Continuation proceed, Continuation refuse);
    /** proceed at once, unless promptForUnsavedChanges is set and the program is modified; then the prompt decides. */
    void evaluateProgramIsUnsaved (const Vantor::Program& program, Continuation proceed, Continuation refuse);
    /** proceed at once unless the bank at that index holds the name (ignoring case); then the overwrite prompt. */
    void evaluateProgramOverwrite (const juce::String& name, int bankIndex, bool inCurrentBank, Continuation proceed,
                                   Continuation refuse);
    /** The "Error" box for a name another instance has stored meanwhile. */
    void showAlertErrorPresetNameAlreadyUsed (const juce::String& name);

    /** Appends every bank neither read-only nor current (id 1000000 + index), a separator and "New Bank..."
        (2000000); each item runs its own action. */
    void populateSaveIntoBankMenu (juce::PopupMenu& menu);

    void copyPresetToClipboard();
    void pastePresetFromClipboard();

    // The bank and preset-store actions of the selector's menu.
    void addPreset();
    void savePreset();
    void renamePreset();
    void removePreset();
    void addBank();
    void renameBank();
    void removeBank();
    void savePresetIntoBank (int bankIndex);

    /** Whether evaluateProgramIsUnsaved asks before modified settings are dropped; off, and nothing turns it on. */
    bool promptForUnsavedChanges = false;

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
    void onPresetChosen (int id);
    void loadPreset (int bankIndex, int presetIndex);
    void revertPreset();
    void switchPreset (bool next);
    void askYesNo (const juce::String& message, Continuation proceed, Continuation refuse);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessivarAudioProcessorEditor)
};
