// The preset selector's menu and its actions, the previous/next switch, the guards that ask before a program is
// dropped or overwritten, and the preset clipboard.
#include "PluginEditor/PluginEditor.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/popups/AlertManager.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_components/programs/Program.h"
#include "vantor_components/programs/ProgramBank.h"
#include "vantor_components/programs/ProgramBankAggregator.h"

namespace
{

using CabParameter = TessivarAudioProcessor::Parameter;

// Item ids of the selector's menu.
constexpr int idNewPreset = 100000;
constexpr int idRevert = 100001;
constexpr int idRenamePreset = 100002;
constexpr int idSavePreset = 100003;
constexpr int idDeletePreset = 100004;
constexpr int idCopy = 100005;
constexpr int idPaste = 100006;
constexpr int idNewBank = 100007;
constexpr int idRenameBank = 100008;
constexpr int idDeleteBank = 100009;
// Ids from here up belong to items that carry their own action, and the default branch of
// onPresetChosen skips them. The save items count on from here by bank index, so bank 5 gets
// 1000005.
constexpr int idFirstSaveIntoBank = 1000000;
constexpr int idSaveIntoNewBank = 2000000;
/** Presets beyond the id scheme (bank 99 on, preset 999 on) take running ids from here and load through their item's
    own action; the selector ignores them as it ignores every id from 1000000 up. */
constexpr int idFirstOverflowPreset = 3000000;
// Keeps preset ids below the command ids. The largest id is bank 98 with preset 998, 99 * 1000 +
// 999 = 99999, one below idNewPreset. Bank 99 with preset 0 would already give 100001, which is
// idRevert.
constexpr int maximumSchemeBanks = 99;
// Preset 999 would give a remainder of 0 and spill into the next thousand, where the id no longer
// names its own bank.
constexpr int maximumSchemePresets = 999;
constexpr int presetsPerColumn = 20;

// Packs both indices one-based into one id, so that 0 stays free for "nothing selected". Bank 2
// with preset 14 gives 3015, and onPresetChosen undoes it: 3015 / 1000 - 1 = 2 and 3015 % 1000 - 1
// = 14. Holds for pairs that pass fitsScheme.
int presetId (int bankIndex, int presetIndex)
{
    return (bankIndex + 1) * 1000 + presetIndex + 1;
}

bool fitsScheme (int bankIndex, int presetIndex)
{
    return bankIndex < maximumSchemeBanks && presetIndex < maximumSchemePresets;
}

// An empty continuation is allowed and means that nothing is to be done. switchPreset passes one
// as its refusal.
void runContinuation (const TessivarAudioProcessorEditor::Continuation& continuation)
{
    if (continuation)
        continuation();
}

/** A program noted before a prompt: the name of the bank it lay in, its address, its name and its index there. It
    is found again by identity before it is used, since the bank list may have changed while the prompt was up. */
struct NotedProgram
{
    // The bank is remembered by name rather than by index, since an index shifts when a bank
    // before it is removed.
    Vantor::String bankName;
    const Vantor::Program* program = nullptr;
    // Compared along with the address, because a new program can be allocated where a deleted one
    // lay. A program renamed while the prompt was up therefore counts as gone too.
    Vantor::String name;
    int index = -1;
};

// A bank index out of range gives an empty note. A program index out of range, such as -1 for "no
// current program", still notes the bank but leaves the program null, which locateProgram answers
// with -1, -1.
NotedProgram noteProgram (Vantor::ProgramBankAggregator& banks, int bankIndex, int programIndex)
{
    NotedProgram noted;
    if (bankIndex < 0 || bankIndex >= banks.size())
        return noted;
    const Vantor::ProgramBank& bank = banks.getProgramBank (bankIndex);
    noted.bankName = bank.getName();
    noted.index = programIndex;
    if (programIndex >= 0 && programIndex < bank.size())
    {
        // Identity rests on the address of the very object in the bank. A note taken from a copy
        // of the program would not be found again.
        noted.program = &bank.getProgram (programIndex);
        noted.name = noted.program->getName();
    }
    return noted;
}

/** The bank of exactly that name; -1 when there is none. */
int findBankByName (const Vantor::ProgramBankAggregator& banks, const Vantor::String& name)
{
    // The first match wins if two banks share a name.
    for (int index = 0; index < banks.size(); ++index)
        if (banks.getProgramBank (index).getName() == name)
            return index;
    return -1;
}

/** Where the noted program is now: its bank's index and its index there, both -1 when it is gone. The noted address
    is only compared, never followed, until it has been found among the bank's programs. */
std::pair<int, int> locateProgram (const Vantor::ProgramBankAggregator& banks, const NotedProgram& noted)
{
    const int bankIndex = findBankByName (banks, noted.bankName);
    if (bankIndex < 0 || noted.program == nullptr)
        return { -1, -1 };
    const Vantor::ProgramBank& bank = banks.getProgramBank (bankIndex);
    // Goes through the addresses of the programs that exist now, so a stale note simply matches
    // none of them. Once the address matches, the name decides and the search ends either way.
    for (int index = 0; index < bank.size(); ++index)
        if (&bank.getProgram (index) == noted.program)
            return bank.getProgram (index).getName() == noted.name ? std::pair<int, int>{ bankIndex, index }
                                                                   : std::pair<int, int>{ -1, -1 };
    return { -1, -1 };
}

/** A program back at its stored values and not modified. Values the audio thread wrote go into the program first,
    and the mirror the audio thread reads takes the reverted values afterwards. */
void revertToStored (Vantor::juce_ext::AudioApplication& application, Vantor::Program& program)
{
    // Has to come before the reset: values still waiting in the mirror could otherwise reach the
    // program afterwards and undo part of it.
    application.flushParameterMirror();
    // loadPreset reads isModified right after this to work out its force flag, so the reset has to
    // leave the program unmodified.
    program.resetParametersToDefaultValue (true);
    application.refreshParameterMirror();
}

/** Whether a program uses a cabinet on side A (0) or B (1). */
bool usesCabinet (const Vantor::Program& program, int side)
{
    const int first = side == 0 ? CabParameter::cabAModel : CabParameter::cabBModel;
    const int second = side == 0 ? CabParameter::cabA2Model : CabParameter::cabB2Model;
    // The count guards both reads: a program with fewer parameters than the index needs counts as
    // having no cabinet in that slot. One of the side's two slots with a value of 0.5 or more is
    // enough, so 0 means no cabinet and 1 means one is in use.
    const int count = program.getNumParameters();
    return (first < count && program.getParameterValue (first) >= 0.5f) ||
           (second < count && program.getParameterValue (second) >= 0.5f);
}

} // namespace

