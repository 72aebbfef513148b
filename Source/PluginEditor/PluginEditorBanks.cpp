// Bank management of the preset selector's menu: creating, renaming and deleting banks, with their dialogs and error
// boxes. Every change goes to the bank's file first and reaches the bank list only after the file was written.
#include "PluginEditor/PluginEditor.h"

#include "PluginEditor/PresetBankFiles.h"
#include "PluginProcessor/PluginProcessor.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_components/programs/Program.h"
#include "vantor_components/programs/ProgramBank.h"
#include "vantor_components/programs/ProgramBankAggregator.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/variant/Variant.h"

#include <optional>

namespace
{

using Editor = TessivarAudioProcessorEditor;
using Vantor::juce_ext::fromJuceString;
using Vantor::juce_ext::toJuceString;

// Runs the three bank actions, each of which only opens a dialog; the work happens later in the
// answer lambda, once the dialog's first button is chosen. The bank list may have changed by then,
// so the answers for removal and renaming find their bank again by name, and the one for creation
// asks for the current preset anew. New names pass checkNewBankName, which also delivers the file
// to write. A step that fails ends in showBankError, whose dismissal calls the same action again
// and so opens a fresh dialog. An answer that finishes or gives up hides its dialog, which stays
// in the editor's slot until the next one replaces it.
const char* const bankFieldName = "BankName";

// Strips the space character only, so tabs stay. "  My Bank " becomes "My Bank", and a name of
// nothing but spaces becomes empty and is caught by the callers' empty check.
juce::String trimSpaces (const juce::String& text)
{
    return text.trimCharactersAtStart (" ").trimCharactersAtEnd (" ");
}

// Builds the text shared by the save and delete errors: the given first line, then the folder
// whose permissions the user should look at.
juce::String folderErrorText (const char* firstLine)
{
    return juce::String (firstLine) + "\nPlease check your user permissions for the bank folder:\n\n" +
           toJuceString (TessivarAudioProcessor::getProgramBanksFolder().getFullPath());
}

juce::String saveErrorText()
{
    return folderErrorText ("Error while saving the bank.");
}

juce::String deleteErrorText()
{
    return folderErrorText ("Error while deleting the bank.");
}

juce::String nameInUseText (const juce::String& name)
{
    return "A Bank named '" + name + "' already exists, please remove it and try again or choose another name.";
}

// Meant for a check that has failed, since its message is quoted as the reason.
juce::String unusableNameText (const juce::String& name, const Vantor::Result& check)
{
    return "Bank name '" + name + "' cannot be used as a file name: " + toJuceString (check.getMessage()) + ".";
}

/** The "Error" box; dismissing it runs the restart while the editor lives. */
void showBankError (Editor& editor, const juce::String& message, void (Editor::*restart)())
{
    // The box is asynchronous, so this function returns before the user answers and the editor may
    // be closed in between. A plain reference would then dangle in the callback.
    juce::Component::SafePointer<Editor> safeEditor (&editor);
    // The callback ignores its result, so every way of closing the box restarts the action. The
    // restarted dialog begins with its usual field text, not with the name that was refused.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error", message, "OK", &editor,
                                            juce::ModalCallbackFunction::create (
                                                [safeEditor, restart] (int)
                                                {
                                                    if (auto* live = safeEditor.getComponent())
                                                        (live->*restart)();
                                                }));
}

/** Opens a bank dialog in the editor's dialog slot. answer runs for result 1 while the dialog lives; any other result
    hides it. */
