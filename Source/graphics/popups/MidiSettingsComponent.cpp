/*
 * Builds the popup that switches between the global and the preset bindings, and connects its
 * buttons to the MIDI learn handler. A tab click only swaps which children are visible; the three
 * tables exist all the time and are reloaded together by refreshContent. Import and export run
 * from a file dialog to the handler, and a failed result ends in an error box. The static idle
 * step is called repeatedly from outside: it opens the learn notice when a learn starts and closes
 * it when the learn ends. The handler is fetched anew for each action, and without one the action
 * does nothing.
 */
#include "graphics/popups/MidiSettingsComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "PluginProperties/PluginProperties.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_components/midi/MidiLearnHandler.h"

namespace
{
// All positions in onResize are given in this 900 x 780 space. The tables are built 860 wide,
// which leaves 20 on either side, so a new width here needs new table sizes in the constructor
// too.
constexpr int midiSettingsReferenceWidth = 900;
constexpr int midiSettingsReferenceHeight = 780;
constexpr float midiSettingsCloseIconScale = 0.75f;

/** The folder the file dialogs start in and their filter. */
juce::File bindingsFolder()
{
    // Only the parent folder is passed on, so the dialog opens in the folder of the global
    // bindings file without that file being preselected.
    const auto& file = PluginProperties::getInstance().getGlobalMidiBindingsFile();
    return juce::File (Vantor::juce_ext::toJuceString (file.getFullPath())).getParentDirectory();
}

juce::String bindingsFilter()
{
    // The dot is added here, so the extension has to come without one.
    return "*." + Vantor::juce_ext::toJuceString (PluginProperties::getInstance().getGlobalMidiBindingsFileExtension());
}

void showError (const Vantor::String& message)
{
    // The box is asynchronous: this returns at once, and callers hand back their result while the
    // box is still open. No callback is given, so nothing waits for its dismissal.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error",
                                            Vantor::juce_ext::toJuceString (message), "OK", nullptr, nullptr);
}
} // namespace

// The tables get processorToUse rather than the member, because the member is declared last in the
// class and is bound only after the tables are built. The flag selects the scope: true for the two
// global tables, false for the preset one. The preset table takes the room of both others: 280 +
// 280 plus a gap of 16 gives 576.
MidiSettingsComponent::MidiSettingsComponent (TessivarAudioProcessor& processorToUse)
    : BasePopupComponent (processorToUse, "MidiSettingsView"),
      closeButton (BinaryResources::getImage ("IconClose.png"), midiSettingsCloseIconScale, {}),
      globalTable (processorToUse, true, 860, 280), presetTable (processorToUse, false, 860, 576),
      specialTable (processorToUse, true, 860, 280), tooltipWindow (nullptr, 700), processor (processorToUse)
{
    titleLabel.setText ("MIDI Bindings", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFontBold()).withHeight (20.0f));

    globalTabButton.setButtonText ("Global Bindings");
    globalTabButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    presetTabButton.setButtonText ("Preset Bindings");
    presetTabButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    globalTabButton.setClickingTogglesState (true);
    presetTabButton.setClickingTogglesState (true);
    globalTabButton.setToggleState (true, juce::dontSendNotification);
    // The selected tab takes no clicks, as a click would toggle it off although its view is
    // already open. This start state has to match what showGlobalBindings sets up.
    globalTabButton.setInterceptsMouseClicks (false, true);

    importButton.setButtonText ("Import");
    exportButton.setButtonText ("Export");
    presetNoteLabel.setText ("* Remember to save the current Preset to persist the MIDI Bindings",
                             juce::dontSendNotification);
    // onResize gives these five only a centre, so their width and height come from here.
    globalTabButton.setSize (430, 36);
    presetTabButton.setSize (430, 36);
    importButton.setSize (100, 36);
    exportButton.setSize (100, 36);
    presetNoteLabel.setSize (800, 36);

    // Closing only hides the popup; the object and its tables stay for the next opening. Escape
    // goes through the same button.
    closeButton.onClick = [this] { setVisible (false); };
    closeButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (globalTabButton);
    addAndMakeVisible (presetTabButton);
    addAndMakeVisible (importButton);
    addAndMakeVisible (exportButton);
    addAndMakeVisible (globalTable);
    addAndMakeVisible (specialTable);
    // Added without being made visible, because the popup starts in the global view.
    addChildComponent (presetTable);
    addChildComponent (presetNoteLabel);

    globalTabButton.onClick = [this] { showGlobalBindings(); };
    presetTabButton.onClick = [this] { showPresetBindings(); };
    exportButton.onClick = [this] { chooseAndExportGlobalBindings(); };
    importButton.onClick = [this] { chooseAndImportGlobalBindings(); };

    // Tooltips, such as those of the message buttons in the tables, need a TooltipWindow to
    // appear; this one waits 700 ms.
    addAndMakeVisible (tooltipWindow);

    titleLabel.setAccessible (false);
    // The button shows just an icon, so screen readers need this title to announce it.
    closeButton.setTitle ("Close window");
    setReferenceSize (midiSettingsReferenceWidth, midiSettingsReferenceHeight);
}

