// Storing presets from the preset selector's menu: a new preset from the sound in effect, Save, Save into another
// bank, rename and removal, with their dialogs and error boxes.
//
// Every change goes to the bank's file first and reaches the banks in memory only after the file was written. The
// file is read again right before the change and the change is applied to what it holds, so that presets another
// running instance stored there meanwhile survive. Banks and programs are found again by name after every dialog:
// banks live by value in a list that moves them, and a MIDI program change may run while a dialog is open.
#include "PluginEditor/PluginEditor.h"

#include "PluginEditor/PresetBankFiles.h"
#include "PluginProcessor/PluginProcessor.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_components/programs/Program.h"
#include "vantor_components/programs/ProgramBank.h"
#include "vantor_components/programs/ProgramBankAggregator.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/variant/Variant.h"

namespace
{
namespace presetStore
{

using Editor = TessivarAudioProcessorEditor;
using Vantor::juce_ext::fromJuceString;
using Vantor::juce_ext::toJuceString;

const char* const nameFieldName = "PresetName";

juce::String banksFolderErrorText (const char* firstLine)
{
    return juce::String (firstLine) + "\nPlease check your user permissions for the bank folder:\n\n" +
           toJuceString (TessivarAudioProcessor::getProgramBanksFolder().getFullPath());
}

juce::String saveErrorText()
{
    return banksFolderErrorText ("Error while saving the preset.");
}

juce::String removeErrorText()
{
    return banksFolderErrorText ("Error while removing the preset.");
}

/** The typed name without leading and trailing blanks (the space character only; tabs stay). */
Vantor::String trimmedName (const juce::String& typed)
{
    return fromJuceString (typed).trim (L' ');
}

/** The "Error" box; dismissing it runs the retry while the editor lives (none for an empty retry). */
void showErrorBox (Editor& editor, const juce::String& message, std::function<void (Editor&)> retry)
{
    juce::Component::SafePointer<Editor> safeEditor (&editor);
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error", message, "OK", &editor,
                                            juce::ModalCallbackFunction::create (
                                                [safeEditor, retry] (int)
                                                {
                                                    if (auto* live = safeEditor.getComponent(); live && retry)
                                                        retry (*live);
                                                }));
}

void hide (const juce::Component::SafePointer<juce::AlertWindow>& dialog)
{
    if (auto* live = dialog.getComponent())
        live->setVisible (false);
}

/** Opens a preset dialog in the editor's dialog slot (replacing, and so deleting, the one before): a top-level window
    centred on the editor, modal with the keyboard focus, kept when dismissed. The answer runs for "OK" while the
    dialog lives; any other result hides it. */
void openPresetDialog (Editor& editor, const juce::String& title, const juce::String& message,
                       const juce::String* fieldText,
                       std::function<void (const juce::Component::SafePointer<juce::AlertWindow>&)> answer)
{
    editor.presetDialog =
        std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::QuestionIcon, &editor);
    juce::AlertWindow& dialog = *editor.presetDialog;
    if (fieldText != nullptr)
        dialog.addTextEditor (nameFieldName, *fieldText, {}, false);
    dialog.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    dialog.setEscapeKeyCancels (true);
    dialog.centreAroundComponent (&editor, dialog.getWidth(), dialog.getHeight());

    juce::Component::SafePointer<juce::AlertWindow> safeDialog (&dialog);
    dialog.enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [safeDialog, answer] (int result)
                                {
                                    if (safeDialog == nullptr)
                                        return;
                                    if (result != 1)
                                    {
                                        hide (safeDialog);
                                        return;
                                    }
                                    answer (safeDialog);
                                }),
                            false);
}

/** The current preset as a dialog found it: its bank's name, its index there and its name. A dialog's answer acts
    only while the same preset is still current. */
struct CurrentPreset
{
    Vantor::String bankName;
    int index = -1;
    Vantor::String name;
};

bool noteCurrent (TessivarAudioProcessor& processor, CurrentPreset& noted)
{
    const Vantor::Program* current = processor.findCurrentProgram();
    if (current == nullptr)
        return false;
    const Vantor::ProgramBank& bank = processor.getProgramBanks().getDefaultProgramBank();
    noted = { bank.getName(), bank.getDefaultProgramIndex(), current->getName() };
    return true;
}