void openBankDialog (Editor& editor, const juce::String& title, const juce::String& message,
                     std::optional<juce::String> fieldText, const juce::String& yes, const juce::String& no,
                     std::function<void (juce::AlertWindow&)> answer)
{
    // Assigning to the slot deletes the previous dialog. If its callback is still to come, it
    // finds its own pointer empty and does nothing.
    editor.presetDialog =
        std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::QuestionIcon, &editor);
    juce::AlertWindow& dialog = *editor.presetDialog;
    // The removal question passes no field text and gets no text editor, so only the answers for
    // creating and renaming may read the field.
    if (fieldText)
        dialog.addTextEditor (bankFieldName, *fieldText, {}, false);
    // Return gives 1 and Escape gives 0, the same results as clicking the two buttons; the
    // callback below depends on 1 meaning yes.
    dialog.addButton (yes, 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog.addButton (no, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    dialog.setEscapeKeyCancels (true);
    dialog.centreAroundComponent (&editor, dialog.getWidth(), dialog.getHeight());

    juce::Component::SafePointer<juce::AlertWindow> safeDialog (&dialog);
    // The last argument, false, keeps JUCE from deleting the dialog on dismissal. The editor's
    // unique_ptr owns it, and a second deletion would follow otherwise.
    dialog.enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [safeDialog, answer] (int result)
                                {
                                    auto* live = safeDialog.getComponent();
                                    if (live == nullptr)
                                        return;
                                    if (result != 1)
                                    {
                                        live->setVisible (false);
                                        return;
                                    }
                                    // Leaving the modal state does not hide the window. The answer
                                    // must therefore hide it or show an error box whose restart
                                    // replaces it, or the window would stay on screen without
                                    // effect.
                                    answer (*live);
                                }),
                            false);
}

/** The checks a new name passes for add and rename, after the empty check: not in the list, a usable file name, and
    nothing at its path. Shows the box and returns false when one fails. */
bool checkNewBankName (Editor& editor, TessivarAudioProcessor& processor, const juce::String& name,
                       void (Editor::*restart)(), Vantor::File& file)
{
    // The checks run from the list to the file system, and the first failure shows its box and
    // stops, so the user sees one error at a time. The caller may use the file only after a true
    // result.
    const Vantor::String vantorName = fromJuceString (name);
    if (processor.getProgramBanks().containsProgramBank (vantorName))
    {
        showBankError (editor, nameInUseText (name), restart);
        return false;
    }
    // Fills in the caller's file as well as judging the name, which is why it has to come before
    // the test for an existing file.
    const Vantor::Result named = PresetBankFiles::getBankFile (vantorName, file);
    if (!named.isOk())
    {
        showBankError (editor, unusableNameText (name, named), restart);
        return false;
    }
    if (file.exists()) // a file no loaded bank owns, or one the list sees under another letter case
    {
        showBankError (editor, nameInUseText (name), restart);
        return false;
    }
    return true;
}

} // namespace

//==============================================================================
void TessivarAudioProcessorEditor::addBank()
{
    // Capturing this is enough: the editor owns the dialog, and the answer runs only while the
    // dialog lives.
    openBankDialog (*this, "Create new Bank", "Enter the new Bank name:", juce::String ("My Bank"), "OK", "Cancel",
                    [this] (juce::AlertWindow& dialog)
                    {
                        const juce::String name = trimSpaces (dialog.getTextEditorContents (bankFieldName));
                        if (name.isEmpty())
                        {
                            showBankError (*this, "Bank name cannot be empty.", &Editor::addBank);
                            return;
                        }
                        Vantor::File file;
                        if (!checkNewBankName (*this, processor, name, &Editor::addBank, file))
                            return;

                        // The bank current now is the one whose preset plays: a MIDI selection may have changed it
                        // while the dialog was open.
                        Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
                        // With no current preset there is nothing to build the new bank from, so
                        // the answer closes the dialog without creating a file.
                        Vantor::Program* current = processor.findCurrentProgram();
                        if (current == nullptr)
                        {
                            dialog.setVisible (false);
                            return;
                        }
                        // Brings the values held in the parameter mirror into the preset before it
                        // is copied; without this, recent MIDI movements would be missing from the
                        // new bank.
                        application.flushParameterMirror();
                        // A bank is created around a first preset, here one built from the current
                        // preset and carrying its name.
                        const Vantor::Program first =
                            Vantor::Program::buildFromPrototype (current->getName(), *current);
                        // Noted while the pointer is still good. Further down the temporary preset
                        // is removed from its bank, after which current must not be used.
                        const bool dropTemporary = current->isTemporary();
                        const Vantor::ProgramBank bank (fromJuceString (name), first,
                                                        banks.getDefaultProgramBank().getApplicationDescriptor());

                        // On failure the function returns before the list or the temporary preset
                        // is touched, so memory is as it was and the user can try again.
                        if (!PresetBankFiles::writeBankFile (processor, file, PresetBankFiles::toText (bank)).isOk())
                        {
                            showBankError (*this, saveErrorText(), &Editor::addBank);
                            return;
                        }
                        // Only now that the file holds it does a temporary preset leave its bank.
                        if (dropTemporary)
                            banks.getDefaultProgramBank().removeDefaultProgram();
                        banks.addProgramBank (bank, true);
                        application.refreshParameterMirror();
                        application.getUndoRedoHandler().resetHistory();
                        dialog.setVisible (false);
                    });
}