// Static, so all editors in the same process share one clipboard and its content outlives the
// editor that filled it. Null until the first copy, which is also what keeps the Paste item
// disabled.
std::unique_ptr<Vantor::Program> TessivarAudioProcessorEditor::Clipboard::program;

//==============================================================================
void TessivarAudioProcessorEditor::refreshPresetSelector (bool textOnly)
{
    // A choice made by the user is still waiting to be delivered. Changing the text or the menu
    // now would interfere with it, and onPresetChosen refreshes the selector itself once it has
    // handled the choice.
    if (presetSelector.isUpdatePending())
        return;
    const Vantor::Program* current = processor.findCurrentProgram();
    // The short path changes the shown name alone. Ticks, item ids and enabled states stay as the
    // last full rebuild left them.
    if (textOnly)
    {
        presetSelector.setText (current != nullptr ? Vantor::juce_ext::toJuceString (current->getName())
                                                   : juce::String(),
                                juce::dontSendNotification);
        return;
    }

    Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
    const int currentBankIndex = banks.hasDefaultProgramBank() ? banks.getDefaultProgramBankIndex() : -1;
    const Vantor::ProgramBank* currentBank = currentBankIndex >= 0 ? &banks.getProgramBank (currentBankIndex) : nullptr;
    // Following currentBank here relies on findCurrentProgram returning a program only when there
    // is a default bank.
    const int currentPresetIndex = current != nullptr ? currentBank->getDefaultProgramIndex() : -1;
    const bool bankReadOnly = currentBank != nullptr && currentBank->isReadOnly();
    const bool presetModified = current != nullptr && current->isModified();
    const bool presetReadOnly = current != nullptr && current->isReadOnly();

    // Without notification, since clearing the box would otherwise count as a choice and come back
    // through the selector's change handling in the middle of the rebuild.
    presetSelector.clear (juce::dontSendNotification);
    juce::PopupMenu& root = *presetSelector.getRootMenu();
    // Menu actions can run after the editor has been closed. This pointer turns null when the
    // editor is deleted, and the actions test it before they touch anything.
    juce::Component::SafePointer<TessivarAudioProcessorEditor> safeEditor (this);

    root.addSectionHeader ("Load");
    int overflowId = idFirstOverflowPreset;
    // Stays 0, JUCE's id for no selection, when no listed program is the current one.
    int currentId = 0;
    for (int bankIndex = 0; bankIndex < banks.size(); ++bankIndex)
    {
        const Vantor::ProgramBank& bank = banks.getProgramBank (bankIndex);
        juce::PopupMenu presets;
        for (int presetIndex = 0; presetIndex < bank.size(); ++presetIndex)
        {
            const bool isCurrent = bankIndex == currentBankIndex && presetIndex == currentPresetIndex;
            juce::PopupMenu::Item item (Vantor::juce_ext::toJuceString (bank.getProgram (presetIndex).getName()));
            item.setEnabled (true).setTicked (isCurrent);
            if (fitsScheme (bankIndex, presetIndex))
            {
                item.setID (presetId (bankIndex, presetIndex));
                // JUCE's combo box reports nothing when the item already selected is chosen again, yet choosing the
                // current preset reloads it: its item carries the choice itself. Its action runs before a change
                // notification would be delivered and leaves the choice to it when there is one.
                if (isCurrent)
                    item.setAction (
                        [safeEditor, id = item.itemID]
                        {
                            // With an update pending, the combo box is about to report the choice
                            // itself; returning here keeps the preset from being loaded twice.
                            if (safeEditor != nullptr && !safeEditor->presetSelector.isUpdatePending())
                                safeEditor->onPresetChosen (id);
                        });
            }
            else
            {
                // Each overflow item takes the next free id, 3000000, 3000001 and so on. The id
                // says nothing about the preset, so the action captures the indices. They date
                // from when the menu was built, and loadPreset checks their range again.
                item.setID (overflowId++)
                    .setAction (
                        [safeEditor, bankIndex, presetIndex]
                        {
                            if (safeEditor == nullptr)
                                return;
                            safeEditor->loadPreset (bankIndex, presetIndex);
                            // loadPreset may have done no more than open a prompt. The box already
                            // shows the chosen item, so the name of the program still in use is
                            // put back.
                            safeEditor->refreshPresetSelector (true);
                        });
            }
            // The id has to be read before the item is moved into the menu below.
            if (isCurrent)
                currentId = item.itemID;
            presets.addItem (std::move (item));
            // Breaks after the presets at index 19, 39 and so on, which gives columns of 20.
            if ((presetIndex + 1) % presetsPerColumn == 0)
                presets.addColumnBreak();
        }
        root.addSubMenu (Vantor::juce_ext::toJuceString (bank.getName()), presets, true, nullptr,
                         bankIndex == currentBankIndex);
    }
    root.addSeparator();

    root.addSectionHeader ("Edit");
    juce::PopupMenu saveIntoBank;
    populateSaveIntoBankMenu (saveIntoBank);
    juce::PopupMenu currentPreset;
    currentPreset.addItem (idRenamePreset, "Rename", current != nullptr && !presetReadOnly);
    // Revert stays available for a read-only preset, since it restores the stored values and does
    // not change them. Rename, Save and Delete need a writable one.
    currentPreset.addItem (idRevert, "Revert", presetModified);
    currentPreset.addItem (idSavePreset, "Save", presetModified && !presetReadOnly);
    currentPreset.addSubMenu ("Save into Bank", saveIntoBank, saveIntoBank.getNumItems() > 0);
    // Needs at least two presets in the bank, so deleting from this menu cannot empty it.
    currentPreset.addItem (idDeletePreset, "Delete",
                           current != nullptr && !presetReadOnly && currentBank != nullptr && currentBank->size() >= 2);
    currentPreset.addSeparator();
    currentPreset.addItem (idCopy, "Copy", true);
    // Reflects the clipboard at the time the menu was built; pastePresetFromClipboard tests it
    // again.
    currentPreset.addItem (idPaste, "Paste", Clipboard::program != nullptr);
    root.addSubMenu ("Current preset", currentPreset, true);

    juce::PopupMenu currentBankMenu;
    currentBankMenu.addItem (idRenameBank, "Rename", currentBank != nullptr && !bankReadOnly);
    // As with presets, the last remaining bank cannot be deleted from here.
    currentBankMenu.addItem (idDeleteBank, "Delete", currentBank != nullptr && !bankReadOnly && banks.size() >= 2);
    root.addSubMenu ("Current bank", currentBankMenu, true);
    root.addSeparator();

    root.addSectionHeader ("Create");
    root.addItem (idNewPreset, "New Preset", currentBank != nullptr && !bankReadOnly);
    root.addItem (idNewBank, "New Bank", true);

    // JUCE re-ticks every item with an id from the selected id when the popup opens: select the current preset's
    // own id, whichever scheme gave it. This also shows its name.
    presetSelector.setSelectedId (currentId, juce::dontSendNotification);
    // Selecting id 0 leaves the box without an item's text, so the text is set by hand: the
    // current program's name if there is one, otherwise empty.
    if (currentId == 0)
        presetSelector.setText (current != nullptr ? Vantor::juce_ext::toJuceString (current->getName())
                                                   : juce::String(),
                                juce::dontSendNotification);
}

