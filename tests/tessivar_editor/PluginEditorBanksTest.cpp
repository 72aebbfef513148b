/*
 * Drives adding, renaming and removing preset banks through the editor's modal dialogs, then
 * checks that the processor's bank list and the .bank files on disk agree. A typical test installs
 * banks with installFiles, calls an editor operation, answers its dialog with answerDialog, reads
 * a refusal with dismissError and then inspects names, counts and file contents. The tests work on
 * the folder the processor itself uses and on the replaceable function pointers in
 * PresetBankFiles, so the fixture backs up both and restores them after each test. The dialogs are
 * asynchronous: a press takes effect once the message loop is pumped, so the helpers wait for the
 * modal alert to change before returning.
 */
#include "EditorTestSupport.h"

#include "PluginEditor/PresetBankFiles.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_components/programs/Program.h"
#include "vantor_components/programs/ProgramBank.h"
#include "vantor_components/programs/ProgramBankAggregator.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/variant/Variant.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PluginEditorBanksTestFile
{
using editor_test::EditorTest;
using Editor = TessivarAudioProcessorEditor;

// The folder comes from the processor itself, so whatever a test does here happens to the bank
// files the plugin would load. That is why BanksTest holds a BanksFolderKeeper.
juce::File banksFolder()
{
    return juce::File (Vantor::juce_ext::toJuceString (TessivarAudioProcessor::getProgramBanksFolder().getFullPath()));
}

// JUCE numbers modal components from the most recently activated one, so the first AlertWindow
// found is the topmost. With an "Error" box open over a naming dialog this gives the box, and once
// the box is gone it gives the dialog again; the waits in answerDialog and dismissError rely on
// that change. Null means no alert is modal.
juce::AlertWindow* modalBankAlert()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (i)))
            return alert;
    return nullptr;
}

// Recovers the message by cutting the description after the first "<name>. ". For a box named
// "Error", the description "Error. Bank name cannot be empty." gives "Bank name cannot be empty.".
// A null alert gives a marker text, so a comparison fails readably instead of crashing.
juce::String bankAlertMessage (juce::AlertWindow* alert)
{
    return alert == nullptr ? juce::String ("<no alert>")
                            : alert->getDescription().fromFirstOccurrenceOf (alert->getName() + ". ", false, false);
}

// Matches PresetBankFiles::TextWriter and fails before touching the disk, so a test can check what
// an operation leaves behind when its write fails.
Vantor::Result failingWriter (const Vantor::File&, const Vantor::String&)
{
    return Vantor::Result::failure (Vantor::String ("injected"));
}

Vantor::Result failingRemover (const Vantor::File&)
{
    return Vantor::Result::failure (Vantor::String ("injected"));
}

/** Keeps the banks folder's files aside and puts them back afterwards, with the seams reset. */
struct BanksFolderKeeper
{
    // The member initialisers have already run here, so the backup path is chosen and the two
    // default functions are captured before a test can replace them.
    BanksFolderKeeper()
    {
        saved = tessivar_backup.getFullPathName();
        banksFolder().copyDirectoryTo (tessivar_backup);
    }
    // Runs even when an ASSERT ends a test early. The function pointers are reset first, then the
    // folder is replaced as a whole, so files a test added vanish as well as its changes being
    // undone. If there was no banks folder at the start, nothing was copied and the folder ends up
    // absent again.
    ~BanksFolderKeeper()
    {
        PresetBankFiles::textWriter = defaultWriter;
        PresetBankFiles::fileRemover = defaultRemover;
        const juce::File folder = banksFolder();
        // Also removes a plain file at this path, which
        // AddMovesATemporaryPresetOnlyOnceTheFileIsWritten puts there.
        folder.deleteRecursively();
        tessivar_backup.copyDirectoryTo (folder);
        tessivar_backup.deleteRecursively();
    }
    // This is just an unused path in the temp directory; copyDirectoryTo creates the directory
    // itself.
    juce::File tessivar_backup = juce::File::createTempFile ("banks-backup");
    juce::String saved;
    PresetBankFiles::TextWriter defaultWriter = PresetBankFiles::textWriter;
    PresetBankFiles::FileRemover defaultRemover = PresetBankFiles::fileRemover;
};

