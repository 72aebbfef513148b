#include "EditorTestSupport.h"

#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_components/programs/Program.h"
#include "vantor_components/programs/ProgramBank.h"
#include "vantor_components/programs/ProgramBankAggregator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PluginEditorPresetsTestFile
{
using editor_test::EditorTest;
using Editor = TessivarAudioProcessorEditor;
using Parameter = TessivarAudioProcessor::Parameter;

struct BankSpec
{
    std::string name;
    std::vector<std::string> presets;
    bool readOnly = false;
};

juce::String jstr (const Vantor::String& s)
{
    return Vantor::juce_ext::toJuceString (s);
}

/** The menu item at the path of texts (sub-menus by their text); null when there is none. */
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, std::vector<juce::String> path)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.text != path.front() || item.isSectionHeader)
            continue;
        if (path.size() == 1)
            return &item;
        if (item.subMenu == nullptr)
            return nullptr;
        path.erase (path.begin());
        return findItem (*item.subMenu, path);
    }
    return nullptr;
}

std::vector<const juce::PopupMenu::Item*> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<const juce::PopupMenu::Item*> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (&it.getItem());
    return items;
}

/** The modal alert on screen, if any. */
juce::AlertWindow* modalAlert()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (i)))
            return alert;
    return nullptr;
}

/** The alert's message (its accessible description is its title, ". " and the message). */
juce::String messageOf (juce::AlertWindow* alert)
{
    return alert == nullptr ? juce::String ("<no alert>")
                            : alert->getDescription().fromFirstOccurrenceOf (alert->getName() + ". ", false, false);
}

struct PresetsTest : EditorTest
{
    PresetsTest() { Editor::Clipboard::program.reset(); }
    ~PresetsTest() override { Editor::Clipboard::program.reset(); }

    /** Replaces the bank list by banks of the given presets (each a copy of the processor's current program under
        its name) and loads the preset of the given indices. A bank of no presets has default index -1. */
    void install (const std::vector<BankSpec>& specs, int currentBank, int currentPreset)
    {
        const Vantor::Program base = *processor.findCurrentProgram();
        auto& banks = processor.getProgramBanks();
        banks.removeAllProgramBanks();
        banks.setDefaultProgramBankIndex (-1);
        for (const auto& spec : specs)
        {
            const std::string first = spec.presets.empty() ? std::string ("Empty") : spec.presets.front();
            Vantor::ProgramBank bank (Vantor::String (spec.name.c_str()),
                                      Vantor::Program::buildFromPrototype (Vantor::String (first.c_str()), base),
                                      &processor.getProperties());
            for (size_t i = 1; i < spec.presets.size(); ++i)
                bank.addProgram (Vantor::Program::buildFromPrototype (Vantor::String (spec.presets[i].c_str()), base),
                                 false);
            if (spec.presets.empty())
                bank.removeProgram (0);
            bank.setDefaultProgramIndex (spec.presets.empty() ? -1 : 0);
            for (int i = 0; i < bank.size(); ++i)
                bank.getProgram (i).setReadOnly (spec.readOnly);
            bank.setReadOnly (spec.readOnly);
            banks.addProgramBank (bank, false);
        }
        banks.setDefaultProgramBankIndex (currentBank);
        if (currentPreset >= 0)
            processor.setCurrentProgram (currentPreset, true);
    }

    Vantor::ProgramBank& bank (int index) { return processor.getProgramBanks().getProgramBank (index); }
    juce::String currentName() { return jstr (processor.findCurrentProgram()->getName()); }
    int currentBankIndex() { return processor.getProgramBanks().getDefaultProgramBankIndex(); }

    /** The menu as the selector's opening rebuilds it. */
    const juce::PopupMenu& openMenu()
    {
        editor->refreshPresetSelector (false);
        return *editor->presetSelector.getRootMenu();
    }