void TessivarAudioProcessorEditor::populateSaveIntoBankMenu (juce::PopupMenu& menu)
{
    Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
    const Vantor::ProgramBank* currentBank = banks.hasDefaultProgramBank() ? &banks.getDefaultProgramBank() : nullptr;
    juce::Component::SafePointer<TessivarAudioProcessorEditor> safeEditor (this);
    for (int bankIndex = 0; bankIndex < banks.size(); ++bankIndex)
    {
        const Vantor::ProgramBank& bank = banks.getProgramBank (bankIndex);
        // Leaves out banks that cannot be written to and the current bank, which is recognised by
        // its name. The plain Save item serves the current bank.
        if (bank.isReadOnly() || (currentBank != nullptr && bank.getName() == currentBank->getName()))
            continue;
        juce::PopupMenu::Item item (Vantor::juce_ext::toJuceString (bank.getName()));
        // The id only has to be unique and lie outside the range onPresetChosen handles. The
        // action does the work with the captured bank index.
        item.setID (idFirstSaveIntoBank + bankIndex)
            .setEnabled (true)
            .setTicked (false)
            .setAction (
                [safeEditor, bankIndex]
                {
                    if (safeEditor != nullptr)
                        safeEditor->savePresetIntoBank (bankIndex);
                });
        menu.addItem (std::move (item));
    }
    // JUCE ignores a separator at the top of a menu, so with no other writable bank the "New
    // Bank..." item stands alone.
    menu.addSeparator();
    juce::PopupMenu::Item newBank ("New Bank...");
    newBank.setID (idSaveIntoNewBank)
        .setEnabled (true)
        .setAction (
            [safeEditor]
            {
                if (safeEditor != nullptr)
                    safeEditor->addBank();
            });
    menu.addItem (std::move (newBank));
}