// Members are destroyed in reverse order of declaration, so keeper restores the files and function
// pointers before guard runs, and both finish before the EditorTest base is torn down.
struct BanksTest : EditorTest
{
    /** Empties the banks folder, writes banks of the given names (one preset "P1" each, a copy of the current
        program) and scans them; the bank of the given index becomes current. */
    void installFiles (const std::vector<std::string>& names, int current)
    {
        // Taken by value, because the scan below rebuilds the banks and a reference to the current
        // program might not outlive it. There must be a current program at this point.
        const Vantor::Program base = *processor.findCurrentProgram();
        const juce::File folder = banksFolder();
        folder.deleteRecursively();
        folder.createDirectory();
        for (const auto& name : names)
        {
            Vantor::ProgramBank bank (Vantor::String (name.c_str()),
                                      Vantor::Program::buildFromPrototype (Vantor::String ("P1"), base),
                                      &processor.getProperties());
            // Gives each bank a second preset at index 1, so tests can tell a kept selection from
            // a reset to the first preset.
            bank.addProgram (Vantor::Program::buildFromPrototype (Vantor::String ("P2"), base), false);
            folder.getChildFile (juce::String (name) + ".bank")
                .replaceWithText (Vantor::juce_ext::toJuceString (PresetBankFiles::toText (bank)));
        }
        // The files must all be on disk before this scan, since it is what turns them into banks.
        // A file that a test writes after installFiles is therefore unknown to the bank list.
        processor.scanProgramBanks (TessivarAudioProcessor::getProgramBanksFolder());
        processor.updateProgramBanksToLatestVersion();
        processor.reloadCurrentProgram();
        auto& banks = processor.getProgramBanks();
        // Looked up by name, so the scan may order the banks differently from the list given.
        // Selecting before the removal below means the bank taken out is not the current one.
        processor.setCurrentBank (banks.getProgramBankIndex (Vantor::String (names[(size_t)current].c_str())));
        // The scan's stand-in "Default" (no factory default bank here) is not one of the fixture's.
        if (const int stand = banks.getProgramBankIndex (Vantor::String ("Default")); stand >= 0)
            banks.removeProgramBank (stand);
        // Built last, so the editor starts from the finished bank list and selection.
        makeEditor();
    }

    /** Types the text into the open dialog's field and presses its button. */
    void answerDialog (const juce::String& text, const juce::String& button)
    {
        // ASSERT_* leaves only this helper, not the calling test, so a caller carries on after a
        // failure here.
        juce::AlertWindow* alert = modalBankAlert();
        ASSERT_NE (alert, nullptr);
        // Confirmation boxes have no "BankName" field, so their callers pass an empty text and it
        // is ignored.
        if (auto* field = alert->getTextEditor ("BankName"))
            field->setText (text);
        for (auto* child : alert->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == button)
            {
                // triggerClick posts the click rather than running it, so the loop has to be
                // pumped until this alert is no longer the topmost one. That holds both when the
                // dialog closes for good and when an error box opens over it.
                b->triggerClick();
                ASSERT_TRUE (pumpUntil ([alert] { return modalBankAlert() != alert; }));
                return;
            }
        FAIL() << "no button " << button;
    }

    /** Dismisses the "Error" box on screen with Return and gives its message. */
    juce::String dismissError()
    {
        juce::String message;
        // The error box may open some time after the button press, hence the wait. A marker text
        // is returned because ASSERT_* cannot be used in a function that returns a value.
        if (!pumpUntil ([] { return modalBankAlert() != nullptr && modalBankAlert()->getName() == "Error"; }))
            return "<no error box>";
        juce::AlertWindow* box = modalBankAlert();
        // Read before the key press, since the box may be deleted once it is dismissed. From then
        // on the pointer is compared but not dereferenced.
        message = bankAlertMessage (box);
        // Called through juce::Component, where keyPressed is public; virtual dispatch still
        // reaches the alert's own handler.
        static_cast<juce::Component*> (box)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // Waits for the operation's dialog to come back, so the caller can answer it straight
        // away.
        pumpUntil ([box] { return modalBankAlert() != box && modalBankAlert() != nullptr; });
        return message;
    }