    /** Picks the id as the closing popup does: the item's own action is posted, then the box selects the id (a
        change notification only when the id or the text changes); waits until both have run. */
    void choose (int id)
    {
        const auto& menu = openMenu();
        bool actionRan = true;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID == id && it.getItem().action != nullptr)
            {
                actionRan = false;
                juce::MessageManager::callAsync (
                    [action = it.getItem().action, &actionRan]
                    {
                        action();
                        actionRan = true;
                    });
            }
        editor->presetSelector.setSelectedId (id, juce::sendNotificationAsync);
        ASSERT_TRUE (pumpUntil ([&] { return actionRan && !editor->presetSelector.isUpdatePending(); }));
    }

    /** Presses the named button of the modal alert and waits until it is gone. */
    void answer (const juce::String& button)
    {
        juce::AlertWindow* alert = modalAlert();
        ASSERT_NE (alert, nullptr);
        juce::Button* found = nullptr;
        for (auto* child : alert->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == button)
                found = b;
        ASSERT_NE (found, nullptr) << button;
        found->triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return modalAlert() == nullptr; }));
    }

    void press (int keyCode)
    {
        juce::AlertWindow* alert = modalAlert();
        ASSERT_NE (alert, nullptr);
        static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (keyCode));
        ASSERT_TRUE (pumpUntil ([] { return modalAlert() == nullptr; }));
    }

    void setHostParameter (int index, float value)
    {
        auto* parameter = processor.getParameters()[index];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }

    editor_test::BankListGuard guard{ processor };
};

TEST_F (PresetsTest, MenuLayoutTicksAndColumns)
{
    BankSpec big{ "Big", {} };
    for (int i = 1; i <= 45; ++i)
        big.presets.push_back ("P" + std::to_string (i));
    install ({ big, { "Other", { "P3", "Rename & Save 100% \xc3\xa9" } }, { "Factory", { "F" }, true } }, 0, 2);
    makeEditor (false);
    const auto& root = openMenu();

    const auto top = itemsOf (root);
    ASSERT_GE (top.size(), 12u);
    EXPECT_TRUE (top[0]->isSectionHeader && top[0]->text == "Load");
    EXPECT_TRUE (top[1]->text == "Big" && top[1]->isTicked && top[1]->subMenu != nullptr && top[1]->itemID == 0);
    EXPECT_TRUE (top[2]->text == "Other" && !top[2]->isTicked);
    EXPECT_TRUE (top[3]->text == "Factory" && !top[3]->isTicked && top[3]->isEnabled);
    EXPECT_TRUE (top[4]->isSeparator);
    EXPECT_TRUE (top[5]->isSectionHeader && top[5]->text == "Edit");
    EXPECT_EQ (top[6]->text, "Current preset");
    EXPECT_EQ (top[7]->text, "Current bank");
    EXPECT_TRUE (top[8]->isSeparator);
    EXPECT_TRUE (top[9]->isSectionHeader && top[9]->text == "Create");
    EXPECT_TRUE (top[10]->text == "New Preset" && top[10]->itemID == 100000 && top[10]->isEnabled);
    EXPECT_TRUE (top[11]->text == "New Bank" && top[11]->itemID == 100007 && top[11]->isEnabled);

    // 45 presets: breaks after items 20 and 40; the current one alone ticked, with its id selected.
    const auto presets = itemsOf (*top[1]->subMenu);
    ASSERT_EQ (presets.size(), 45u);
    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (presets[i]->shouldBreakAfter, i == 19 || i == 39) << i;
        EXPECT_EQ (presets[i]->itemID, 2000 + int (i) + 1 - 1000);
        EXPECT_EQ (presets[i]->isTicked, i == 2) << i;
    }
    EXPECT_EQ (editor->presetSelector.getSelectedId(), 1003);
    EXPECT_EQ (editor->presetSelector.getText(), "P3");
    // The same name in another bank is not ticked; names are shown as they are.
    const auto others = itemsOf (*top[2]->subMenu);
    ASSERT_EQ (others.size(), 2u);
    EXPECT_FALSE (others[0]->isTicked);
    EXPECT_EQ (others[0]->itemID, 2001);
    EXPECT_EQ (others[1]->text, juce::String::fromUTF8 ("Rename & Save 100% \xc3\xa9"));

    EXPECT_TRUE (findItem (root, { "Current preset", "Rename" })->isEnabled);
    EXPECT_FALSE (findItem (root, { "Current preset", "Revert" })->isEnabled);
    EXPECT_FALSE (findItem (root, { "Current preset", "Save" })->isEnabled);
    EXPECT_TRUE (findItem (root, { "Current preset", "Delete" })->isEnabled);
    EXPECT_TRUE (findItem (root, { "Current preset", "Copy" })->isEnabled);
    EXPECT_FALSE (findItem (root, { "Current preset", "Paste" })->isEnabled);
    EXPECT_TRUE (findItem (root, { "Current bank", "Rename" })->isEnabled);
    EXPECT_TRUE (findItem (root, { "Current bank", "Delete" })->isEnabled);

    // Save into Bank: neither the current nor the read-only bank; a separator and "New Bank..." last.
    const auto* saveInto = findItem (root, { "Current preset", "Save into Bank" });
    ASSERT_NE (saveInto, nullptr);
    EXPECT_TRUE (saveInto->isEnabled);
    const auto targets = itemsOf (*saveInto->subMenu);
    ASSERT_EQ (targets.size(), 3u);
    EXPECT_TRUE (targets[0]->text == "Other" && targets[0]->itemID == 1000001 && targets[0]->action != nullptr);
    EXPECT_TRUE (targets[1]->isSeparator);
    EXPECT_TRUE (targets[2]->text == "New Bank..." && targets[2]->itemID == 2000000 && targets[2]->action != nullptr);

    // Modified: Revert and Save; after a Copy, Paste.
    setHostParameter (Parameter::cabAModel, 0.9f);
    editor->copyPresetToClipboard();
    const auto& modified = openMenu();
    EXPECT_TRUE (findItem (modified, { "Current preset", "Revert" })->isEnabled);
    EXPECT_TRUE (findItem (modified, { "Current preset", "Save" })->isEnabled);
    EXPECT_TRUE (findItem (modified, { "Current preset", "Paste" })->isEnabled);
}