//==============================================================================
void TessivarAudioProcessorEditor::onPresetChosen (int id)
{
    switch (id)
    {
    case idNewPreset:
        addPreset();
        break;
    case idRevert:
        revertPreset();
        break;
    case idRenamePreset:
        renamePreset();
        break;
    case idSavePreset:
        savePreset();
        break;
    case idDeletePreset:
        removePreset();
        break;
    case idCopy:
        copyPresetToClipboard();
        break;
    case idPaste:
        pastePresetFromClipboard();
        break;
    case idNewBank:
        addBank();
        break;
    case idRenameBank:
        renameBank();
        break;
    case idDeleteBank:
        removeBank();
        break;
    default:
        // Ids from 1000000 up run their item's own action; an id without a preset (0, a multiple of 1000) is none.
        if (id < idFirstSaveIntoBank && id % 1000 != 0 && id > 1000)
            loadPreset (id / 1000 - 1, id % 1000 - 1);
        break;
    }
    // Prompts are answered later, so this can run while a question is still open. It shows the
    // program in use at this moment, and the continuations refresh again once they have run.
    refreshPresetSelector (true);
}

// Notes the current and the chosen program, then passes two guards in turn, first for a temporary
// program and then for unsaved changes. The load itself is a continuation that runs at once when
// neither guard has to ask, and otherwise after the answer.
void TessivarAudioProcessorEditor::loadPreset (int bankIndex, int presetIndex)
{
    Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
    if (bankIndex < 0 || bankIndex >= banks.size() || presetIndex < 0 ||
        presetIndex >= banks.getProgramBank (bankIndex).size())
        return;

    const Vantor::Program* current = processor.findCurrentProgram();
    const int currentBankIndex = banks.getDefaultProgramBankIndex();
    // Stays empty without a current program. The continuation tells that case from a program that
    // has vanished by testing noted.program.
    const NotedProgram noted =
        current != nullptr
            ? noteProgram (banks, currentBankIndex, banks.getProgramBank (currentBankIndex).getDefaultProgramIndex())
            : NotedProgram{};
    const NotedProgram target = noteProgram (banks, bankIndex, presetIndex);

    // Choosing the temporary current preset itself keeps it as it is.
    if (current != nullptr && current->isTemporary() && current == target.program)
        return;

    juce::Component::SafePointer<TessivarAudioProcessorEditor> safeEditor (this);
    // Captures notes by value and no references or indices, because this method may have returned
    // long before the user answers.
    Continuation load = [safeEditor, noted, target]
    {
        if (safeEditor == nullptr)
            return;
        auto& editor = *safeEditor;
        Vantor::ProgramBankAggregator& list = editor.processor.getProgramBanks();
        const auto [notedBank, notedIndex] = locateProgram (list, noted);
        const auto [targetBank, targetIndex] = locateProgram (list, target);
        // Gives up if the target is gone, or if there was a current program and it is gone. The
        // question the user answered no longer fits the list in either case.
        if (targetBank < 0 || (noted.program != nullptr && notedBank < 0))
        {
            editor.refreshPresetSelector (true);
            return;
        }
        bool temporary = false;
        bool force = true;
        if (notedBank >= 0)
        {
            Vantor::Program& program = list.getProgramBank (notedBank).getProgram (notedIndex);
            temporary = program.isTemporary();
            // A permanent program stays in its bank, so its edits are dropped here as the prompt
            // announced. A temporary one is removed further down and needs no reset.
            if (!temporary)
                revertToStored (editor.application, program);
            // Leaving a permanent program that is now unmodified gives true, leaving a temporary
            // one gives false. Without a current program the initial true stands.
            force = !temporary && !program.isModified();
        }
        // The bank comes first, because targetIndex counts within the target's bank.
        editor.processor.setCurrentBank (targetBank);
        editor.application.setCurrentProgram (targetIndex, force);
        // Removal waits until the target is current. Done earlier, it would take away the program
        // still in use and could shift the target: with the temporary one at index 3 and the
        // target at 5 of the same bank, the target would move to 4.
        if (temporary)
        {
            // Found again: the load may have changed the bank's default, never its programs.
            const auto [bankNow, indexNow] = locateProgram (list, noted);
            if (bankNow >= 0)
                list.getProgramBank (bankNow).removeProgram (indexNow);
        }
        editor.refreshPresetSelector (true);
    };
    // Without a current program there is nothing to lose, so no question is asked.
    if (current == nullptr)
    {
        load();
        return;
    }
    // The selector already shows the name the user picked; a refusal has to bring back the name of
    // the program that stays.
    Continuation refuse = [safeEditor]
    {
        if (safeEditor != nullptr)
            safeEditor->refreshPresetSelector (true);
    };
    evaluateProgramIsTemporary (
        *current,
        [safeEditor, noted, load, refuse]
        {
            if (safeEditor == nullptr)
                return;
            // The first prompt may have been open for a while, so the program is located afresh
            // rather than reached through the earlier pointer. A temporary program with unsaved
            // changes can lead to both questions, one after the other.
            const auto [bank, index] = locateProgram (safeEditor->processor.getProgramBanks(), noted);
            if (bank < 0)
            {
                runContinuation (refuse);
                return;
            }
            safeEditor->evaluateProgramIsUnsaved (
                safeEditor->processor.getProgramBanks().getProgramBank (bank).getProgram (index), load, refuse);
        },
        refuse);
}