// Offers removal only for a current bank that is not read-only and has at least one other bank
// beside it, so that there is a bank to switch to.
void TessivarAudioProcessorEditor::removeBank()
{
    Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
    if (!banks.hasDefaultProgramBank() || banks.size() < 2 || banks.getDefaultProgramBank().isReadOnly())
        return;

    // The name is copied, not the reference or the index, because the list may change while the
    // question is open.
    const Vantor::String targetName = banks.getDefaultProgramBank().getName();
    openBankDialog (*this, "Remove bank",
                    "Are you sure to delete '" + toJuceString (targetName) + "'?\nCurrent settings will be discarded.",
                    std::nullopt, "Yes", "No",
                    [this, targetName] (juce::AlertWindow& dialog)
                    {
                        Vantor::ProgramBankAggregator& list = processor.getProgramBanks();
                        // Finds the bank the user was asked about, even if another one has become
                        // current. The conditions tested before the dialog are tested again, since
                        // they may no longer hold.
                        const int index = list.getProgramBankIndex (targetName);
                        if (index < 0 || list.size() < 2 || list.getProgramBank (index).isReadOnly())
                        {
                            dialog.setVisible (false);
                            return;
                        }
                        Vantor::File file;
                        // The second call runs only if the first has filled in the file. When
                        // either fails, the bank stays in the list.
                        if (!PresetBankFiles::getBankFile (targetName, file).isOk() ||
                            !PresetBankFiles::removeBankFile (processor, file).isOk())
                        {
                            showBankError (*this, deleteErrorText(), &Editor::removeBank);
                            return;
                        }
                        // Switches away before the bank is removed, and only if it is the current
                        // one. Removing index 2 makes bank 1 current first; removing index 0 makes
                        // bank 1 current, as there is none before it.
                        if (list.getDefaultProgramBankIndex() == index)
                            processor.setCurrentBank (index == 0 ? 1 : index - 1);
                        list.removeProgramBank (index);
                        dialog.setVisible (false);
                    });
}