TEST_F (PresetsTest, EntriesFollowReadOnlyAndSizes)
{
    struct Case
    {
        const char* what;
        std::vector<BankSpec> banks;
        int current;
        bool renamePreset, deletePreset, renameBank, deleteBank, newPreset;
    };
    const std::vector<Case> cases = {
        { "one bank of one preset", { { "Only", { "One" } } }, 0, true, false, true, false, true },
        { "read-only current bank",
          { { "Factory", { "A", "B" }, true }, { "User", { "U" } } },
          0,
          false,
          false,
          false,
          false,
          false },
        { "two banks", { { "User", { "U", "V" } }, { "Factory", { "A" }, true } }, 0, true, true, true, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        install (c.banks, c.current, 0);
        makeEditor (false);
        const auto& root = openMenu();
        EXPECT_EQ (findItem (root, { "Current preset", "Rename" })->isEnabled, c.renamePreset);
        EXPECT_EQ (findItem (root, { "Current preset", "Delete" })->isEnabled, c.deletePreset);
        EXPECT_EQ (findItem (root, { "Current bank", "Rename" })->isEnabled, c.renameBank);
        EXPECT_EQ (findItem (root, { "Current bank", "Delete" })->isEnabled, c.deleteBank);
        EXPECT_EQ (findItem (root, { "New Preset" })->isEnabled, c.newPreset);
        EXPECT_TRUE (findItem (root, { "Current preset", "Copy" })->isEnabled);
        const auto* saveInto = findItem (root, { "Current preset", "Save into Bank" });
        EXPECT_TRUE (saveInto->isEnabled);
        const auto targets = itemsOf (*saveInto->subMenu);
        EXPECT_EQ (targets.back()->text, "New Bank...");
        for (const auto* target : targets)
            EXPECT_TRUE (target->text != "Factory" &&
                         target->text != jstr (processor.getProgramBanks().getDefaultProgramBank().getName()));
    }

    // A read-only preset: Revert as soon as it is modified; pasting into it is allowed and leaves it modified.
    install ({ { "Factory", { "A", "B" }, true }, { "User", { "U" } } }, 0, 1);
    makeEditor (false);
    setHostParameter (Parameter::delayFeedback, 0.8f);
    const auto& root = openMenu();
    EXPECT_TRUE (findItem (root, { "Current preset", "Revert" })->isEnabled);
    EXPECT_FALSE (findItem (root, { "Current preset", "Save" })->isEnabled);
    editor->copyPresetToClipboard();
    setHostParameter (Parameter::delayFeedback, 0.1f);
    choose (100001); // Revert
    EXPECT_FALSE (processor.findCurrentProgram()->isModified());
    choose (100006); // Paste
    EXPECT_TRUE (processor.findCurrentProgram()->isModified());
    EXPECT_FLOAT_EQ (processor.findCurrentProgram()->getParameterValue (Parameter::delayFeedback), 0.8f);
}

TEST_F (PresetsTest, EmptyBankAndOneHundredBanks)
{
    // A bank that holds no program: an empty sub-menu, and nothing to guard when it is current.
    install ({ { "Empty", {} }, { "User", { "U", "V" } } }, 0, -1);
    ASSERT_EQ (processor.findCurrentProgram(), nullptr);
    makeEditor (false);
    const auto& root = openMenu();
    EXPECT_TRUE (itemsOf (*findItem (root, { "Empty" })->subMenu).empty());
    EXPECT_FALSE (findItem (root, { "Current preset", "Delete" })->isEnabled);
    editor->nextPresetButton.triggerClick();
    pump (50);
    choose (100001);
    choose (100006);
    EXPECT_EQ (processor.findCurrentProgram(), nullptr);
    choose (2002); // V of User
    ASSERT_NE (processor.findCurrentProgram(), nullptr);
    EXPECT_EQ (currentName(), "V");
    EXPECT_EQ (editor->presetSelector.getText(), "V");

    // 100 banks: bank 99's presets take ids of their own and load through their item's action, without a Revert.
    std::vector<BankSpec> many;
    for (int i = 0; i < 100; ++i)
        many.push_back ({ "Bank " + std::to_string (i),
                          { "A" + std::to_string (i), "B" + std::to_string (i), "C" + std::to_string (i),
                            "D" + std::to_string (i) } });
    install (many, 0, 0);
    setHostParameter (Parameter::cabAModel, 0.7f);
    const auto& big = openMenu();
    const auto* last = findItem (big, { "Bank 99", "D99" });
    ASSERT_NE (last, nullptr);
    EXPECT_GE (last->itemID, 3000000);
    ASSERT_NE (last->action, nullptr);
    EXPECT_EQ (findItem (big, { "Bank 98", "D98" })->itemID, 99004);
    const Vantor::Program* before = processor.findCurrentProgram();
    last->action();
    EXPECT_EQ (currentBankIndex(), 99);
    EXPECT_EQ (currentName(), "D99");
    EXPECT_FALSE (before->isModified()); // left, so its edits went; no Revert ran on the new one
    const auto& reopened = openMenu();
    EXPECT_TRUE (findItem (reopened, { "Bank 99", "D99" })->isTicked);
    EXPECT_TRUE (findItem (reopened, { "Bank 99" })->isTicked);
    EXPECT_EQ (editor->presetSelector.getText(), "D99");
    EXPECT_EQ (editor->presetSelector.getSelectedId(), findItem (reopened, { "Bank 99", "D99" })->itemID);

    // 1000 presets: the 999th keeps the scheme's id, the 1000th takes one of its own.
    BankSpec huge{ "Huge", {} };
    for (int i = 0; i < 1000; ++i)
        huge.presets.push_back ("H" + std::to_string (i));
    install ({ huge, { "User", { "U" } } }, 0, 999);
    const auto hugeItems = itemsOf (*findItem (openMenu(), { "Huge" })->subMenu);
    ASSERT_EQ (hugeItems.size(), 1000u);
    EXPECT_EQ (hugeItems[998]->itemID, 1999);
    EXPECT_GE (hugeItems[999]->itemID, 3000000);
    EXPECT_TRUE (hugeItems[999]->isTicked);
    EXPECT_EQ (editor->presetSelector.getText(), "H999");
}

TEST_F (PresetsTest, LoadingFromTheMenu)
{
    install ({ { "User", { "A", "B", "C" } }, { "Second", { "X", "Y", "Z" } } }, 0, 0);
    bank (1).setDefaultProgramIndex (1);
    makeEditor (false);

    // Another bank: it becomes current, then the chosen preset loads; the box shows its name.
    choose (2003);
    EXPECT_EQ (currentBankIndex(), 1);
    EXPECT_EQ (currentName(), "Z");
    EXPECT_EQ (editor->presetSelector.getText(), "Z");

    // The current, modified preset chosen again: its edits go and it reloads.
    const float stored = processor.getParameters()[Parameter::cabAModel]->getValue();
    setHostParameter (Parameter::cabAModel, stored < 0.5f ? 0.9f : 0.1f);
    ASSERT_TRUE (processor.findCurrentProgram()->isModified());
    choose (2003);
    EXPECT_FALSE (processor.findCurrentProgram()->isModified());
    EXPECT_FLOAT_EQ (processor.getParameters()[Parameter::cabAModel]->getValue(), stored);

    // Between the pick and its delivery neither a text refresh nor the idle pass replaces the pick.
    openMenu();
    editor->presetSelector.setSelectedId (2002, juce::sendNotificationAsync);
    editor->refreshPresetSelector (true);
    editor->idle (true);
    EXPECT_EQ (editor->presetSelector.getSelectedId(), 2002);
    ASSERT_TRUE (pumpUntil ([&] { return !editor->presetSelector.isUpdatePending(); }));
    EXPECT_EQ (currentName(), "Y");
    choose (2003);

    // An action entry: the box shows the preset's name again, not the entry's text.
    choose (100002);
    EXPECT_EQ (editor->presetSelector.getText(), "Z");
    choose (1000000);
    EXPECT_EQ (editor->presetSelector.getText(), "Z");

    // Revert: stored values, no modified mark, nothing to undo.
    setHostParameter (Parameter::cabAModel, stored < 0.5f ? 0.9f : 0.1f);
    ASSERT_TRUE (processor.getUndoRedoHandler().canUndo());
    choose (100001);
    EXPECT_FALSE (processor.findCurrentProgram()->isModified());
    EXPECT_FLOAT_EQ (processor.getParameters()[Parameter::cabAModel]->getValue(), stored);
    EXPECT_FALSE (processor.getUndoRedoHandler().canUndo());
}

TEST_F (PresetsTest, LoadingFromATemporaryPresetAsksFirst)
{
    install ({ { "User", { "A", "T", "C" } }, { "Second", { "X", "Y" } } }, 0, 1);
    bank (0).getProgram (1).setTemporary (true);
    makeEditor (true);

    // The temporary preset itself: nothing, no prompt.
    choose (1002);
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (editor->presetSelector.getText(), "T");

    // No: nothing changes, the text comes back.
    choose (1003);
    ASSERT_NE (modalAlert(), nullptr);
    EXPECT_EQ (modalAlert()->getName(), "Warning");
    EXPECT_EQ (messageOf (modalAlert()), "Current preset is not saved and will be discarded, do you wish to continue?");
    answer ("No");
    EXPECT_EQ (currentName(), "T");
    EXPECT_EQ (bank (0).size(), 3);
    EXPECT_EQ (editor->presetSelector.getText(), "T");

    // Yes: the choice loads and the temporary preset leaves its bank.
    choose (1003);
    answer ("Yes");
    EXPECT_EQ (currentName(), "C");
    EXPECT_EQ (bank (0).size(), 2);
    EXPECT_EQ (bank (0).getDefaultProgramIndex(), 1);
    EXPECT_FALSE (bank (0).containsProgram ("T"));
}

TEST_F (PresetsTest, AnAnswerAfterTheBankChangedRemovesNothingElsewhere)
{
    install ({ { "User", { "A", "T", "C" } }, { "Second", { "X", "Y", "Z" } } }, 0, 1);
    bank (0).getProgram (1).setTemporary (true);
    makeEditor (true);

    // The switch: the bank changes while the prompt is up (as a MIDI bank selection would); Yes does nothing.
    editor->nextPresetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return modalAlert() != nullptr; }));
    processor.setCurrentBank (1);
    answer ("Yes");
    EXPECT_EQ (bank (1).size(), 3);
    EXPECT_EQ (bank (0).size(), 3);
    EXPECT_EQ (currentBankIndex(), 1);

    // The menu's load: the temporary preset goes from its own bank only.
    processor.setCurrentBank (0);
    ASSERT_EQ (currentName(), "T");
    choose (1001);
    ASSERT_NE (modalAlert(), nullptr);
    processor.setCurrentBank (1);
    answer ("Yes");
    EXPECT_EQ (bank (1).size(), 3);
    EXPECT_EQ (bank (0).size(), 2);
    EXPECT_EQ (currentBankIndex(), 0);
    EXPECT_EQ (currentName(), "A");
}