MidiSettingsComponent::~MidiSettingsComponent() = default;

void MidiSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MidiSettingsComponent::onResize()
{
    // Without a helper there is no scale to place the children with, so the layout stays as it is.
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    constexpr int w = midiSettingsReferenceWidth;
    constexpr int h = midiSettingsReferenceHeight;
    titleLabel.setSize (798, 32);
    closeButton.setSize (28, 28);
    helper->setCenter (titleLabel, w / 2, 20);
    helper->setCenter (closeButton, w - 20, 20);
    // The tabs are 430 wide, so centres at 234 and 666 make them span 19 to 449 and 451 to 881:
    // side by side with a gap of 2, symmetric about the middle.
    helper->setCenter (globalTabButton, 234, 74);
    helper->setCenter (presetTabButton, w - 234, 74);
    helper->setCenter (exportButton, w - 80, 740);
    helper->setCenter (importButton, w - 200, 740);
    // With h / 3 = 260 the special table spans 120 to 400 and the global one, centred at 556,
    // spans 416 to 696. The preset table, centred at 410, covers 122 to 698. Both views thus fit
    // between the tabs, which end at 92, and the bottom row, which starts at 722.
    helper->setCenter (specialTable, w / 2, h / 3);
    helper->setCenter (globalTable, w / 2, 2 * (h / 3) + 36);
    helper->setCenter (presetTable, w / 2, h / 2 + 20);
    helper->setCenter (presetNoteLabel, w / 2, 740);
    helper->resizeLabelFont (titleLabel, 24.0f);
}

void MidiSettingsComponent::onVisibilityChanged()
{
    // Bindings may have changed while the popup was hidden, so showing it reloads; hiding needs no
    // work.
    if (isVisible())
        refreshContent();
}

void MidiSettingsComponent::refreshContent()
{
    globalTable.refreshContent();
    specialTable.refreshContent();
    presetTable.refreshContent();
}

void MidiSettingsComponent::showGlobalBindings()
{
    // The first flag is for the button itself, the second for its children: the open view's tab
    // ignores clicks and the other one accepts them.
    globalTabButton.setInterceptsMouseClicks (false, true);
    presetTabButton.setInterceptsMouseClicks (true, false);
    globalTabButton.setToggleState (true, juce::dontSendNotification);
    presetTabButton.setToggleState (false, juce::dontSendNotification);
    presetTable.setVisible (false);
    globalTable.setVisible (true);
    specialTable.setVisible (true);
    importButton.setVisible (true);
    exportButton.setVisible (true);
    presetNoteLabel.setVisible (false);
}

void MidiSettingsComponent::showPresetBindings()
{
    globalTabButton.setInterceptsMouseClicks (true, false);
    presetTabButton.setInterceptsMouseClicks (false, true);
    globalTabButton.setToggleState (false, juce::dontSendNotification);
    presetTabButton.setToggleState (true, juce::dontSendNotification);
    // Mirror image of showGlobalBindings: both views use the same area, so a child shown in one
    // has to be hidden in the other.
    presetTable.setVisible (true);
    globalTable.setVisible (false);
    specialTable.setVisible (false);
    importButton.setVisible (false);
    exportButton.setVisible (false);
    presetNoteLabel.setVisible (true);
}