void TessivarAudioProcessorEditor::revertPreset()
{
    Vantor::Program* current = processor.findCurrentProgram();
    if (current == nullptr)
        return;
    // Asks no question, unlike loading or switching.
    revertToStored (application, *current);
    // The index is the one already selected, so the flag forces the program to be set again with
    // its restored values.
    application.setCurrentProgram (processor.getProgramBanks().getDefaultProgramBank().getDefaultProgramIndex(), true);
}

//==============================================================================
void TessivarAudioProcessorEditor::switchPreset (bool next)
{
    Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
    if (!banks.hasDefaultProgramBank())
        return;
    const int bankIndex = banks.getDefaultProgramBankIndex();
    const Vantor::ProgramBank& bank = banks.getProgramBank (bankIndex);
    const int count = bank.size();
    if (count == 0)
        return;
    const Vantor::Program* current = processor.findCurrentProgram();
    const int currentIndex = current != nullptr ? bank.getDefaultProgramIndex() : -1;
    // Wraps at both ends. With 5 presets, next goes from 1 to 2 and from 4 to 0, while previous
    // goes from 3 to 2 and from 0 to 5 - 1 = 4. Without a current program the index is -1, so next
    // starts at 0 and previous at 4.
    const int targetIndex =
        next ? (currentIndex < count - 1 ? currentIndex + 1 : 0) : (currentIndex >= 1 ? currentIndex : count) - 1;
    const NotedProgram noted = noteProgram (banks, bankIndex, currentIndex);
    const NotedProgram target = noteProgram (banks, bankIndex, targetIndex);

    juce::Component::SafePointer<TessivarAudioProcessorEditor> safeEditor (this);
    Continuation doSwitch = [safeEditor, noted, target]
    {
        if (safeEditor == nullptr)
            return;
        auto& editor = *safeEditor;
        Vantor::ProgramBankAggregator& list = editor.processor.getProgramBanks();
        const auto [notedBank, notedIndex] = locateProgram (list, noted);
        const auto [targetBank, targetIndex] = locateProgram (list, target);
        // The switch moves within the current bank; a bank changed meanwhile (or a program gone) ends it.
        if (targetBank < 0 || targetBank != list.getDefaultProgramBankIndex() ||
            (noted.program != nullptr && notedBank != targetBank))
        {
            editor.refreshPresetSelector (true);
            return;
        }
        bool temporary = false;
        if (notedBank >= 0)
        {
            Vantor::Program& program = list.getProgramBank (notedBank).getProgram (notedIndex);
            temporary = program.isTemporary();
            if (!temporary)
                revertToStored (editor.application, program);
        }
        // The bank stays the same, so unlike loadPreset there is no setCurrentBank and the load is
        // not forced.
        editor.application.setCurrentProgram (targetIndex, false);
        // After the switch for the same reason as in loadPreset: removing the program first would
        // shift the indices behind it.
        if (temporary)
            list.getProgramBank (notedBank).removeProgram (notedIndex);
        editor.refreshPresetSelector (true);
    };

    if (current == nullptr)
        doSwitch();
    else
        evaluateProgramIsTemporary (
            *current,
            [safeEditor, noted, doSwitch]
            {
                if (safeEditor == nullptr)
                    return;
                const auto [bank, index] = locateProgram (safeEditor->processor.getProgramBanks(), noted);
                if (bank < 0)
                {
                    safeEditor->refreshPresetSelector (true);
                    return;
                }
                // The refusal is empty because switching does not touch the selector's text before
                // doSwitch runs, so there is nothing to put back.
                safeEditor->evaluateProgramIsUnsaved (
                    safeEditor->processor.getProgramBanks().getProgramBank (bank).getProgram (index), doSwitch, {});
            },
            {});

    // Right after the guards, answered or not: a cabinet view whose use changes between the two programs repaints.
    // Both are looked up again; a program no longer in its bank takes no part.
    const auto [notedBank, notedIndexNow] = locateProgram (banks, noted);
    const auto [targetBank, targetIndexNow] = locateProgram (banks, target);
    // This also ends the method when the switch has just removed a temporary program, as its note
    // then finds nothing.
    if (notedBank < 0 || targetBank < 0)
        return;
    const Vantor::Program& from = banks.getProgramBank (notedBank).getProgram (notedIndexNow);
    const Vantor::Program& to = banks.getProgramBank (targetBank).getProgram (targetIndexNow);
    // Compares what the two programs use and not what is on screen, so a switch between two
    // programs that both use a cabinet on this side causes no repaint here.
    if (usesCabinet (from, 0) != usesCabinet (to, 0))
        cabAView.repaint();
    if (usesCabinet (from, 1) != usesCabinet (to, 1))
        cabBView.repaint();
}