TEST_F (PresetsTest, CopyAndPaste)
{
    install ({ { "User", { "A", "B", "C" } } }, 0, 0);
    makeEditor (false);
    choose (100006); // empty clipboard: nothing
    EXPECT_FALSE (processor.findCurrentProgram()->isModified());

    setHostParameter (Parameter::delayFeedback, 0.25f);
    choose (100005);
    choose (1002);
    setHostParameter (Parameter::delayFeedback, 0.75f);
    choose (100005); // the later copy wins
    EXPECT_EQ (jstr (Editor::Clipboard::program->getName()), "A");

    // The clipboard outlives the editor.
    makeEditor (false);
    choose (1003);
    EXPECT_TRUE (findItem (openMenu(), { "Current preset", "Paste" })->isEnabled);
    choose (100006);
    EXPECT_EQ (currentName(), "C");
    EXPECT_TRUE (processor.findCurrentProgram()->isModified());
    EXPECT_FLOAT_EQ (processor.getParameters()[Parameter::delayFeedback]->getValue(), 0.75f);
    EXPECT_FALSE (processor.getUndoRedoHandler().canUndo());
}

TEST_F (PresetsTest, PresetSwitch)
{
    install ({ { "User", { "A", "B", "C" } } }, 0, 2);
    makeEditor (false);
    editor->nextPresetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return currentName() == "A"; }));
    EXPECT_EQ (editor->presetSelector.getText(), "A");
    editor->previousPresetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return currentName() == "C"; }));

    // Unsaved edits of a stored preset: no prompt, dropped.
    const float stored = processor.getParameters()[Parameter::cabBModel]->getValue();
    setHostParameter (Parameter::cabBModel, stored < 0.5f ? 0.9f : 0.1f);
    editor->previousPresetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return currentName() == "B"; }));
    EXPECT_EQ (modalAlert(), nullptr);
    editor->nextPresetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return currentName() == "C"; }));
    EXPECT_FLOAT_EQ (processor.getParameters()[Parameter::cabBModel]->getValue(), stored);
    EXPECT_FALSE (processor.findCurrentProgram()->isModified());

    // A temporary preset: No keeps everything; Yes loads the neighbour and the bank loses it.
    bank (0).getProgram (2).setTemporary (true);
    makeEditor (true);
    editor->nextPresetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return modalAlert() != nullptr; }));
    press (juce::KeyPress::escapeKey);
    EXPECT_EQ (currentName(), "C");
    EXPECT_EQ (bank (0).size(), 3);
    editor->nextPresetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return modalAlert() != nullptr; }));
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (currentName(), "A");
    EXPECT_EQ (bank (0).size(), 2);
    EXPECT_EQ (editor->presetSelector.getText(), "A");
}