    int bankCount() { return processor.getProgramBanks().size(); }
    juce::String currentBankName()
    {
        return Vantor::juce_ext::toJuceString (processor.getProgramBanks().getDefaultProgramBank().getName());
    }

    editor_test::BankListGuard guard{ processor };
    BanksFolderKeeper keeper;
};

// The name is trimmed before use: " Live " becomes the bank "Live" and the file Live.bank.
TEST_F (BanksTest, AddWritesTheFileAndMakesTheBankCurrent)
{
    installFiles ({ "Rock", "Jazz" }, 0);
    editor->addBank();
    ASSERT_NE (modalBankAlert(), nullptr);
    EXPECT_EQ (modalBankAlert()->getName(), "Create new Bank");
    EXPECT_EQ (modalBankAlert()->getTextEditorContents ("BankName"), "My Bank");
    answerDialog (" Live ", "OK");

    EXPECT_EQ (currentBankName(), "Live");
    EXPECT_EQ (processor.findCurrentProgram()->getName(), Vantor::String ("P1"));
    const juce::var json = juce::JSON::parse (banksFolder().getChildFile ("Live.bank"));
    EXPECT_EQ (json["Name"].toString(), "Live");
    EXPECT_EQ (json["Default Program"].toString(), "0");

    // In use (any case), then empty: each box brings the dialog back.
    editor->addBank();
    answerDialog ("live", "OK");
    EXPECT_EQ (dismissError(),
               "A Bank named 'live' already exists, please remove it and try again or choose another name.");
    ASSERT_NE (modalBankAlert(), nullptr);
    // The reopened dialog offers the default name again, not the rejected "live".
    EXPECT_EQ (modalBankAlert()->getTextEditorContents ("BankName"), "My Bank");
    answerDialog ("   ", "OK");
    EXPECT_EQ (dismissError(), "Bank name cannot be empty.");
    answerDialog ("x", "Cancel");
    EXPECT_EQ (modalBankAlert(), nullptr);
    // Two installed banks plus "Live" make three; the rejected and cancelled attempts added none.
    EXPECT_EQ (bankCount(), 3);
}