//==============================================================================
TessivarAudioProcessorEditor::ConfirmationCallback::ConfirmationCallback (TessivarAudioProcessorEditor& editorToUse,
                                                                          Continuation proceedToRun,
                                                                          Continuation refuseToRun)
    : editor (editorToUse), proceed (std::move (proceedToRun)), refuse (std::move (refuseToRun))
{
}

// Only the result 1 counts as Yes. Every other result, such as 0 for No, takes the refusal.
void TessivarAudioProcessorEditor::ConfirmationCallback::modalStateFinished (int result)
{
    // The callback may outlive its own call (the alert deletes it afterwards): run copies.
    const Continuation continuation = result == 1 ? proceed : refuse;
    runContinuation (continuation);
}

void TessivarAudioProcessorEditor::askYesNo (const juce::String& message, Continuation proceed, Continuation refuse)
{
    // Opens the question and does not wait for it, so whatever depends on the answer has to sit in
    // the continuations. The callback is created with a plain new because the alert takes it over
    // and deletes it.
    AlertManager::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Warning", message, "Yes", "No", this,
                                   new ConfirmationCallback (*this, std::move (proceed), std::move (refuse)), nullptr,
                                   false);
}

// The program is read before anything is asked and is not kept, so the reference has to hold for
// this call alone. For a permanent program the continuation runs before the method returns.
void TessivarAudioProcessorEditor::evaluateProgramIsTemporary (const Vantor::Program& program, Continuation proceed,
                                                               Continuation refuse)
{
    if (!program.isTemporary())
    {
        runContinuation (proceed);
        return;
    }
    askYesNo ("Current preset is not saved and will be discarded, do you wish to continue?", std::move (proceed),
              std::move (refuse));
}