bool isStillCurrent (TessivarAudioProcessor& processor, const CurrentPreset& noted)
{
    CurrentPreset now;
    return noteCurrent (processor, now) && now.bankName == noted.bankName && now.index == noted.index &&
           now.name == noted.name;
}

/** The bank of exactly that name; -1 when there is none. */
int bankIndexOf (TessivarAudioProcessor& processor, const Vantor::String& name)
{
    const Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
    for (int index = 0; index < banks.size(); ++index)
        if (banks.getProgramBank (index).getName() == name)
            return index;
    return -1;
}

/** The bank as its file holds it now, as a store changes it: the file read again (a missing file first written from
    the bank in memory, which is brought to the latest version for it), its content taken over a copy of the bank in
    memory when it reads as a bank (otherwise the copy keeps the memory's content), then the default index set to 0
    and the whole brought to the latest version. */
Vantor::ProgramBank readMergedBank (TessivarAudioProcessor& processor, Vantor::ProgramBank& live)
{
    Vantor::ProgramBank working (live);
    Vantor::String text;
    // A failure to read leaves the memory's content; the rewrite then keeps unreadable bytes or fails itself.
    if (PresetBankFiles::readBankText (processor, live, text).isOk())
    {
        Vantor::Variant json;
        if (Vantor::JSONParser::parse (text, json).isOk())
        {
            Vantor::ProgramBank stored (working);
            if (stored.fromJSON (json).isOk())
                working = stored;
        }
    }
    Vantor::ProgramBank merged (working);
    merged.setDefaultProgramIndex (0);
    processor.updateProgramBankToLatestVersion (merged);
    return merged;
}

bool writeMergedBank (TessivarAudioProcessor& processor, const Vantor::File& file, const Vantor::ProgramBank& merged)
{
    return PresetBankFiles::writeBankFile (processor, file, PresetBankFiles::toText (merged)).isOk();
}

/** Where a new preset goes: a new preset in the current bank, or a copy in another bank. */
enum class NewPresetTarget
{
    currentBank,
    otherBank
};

/** Stores a new preset of that name, made from the current preset, into the named bank's file and then into memory.
    currentBank: the bank named must still be the current one; the current preset drops its edits and the new one
    takes its place as current without a reload. otherBank: that bank and the new preset become current and are
    loaded, the preset left behind dropping its edits. */