// Each of the seven names is tried with both add and rename, so a check present in just one of
// them would show up here.
TEST_F (BanksTest, HostileNamesNeverLeaveTheFolder)
{
    installFiles ({ "Rock", "Jazz" }, 0);
    // Three levels above the banks folder, used to build an absolute path that lies outside it.
    const juce::File home = banksFolder().getParentDirectory().getParentDirectory().getParentDirectory();
    // The 300 characters exceed the 255-byte limit that common file systems put on a single name.
    const std::vector<juce::String> names{ "../evil", home.getFullPathName() + "/evil",       "a/b", ".", "..",
                                           ".hidden", juce::String::repeatedString ("x", 300) };
    for (const auto& name : names)
    {
        for (void (Editor::*operation)() : { &Editor::addBank, &Editor::renameBank })
        {
            (editor.get()->*operation)();
            answerDialog (name, "OK");
            EXPECT_TRUE (dismissError().startsWith ("Bank name '" + name + "' cannot be used as a file name: "))
                << name;
            answerDialog ("", "Cancel");
        }
    }
    // This is where "../evil" would land if it were joined to the folder unchecked.
    EXPECT_FALSE (banksFolder().getParentDirectory().getChildFile ("evil.bank").exists());
    EXPECT_FALSE (home.getChildFile ("evil.bank").exists());
    // Counts directories too, so a folder "a" created for "a/b" would be noticed. The two entries
    // are Rock.bank and Jazz.bank.
    EXPECT_EQ (banksFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    EXPECT_EQ (bankCount(), 2);

    editor->addBank();
    answerDialog ("~x", "OK");
    // juce::File reads a leading "~" as the home folder: name the path in full.
    EXPECT_TRUE (juce::File (banksFolder().getFullPathName() + "/~x.bank").existsAsFile());
    EXPECT_EQ (currentBankName(), "~x");
}

// Both entries are made after the scan, so the bank list knows neither. The refusal has to come
// from looking at the disk, and a directory counts as much as a file.
TEST_F (BanksTest, ForeignFileAndFolderAreInUse)
{
    installFiles ({ "Rock" }, 0);
    banksFolder().getChildFile ("Foreign.bank").replaceWithText ("not a bank");
    banksFolder().getChildFile ("Dir.bank").createDirectory();
    for (const juce::String name : { "Foreign", "Dir" })
    {
        editor->addBank();
        answerDialog (name, "OK");
        EXPECT_EQ (dismissError(), "A Bank named '" + name +
                                       "' already exists, please remove it and try again or choose another name.");
        answerDialog ("", "Cancel");
    }
    EXPECT_EQ (banksFolder().getChildFile ("Foreign.bank").loadFileAsString(), "not a bank");
}

// A bank joins the list only if its file could be written, so the count stays at one.
TEST_F (BanksTest, AddWithAFailingWriterShowsTheSaveBox)
{
    installFiles ({ "Rock" }, 0);
    PresetBankFiles::textWriter = &failingWriter;
    editor->addBank();
    answerDialog ("New", "OK");
    EXPECT_TRUE (dismissError().startsWith (
        "Error while saving the bank.\nPlease check your user permissions for the bank folder:\n\n"));
    answerDialog ("", "Cancel");
    EXPECT_EQ (bankCount(), 1);
    EXPECT_FALSE (banksFolder().getChildFile ("New.bank").exists());
}

TEST_F (BanksTest, RenameWritesTheNewFileDeletesTheOldAndKeepsTheEdits)
{
    installFiles ({ "Rock", "Jazz" }, 0);
    processor.setCurrentProgram (1, true); // "P2"
    processor.findCurrentProgram()->markAsModified();
    editor->renameBank();
    EXPECT_EQ (modalBankAlert()->getTextEditorContents ("BankName"), "Rock");
    // Case only: nothing changes.
    const juce::Time before = banksFolder().getChildFile ("Rock.bank").getLastModificationTime();
    answerDialog ("ROCK", "OK");
    EXPECT_EQ (modalBankAlert(), nullptr);
    EXPECT_EQ (banksFolder().getChildFile ("Rock.bank").getLastModificationTime(), before);

    editor->renameBank();
    answerDialog ("Roll", "OK");
    EXPECT_EQ (modalBankAlert(), nullptr);
    EXPECT_EQ (currentBankName(), "Roll");
    // The selection stays on the second preset; a reload that fell back to index 0 would give
    // "P1".
    EXPECT_EQ (processor.findCurrentProgram()->getName(), Vantor::String ("P2"));
    EXPECT_FALSE (banksFolder().getChildFile ("Rock.bank").exists());
    const juce::var json = juce::JSON::parse (banksFolder().getChildFile ("Roll.bank"));
    EXPECT_EQ (json["Name"].toString(), "Roll");
}

// Covers the two points where a rename can fail, writing the new file and deleting the old one.
// "Memory" exists in the live bank but not in Rock.bank, so its presence tells whether the
// in-memory bank was left alone.
TEST_F (BanksTest, RenameFailuresLeaveTheBankAsItWas)
{
    installFiles ({ "Rock", "Jazz" }, 0);
    const juce::String oldBytes = banksFolder().getChildFile ("Rock.bank").loadFileAsString();
    processor.getProgramBanks().getDefaultProgramBank().addProgram (
        Vantor::Program::buildFromPrototype (Vantor::String ("Memory"), *processor.findCurrentProgram()), false);

    PresetBankFiles::textWriter = &failingWriter;
    editor->renameBank();
    answerDialog ("Roll", "OK");
    EXPECT_TRUE (dismissError().startsWith ("Error while saving the bank."));
    ASSERT_NE (modalBankAlert(), nullptr); // restarted
    answerDialog ("", "Cancel");
    EXPECT_EQ (currentBankName(), "Rock");
    EXPECT_TRUE (processor.getProgramBanks().getDefaultProgramBank().containsProgram (Vantor::String ("Memory")));
    EXPECT_EQ (banksFolder().getChildFile ("Rock.bank").loadFileAsString(), oldBytes);

    // The real writer is put back so that only the deletion fails this time.
    PresetBankFiles::textWriter = keeper.defaultWriter;
    PresetBankFiles::fileRemover = &failingRemover;
    editor->renameBank();
    answerDialog ("Roll", "OK");
    EXPECT_TRUE (dismissError().startsWith ("Error while saving the bank."));
    answerDialog ("", "Cancel");
    EXPECT_EQ (currentBankName(), "Rock");
    // A failed deletion has more to undo than a failed write: no Roll.bank may remain beside
    // Rock.bank. "Memory", which was never saved, is gone afterwards, whereas it survived the
    // failed write above.
    EXPECT_FALSE (banksFolder().getChildFile ("Roll.bank").exists());
    EXPECT_FALSE (processor.getProgramBanks().getDefaultProgramBank().containsProgram (Vantor::String ("Memory")));
}

TEST_F (BanksTest, RemoveTheFirstOfThreeAndTheDeleteBox)
{
    installFiles ({ "A", "B", "C" }, 0);
    editor->removeBank();
    EXPECT_EQ (bankAlertMessage (modalBankAlert()), "Are you sure to delete 'A'?\nCurrent settings will be discarded.");
    answerDialog ("", "No");
    EXPECT_EQ (bankCount(), 3);
    editor->removeBank();
    answerDialog ("", "Yes");
    EXPECT_EQ (bankCount(), 2);
    // With A gone, B moves from index 1 to index 0 and becomes current.
    EXPECT_EQ (currentBankName(), "B");
    EXPECT_EQ (processor.getProgramBanks().getDefaultProgramBankIndex(), 0);
    EXPECT_FALSE (banksFolder().getChildFile ("A.bank").exists());

    // The file replaced by a non-empty folder: the delete box, nothing changed.
    banksFolder().getChildFile ("B.bank").deleteFile();
    // create() also makes the missing parent, so B.bank becomes a directory holding "x". JUCE does
    // not delete a non-empty directory with deleteFile, which gives a real failure without an
    // injected function.
    banksFolder().getChildFile ("B.bank").getChildFile ("x").create();
    editor->removeBank();
    answerDialog ("", "Yes");
    EXPECT_EQ (dismissError(),
               "Error while deleting the bank.\nPlease check your user permissions for the bank folder:\n\n" +
                   banksFolder().getFullPathName());
    answerDialog ("", "No");
    EXPECT_EQ (bankCount(), 2);
    EXPECT_EQ (currentBankName(), "B");

    // A bank whose file is already missing goes without an error.
    processor.setCurrentBank (1);
    banksFolder().getChildFile ("C.bank").deleteFile();
    editor->removeBank();
    answerDialog ("", "Yes");
    // Only B is left: A was removed first, and C, at index 1 since then, has just gone.
    EXPECT_EQ (bankCount(), 1);
    EXPECT_EQ (modalBankAlert(), nullptr);
}

// Calls PresetBankFiles directly, without a dialog. Each write that would replace foreign content
// first moves it to a backup name that is still free: the first goes to Other.bank.bak and the
// second to Other.bank.bak2.
TEST_F (BanksTest, ForeignContentIsKeptBeforeItIsReplaced)
{
    installFiles ({ "Rock" }, 0);
    Vantor::File file;
    ASSERT_TRUE (PresetBankFiles::getBankFile (Vantor::String ("Other"), file).isOk());
    const juce::File other = banksFolder().getChildFile ("Other.bank");
    // sizeof counts the embedded zero and the terminator, so 20 bytes are written. A copy made
    // through a C string would stop after "foreign".
    const char foreign[] = "first\nforeign\0bytes";
    other.replaceWithData (foreign, sizeof (foreign));
    ASSERT_TRUE (PresetBankFiles::writeBankFile (processor, file, Vantor::String ("{}")).isOk());
    other.replaceWithText ("second");
    ASSERT_TRUE (PresetBankFiles::writeBankFile (processor, file, Vantor::String ("{}")).isOk());

    // Compared as raw bytes, because text handling would end at the embedded zero.
    juce::MemoryBlock kept;
    banksFolder().getChildFile ("Other.bank.bak").loadFileAsData (kept);
    EXPECT_EQ (kept, juce::MemoryBlock (foreign, sizeof (foreign)));
    EXPECT_EQ (banksFolder().getChildFile ("Other.bank.bak2").loadFileAsString(), "second");
    EXPECT_EQ (other.loadFileAsString(), "{}");

    // A failing writer leaves the old bytes.
    PresetBankFiles::textWriter = &failingWriter;
    EXPECT_FALSE (PresetBankFiles::writeBankFile (processor, file, Vantor::String ("new")).isOk());
    EXPECT_EQ (other.loadFileAsString(), "{}");
}

// A temporary preset moves into the newly added bank, but not until that bank's file exists. A
// failed add must leave it in "Rock", or the preset would be lost from both.
TEST_F (BanksTest, AddMovesATemporaryPresetOnlyOnceTheFileIsWritten)
{
    installFiles ({ "Rock" }, 0);
    auto& rock = processor.getProgramBanks().getDefaultProgramBank();
    rock.getProgram (1).setTemporary (true);
    processor.setCurrentProgram (1, true);

    // The banks folder turned into a regular file: the save box, the temporary preset still in its bank.
    const juce::File folder = banksFolder();
    // With a plain file at the folder's path, nothing can be created beneath it, so the save fails
    // for real.
    folder.deleteRecursively();
    folder.replaceWithText ("in the way");
    editor->addBank();
    answerDialog ("Live", "OK");
    EXPECT_TRUE (dismissError().startsWith ("Error while saving the bank."));
    answerDialog ("", "Cancel");
    EXPECT_EQ (processor.getProgramBanks().getProgramBank (0).size(), 2);
    EXPECT_TRUE (processor.getProgramBanks().getProgramBank (0).getProgram (1).isTemporary());

    folder.deleteFile();
    folder.createDirectory();
    editor->addBank();
    answerDialog ("Live", "OK");
    EXPECT_EQ (currentBankName(), "Live");
    // "Rock" drops from two presets to one because P2 moved rather than being copied, and it is no
    // longer temporary in "Live".
    EXPECT_EQ (processor.getProgramBanks().getProgramBank (0).size(), 1);
    EXPECT_FALSE (processor.findCurrentProgram()->isTemporary());
    EXPECT_EQ (processor.findCurrentProgram()->getName(), Vantor::String ("P2"));
    EXPECT_TRUE (folder.getChildFile ("Live.bank").existsAsFile());
}

// The bank to delete is fixed when the dialog opens. Selecting C meanwhile must neither redirect
// the deletion nor lose the selection, although C's index drops from 2 to 1 once A is gone.
TEST_F (BanksTest, RemoveWorksOnTheNamedBankAfterAnotherBecameCurrent)
{
    installFiles ({ "A", "B", "C" }, 0);
    editor->removeBank();
    processor.setCurrentBank (2); // a preset selection while the dialog is open
    answerDialog ("", "Yes");
    EXPECT_EQ (bankCount(), 2);
    EXPECT_EQ (currentBankName(), "C");
    EXPECT_EQ (processor.getProgramBanks().getProgramBankIndex (Vantor::String ("A")), -1);
    EXPECT_FALSE (banksFolder().getChildFile ("A.bank").exists());
    EXPECT_TRUE (banksFolder().getChildFile ("B.bank").exists());
}

TEST_F (BanksTest, RenameKeepsUnsavedChangesAndSeedsAMissingFile)
{
    installFiles ({ "Rock", "Jazz" }, 0);
    const int index = 3;
    auto* parameter = processor.getParameters()[index];
    // Picks a value at least 0.4 away from the present one, so the change cannot be mistaken for
    // the original: 0.7 gives 0.1 and 0.5 gives 0.9.
    const float changed = parameter->getValue() > 0.5f ? 0.1f : 0.9f;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (changed);
    parameter->endChangeGesture();
    // With the old file gone, the rename has to take the bank's content from memory.
    banksFolder().getChildFile ("Rock.bank").deleteFile();

    editor->renameBank();
    answerDialog ("Roll", "OK");
    EXPECT_EQ (modalBankAlert(), nullptr);
    EXPECT_EQ (currentBankName(), "Roll");
    const Vantor::Program& current = *processor.findCurrentProgram();
    EXPECT_EQ (current.getName(), Vantor::String ("P1"));
    EXPECT_NEAR (current.getParameterValue (index), changed, 1.0e-4f);
    // The rename writes the bank but does not count as saving the edited preset, so it still shows
    // as modified.
    EXPECT_TRUE (current.isModified());
    EXPECT_FALSE (banksFolder().getChildFile ("Rock.bank").exists());
    EXPECT_TRUE (banksFolder().getChildFile ("Roll.bank").existsAsFile());
}

// Checks what really appears on screen, so it needs an X11 display and the xwininfo tool.
TEST_F (BanksTest, DialogAndErrorBoxAsTheyShow)
{
    installFiles ({ "Rock" }, 0);
    editor->addBank();
    juce::AlertWindow* dialog = modalBankAlert();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_LT (dialog->getScreenBounds().getCentre().getDistanceFrom (editor->getScreenBounds().getCentre()), 2);
    // The native window must exist before idOf can ask for its handle.
    ASSERT_TRUE (pumpUntil ([dialog] { return dialog->getPeer() != nullptr && dialog->isShowing(); }));
    answerDialog ("Rock", "OK");
    ASSERT_TRUE (pumpUntil ([] { return modalBankAlert() != nullptr && modalBankAlert()->getName() == "Error"; }));
    juce::AlertWindow* box = modalBankAlert();
    // Placed beside the dialog so that neither window covers the other in the screenshots.
    box->setTopLeftPosition (dialog->getRight() + 10, dialog->getY());
    EXPECT_TRUE (dialog->isShowing()); // left on screen, no longer modal
    pump (300);

    // On X11 the native handle holds the window id, so the pointer is converted to a plain number.
    const auto idOf = [] (juce::Component& c) {
        return static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (c.getPeer()->getNativeHandle()));
    };
    // Cuts the id out of the xwininfo line: "Window id: 0x1f3 ..." gives "0x1f3", which std::stoul
    // reads in base 16 as 499. Empty output would make std::stoul throw and so fail the test.
    const std::string root =
        tessivar::test::runCommand ("xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'").output;
    EXPECT_TRUE (tessivar::test::screenshotWindow (std::stoul (root, nullptr, 16), "screen").isValid());
    const juce::Colour background = dialog->findColour (juce::AlertWindow::backgroundColourId);
    for (juce::Component* window : { static_cast<juce::Component*> (dialog), static_cast<juce::Component*> (box) })
    {
        const juce::Image image = tessivar::test::screenshotWindow (idOf (*window));
        ASSERT_TRUE (image.isValid());
        // Shows that the window was painted and not just opened: the area in the background colour
        // must span more than half the image, so over 200 pixels of a 400-pixel window.
        EXPECT_GT (tessivar::test::boundingBoxOf (image, background, 6).getWidth(), image.getWidth() / 2);
    }
    static_cast<juce::Component*> (box)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([box] { return modalBankAlert() != nullptr && modalBankAlert() != box; }));
    answerDialog ("", "Cancel");
}