TEST_F (PresetsTest, SwitchRepaintsTheCabinetViewWhoseUseChanges)
{
    install ({ { "User", { "On", "Off", "Also on" } } }, 0, 0);
    auto setCab = [&] (int preset, float a, float a2)
    {
        auto& program = bank (0).getProgram (preset);
        // Unlocked from the amp, whose lock would set the cabinets to 0 on every load.
        program.setMetadataDefaultValue ("AmpCabinetALocked", Vantor::Variant (false));
        program.setParameterValue (Parameter::cabAModel, a);
        program.setParameterValue (Parameter::cabA2Model, a2);
        program.setParameterDefaultValue (Parameter::cabAModel, a);
        program.setParameterDefaultValue (Parameter::cabA2Model, a2);
        program.resetParametersToDefaultValue (false);
    };
    // Only the second cabinet differs: on, off, and on with another value.
    setCab (0, 0.2f, 0.6f);
    setCab (1, 0.2f, 0.4f);
    setCab (2, 0.2f, 0.7f);
    processor.setCurrentProgram (0, true);
    auto& e = makeEditor (true);
    e.setActiveView (Editor::View::CabA);
    // The view shrunk to a spot in the middle that no other control covers, so that only its own repaint paints it.
    e.cabAView.setBounds (800, 450, 4, 4);
    host->flush();
    pump (100);

    // The name the switch shows is put up first and the button's handler is called directly (a click flashes the
    // button above the view), so that only the cabinet rule can make the view paint.
    const auto paintsOfSwitch = [&] (int from, const char* targetName)
    {
        processor.setCurrentProgram (from, true);
        e.idle (true);
        host->flush();
        pump (100);
        e.presetSelector.setText (targetName, juce::dontSendNotification);
        host->flush();
        pump (100);
        const int before = e.cabAView.getPaintCount();
        e.buttonClicked (&e.nextPresetButton);
        pumpUntil ([&] { return currentName() == targetName; });
        host->flush();
        pump (100);
        return e.cabAView.getPaintCount() - before;
    };
    EXPECT_GT (paintsOfSwitch (0, "Off"), 0);
    EXPECT_EQ (paintsOfSwitch (2, "On"), 0);
}