void MidiSettingsComponent::chooseAndExportGlobalBindings()
{
    juce::FileChooser chooser ("Save Global MIDI Bindings to file...", bindingsFolder(), bindingsFilter(), true, false,
                               nullptr);
    // The true asks the user before an existing file is overwritten. The result of the export is
    // not needed here, since exportGlobalBindings reports its own failure.
    if (chooser.browseForFileToSave (true))
        exportGlobalBindings (chooser.getResult());
}

void MidiSettingsComponent::chooseAndImportGlobalBindings()
{
    juce::FileChooser chooser ("Select a Global MIDI Bindings file to import...", bindingsFolder(), bindingsFilter(),
                               true, false, nullptr);
    if (chooser.browseForFileToOpen (nullptr))
        importGlobalBindings (chooser.getResult());
}

bool MidiSettingsComponent::importGlobalBindings (const juce::File& file)
{
    auto* handler = processor.getMidiLearnHandler();
    if (handler == nullptr)
        return false;
    const auto result = handler->importGlobalBindingsFromFile (
        Vantor::File (Vantor::juce_ext::fromJuceString (file.getFullPathName())));
    if (!result.isOk())
    {
        // Returning here keeps the global bindings file untouched when the import failed.
        showError (result.getMessage());
        return false;
    }
    // The import replaces the global bindings in memory only: write them to the global bindings file, or they are
    // gone at the next start. The import stands even when the write fails.
    const auto written = handler->persistGlobalBindings();
    // Refreshed before the write result is looked at, so the tables show the imported bindings
    // even when saving them failed.
    refreshContent();
    if (!written.isOk())
        showError (written.getMessage());
    return true;
}

bool MidiSettingsComponent::exportGlobalBindings (const juce::File& file)
{
    auto* handler = processor.getMidiLearnHandler();
    if (handler == nullptr)
        return false;
    // An export changes nothing in memory, so no table needs a refresh afterwards.
    const auto result =
        handler->exportGlobalBindingsToFile (Vantor::File (Vantor::juce_ext::fromJuceString (file.getFullPathName())));
    if (!result.isOk())
    {
        showError (result.getMessage());
        return false;
    }
    return true;
}

void MidiSettingsComponent::idleMidiLearnAlert (juce::Component& footer, TessivarAudioProcessor& processor,
                                                MidiSettingsComponent& popup, MidiLearnAlertWindow& alert)
{
    auto* handler = processor.getMidiLearnHandler();
    const bool learning = handler != nullptr && handler->isLearning();
    // This runs again and again during a learn; the two checks on the notice keep it from being
    // opened and made modal a second time.
    if (learning && !alert.isCurrentlyModal (false) && !alert.isVisible())
    {
        // The notice is a window of its own, on the desktop only while it shows.
        if (auto* area = footer.getTopLevelComponent(); area != nullptr && area->isShowing())
            alert.setCentrePosition (area->getScreenBounds().getCentre());
        if (!alert.isOnDesktop())
            alert.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
        alert.setVisible (true);
        alert.toFront (true);
        // The callback runs long after this call has returned, when popup or notice may be
        // deleted; a SafePointer then reads as null. The processor is held as a plain pointer and
        // has to outlive the notice.
        juce::Component::SafePointer<MidiSettingsComponent> safePopup (&popup);
        juce::Component::SafePointer<MidiLearnAlertWindow> safeAlert (&alert);
        auto* safeProcessor = &processor;
        alert.enterModalState (true,
                               juce::ModalCallbackFunction::create (
                                   [safePopup, safeAlert, safeProcessor] (int result)
                                   {
                                       // The exit below ends the notice with 0, meaning the learn
                                       // is over and the tables may have a new binding to show.
                                       // Other results skip the refresh.
                                       if (result == 0 && safePopup != nullptr)
                                           safePopup->refreshContent();
                                       // Done for every result: if the handler were still learning
                                       // once the notice is hidden, the next idle step would open
                                       // it again.
                                       safeProcessor->disableMidiLearn();
                                       if (safeAlert != nullptr)
                                       {
                                           safeAlert->setVisible (false);
                                           safeAlert->removeFromDesktop();
                                       }
                                   }),
                               false);
    }
    else if (!learning && alert.isCurrentlyModal (false))
    {
        // This only ends the modal state; hiding the notice and taking it off the desktop is left
        // to the callback above.
        alert.exitModalState (0);
    }
}