TEST_F (BanksTest, ABankNamedLikeAPathIsNeverWritten)
{
    installFiles ({ "Rock", "Jazz" }, 0);
    processor.getProgramBanks().getDefaultProgramBank().setName (Vantor::String ("../x"));
    const juce::File outside = banksFolder().getParentDirectory().getChildFile ("x.bank");

    editor->renameBank();
    answerDialog ("Good", "OK");
    EXPECT_TRUE (dismissError().startsWith ("Error while saving the bank."));
    answerDialog ("", "Cancel");
    editor->removeBank();
    answerDialog ("", "Yes");
    EXPECT_TRUE (dismissError().startsWith ("Error while deleting the bank."));
    answerDialog ("", "No");

    EXPECT_EQ (currentBankName(), "../x");
    EXPECT_EQ (bankCount(), 2);
    EXPECT_FALSE (outside.exists());
    EXPECT_FALSE (banksFolder().getChildFile ("Good.bank").exists());
}

TEST_F (BanksTest, RenameKeepsAnUnparseableOldFileBeforeDeletingIt)
{
    installFiles ({ "Rock", "Jazz" }, 0);
    const char garbage[] = "{ not json\n";
    // Leaves out the terminator, so the file holds exactly the 11 characters that the backup is
    // compared with.
    banksFolder().getChildFile ("Rock.bank").replaceWithData (garbage, sizeof (garbage) - 1);
    editor->renameBank();
    answerDialog ("Roll", "OK");
    EXPECT_EQ (currentBankName(), "Roll");
    EXPECT_FALSE (banksFolder().getChildFile ("Rock.bank").exists());
    EXPECT_EQ (banksFolder().getChildFile ("Rock.bank.bak").loadFileAsString(), "{ not json\n");
    EXPECT_EQ (juce::JSON::parse (banksFolder().getChildFile ("Roll.bank"))["Name"].toString(), "Roll");
}