TEST_F (PresetsTest, Guards)
{
    install ({ { "User", { "Plain", "Temp" } } }, 0, 0);
    bank (0).getProgram (1).setTemporary (true);
    auto& e = makeEditor (true);
    int proceeded = 0, refused = 0;
    auto proceed = [&] { ++proceeded; };
    auto refuse = [&] { ++refused; };

    e.evaluateProgramIsTemporary (bank (0).getProgram (0), proceed, refuse);
    EXPECT_EQ (proceeded, 1);
    EXPECT_EQ (modalAlert(), nullptr);

    e.evaluateProgramIsTemporary (bank (0).getProgram (1), proceed, refuse);
    EXPECT_EQ (proceeded, 1);
    press (juce::KeyPress::escapeKey);
    EXPECT_EQ (refused, 1);
    e.evaluateProgramIsTemporary (bank (0).getProgram (1), proceed, {});
    answer ("No");
    EXPECT_EQ (proceeded + refused, 2);

    bank (0).getProgram (0).markAsModified();
    e.evaluateProgramIsUnsaved (bank (0).getProgram (0), proceed, refuse);
    EXPECT_EQ (proceeded, 2);
    EXPECT_EQ (modalAlert(), nullptr);
    e.promptForUnsavedChanges = true;
    e.evaluateProgramIsUnsaved (bank (0).getProgram (0), proceed, refuse);
    ASSERT_NE (modalAlert(), nullptr);
    EXPECT_EQ (messageOf (modalAlert()), "Currently unsaved settings will be discarded, do you wish to continue?");
    answer ("Yes");
    EXPECT_EQ (proceeded, 3);

    e.evaluateProgramOverwrite ("Other", 0, true, proceed, refuse);
    EXPECT_EQ (proceeded, 4);
    e.evaluateProgramOverwrite ("pLAIN", 0, true, proceed, refuse);
    ASSERT_NE (modalAlert(), nullptr);
    EXPECT_EQ (messageOf (modalAlert()),
               "A Preset named 'pLAIN' already exists in the current bank, do you wish to overwrite it?");
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (proceeded, 5);
    e.evaluateProgramOverwrite ("plain", 0, false, proceed, refuse);
    ASSERT_NE (modalAlert(), nullptr);
    EXPECT_EQ (messageOf (modalAlert()),
               "A Preset named 'plain' already exists in the selected bank, do you wish to overwrite it?");
    answer ("No");
    EXPECT_EQ (refused, 2);

    e.showAlertErrorPresetNameAlreadyUsed ("N & 100%");
    juce::AlertWindow* box = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (box = modalAlert()) != nullptr; }));
    EXPECT_EQ (box->getName(), "Error");
    EXPECT_EQ (messageOf (box),
               "A preset named 'N & 100%' has already been stored by another instance, please choose another name.");
    answer ("OK");

    // The editor goes while a prompt is up: neither continuation runs.
    e.evaluateProgramIsTemporary (bank (0).getProgram (1), proceed, refuse);
    ASSERT_NE (modalAlert(), nullptr);
    host.reset();
    editor.reset();
    pump (100);
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (proceeded, 5);
    EXPECT_EQ (refused, 2);
}

} // namespace PluginEditorPresetsTestFile