void TessivarAudioProcessorEditor::evaluateProgramIsUnsaved (const Vantor::Program& program, Continuation proceed,
                                                             Continuation refuse)
{
    // With promptForUnsavedChanges off, modified programs pass without a question and their edits
    // are dropped by the continuation.
    if (!(promptForUnsavedChanges && program.isModified()))
    {
        runContinuation (proceed);
        return;
    }
    askYesNo ("Currently unsaved settings will be discarded, do you wish to continue?", std::move (proceed),
              std::move (refuse));
}

void TessivarAudioProcessorEditor::evaluateProgramOverwrite (const juce::String& name, int bankIndex,
                                                             bool inCurrentBank, Continuation proceed,
                                                             Continuation refuse)
{
    Vantor::ProgramBankAggregator& banks = processor.getProgramBanks();
    // A bank index out of range counts as "name not taken", so proceed runs and has to cope with
    // such an index itself.
    const bool taken = bankIndex >= 0 && bankIndex < banks.size() &&
                       banks.getProgramBank (bankIndex).containsProgram (Vantor::juce_ext::fromJuceString (name));
    if (!taken)
    {
        runContinuation (proceed);
        return;
    }
    // inCurrentBank affects nothing but the wording of this question.
    askYesNo ("A Preset named '" + name + "' already exists in the " + (inCurrentBank ? "current" : "selected") +
                  " bank, do you wish to overwrite it?",
              std::move (proceed), std::move (refuse));
}