// The live bank is up to date while its file is rewritten as version 0 after the scan. The test
// builds the expected result through the same parse and update steps, then requires the rename to
// produce equal parameter values.
TEST_F (BanksTest, RenameBringsAnOldBankFileToTheLatestVersion)
{
    installFiles ({ "Rock", "Jazz" }, 0);
    Vantor::ProgramBank old (processor.getProgramBanks().getDefaultProgramBank());
    old.setVersion (0);
    const Vantor::String oldText = PresetBankFiles::toText (old);
    banksFolder().getChildFile ("Rock.bank").replaceWithText (Vantor::juce_ext::toJuceString (oldText));

    // What the start-up scan would make of that file.
    Vantor::Variant json;
    ASSERT_TRUE (Vantor::JSONParser::parse (oldText, json).isOk());
    Vantor::ProgramBank expected (Vantor::String ("Default"), processor.prototypeProgram, &processor.getProperties());
    ASSERT_TRUE (expected.fromJSON (json).isOk());
    // Proves that version 0 survived the round trip through text; otherwise the update would have
    // nothing to do and the comparison would show nothing.
    ASSERT_EQ (expected.getVersion(), 0);
    processor.updateProgramBankToLatestVersion (expected);

    editor->renameBank();
    answerDialog ("Roll", "OK");
    const Vantor::ProgramBank& live = processor.getProgramBanks().getDefaultProgramBank();
    ASSERT_EQ (live.getName(), Vantor::String ("Roll"));
    EXPECT_EQ (live.getVersion(), processor.getProperties().getVersion());
    // The current preset, P1, is kept from memory, so P2 is the one that shows what the file's
    // content became. It is found by name in the live bank; in the expected bank it is at index 1.
    const int index = live.getProgramIndex (Vantor::String ("P2")); // not the kept preset
    ASSERT_GE (index, 0);
    for (int p = 0; p < processor.getParameters().size(); ++p)
        EXPECT_EQ (live.getProgram (index).getParameterValue (p), expected.getProgram (1).getParameterValue (p)) << p;
}

} // namespace PluginEditorBanksTestFile