namespace PluginEditorPresetsTestFile
{
/** The whole screen of the test display, through ImageMagick (the popup menu is a window of its own). */
juce::Image screenshotRoot (const std::string& name)
{
    const juce::File file = tessivar::test::artefactFile (name);
    file.getParentDirectory().createDirectory();
    const auto result =
        tessivar::test::runCommand ("import -window root 'png:" + file.getFullPathName().toStdString() + "' 2>&1");
    EXPECT_EQ (result.exitCode, 0) << result.output;
    const juce::Image image = juce::ImageFileFormat::loadFrom (file);
    return image.isNull() ? image : image.convertedToFormat (juce::Image::ARGB);
}

TEST_F (PresetsTest, RealMenuByKeysLoadsAPresetOfAnotherBank)
{
    install ({ { "First", { "A", "B" } }, { "Second", { "X", "Y", "Z" } } }, 0, 0);
    auto& e = makeEditor (true);
    const unsigned long window = host->getWindowId();

    // The application takes the focus first (a popup closes while no window of the process has it); the pointer
    // rests away from the selector, so that the click moves it.
    ASSERT_TRUE (tessivar::test::input::click (window, 600, 400));
    ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }));
    pump (100);
    const auto selector = e.presetSelector.getBounds();
    ASSERT_TRUE (tessivar::test::input::click (window, selector.getCentreX(), selector.getCentreY()));
    ASSERT_TRUE (pumpUntil ([&] { return e.presetSelector.isPopupActive(); }));
    pump (200);

    // Down twice: the second bank; Right opens its presets at the first; Down: the second preset.
    for (const char* keyName : { "Down", "Down", "Right", "Down" })
    {
        ASSERT_TRUE (tessivar::test::input::key (keyName));
        pump (150);
    }
    host->flush();
    pump (200);
    const juce::Image screen = screenshotRoot ("menu-checker");
    ASSERT_TRUE (screen.isValid());
    const auto menuBox = tessivar::test::boundingBoxOf (screen, juce::Colour (31, 32, 33));
    const auto highlight = tessivar::test::boundingBoxOf (screen, juce::Colour (40, 41, 42));
    EXPECT_GT (tessivar::test::countPixels (screen, juce::Colour (31, 32, 33), menuBox), 2000) << menuBox.toString();
    EXPECT_GT (tessivar::test::countPixels (screen, juce::Colour (40, 41, 42), highlight), 200) << highlight.toString();

    ASSERT_TRUE (tessivar::test::input::key ("Return"));
    ASSERT_TRUE (pumpUntil ([&] { return !e.presetSelector.isPopupActive() && !e.presetSelector.isUpdatePending(); }));
    ASSERT_TRUE (pumpUntil ([&] { return currentName() == "Y"; }));
    EXPECT_EQ (currentBankIndex(), 1);
    EXPECT_EQ (e.presetSelector.getText(), "Y");
}
} // namespace PluginEditorPresetsTestFile