void storeNewPreset (Editor& editor, NewPresetTarget target, const Vantor::String& bankName, const Vantor::String& name,
                     const juce::Component::SafePointer<juce::AlertWindow>& dialog)
{
    TessivarAudioProcessor& processor = editor.processor;
    Vantor::juce_ext::AudioApplication& application = editor.application;
    Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
    const int bankIndex = bankIndexOf (processor, bankName);
    Vantor::Program* current = processor.findCurrentProgram();
    const bool intoCurrent = target == NewPresetTarget::currentBank;
    if (bankIndex < 0 || current == nullptr || (intoCurrent && bankIndex != banks.getDefaultProgramBankIndex()))
    {
        hide (dialog);
        return;
    }
    const auto retry = [intoCurrent, bankName] (Editor& e)
    {
        if (intoCurrent)
            e.addPreset();
        else if (const int index = bankIndexOf (e.processor, bankName); index >= 0)
            e.savePresetIntoBank (index);
    };

    // Noted on the bank in memory before anything is read: the user has agreed to overwrite this name.
    const bool replacing = banks.getProgramBank (bankIndex).containsProgram (name);
    Vantor::File file;
    if (!PresetBankFiles::getBankFile (bankName, file).isOk())
    {
        showErrorBox (editor, saveErrorText(), retry);
        return;
    }
    // Values MIDI moved lately go into the preset before it is copied.
    application.flushParameterMirror();
    const Vantor::Program newPreset = Vantor::Program::buildFromPrototype (name, *current);

    Vantor::ProgramBank merged = readMergedBank (processor, banks.getProgramBank (bankIndex));
    if (!replacing && merged.containsProgram (name))
    {
        editor.showAlertErrorPresetNameAlreadyUsed (toJuceString (name));
        hide (dialog);
        return;
    }
    merged.addProgram (newPreset, false);
    if (!writeMergedBank (processor, file, merged))
    {
        showErrorBox (editor, saveErrorText(), retry);
        return;
    }

    const int previousBankIndex = banks.getDefaultProgramBankIndex();
    const int previousIndex = banks.getProgramBank (previousBankIndex).getDefaultProgramIndex();
    const Vantor::String previousName = current->getName();
    if (intoCurrent)
    {
        current->resetParametersToDefaultValue (true);
        banks.getProgramBank (bankIndex).addProgram (newPreset, true);
        // The mirror the audio thread reads takes the new preset: the values that play.
        application.refreshParameterMirror();
        application.getUndoRedoHandler().resetHistory();
        editor.refreshPresetSelector (true);
        hide (dialog);
        return;
    }

    Vantor::ProgramBank& destination = banks.getProgramBank (bankIndex);
    destination.addProgram (newPreset, true);
    // The preset left behind, unless the new one has just replaced it (the destination being its bank).
    Vantor::ProgramBank& previousBank = banks.getProgramBank (previousBankIndex);
    if (previousIndex < previousBank.size() && previousBank.getProgram (previousIndex).getName() == previousName)
        previousBank.getProgram (previousIndex).resetParametersToDefaultValue (true);
    processor.setCurrentBank (bankIndex);
    application.setCurrentProgram (banks.getDefaultProgramBank().getDefaultProgramIndex(), true);
    application.getUndoRedoHandler().resetHistory();
    hide (dialog);
}

/** The answer of a name dialog: an empty name gives the box and the dialog again; otherwise the overwrite guard,
    whose Yes stores the preset and whose No opens the dialog again. */
void answerNameDialog (Editor& editor, NewPresetTarget target, const Vantor::String& bankName,
                       const juce::Component::SafePointer<juce::AlertWindow>& dialog)
{
    const bool intoCurrent = target == NewPresetTarget::currentBank;
    const auto reopen = [intoCurrent, bankName] (Editor& e)
    {
        if (intoCurrent)
            e.addPreset();
        else if (const int index = bankIndexOf (e.processor, bankName); index >= 0)
            e.savePresetIntoBank (index);
    };
    const Vantor::String name = trimmedName (dialog->getTextEditorContents (nameFieldName));
    if (name.isNullOrEmpty())
    {
        showErrorBox (editor, "Preset name cannot be empty.", reopen);
        return;
    }
    const int bankIndex = bankIndexOf (editor.processor, bankName);
    if (bankIndex < 0 || editor.processor.findCurrentProgram() == nullptr ||
        (intoCurrent && bankIndex != editor.processor.getProgramBanks().getDefaultProgramBankIndex()))
    {
        hide (dialog);
        return;
    }
    juce::Component::SafePointer<Editor> safeEditor (&editor);
    editor.evaluateProgramOverwrite (
        toJuceString (name), bankIndex, intoCurrent,
        [safeEditor, target, bankName, name, dialog]
        {
            if (safeEditor != nullptr)
                storeNewPreset (*safeEditor, target, bankName, name, dialog);
        },
        [safeEditor, reopen]
        {
            if (safeEditor != nullptr)
                reopen (*safeEditor);
        });
}