void TessivarAudioProcessorEditor::showAlertErrorPresetNameAlreadyUsed (const juce::String& name)
{
    // Purely informative: there is no callback, and the method returns without waiting for OK.
    juce::AlertWindow::showMessageBoxAsync (
        juce::MessageBoxIconType::WarningIcon, "Error",
        "A preset named '" + name + "' has already been stored by another instance, please choose another name.", "OK",
        this, nullptr);
}

//==============================================================================
void TessivarAudioProcessorEditor::copyPresetToClipboard()
{
    const Vantor::Program* current = processor.findCurrentProgram();
    if (current == nullptr)
        return;
    // Brings values the audio thread wrote into the program first, so that the copy holds what is
    // heard now.
    application.flushParameterMirror();
    // The first copy creates the clipboard program, later ones only take over the settings into
    // it. Pasting goes through copySettingsFrom as well, so both cases give the same kind of
    // result.
    if (Clipboard::program != nullptr)
        Clipboard::program->copySettingsFrom (*current);
    else
        Clipboard::program = std::make_unique<Vantor::Program> (*current);
}

void TessivarAudioProcessorEditor::pastePresetFromClipboard()
{
    Vantor::Program* current = processor.findCurrentProgram();
    if (Clipboard::program == nullptr || current == nullptr)
        return;
    // Same order as in revertToStored: pending values go in before the paste overwrites them, and
    // the mirror is refreshed afterwards so that the audio thread reads the pasted ones.
    application.flushParameterMirror();
    current->copySettingsFrom (*Clipboard::program);
    application.refreshParameterMirror();
    // The paste changes the program in place while its index stays the same, hence the forced set,
    // as in revertPreset.
    application.setCurrentProgram (processor.getProgramBanks().getDefaultProgramBank().getDefaultProgramIndex(), true);
}