// Renaming writes a new file and then removes the old one. The live bank changes only after both
// steps, apart from the rollback, which gives it the content read from the file.
void TessivarAudioProcessorEditor::renameBank()
{
    Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
    if (!banks.hasDefaultProgramBank() || banks.getDefaultProgramBank().isReadOnly())
        return;

    const Vantor::String targetName = banks.getDefaultProgramBank().getName();
    openBankDialog (
        *this, "Edit bank name", "Enter the new bank name:", toJuceString (targetName), "OK", "Cancel",
        [this, targetName] (juce::AlertWindow& dialog)
        {
            const juce::String name = trimSpaces (dialog.getTextEditorContents (bankFieldName));
            if (name.isEmpty())
            {
                showBankError (*this, "Bank name cannot be empty.", &Editor::renameBank);
                return;
            }
            Vantor::ProgramBankAggregator& list = processor.getProgramBanks();
            const int index = list.getProgramBankIndex (targetName);
            // A name that differs only in letter case counts as unchanged: "Lead" to "LEAD" closes
            // the dialog and alters nothing. It also closes when the bank is gone.
            if (index < 0 || fromJuceString (name).equalsIgnoreCase (targetName))
            {
                dialog.setVisible (false);
                return;
            }
            Vantor::File newFile;
            if (!checkNewBankName (*this, processor, name, &Editor::renameBank, newFile))
                return;
            Vantor::File oldFile;
            if (!PresetBankFiles::getBankFile (targetName, oldFile).isOk())
            {
                showBankError (*this, saveErrorText(), &Editor::renameBank);
                return;
            }

            Vantor::ProgramBank& target = list.getProgramBank (index);
            Vantor::String stored;
            if (!PresetBankFiles::readBankText (processor, target, stored).isOk())
            {
                showBankError (*this, saveErrorText(), &Editor::renameBank);
                return;
            }
            Vantor::Variant json;
            Vantor::JSONParser::parse (stored, json);

            // The preset that plays is kept only while the renamed bank is the current one.
            const bool targetIsCurrent = list.getDefaultProgramBankIndex() == index;
            // Copied before the swap below replaces the whole bank, which would otherwise take the
            // playing sound and its edits with it.
            std::optional<Vantor::Program> kept;
            bool keptWasModified = false;
            if (targetIsCurrent && target.hasDefaultProgram())
            {
                application.flushParameterMirror();
                kept.emplace (target.getDefaultProgram());
                keptWasModified = target.getDefaultProgram().isModified();
            }

            // The file's content, at the latest version, as the bank will hold it; the live bank stays as it is
            // until the new file is written.
            Vantor::ProgramBank reread (target);
            reread.fromJSON (json);
            processor.updateProgramBankToLatestVersion (reread);
            // Two copies are needed: this one has the new name and goes to the file, while reread
            // keeps the old name for the case that the old file cannot be removed.
            Vantor::ProgramBank renamed (reread);
            renamed.setName (fromJuceString (name));
            renamed.setDefaultProgramIndex (0);

            if (!PresetBankFiles::writeBankFile (processor, newFile, PresetBankFiles::toText (renamed)).isOk())
            {
                showBankError (*this, saveErrorText(), &Editor::renameBank);
                return;
            }
            if (!PresetBankFiles::removeBankFile (processor, oldFile).isOk())
            {
                // The old file is still there, so the new one is withdrawn; otherwise the same
                // presets would lie in two bank files. The bank in memory keeps its old name.
                newFile.remove();
                list.getProgramBank (index) = reread;
                if (targetIsCurrent)
                    application.refreshParameterMirror();
                showBankError (*this, saveErrorText(), &Editor::renameBank);
                return;
            }

            Vantor::ProgramBank& live = list.getProgramBank (index);
            live = reread;
            live.setName (fromJuceString (name));
            if (kept)
            {
                // If the file's bank has a preset of the playing one's name, say at index 3, that
                // entry takes the kept settings and becomes the default. Otherwise the kept preset
                // is added to the bank, and its edited state, noted before the swap, is marked
                // again.
                const int same = live.getProgramIndex (kept->getName());
                if (same >= 0)
                {
                    live.getProgram (same).copySettingsFrom (*kept);
                    live.setDefaultProgramIndex (same);
                }
                else
                {
                    live.addProgram (*kept, true);
                    if (keptWasModified && live.hasDefaultProgram())
                        live.getDefaultProgram().markAsModified();
                }
            }
            // The mirror needs refreshing only if the replaced bank is the one that plays; another
            // bank's presets do not affect it.
            if (targetIsCurrent)
                application.refreshParameterMirror();
            // The idle pass compares only the preset's name with the selector's text, so it would
            // not notice a change of the bank's name alone.
            refreshPresetSelector (true);
            dialog.setVisible (false);
        });
}