/** The rename after the overwrite guard: the file first, then memory. */
void commitRename (Editor& editor, const CurrentPreset& noted, const Vantor::String& newName,
                   const juce::Component::SafePointer<juce::AlertWindow>& dialog)
{
    TessivarAudioProcessor& processor = editor.processor;
    if (!isStillCurrent (processor, noted))
    {
        hide (dialog);
        return;
    }
    Vantor::ProgramBank& live = processor.getProgramBanks().getDefaultProgramBank();
    const bool taken = live.containsProgram (newName);
    Vantor::File file;
    if (!PresetBankFiles::getBankFile (live.getName(), file).isOk())
    {
        showErrorBox (editor, saveErrorText(), [] (TessivarAudioProcessorEditor& e) { e.renamePreset(); });
        return;
    }
    editor.application.flushParameterMirror();
    const Vantor::Program renamed = *processor.findCurrentProgram();

    // By name in the file's bank: the preset of the new name goes (the user agreed), then the renamed preset takes
    // the name, or joins under it when the file lacks it.
    Vantor::ProgramBank merged = readMergedBank (processor, live);
    if (!taken && merged.containsProgram (newName))
    {
        editor.showAlertErrorPresetNameAlreadyUsed (toJuceString (newName));
        hide (dialog);
        return;
    }
    if (const int overwritten = merged.getProgramIndex (newName); overwritten >= 0)
        merged.removeProgram (overwritten);
    if (const int stored = merged.getProgramIndex (noted.name); stored >= 0)
        merged.getProgram (stored).setName (newName);
    else
        merged.addProgram (Vantor::Program::buildFromPrototype (newName, renamed), false);
    merged.setDefaultProgramIndex (taken ? merged.getProgramIndex (newName) : 0);
    if (!writeMergedBank (processor, file, merged))
    {
        showErrorBox (editor, saveErrorText(), [] (TessivarAudioProcessorEditor& e) { e.renamePreset(); });
        return;
    }

    // removeProgram moves the default index with the current preset.
    Vantor::ProgramBank& bank = processor.getProgramBanks().getDefaultProgramBank();
    if (const int overwritten = bank.getProgramIndex (newName); taken && overwritten >= 0)
        bank.removeProgram (overwritten);
    processor.findCurrentProgram()->setName (newName);
    hide (dialog);
    editor.refreshPresetSelector (true);
}

/** The removal after "OK": the file first, then memory, where the neighbour becomes current. */
void commitRemoval (Editor& editor, const CurrentPreset& noted,
                    const juce::Component::SafePointer<juce::AlertWindow>& dialog)
{
    TessivarAudioProcessor& processor = editor.processor;
    if (!isStillCurrent (processor, noted) || processor.getProgramBanks().getDefaultProgramBank().size() < 2)
    {
        hide (dialog);
        return;
    }
    Vantor::ProgramBank& live = processor.getProgramBanks().getDefaultProgramBank();
    Vantor::File file;
    if (!PresetBankFiles::getBankFile (live.getName(), file).isOk())
    {
        showErrorBox (editor, removeErrorText(), [] (Editor& e) { e.removePreset(); });
        return;
    }
    Vantor::ProgramBank merged = readMergedBank (processor, live);
    // A preset the file does not hold (a temporary one) leaves the file as it is.
    if (const int stored = merged.getProgramIndex (noted.name); stored >= 0)
    {
        merged.setDefaultProgramIndex (stored > 0 ? stored - 1 : 1);
        merged.removeProgram (stored);
        if (!writeMergedBank (processor, file, merged))
        {
            showErrorBox (editor, removeErrorText(), [] (Editor& e) { e.removePreset(); });
            return;
        }
    }
    const int index = noted.index;
    editor.application.setCurrentProgram (index > 0 ? index - 1 : 1, false);
    processor.getProgramBanks().getDefaultProgramBank().removeProgram (index);
    hide (dialog);
}

} // namespace presetStore
} // namespace

//==============================================================================
void TessivarAudioProcessorEditor::addPreset()
{
    presetStore::CurrentPreset noted;
    if (!presetStore::noteCurrent (processor, noted))
        return;
    const juce::String initial ("New Preset");
    presetStore::openPresetDialog (
        *this, "Create preset", "Enter the new preset name:", &initial,
        [this, bankName = noted.bankName] (const juce::Component::SafePointer<juce::AlertWindow>& dialog)
        { presetStore::answerNameDialog (*this, presetStore::NewPresetTarget::currentBank, bankName, dialog); });
}

