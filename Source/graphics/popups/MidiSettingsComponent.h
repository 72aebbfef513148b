#pragma once

#include "graphics/popups/BasePopupComponent.h"
#include "graphics/popups/MidiSettingsSpecialBindingsTableListBox.h"
#include "graphics/popups/MidiSettingsTableListBox.h"
#include "vantor_gui_basics/controls/MidiLearnAlertWindow.h"
#include "vantor_gui_basics/widgets/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The MIDI settings popup: the global MIDI bindings (the special functions' table above the parameters' table, with
    "Import" and "Export" of the global set) or the current preset's bindings (one parameter table and a reminder to
    save the preset), chosen with two tabs. Unlike the other popups it is never modal and dims nothing, so the rest of
    the window stays usable while it is open.

    Built hidden by each footer, which shows and hides it and calls refreshContent when a MIDI learn has ended. The
    three tables are refreshed when the popup is shown, after a good import and by refreshContent; the selected view
    survives hiding. Message thread only; the file dialogs run as nested modal loops. */
class MidiSettingsComponent : public BasePopupComponent
{
public:
    explicit MidiSettingsComponent (TessivarAudioProcessor& processor);
    ~MidiSettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void onResize() override;
    /** Refreshes the three tables when the popup has been shown; neither modal state nor a dimmer. */
    void onVisibilityChanged() override;

    /** Reloads the global parameter table, the special bindings table and the preset parameter table. */
    void refreshContent();

    /** Asks for a file to import from / export to (a synchronous dialog) and imports / exports it; a cancelled
        dialog does nothing. */
    void chooseAndImportGlobalBindings();
    void chooseAndExportGlobalBindings();

    /** Replaces the global bindings with those of the file and, when that worked, rewrites the global bindings file
        and refreshes the tables; a failure shows an "Error" box with its message. True when the import worked. */
    bool importGlobalBindings (const juce::File& file);
    /** Writes the global bindings to the file as it is named; a failure shows an "Error" box with its message. */
    bool exportGlobalBindings (const juce::File& file);

    /** A footer's idle step for its MIDI learn notice: while a learn runs and the notice is neither modal nor
        visible, the notice is put on the desktop over the footer's editor and made modal (with the keyboard focus,
        not deleted when dismissed); when no learn runs any more and it is still modal, it is ended with 0. When the
        notice ends, the learn is stopped and the notice hidden; with 0 (a learn completed) the popup is also
        refreshed. Footer and notice are reached through safe pointers, so an answer after they are gone touches
        neither. */
    static void idleMidiLearnAlert (juce::Component& footer, TessivarAudioProcessor& processor,
                                    MidiSettingsComponent& popup, MidiLearnAlertWindow& alert);

    /** Switches to the global or the preset view, as a click on the tab does. */
    void showGlobalBindings();
    void showPresetBindings();

    juce::Label titleLabel;
    IconButton closeButton;
    juce::TextButton globalTabButton;
    juce::TextButton presetTabButton;
    juce::TextButton exportButton;
    juce::TextButton importButton;
    MidiSettingsTableListBox globalTable;
    MidiSettingsTableListBox presetTable;
    MidiSettingsSpecialBindingsTableListBox specialTable;
    juce::Label presetNoteLabel;
    juce::TooltipWindow tooltipWindow;

private:
    TessivarAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingsComponent)
};