void TessivarAudioProcessorEditor::savePresetIntoBank (int bankIndex)
{
    Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
    const Vantor::Program* current = processor.findCurrentProgram();
    if (current == nullptr || bankIndex < 0 || bankIndex >= banks.size())
        return;
    const juce::String initial = Vantor::juce_ext::toJuceString (current->getName());
    presetStore::openPresetDialog (
        *this, "Set preset name", "Enter the preset name:", &initial,
        [this, bankName = banks.getProgramBank (bankIndex).getName()] (
            const juce::Component::SafePointer<juce::AlertWindow>& dialog)
        { presetStore::answerNameDialog (*this, presetStore::NewPresetTarget::otherBank, bankName, dialog); });
}

void TessivarAudioProcessorEditor::savePreset()
{
    Vantor::Program* current = processor.findCurrentProgram();
    if (current == nullptr || current->isReadOnly())
        return;
    Vantor::ProgramBank& live = processor.getProgramBanks().getDefaultProgramBank();
    Vantor::File file;
    if (!PresetBankFiles::getBankFile (live.getName(), file).isOk())
    {
        presetStore::showErrorBox (*this, presetStore::saveErrorText(), {});
        return;
    }
    application.flushParameterMirror();
    const Vantor::Program stored = *current;

    // Into the file's preset of that name (which keeps its name and attributes), or appended.
    Vantor::ProgramBank merged = presetStore::readMergedBank (processor, live);
    if (const int index = merged.getProgramIndex (stored.getName()); index >= 0)
        merged.getProgram (index).copySettingsFrom (stored);
    else
        merged.addProgram (stored, false);
    if (!presetStore::writeMergedBank (processor, file, merged))
    {
        presetStore::showErrorBox (*this, presetStore::saveErrorText(), {});
        return;
    }
    application.flushParameterMirror();
    Vantor::Program* saved = processor.findCurrentProgram();
    saved->setCurrentParametersAsDefaultValue();
    // The file holds it now: leaving it no longer discards it.
    saved->setTemporary (false);
}

void TessivarAudioProcessorEditor::renamePreset()
{
    presetStore::CurrentPreset noted;
    if (!presetStore::noteCurrent (processor, noted) || processor.findCurrentProgram()->isReadOnly())
        return;
    const juce::String initial = Vantor::juce_ext::toJuceString (noted.name);
    presetStore::openPresetDialog (
        *this, "Edit preset name", "Enter the new preset name:", &initial,
        [this, noted] (const juce::Component::SafePointer<juce::AlertWindow>& dialog)
        {
            if (!presetStore::isStillCurrent (processor, noted))
            {
                presetStore::hide (dialog);
                return;
            }
            const Vantor::String name = presetStore::trimmedName (dialog->getTextEditorContents ("PresetName"));
            if (name.isNullOrEmpty())
            {
                presetStore::showErrorBox (*this, "Preset name cannot be empty.",
                                           [] (TessivarAudioProcessorEditor& e) { e.renamePreset(); });
                return;
            }
            if (name.equalsIgnoreCase (noted.name))
            {
                presetStore::hide (dialog);
                return;
            }
            juce::Component::SafePointer<TessivarAudioProcessorEditor> safeEditor (this);
            evaluateProgramOverwrite (
                Vantor::juce_ext::toJuceString (name), processor.getProgramBanks().getDefaultProgramBankIndex(), true,
                [safeEditor, noted, name, dialog]
                {
                    if (safeEditor != nullptr)
                        presetStore::commitRename (*safeEditor, noted, name, dialog);
                },
                [safeEditor]
                {
                    if (safeEditor != nullptr)
                        safeEditor->renamePreset();
                });
        });
}

void TessivarAudioProcessorEditor::removePreset()
{
    presetStore::CurrentPreset noted;
    if (!presetStore::noteCurrent (processor, noted) || processor.findCurrentProgram()->isReadOnly() ||
        processor.getProgramBanks().getDefaultProgramBank().size() < 2)
        return;
    presetStore::openPresetDialog (*this, "Remove preset",
                                   "Are you sure to delete '" + Vantor::juce_ext::toJuceString (noted.name) + "'?",
                                   nullptr,
                                   [this, noted] (const juce::Component::SafePointer<juce::AlertWindow>& dialog)
                                   { presetStore::commitRemoval (*this, noted, dialog); });
}
