/*
 * Runs the editor's preset commands (create, save, save into another bank, rename, remove) against
 * real bank files and checks memory, disk and dialogs together. A test installs small banks whose
 * presets each hold their own value of one probe parameter, edits that parameter, issues a command
 * and answers its dialogs through the message loop. The files are then read back by a separate
 * Python script, so the code under test does not vouch for its own output. The commands merge one
 * change into the file as it stands, so memory and file may rightly differ. The banks folder and
 * the bank writer are shared state, put back after each test.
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

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
/** Lists of preset names print as their names in failure messages. */
inline void PrintTo (const StringArray& names, std::ostream* stream)
{
    *stream << "[" << names.joinIntoString ("|") << "]";
}
} // namespace juce

namespace PluginEditorPresetStoreTestFile
{
using editor_test::EditorTest;
using Editor = TessivarAudioProcessorEditor;
using Parameter = TessivarAudioProcessor::Parameter;

/** The parameter each fixture preset holds a value of its own in, and the CC that drives it. */
constexpr int probeParameter = Parameter::outputLevel;
// Serves as the JSON key the Python reader looks for and as the target name in the MIDI bindings,
// so it has to match the name stored for the probe parameter.
const char* const probeParameterName = "Output Level";
constexpr int probeController = 34;
constexpr int nextPresetController = 40;

juce::File banksFolder()
{
    return juce::File (Vantor::juce_ext::toJuceString (TessivarAudioProcessor::getProgramBanksFolder().getFullPath()));
}

// The bank's name goes into the path as it is, which the test with a bank named "../x" relies on
// to work out where such a file would be.
juce::File bankFile (const juce::String& bankName)
{
    return banksFolder().getChildFile (bankName + ".bank");
}

/** The file's bytes (empty for a missing file or a folder). */
std::string bytesOf (const juce::File& file)
{
    // Binary mode keeps every byte as stored, so comparing two results also catches a file
    // rewritten with the same meaning but different text.
    std::ifstream stream (file.getFullPathName().toStdString(), std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>());
}

juce::String jstr (const Vantor::String& text)
{
    return Vantor::juce_ext::toJuceString (text);
}

// Passes over modal components that are not alerts and gives nullptr when there is none. An alert
// that was answered but is still on screen is not found, because it is no longer modal.
juce::AlertWindow* modalAlert()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = manager->getNumModalComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (i)))
            return alert;
    return nullptr;
}

// The description is read as title, then ". ", then message, and the title is cut off. The "<no
// alert>" text makes a comparison fail legibly where there was nothing to read.
juce::String messageOf (juce::AlertWindow* alert)
{
    return alert == nullptr ? juce::String ("<no alert>")
                            : alert->getDescription().fromFirstOccurrenceOf (alert->getName() + ". ", false, false);
}

// Put in place of PresetBankFiles::textWriter to make a write fail without touching the disk. It
// has to match the writer's signature.
Vantor::Result failingWriter (const Vantor::File&, const Vantor::String&)
{
    return Vantor::Result::failure (Vantor::String ("injected"));
}

/** What the bank files hold, read by Python's json module in one run over the banks folder: per file its "Name",
    "Default Program" and, per program, its name and the probe parameter's stored value (a file that does not parse
    gives "error"). */
struct StoredBanks
{
    // Takes a picture of the folder at the moment of construction, so it has to be created after
    // the commands it is to check. Later writes do not show up in it.
    StoredBanks()
    {
        const std::string script = R"PY(
import json, os, sys
folder, parameter = sys.argv[1], sys.argv[2]
out = {}
for entry in sorted(os.listdir(folder)):
    path = os.path.join(folder, entry)
    if not entry.endswith(".bank") or not os.path.isfile(path):
        continue
    try:
        # Names are written as typed: control characters such as a tab stand in the strings unescaped.
        bank = json.loads(open(path, "rb").read().decode("utf-8"), strict=False)
        programs = []
        for program in bank["Programs"]:
            value = None
            for item in program["Parameters"]:
                if parameter in item:
                    value = item[parameter]
            programs.append({"name": program["Name"], "value": value})
        out[entry] = {"name": bank["Name"], "default": bank["Default Program"], "programs": programs}
    except Exception as error:
        out[entry] = {"error": str(error)}
print(json.dumps(out))
)PY";
        const juce::File scriptFile = juce::File::createTempFile (".py");
        scriptFile.replaceWithText (script);
        // The folder and parameter name are passed as single-quoted shell arguments, since the
        // name contains a space. The script must be closed and on disk before this runs, and is
        // deleted right after.
        const auto result = tessivar::test::runCommand (
            tessivar::test::pythonExecutable() + " -B '" + scriptFile.getFullPathName().toStdString() + "' '" +
            banksFolder().getFullPathName().toStdString() + "' '" + probeParameterName + "'");
        scriptFile.deleteFile();
        // EXPECT is used because gtest's ASSERT returns from the function, which a constructor
        // does not allow. After a failed run the lookups below find nothing and return their
        // fallbacks.
        EXPECT_EQ (result.exitCode, 0) << result.output;
        json = juce::JSON::parse (juce::String::fromUTF8 (result.output.c_str()));
    }

    juce::var bank (const juce::String& name) const { return json[juce::Identifier (name + ".bank")]; }
    bool has (const juce::String& name) const { return bank (name).isObject(); }
    // A bank that is absent also gives 0, as an empty var converts to it. A check for 0 therefore
    // means something only next to a check of the same bank's names.
    int defaultOf (const juce::String& name) const { return (int)bank (name)["default"]; }

    juce::StringArray names (const juce::String& name) const
    {
        juce::StringArray list;
        if (auto* programs = bank (name)["programs"].getArray())
            for (const auto& program : *programs)
                list.add (program["name"].toString());
        return list;
    }

    // Returns the first match, or -1 when the bank or preset is not there. No fixture value is
    // negative, so a missing preset cannot pass for a stored one.
    double valueOf (const juce::String& name, const juce::String& program) const
    {
        if (auto* programs = bank (name)["programs"].getArray())
            for (const auto& entry : *programs)
                if (entry["name"].toString() == program)
                    return (double)entry["value"];
        return -1.0;
    }

    juce::var json;
};

// One bank to install. The name becomes both the bank's name and its file name, and there must be
// at least one preset, because the bank is built around the first.
struct BankSpec
{
    std::string name;
    std::vector<std::string> presets;
};

/** Keeps the banks folder's files aside and puts them back afterwards, with the writer reset. */
struct StoreFolderKeeper
{
    // The backup's name is already chosen here, since member initialisers run before this body.
    StoreFolderKeeper() { banksFolder().copyDirectoryTo (backup); }
    ~StoreFolderKeeper()
    {
        // The writer is reset first, so nothing later can meet the failing one. A test may have
        // left a plain file where the folder belongs, hence the two ways of clearing that path
        // before the backup is copied back.
        PresetBankFiles::textWriter = defaultWriter;
        const juce::File folder = banksFolder();
        if (folder.existsAsFile())
            folder.deleteFile();
        folder.deleteRecursively();
        backup.copyDirectoryTo (folder);
        backup.deleteRecursively();
    }
    juce::File backup = juce::File::createTempFile ("store-banks-backup");
    // Holds the writer in place when the test began. The failure test also uses it to undo its
    // replacement between rounds.
    PresetBankFiles::TextWriter defaultWriter = PresetBankFiles::textWriter;
};

// Provides the banks, the dialogs' answers and the MIDI input for the tests. The helpers that wait
// run the message loop, because the dialogs open and close through it.
struct PresetStoreTest : EditorTest
{
    ~PresetStoreTest() override
    {
        if (midiBound)
        {
            // Needed only after bindMidi. An empty JSON object is imported in place of the test's
            // bindings, and releaseResources answers the prepareToPlay made there.
            Vantor::Variant none;
            Vantor::JSONParser::parse ("{}", none);
            processor.getMidiLearnHandler()->importBindingsFromJSON (none, false);
            processor.releaseResources();
        }
    }

    /** The value a fixture preset stores for the probe parameter: distinct per preset. */
    static float fixtureValue (int bankIndex, int presetIndex)
    {
        // Bank 1, preset 2 gives 0.05 + 0.1 + 0.04 = 0.19. The values stay distinct for up to five
        // presets per bank; a sixth in bank 0 would get 0.15, the same as the first of bank 1.
        return 0.05f + 0.1f * (float)bankIndex + 0.02f * (float)presetIndex;
    }

    /** Empties the banks folder, writes the banks' files (each preset a copy of the current program with a value of its
        own), rescans them as the processor's start does, and loads the given preset of the given bank. */
    void install (const std::vector<BankSpec>& specs, int currentBank, int currentPreset, bool show = true)
    {
        // A copy, so giving each preset its own probe value below leaves the processor's current
        // program alone.
        Vantor::Program base = *processor.findCurrentProgram();
        const juce::File folder = banksFolder();
        if (folder.existsAsFile())
            folder.deleteFile();
        folder.deleteRecursively();
        folder.createDirectory();
        for (size_t b = 0; b < specs.size(); ++b)
        {
            const auto& spec = specs[b];
            // Sets the value in the shared copy and then builds a preset from it, so each call
            // must finish before the next one changes the copy again.
            auto make = [&] (size_t p)
            {
                base.setParameterValue (probeParameter, fixtureValue ((int)b, (int)p));
                return Vantor::Program::buildFromPrototype (Vantor::String (spec.presets[p].c_str()), base);
            };
            Vantor::ProgramBank bank (Vantor::String (spec.name.c_str()), make (0), &processor.getProperties());
            // The bank was created with preset 0, so the loop starts at 1. Passing false keeps the
            // bank's default where it is; addTemporary passes true where the new preset is to
            // become the default.
            for (size_t p = 1; p < spec.presets.size(); ++p)
                bank.addProgram (make (p), false);
            bankFile (spec.name).replaceWithText (jstr (PresetBankFiles::toText (bank)));
        }
        processor.scanProgramBanks (TessivarAudioProcessor::getProgramBanksFolder());
        processor.updateProgramBanksToLatestVersion();
        processor.reloadCurrentProgram();
        auto& banks = processor.getProgramBanks();
        // The index is looked up by name, as the scan need not list the banks in the order they
        // were specified.
        processor.setCurrentBank (banks.getProgramBankIndex (Vantor::String (specs[(size_t)currentBank].name.c_str())));
        // The "Default" bank is dropped after an installed one has become current, so the current
        // bank is not the one removed. A negative index means there is no such bank.
        if (const int stand = banks.getProgramBankIndex (Vantor::String ("Default")); stand >= 0)
            banks.removeProgramBank (stand);
        processor.setCurrentProgram (currentPreset, true);
        // The editor is created last and so starts on the installed banks and the loaded preset.
        makeEditor (show);
    }

    // The name must be that of a bank in the list, as the index is not checked. The reference is
    // to the live bank, so changes through it alter the processor's memory but not the file.
    Vantor::ProgramBank& bank (const char* name)
    {
        auto& banks = processor.getProgramBanks();
        return banks.getProgramBank (banks.getProgramBankIndex (Vantor::String (name)));
    }
    int bankIndex (const char* name) { return processor.getProgramBanks().getProgramBankIndex (Vantor::String (name)); }
    // The bank list's default bank is the current one. A test that follows a bank change can
    // therefore compare this name.
    juce::String currentBankName() { return jstr (processor.getProgramBanks().getDefaultProgramBank().getName()); }
    // Requires a loaded preset: findCurrentProgram gives nullptr in a bank without presets, as the
    // removal test shows.
    juce::String currentName() { return jstr (processor.findCurrentProgram()->getName()); }
    juce::StringArray namesIn (const char* name)
    {
        juce::StringArray list;
        const auto& b = bank (name);
        for (int i = 0; i < b.size(); ++i)
            list.add (jstr (b.getProgram (i).getName()));
        return list;
    }

    // The change is wrapped in a gesture, like a drag of a knob. The tests rely on it to leave the
    // current preset modified and an undo step in the history.
    void setHostParameter (int index, float value)
    {
        auto* parameter = processor.getParameters()[index];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }

    /** The open dialog, checked by title and field. */
    juce::AlertWindow* expectDialog (const juce::String& title, const juce::String& fieldText)
    {
        // Waits for the title and not just for any alert, since an earlier box may still be
        // closing. A dialog without a name field reads as empty text, which is what the removal
        // checks pass. The result may be another alert if the wait failed, but the test has failed
        // by then too.
        juce::AlertWindow* alert = nullptr;
        EXPECT_TRUE (pumpUntil ([&] { return (alert = modalAlert()) != nullptr && alert->getName() == title; }))
            << "no dialog " << title << ", " << (modalAlert() ? modalAlert()->getName() : juce::String ("none"));
        if (alert != nullptr && alert->getName() == title)
        {
            EXPECT_EQ (alert->getTextEditorContents ("PresetName"), fieldText) << title;
        }
        return alert;
    }

    /** Types the text into the modal alert's field (when it has one) and presses its button; waits until that alert is
        no longer the modal one. */
    void answer (const juce::String& button, const juce::String& text = {})
    {
        // The field is overwritten even when no text is passed, so a plain "OK" on a name dialog
        // would submit an empty name. That does not matter for "Cancel" or for the removal dialog.
        juce::AlertWindow* alert = modalAlert();
        ASSERT_NE (alert, nullptr) << "no alert for " << button;
        if (auto* field = alert->getTextEditor ("PresetName"))
            field->setText (text);
        for (auto* child : alert->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == button)
            {
                // triggerClick only posts the click, so the loop has to run until this alert stops
                // being modal. The old pointer is merely compared, as the window may be gone by
                // then. The short extra pump gives a follow-up dialog time to open.
                b->triggerClick();
                ASSERT_TRUE (pumpUntil ([alert] { return modalAlert() != alert; }));
                pump (30);
                return;
            }
        FAIL() << "no button " << button << " in " << alert->getName();
    }

    /** The "Error" box's message, after it was dismissed with Return. */
    juce::String dismissError()
    {
        if (!pumpUntil ([] { return modalAlert() != nullptr && modalAlert()->getName() == "Error"; }))
            return "<no error box>";
        // The message is read before the key press, because the box may be deleted once it is
        // dismissed. The key goes through juce::Component, where keyPressed is public.
        juce::AlertWindow* box = modalAlert();
        const juce::String message = messageOf (box);
        static_cast<juce::Component*> (box)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpUntil ([box] { return modalAlert() != box; });
        pump (30);
        return message;
    }

    /** The warning prompt's message, answered with the button. */
    juce::String answerPrompt (const juce::String& button)
    {
        if (!pumpUntil ([] { return modalAlert() != nullptr && modalAlert()->getName() == "Warning"; }))
            return "<no prompt>";
        // Read before answering for the same reason: afterwards the prompt may no longer exist.
        const juce::String message = messageOf (modalAlert());
        answer (button);
        return message;
    }

    /** Global bindings: the probe parameter on one CC, "Preset - Next" on another; the processor prepared. */
    void bindMidi()
    {
        // Builds {"CC": [{"34": "Output Level", "Min": 0, "Max": 1}, {"40": "Preset - Next",
        // ...}]}, in which the controller number is the key and the target's name the value.
        Vantor::Variant json;
        const std::string text = "{ \"CC\" : [ { \"" + std::to_string (probeController) + "\" : \"" +
                                 probeParameterName + "\", \"Min\" : 0, \"Max\" : 1 }, { \"" +
                                 std::to_string (nextPresetController) +
                                 "\" : \"Preset - Next\", \"Min\" : 0, \"Max\" : 1 } ] }";
        ASSERT_TRUE (Vantor::JSONParser::parse (Vantor::String (text.c_str()), json).isOk());
        ASSERT_TRUE (processor.getMidiLearnHandler()->importBindingsFromJSON (json, false).isOk());
        processor.prepareToPlay (48000.0, 128);
        // Set once everything has succeeded. The asserts above leave the function early, and the
        // flag then tells the destructor that there is nothing to release.
        midiBound = true;
    }

    /** One block carrying the controller change, as the audio device delivers it. */
    void processController (int controller, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        // The block runs on a thread of its own, so the processor sees it coming from outside the
        // message thread. Joining at once means the buffers outlive the call and the two threads
        // do not overlap.
        std::thread audio ([&] { processor.processBlock (buffer, midi); });
        audio.join();
    }

    /** A "Preset - Next" from MIDI: its block, then the message thread's turn (the current preset's edits go and the
        next one loads). */
    void midiNextPreset()
    {
        // The block merely requests the change. The new preset is loaded by the dispatch call, so
        // both steps are needed before the current name can be checked.
        processController (nextPresetController, 127);
        processor.dispatchAudioThreadEvents();
    }

    // Members are destroyed in reverse order, so the keeper puts the files back before the guard's
    // destructor runs.
    editor_test::BankListGuard guard{ processor };
    StoreFolderKeeper keeper;
    bool midiBound = false;
};

//==============================================================================
TEST_F (PresetStoreTest, CreateTrimsRefusesEmptyNamesAndOverwritesByCase)
{
    install ({ { "User", { "Clean", "Lead", "Crunch" } } }, 0, 0);
    // The edit is made on "Clean", so the checks below can tell whether 0.77 went to the new
    // preset and "Clean" got its stored 0.05 back.
    setHostParameter (probeParameter, 0.77f);
    ASSERT_TRUE (processor.getUndoRedoHandler().canUndo());

    editor->addPreset();
    ASSERT_NE (expectDialog ("Create preset", "New Preset"), nullptr);
    EXPECT_EQ (messageOf (modalAlert()), "Enter the new preset name:");
    // Blanks trim to nothing and are refused. After the error the dialog opens again with its
    // initial text, not with what was typed.
    answer ("OK", "   ");
    EXPECT_EQ (dismissError(), "Preset name cannot be empty.");
    ASSERT_NE (expectDialog ("Create preset", "New Preset"), nullptr);
    answer ("OK", " Fresh ");
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (namesIn ("User"), juce::StringArray ({ "Clean", "Lead", "Crunch", "Fresh" }));
    EXPECT_EQ (currentName(), "Fresh");
    EXPECT_EQ (editor->presetSelector.getText(), "Fresh");
    EXPECT_FALSE (processor.findCurrentProgram()->isModified());
    // Creating takes the edits along: the new preset holds them and counts as saved, while the
    // preset they were made on returns to its stored values. The undo history is emptied, as its
    // steps belonged to the earlier preset.
    EXPECT_FALSE (bank ("User").getProgram (0).isModified());
    EXPECT_FLOAT_EQ (bank ("User").getProgram (0).getParameterValue (probeParameter), fixtureValue (0, 0));
    EXPECT_FLOAT_EQ (processor.findCurrentProgram()->getParameterValue (probeParameter), 0.77f);
    EXPECT_FLOAT_EQ (processor.getStoredParameterValue (probeParameter), 0.77f);
    EXPECT_FALSE (processor.getUndoRedoHandler().canUndo());

    // "lead" where "Lead" is: the prompt quotes the name as typed; No brings a fresh dialog, Yes replaces in place.
    setHostParameter (probeParameter, 0.33f);
    editor->addPreset();
    answer ("OK", "lead");
    EXPECT_EQ (answerPrompt ("No"),
               "A Preset named 'lead' already exists in the current bank, do you wish to overwrite it?");
    ASSERT_NE (expectDialog ("Create preset", "New Preset"), nullptr);
    answer ("OK", "lead");
    answerPrompt ("Yes");
    EXPECT_EQ (modalAlert(), nullptr);
    // The overwritten preset keeps its place at index 1 and takes the spelling that was typed, so
    // the bank does not grow.
    EXPECT_EQ (namesIn ("User"), juce::StringArray ({ "Clean", "lead", "Crunch", "Fresh" }));
    EXPECT_EQ (currentName(), "lead");
    EXPECT_EQ (bank ("User").getDefaultProgramIndex(), 1);

    // Cancel and Escape change nothing.
    editor->addPreset();
    answer ("Cancel", "Other");
    editor->addPreset();
    // The dialog is already modal when addPreset returns, so it can be closed without waiting for
    // it to open.
    static_cast<juce::Component*> (modalAlert())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([] { return modalAlert() == nullptr; }));
    EXPECT_EQ (bank ("User").size(), 4);

    const StoredBanks stored;
    EXPECT_EQ (stored.names ("User"), juce::StringArray ({ "Clean", "lead", "Crunch", "Fresh" }));
    // Memory has "lead" at index 1 as its default, yet the file says 0: the position loaded in
    // this instance is not what gets stored.
    EXPECT_EQ (stored.defaultOf ("User"), 0);
    EXPECT_NEAR (stored.valueOf ("User", "Fresh"), 0.77, 1e-6);
    EXPECT_NEAR (stored.valueOf ("User", "lead"), 0.33, 1e-6);
    EXPECT_NEAR (stored.valueOf ("User", "Clean"), fixtureValue (0, 0), 1e-6);
}

// The three commands that take a name must all refuse one that is in the file but not in memory,
// since accepting it would replace a preset this instance has not loaded.
TEST_F (PresetStoreTest, NamesOtherInstancesStoredAreRefusedAndTheFileStays)
{
    install ({ { "User", { "Clean", "Lead" } }, { "Live", { "Verse" } } }, 0, 0);
    // Another instance adds "Ghost" to both files.
    for (const char* name : { "User", "Live" })
    {
        // The extra preset is added to a copy and written to the file, so the live bank knows
        // nothing of it.
        Vantor::ProgramBank other (bank (name));
        other.addProgram (
            Vantor::Program::buildFromPrototype (Vantor::String ("Ghost"), *processor.findCurrentProgram()), false);
        bankFile (name).replaceWithText (jstr (PresetBankFiles::toText (other)));
    }
    const std::string user = bytesOf (bankFile ("User")), live = bytesOf (bankFile ("Live"));
    setHostParameter (probeParameter, 0.6f);

    // Run after each command. "ghost" is refused although the file says "Ghost", so the comparison
    // ignores case. Both files, the current preset and its unsaved edits must be as before.
    const auto refused = [&] (const char* what)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (dismissError(),
                   "A preset named 'ghost' has already been stored by another instance, please choose another name.");
        EXPECT_EQ (modalAlert(), nullptr); // the dialog hidden, nothing reopened
        EXPECT_EQ (bytesOf (bankFile ("User")), user);
        EXPECT_EQ (bytesOf (bankFile ("Live")), live);
        EXPECT_EQ (currentBankName(), "User");
        EXPECT_EQ (currentName(), "Clean");
        EXPECT_TRUE (processor.findCurrentProgram()->isModified());
    };
    editor->addPreset();
    answer ("OK", "ghost");
    refused ("create");
    editor->savePresetIntoBank (bankIndex ("Live"));
    answer ("OK", "ghost");
    refused ("save into bank");
    editor->renamePreset();
    answer ("OK", "ghost");
    refused ("rename");
    EXPECT_EQ (namesIn ("User"), juce::StringArray ({ "Clean", "Lead" }));
}

// Saving into a bank moves the user there: the target bank becomes current, the stored preset is
// loaded, and the edits leave the preset they were made on.
TEST_F (PresetStoreTest, SaveIntoAnotherBankMakesItCurrentAndLoaded)
{
    install ({ { "User", { "Clean", "Lead" } }, { "Live", { "Verse", "Chorus" } } }, 0, 1);
    setHostParameter (probeParameter, 0.81f);

    const int live = bankIndex ("Live");
    editor->savePresetIntoBank (live);
    // The field starts with the current preset's name, where creating starts with "New Preset".
    ASSERT_NE (expectDialog ("Set preset name", "Lead"), nullptr);
    EXPECT_EQ (messageOf (modalAlert()), "Enter the preset name:");
    answer ("OK", "   ");
    EXPECT_EQ (dismissError(), "Preset name cannot be empty.");
    ASSERT_NE (expectDialog ("Set preset name", "Lead"), nullptr);

    // A name of bank Live in other case: "selected"; No reopens with the current name, Yes stores the typed spelling.
    answer ("OK", "CHORUS");
    EXPECT_EQ (answerPrompt ("No"),
               "A Preset named 'CHORUS' already exists in the selected bank, do you wish to overwrite it?");
    ASSERT_NE (expectDialog ("Set preset name", "Lead"), nullptr);
    answer ("OK", " CHORUS ");
    answerPrompt ("Yes");
    EXPECT_EQ (modalAlert(), nullptr);

    EXPECT_EQ (currentBankName(), "Live");
    EXPECT_EQ (processor.getProgramBanks().getDefaultProgramBankIndex(), live);
    EXPECT_EQ (currentName(), "CHORUS");
    // "CHORUS" takes the place of "Chorus" at index 1, with the typed case and without the
    // surrounding spaces.
    EXPECT_EQ (namesIn ("Live"), juce::StringArray ({ "Verse", "CHORUS" }));
    EXPECT_FLOAT_EQ (processor.getParameters()[probeParameter]->getValue(), 0.81f);
    EXPECT_FLOAT_EQ (processor.getStoredParameterValue (probeParameter), 0.81f);
    EXPECT_FALSE (processor.findCurrentProgram()->isModified());
    EXPECT_FALSE (processor.getUndoRedoHandler().canUndo());
    // "Lead" in the bank left behind is back at its stored 0.05 + 0.02 = 0.07 and no longer
    // modified; the 0.81 lives on in "CHORUS" alone.
    const Vantor::Program& left = bank ("User").getProgram (1);
    EXPECT_FALSE (left.isModified());
    EXPECT_FLOAT_EQ (left.getParameterValue (probeParameter), fixtureValue (0, 1));
    // The selector catches up on the editor's ticks, so it is waited for here instead of being
    // read at once.
    idleUntil ([&] { return editor->presetSelector.getText() == "CHORUS"; });
    EXPECT_EQ (editor->presetSelector.getText(), "CHORUS");

    // Bank User's file deleted while running: recreated from bank User plus the new preset.
    setHostParameter (probeParameter, 0.4f);
    bankFile ("User").deleteFile();
    editor->savePresetIntoBank (bankIndex ("User"));
    answer ("OK", "Bridge");
    EXPECT_EQ (currentBankName(), "User");
    EXPECT_EQ (currentName(), "Bridge");

    const StoredBanks stored;
    EXPECT_EQ (stored.names ("Live"), juce::StringArray ({ "Verse", "CHORUS" }));
    EXPECT_NEAR (stored.valueOf ("Live", "CHORUS"), 0.81, 1e-6);
    EXPECT_EQ (stored.defaultOf ("Live"), 0);
    EXPECT_EQ (stored.names ("User"), juce::StringArray ({ "Clean", "Lead", "Bridge" }));
    EXPECT_NEAR (stored.valueOf ("User", "Bridge"), 0.4, 1e-6);
    EXPECT_NEAR (stored.valueOf ("User", "Lead"), fixtureValue (0, 1), 1e-6);
}

// Save writes one preset into the file as it is now. It must not replace the whole file with this
// instance's bank, or presets stored by others would be lost.
TEST_F (PresetStoreTest, SaveMergesIntoTheFileAndKeepsWhatOthersStored)
{
    install ({ { "User", { "Clean", "Lead", "Crunch" } } }, 0, 1);
    // Another instance stored "Other" and made Crunch the file's default.
    Vantor::ProgramBank other (bank ("User"));
    other.addProgram (Vantor::Program::buildFromPrototype (Vantor::String ("Other"), *processor.findCurrentProgram()),
                      false);
    other.setDefaultProgramIndex (2);
    bankFile ("User").replaceWithText (jstr (PresetBankFiles::toText (other)));

    setHostParameter (probeParameter, 0.66f);
    // Saving under the existing name asks nothing, so no dialog may open.
    editor->savePreset();
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_FALSE (processor.findCurrentProgram()->isModified());
    // The saved value also becomes the parameter's default within the preset.
    EXPECT_FLOAT_EQ (processor.findCurrentProgram()->getParameter (probeParameter).getDefaultValue(), 0.66f);
    EXPECT_EQ (namesIn ("User"), juce::StringArray ({ "Clean", "Lead", "Crunch" })); // memory gains nothing

    // A temporary preset the file lacks is appended, and is no longer temporary.
    Vantor::Program temporary =
        Vantor::Program::buildFromPrototype (Vantor::String ("Restored"), *processor.findCurrentProgram());
    temporary.setTemporary (true);
    bank ("User").addProgram (temporary, false);
    // Index 3 is the preset just appended after the three installed ones.
    processor.setCurrentProgram (3, true);
    setHostParameter (probeParameter, 0.22f);
    editor->savePreset();
    EXPECT_FALSE (processor.findCurrentProgram()->isTemporary());

    // Read-only: nothing, not even a box; the file stays as it is.
    const std::string before = bytesOf (bankFile ("User"));
    processor.setCurrentProgram (0, true);
    processor.findCurrentProgram()->setReadOnly (true);
    setHostParameter (probeParameter, 0.9f);
    editor->savePreset();
    // Gives a box the time to appear, so that finding none is a real result.
    pump (100);
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (bytesOf (bankFile ("User")), before);
    EXPECT_TRUE (processor.findCurrentProgram()->isModified());

    const StoredBanks stored;
    // "Other" is still there, stored by the other instance, and "Restored" comes after it because
    // the file lacked it. The file's default, set to 2 above, has become 0.
    EXPECT_EQ (stored.names ("User"), juce::StringArray ({ "Clean", "Lead", "Crunch", "Other", "Restored" }));
    EXPECT_EQ (stored.defaultOf ("User"), 0);
    EXPECT_NEAR (stored.valueOf ("User", "Lead"), 0.66, 1e-6);
    EXPECT_NEAR (stored.valueOf ("User", "Restored"), 0.22, 1e-6);
    EXPECT_NEAR (stored.valueOf ("User", "Crunch"), fixtureValue (0, 2), 1e-6);
}

// A file that is missing or cannot be used as a bank must not block a save. It is written anew
// from the bank in memory, and unusable content is first kept beside it as a .bak file.
TEST_F (PresetStoreTest, MissingFolderAndUnreadableFilesAreRewrittenFromMemory)
{
    install ({ { "User", { "Clean", "Lead" } }, { "Live", { "Verse" } }, { "Odd", { "A" } } }, 0, 0);
    // The whole banks folder gone: Save creates folder and file.
    banksFolder().deleteRecursively();
    setHostParameter (probeParameter, 0.5f);
    // The command has to create the folder as well as the file, since both are gone.
    editor->savePreset();
    EXPECT_TRUE (bankFile ("User").existsAsFile());

    // Unreadable content of every kind: rewritten from the live bank plus the change, the old bytes kept.
    struct Case
    {
        const char* bytes;
        const char* bank;
    };
    // Three kinds of unusable content: an empty file, text that is not JSON, and valid JSON that
    // names another application. The last shows that parsing alone is not enough to accept a file.
    const std::vector<Case> cases = { { "", "User" },
                                      { "{ not json", "Live" },
                                      { "{\"Name\":\"Odd\",\"Application\":{\"Name\":\"Other\"},\"Programs\":[]}",
                                        "Odd" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bank);
        bankFile (c.bank).replaceWithText (c.bytes);
        processor.setCurrentBank (bankIndex (c.bank));
        processor.setCurrentProgram (0, true);
        editor->addPreset();
        answer ("OK", "Added");
        EXPECT_EQ (modalAlert(), nullptr);
        EXPECT_EQ (currentName(), "Added");
        // An empty file has nothing worth keeping, so the backup is checked only where there were
        // bytes.
        if (juce::String (c.bytes).isNotEmpty())
        {
            EXPECT_EQ (bankFile (c.bank).getSiblingFile (juce::String (c.bank) + ".bank.bak").loadFileAsString(),
                       c.bytes);
        }
    }
    // "Programs" not an array: the same.
    bankFile ("Live").replaceWithText (
        jstr (PresetBankFiles::toText (bank ("Live"))).replace ("\"Programs\" : [", "\"Programs\" : 3, \"X\" : ["));
    // The replacement above turns the presets into an array named "X" and leaves a number under
    // "Programs". The text is still valid JSON, so the type of the entry is what gets it rejected.
    processor.setCurrentBank (bankIndex ("Live"));
    setHostParameter (probeParameter, 0.15f);
    editor->savePreset();

    const StoredBanks stored;
    EXPECT_EQ (stored.names ("User"), juce::StringArray ({ "Clean", "Lead", "Added" }));
    EXPECT_NEAR (stored.valueOf ("User", "Clean"), 0.5, 1e-6);
    EXPECT_EQ (stored.names ("Live"), juce::StringArray ({ "Verse", "Added" }));
    EXPECT_EQ (stored.names ("Odd"), juce::StringArray ({ "A", "Added" }));
    EXPECT_EQ (stored.defaultOf ("Odd"), 0);
}

// Memory may change only once the file has been written. Each command is run against three kinds
// of failure, and afterwards the bank, the current preset and its edits must be what they were.
TEST_F (PresetStoreTest, FailedWritesChangeNothingAndReopenTheirDialog)
{
    install ({ { "User", { "Clean", "Lead", "Crunch" } }, { "Live", { "Verse" } } }, 0, 1);
    const juce::String saveBox = "Error while saving the preset.\nPlease check your user permissions for the bank "
                                 "folder:\n\n" +
                                 banksFolder().getFullPathName();
    const juce::String removeBox = "Error while removing the preset.\nPlease check your user permissions for the bank "
                                   "folder:\n\n" +
                                   banksFolder().getFullPathName();
    setHostParameter (probeParameter, 0.7f);
    const juce::StringArray names = namesIn ("User");

    // Two real obstacles on disk and one injected failure, so both the file handling and the
    // reaction to a writer's error are covered.
    enum class Failure
    {
        folderInPlaceOfTheFile,
        fileInPlaceOfTheFolder,
        failingWriter
    };
    for (const Failure failure :
         { Failure::folderInPlaceOfTheFile, Failure::fileInPlaceOfTheFolder, Failure::failingWriter })
    {
        SCOPED_TRACE ((int)failure);
        // The thing whose bytes must survive the round: the bank file, or whatever was put in its
        // way.
        juce::File watched = bankFile ("User");
        switch (failure)
        {
        case Failure::folderInPlaceOfTheFile:
            bankFile ("User").deleteFile();
            // A child makes the folder at the file's path non-empty, so it cannot be removed or
            // replaced like an empty one, and its loss would show.
            bankFile ("User").getChildFile ("x").create();
            watched = bankFile ("User").getChildFile ("x");
            break;
        case Failure::fileInPlaceOfTheFolder:
            banksFolder().deleteRecursively();
            banksFolder().replaceWithText ("in the way");
            watched = banksFolder();
            break;
        case Failure::failingWriter:
            PresetBankFiles::textWriter = &failingWriter;
            break;
        }
        // In the failingWriter round the bank file has already been removed by the clean-up of the
        // round before. The bytes are then empty, and the later comparison checks that nothing was
        // written.
        const std::string before = bytesOf (watched);

        editor->addPreset();
        answer ("OK", "Typed");
        // The error comes first and then the same dialog again, with its initial text. It has to
        // be cancelled before the next command can be tried.
        EXPECT_EQ (dismissError(), saveBox);
        ASSERT_NE (expectDialog ("Create preset", "New Preset"), nullptr);
        answer ("Cancel");

        editor->savePresetIntoBank (bankIndex ("Live"));
        answer ("OK", "Typed");
        if (failure != Failure::folderInPlaceOfTheFile) // Live's own file is fine there
        {
            EXPECT_EQ (dismissError(), saveBox);
            ASSERT_NE (expectDialog ("Set preset name", "Lead"), nullptr);
            answer ("Cancel");
        }
        else
        {
            // Undo what succeeded: back to User, its preset with the same edits.
            ASSERT_EQ (currentBankName(), "Live");
            // Saving into "Live" really worked in this round, so its preset, the current bank and
            // the edit are put back by hand. The checks at the end of the round expect the same
            // state for every failure.
            bank ("Live").removeProgram (bank ("Live").getProgramIndex (Vantor::String ("Typed")));
            processor.setCurrentBank (bankIndex ("User"));
            processor.setCurrentProgram (1, true);
            setHostParameter (probeParameter, 0.7f);
        }

        editor->savePreset();
        // Save has no dialog of its own, so nothing opens after the error.
        EXPECT_EQ (dismissError(), saveBox);
        EXPECT_EQ (modalAlert(), nullptr);

        editor->renamePreset();
        answer ("OK", "Renamed");
        EXPECT_EQ (dismissError(), saveBox);
        ASSERT_NE (expectDialog ("Edit preset name", "Lead"), nullptr);
        answer ("Cancel");

        // An agreed overwrite that fails to write: the preset of that name stays in memory too.
        editor->renamePreset();
        answer ("OK", "clean");
        answerPrompt ("Yes");
        EXPECT_EQ (dismissError(), saveBox);
        ASSERT_NE (expectDialog ("Edit preset name", "Lead"), nullptr);
        answer ("Cancel");

        editor->removePreset();
        // Removal has its own error text, and its question is asked again afterwards with the same
        // preset name.
        answer ("OK");
        EXPECT_EQ (dismissError(), removeBox);
        ASSERT_NE (expectDialog ("Remove preset", {}), nullptr);
        EXPECT_EQ (messageOf (modalAlert()), "Are you sure to delete 'Lead'?");
        answer ("Cancel");

        EXPECT_EQ (bytesOf (watched), before);
        EXPECT_EQ (currentBankName(), "User");
        EXPECT_EQ (currentName(), "Lead");
        EXPECT_TRUE (processor.findCurrentProgram()->isModified());
        // The 0.7 was never saved, so finding it here shows that none of the failed commands
        // dropped the edits.
        EXPECT_FLOAT_EQ (processor.findCurrentProgram()->getParameterValue (probeParameter), 0.7f);
        EXPECT_EQ (namesIn ("User"), names);
        EXPECT_EQ (namesIn ("Live"), juce::StringArray ({ "Verse" }));

        // Put things right for the next failure.
        PresetBankFiles::textWriter = keeper.defaultWriter;
        // Whatever stands at the folder's path goes first, then the bank file or the folder in its
        // place, and then the folder is made again. The bank files themselves are not restored.
        if (banksFolder().existsAsFile())
            banksFolder().deleteFile();
        bankFile ("User").deleteRecursively();
        banksFolder().createDirectory();
    }
}

// A bank's name decides its file's path, so a name that leads out of the banks folder must make
// each command fail before it touches the disk.
TEST_F (PresetStoreTest, ABankNamedLikeAPathIsNeverReadOrWritten)
{
    install ({ { "User", { "Clean", "Lead" } }, { "Live", { "Verse" } } }, 0, 0);
    bank ("Live").setName (Vantor::String ("../x"));
    processor.setCurrentBank (bankIndex ("../x"));
    processor.setCurrentProgram (0, true);
    // A second preset is needed because removal does nothing in a bank with just one, and the
    // error would then not be reached.
    bank ("../x").addProgram (
        Vantor::Program::buildFromPrototype (Vantor::String ("Two"), *processor.findCurrentProgram()), false);
    const juce::File outside = banksFolder().getParentDirectory().getChildFile ("x.bank");
    // This is where "../x" plus ".bank" ends up. A file with known content is put there so that a
    // write would show.
    outside.replaceWithText ("outside");
    // Deletes the file when the test's scope ends, including when an assert leaves it early. It
    // lies outside the banks folder, which is all the keeper looks after.
    struct Remover
    {
        ~Remover() { file.deleteFile(); }
        juce::File file;
    } removeOutside{ outside };
    setHostParameter (probeParameter, 0.3f);

    editor->savePreset();
    EXPECT_TRUE (dismissError().startsWith ("Error while saving the preset."));
    editor->addPreset();
    answer ("OK", "New");
    EXPECT_TRUE (dismissError().startsWith ("Error while saving the preset."));
    // The failed create has opened its dialog again, and the same happens after the commands
    // below. Each is cancelled so that the next answer goes to the right window.
    answer ("Cancel");
    editor->renamePreset();
    answer ("OK", "New");
    EXPECT_TRUE (dismissError().startsWith ("Error while saving the preset."));
    answer ("Cancel");
    editor->removePreset();
    answer ("OK");
    EXPECT_TRUE (dismissError().startsWith ("Error while removing the preset."));
    answer ("Cancel");
    // Into it from another bank.
    processor.setCurrentBank (bankIndex ("User"));
    editor->savePresetIntoBank (bankIndex ("../x"));
    answer ("OK", "New");
    EXPECT_TRUE (dismissError().startsWith ("Error while saving the preset."));
    answer ("Cancel");

    EXPECT_EQ (outside.loadFileAsString(), "outside");
    EXPECT_EQ (bank ("../x").size(), 2);
    // Only the files of "User" and "Live" are in the folder, so no backup or partly written file
    // was left there either.
    EXPECT_EQ (banksFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// Renaming changes a name in the file and in memory but does not save edits. When the name belongs
// to another preset, that one is removed and the renamed preset moves up if it stood behind it.
TEST_F (PresetStoreTest, RenameRules)
{
    install ({ { "User", { "Clean", "Lead", "Crunch", "Solo" } } }, 0, 1);
    // Another instance made "Solo" the file's default.
    bank ("User").setDefaultProgramIndex (3);
    bankFile ("User").replaceWithText (jstr (PresetBankFiles::toText (bank ("User"))));
    // Memory goes back to "Lead" while the file keeps 3, so the checks of the stored default can
    // tell the two apart.
    bank ("User").setDefaultProgramIndex (1);
    setHostParameter (probeParameter, 0.44f);

    editor->renamePreset();
    ASSERT_NE (expectDialog ("Edit preset name", "Lead"), nullptr);
    EXPECT_EQ (messageOf (modalAlert()), "Enter the new preset name:");
    answer ("OK", "  ");
    EXPECT_EQ (dismissError(), "Preset name cannot be empty.");
    ASSERT_NE (expectDialog ("Edit preset name", "Lead"), nullptr);

    // The own name in other case: nothing, in memory or on disk.
    const std::string before = bytesOf (bankFile ("User"));
    // The comparison ignores case, so the preset's own name in capitals counts as no change. It
    // neither asks about overwriting nor takes over the new spelling.
    answer ("OK", "LEAD");
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (currentName(), "Lead");
    EXPECT_EQ (bytesOf (bankFile ("User")), before);

    // A plain rename: trimmed, "Default Program" 0, values and edits kept in memory, the file's stored values kept.
    editor->renamePreset();
    answer ("OK", " Lead II ");
    EXPECT_EQ (currentName(), "Lead II");
    EXPECT_EQ (editor->presetSelector.getText(), "Lead II");
    EXPECT_TRUE (processor.findCurrentProgram()->isModified());
    {
        const StoredBanks stored;
        EXPECT_EQ (stored.names ("User"), juce::StringArray ({ "Clean", "Lead II", "Crunch", "Solo" }));
        EXPECT_EQ (stored.defaultOf ("User"), 0);
        // The file still holds 0.05 + 0.02 = 0.07 and not the edited 0.44, which stays unsaved in
        // memory.
        EXPECT_NEAR (stored.valueOf ("User", "Lead II"), fixtureValue (0, 1), 1e-6);
    }

    // Onto another preset's name: No asks again with the current name; Yes removes that preset from file and memory.
    editor->renamePreset();
    answer ("OK", "clean");
    EXPECT_EQ (answerPrompt ("No"),
               "A Preset named 'clean' already exists in the current bank, do you wish to overwrite it?");
    ASSERT_NE (expectDialog ("Edit preset name", "Lead II"), nullptr);
    answer ("OK", "clean");
    answerPrompt ("Yes");
    EXPECT_EQ (modalAlert(), nullptr);
    // "Clean" at index 0 is removed and the renamed preset slides from 1 to 0, which is why the
    // default is 0 as well.
    EXPECT_EQ (namesIn ("User"), juce::StringArray ({ "clean", "Crunch", "Solo" }));
    EXPECT_EQ (currentName(), "clean");
    EXPECT_EQ (bank ("User").getDefaultProgramIndex(), 0);
    EXPECT_EQ (editor->presetSelector.getText(), "clean");
    {
        const StoredBanks stored;
        EXPECT_EQ (stored.names ("User"), juce::StringArray ({ "clean", "Crunch", "Solo" }));
        EXPECT_EQ (stored.defaultOf ("User"), 0);
        // 0.07 is the value of the renamed preset; the removed "Clean" held 0.05. This shows which
        // of the two survived.
        EXPECT_NEAR (stored.valueOf ("User", "clean"), fixtureValue (0, 1), 1e-6);
    }

    // The same at the end of the bank: the file's default is where the renamed preset stands.
    processor.setCurrentProgram (2, true);
    editor->renamePreset();
    answer ("OK", "Crunch");
    answerPrompt ("Yes");
    // "Solo" was at index 2 and "Crunch" at 1. Removing "Crunch" moves the renamed preset to 1,
    // the value expected as the default in memory and in the file.
    EXPECT_EQ (namesIn ("User"), juce::StringArray ({ "clean", "Crunch" }));
    EXPECT_EQ (currentName(), "Crunch");
    EXPECT_EQ (bank ("User").getDefaultProgramIndex(), 1);
    const StoredBanks stored;
    EXPECT_EQ (stored.names ("User"), juce::StringArray ({ "clean", "Crunch" }));
    EXPECT_EQ (stored.defaultOf ("User"), 1);
    EXPECT_NEAR (stored.valueOf ("User", "Crunch"), fixtureValue (0, 3), 1e-6);
}

// A temporary preset has no entry in the file, so there is none to rename. It is appended with its
// current values instead.
TEST_F (PresetStoreTest, RenamingATemporaryPresetAppendsItToTheFile)
{
    install ({ { "User", { "Clean", "Lead" } } }, 0, 0);
    const auto addTemporary = [&] (const char* name, float value)
    {
        Vantor::Program temporary =
            Vantor::Program::buildFromPrototype (Vantor::String (name), *processor.findCurrentProgram());
        temporary.setTemporary (true);
        // Passing true makes the new preset the bank's default, so its index can be taken from
        // there and loaded before the edit is made.
        bank ("User").addProgram (temporary, true);
        processor.setCurrentProgram (bank ("User").getDefaultProgramIndex(), true);
        setHostParameter (probeParameter, value);
    };
    addTemporary ("Restored", 0.35f);
    editor->renamePreset();
    answer ("OK", "Kept");
    EXPECT_EQ (currentName(), "Kept");
    // In memory the preset stays temporary and modified, with its parameter default still at 0.05,
    // although the file now holds the edited 0.35. Writing it during a rename does not count as a
    // save here.
    EXPECT_TRUE (processor.findCurrentProgram()->isTemporary());
    EXPECT_TRUE (processor.findCurrentProgram()->isModified());
    EXPECT_FLOAT_EQ (processor.findCurrentProgram()->getParameter (probeParameter).getDefaultValue(),
                     fixtureValue (0, 0));

    // A temporary preset onto a stored name: that one goes from file and memory, the renamed one joins under it.
    addTemporary ("Restored 2", 0.55f);
    editor->renamePreset();
    answer ("OK", "Lead");
    answerPrompt ("Yes");
    // "Lead" goes from index 1 and the renamed preset ends up at 2, the end of the bank. The
    // stored default follows it there.
    EXPECT_EQ (namesIn ("User"), juce::StringArray ({ "Clean", "Kept", "Lead" }));
    EXPECT_EQ (currentName(), "Lead");
    EXPECT_EQ (bank ("User").getDefaultProgramIndex(), 2);
    EXPECT_TRUE (processor.findCurrentProgram()->isTemporary());

    const StoredBanks stored;
    EXPECT_EQ (stored.names ("User"), juce::StringArray ({ "Clean", "Kept", "Lead" }));
    EXPECT_EQ (stored.defaultOf ("User"), 2);
    EXPECT_NEAR (stored.valueOf ("User", "Kept"), 0.35, 1e-6);
    EXPECT_NEAR (stored.valueOf ("User", "Lead"), 0.55, 1e-6);
}

// After a removal the preset that moves into the freed place is loaded, or the one before it when
// the last was removed.
TEST_F (PresetStoreTest, RemovalLoadsTheNeighbour)
{
    install ({ { "User", { "A", "B", "C" } }, { "Two", { "X", "Y", "Z" } }, { "Solo", { "Only" } } }, 0, 0);
    editor->removePreset();
    ASSERT_NE (expectDialog ("Remove preset", {}), nullptr);
    EXPECT_EQ (messageOf (modalAlert()), "Are you sure to delete 'A'?");
    answer ("Cancel");
    EXPECT_EQ (bank ("User").size(), 3);
    editor->removePreset();
    answer ("OK");
    // Index 0 was removed, so "B" now stands there and is loaded. Its value 0.07 shows that the
    // sound changed along with the name.
    EXPECT_EQ (namesIn ("User"), juce::StringArray ({ "B", "C" }));
    EXPECT_EQ (currentName(), "B");
    EXPECT_FLOAT_EQ (processor.getParameters()[probeParameter]->getValue(), fixtureValue (0, 1));

    // The third of three; its file deleted first: written whole, then changed.
    processor.setCurrentBank (bankIndex ("Two"));
    processor.setCurrentProgram (2, true);
    bankFile ("Two").deleteFile();
    editor->removePreset();
    answer ("OK");
    // "Z" was last, so there is no following preset and "Y" before it is loaded. The file is
    // written again from memory without "Z".
    EXPECT_EQ (currentName(), "Y");
    EXPECT_EQ (namesIn ("Two"), juce::StringArray ({ "X", "Y" }));

    // A preset the file lacks: the file untouched, memory loses it, the neighbour loads.
    Vantor::Program temporary =
        Vantor::Program::buildFromPrototype (Vantor::String ("T"), *processor.findCurrentProgram());
    temporary.setTemporary (true);
    bank ("Two").addProgram (temporary, true);
    // "T" stands at index 2 behind "X" and "Y", in memory alone.
    processor.setCurrentProgram (2, true);
    const std::string before = bytesOf (bankFile ("Two"));
    editor->removePreset();
    answer ("OK");
    EXPECT_EQ (bytesOf (bankFile ("Two")), before);
    EXPECT_EQ (namesIn ("Two"), juce::StringArray ({ "X", "Y" }));
    EXPECT_EQ (currentName(), "Y");

    // One preset, a read-only one, and a bank without presets: nothing opens.
    processor.setCurrentBank (bankIndex ("Solo"));
    editor->removePreset();
    processor.setCurrentBank (bankIndex ("User"));
    // The flag is set just for these three commands, then cleared so that it does not affect the
    // rest of the test.
    processor.findCurrentProgram()->setReadOnly (true);
    editor->removePreset();
    editor->renamePreset();
    editor->savePreset();
    processor.findCurrentProgram()->setReadOnly (false);
    bank ("Solo").removeProgram (0);
    processor.setCurrentBank (bankIndex ("Solo"));
    // The current program is now null, and each command below has to notice that before using it.
    ASSERT_EQ (processor.findCurrentProgram(), nullptr);
    editor->removePreset();
    editor->renamePreset();
    editor->savePreset();
    editor->addPreset();
    editor->savePresetIntoBank (bankIndex ("User"));
    pump (100);
    EXPECT_EQ (modalAlert(), nullptr);

    const StoredBanks stored;
    EXPECT_EQ (stored.names ("User"), juce::StringArray ({ "B", "C" }));
    EXPECT_EQ (stored.defaultOf ("User"), 0);
    EXPECT_EQ (stored.names ("Two"), juce::StringArray ({ "X", "Y" }));
    // The stored default is the index of "Y", the neighbour loaded after the removal.
    EXPECT_EQ (stored.defaultOf ("Two"), 1);
    // "Only" was taken out of memory by the test itself and not by a command, so the file still
    // has it.
    EXPECT_EQ (stored.names ("Solo"), juce::StringArray ({ "Only" }));
}

// A dialog is about the preset that was current when it opened. If MIDI loads another one
// meanwhile, the answer must be dropped, or it would hit the wrong preset.
TEST_F (PresetStoreTest, AMidiProgramChangeWhileADialogIsOpenChangesNothing)
{
    install ({ { "User", { "A", "B", "C" } } }, 0, 0);
    bindMidi();
    const std::string before = bytesOf (bankFile ("User"));

    editor->removePreset();
    midiNextPreset();
    ASSERT_EQ (currentName(), "B");
    // The question was about "A" while "B" is now loaded. Neither may be removed, and no error
    // appears.
    answer ("OK");
    EXPECT_EQ (modalAlert(), nullptr);

    editor->renamePreset();
    midiNextPreset();
    ASSERT_EQ (currentName(), "C");
    answer ("OK", "Renamed");
    EXPECT_EQ (modalAlert(), nullptr);

    // While the overwrite prompt is up.
    editor->renamePreset();
    answer ("OK", "b");
    ASSERT_TRUE (pumpUntil ([] { return modalAlert() != nullptr && modalAlert()->getName() == "Warning"; }));
    // "C" is the last of three, so going on from it wraps round to "A". This time the change comes
    // after the name was accepted but before the overwrite was confirmed.
    midiNextPreset();
    ASSERT_EQ (currentName(), "A");
    answerPrompt ("Yes");
    EXPECT_EQ (modalAlert(), nullptr);

    EXPECT_EQ (namesIn ("User"), juce::StringArray ({ "A", "B", "C" }));
    // Equal bytes show that the file was not even rewritten with the same content.
    EXPECT_EQ (bytesOf (bankFile ("User")), before);
}

// A value moved by MIDI reaches the preset only when the message thread flushes it. Storing a
// preset has to do that flush itself, or the last movement before the answer would be missing from
// it.
TEST_F (PresetStoreTest, AValueMidiMovedJustBeforeTheAnswerIsStored)
{
    install ({ { "User", { "A", "B" } }, { "Live", { "X" } } }, 0, 0);
    bindMidi();
    // The controller's block runs in the same turn of the message loop as the answer, before it: nothing has flushed
    // the value into the preset yet.
    const auto moveBeforeTheAnswer = [&] (int value)
    {
        juce::AlertWindow* dialog = modalAlert();
        ASSERT_NE (dialog, nullptr);
        // JUCE calls a modal component's callbacks from the last attached to the first. This one
        // is attached after the editor's own and so moves the controller just before the editor
        // handles the answer.
        juce::ModalComponentManager::getInstance()->attachCallback (
            dialog, juce::ModalCallbackFunction::create (
                        [this, value] (int)
                        {
                            processController (probeController, value);
                            // Confirms that the value is still waiting; without that the test
                            // would prove nothing.
                            EXPECT_TRUE (processor.hasUnflushedParameterValues());
                        }));
    };

    editor->addPreset();
    moveBeforeTheAnswer (100);
    answer ("OK", "Moved");
    // Controller values run from 0 to 127 and the binding from 0 to 1, so 100 becomes about 0.787
    // and the 20 used below about 0.157.
    const float moved = 100.0f / 127.0f;
    EXPECT_EQ (currentName(), "Moved");
    EXPECT_NEAR (processor.findCurrentProgram()->getParameterValue (probeParameter), moved, 1e-6);
    EXPECT_NEAR (processor.getStoredParameterValue (probeParameter), moved, 1e-6);
    // The preset left behind keeps its stored 0.05, so the late value was not flushed into the
    // wrong one.
    EXPECT_NEAR (bank ("User").getProgram (0).getParameterValue (probeParameter), fixtureValue (0, 0), 1e-6);

    editor->savePresetIntoBank (bankIndex ("Live"));
    moveBeforeTheAnswer (20);
    answer ("OK", "Into Live");
    EXPECT_EQ (currentName(), "Into Live");
    EXPECT_NEAR (processor.getStoredParameterValue (probeParameter), 20.0f / 127.0f, 1e-6);

    const StoredBanks stored;
    EXPECT_NEAR (stored.valueOf ("User", "Moved"), moved, 1e-6);
    EXPECT_NEAR (stored.valueOf ("Live", "Into Live"), 20.0 / 127.0, 1e-6);
}

TEST_F (PresetStoreTest, SaveIntoABankThatIsGoneWritesNothing)
{
    install ({ { "User", { "A" } }, { "Live", { "X" } }, { "Gone", { "G" } } }, 0, 0);
    editor->savePresetIntoBank (bankIndex ("Gone"));
    // The bank disappears while its name dialog is open, so the index given to the command no
    // longer stands for it. The answer must be dropped without creating a file again.
    processor.getProgramBanks().removeProgramBank (bankIndex ("Gone"));
    bankFile ("Gone").deleteFile();
    answer ("OK", "New");
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_FALSE (bankFile ("Gone").exists());
    EXPECT_EQ (currentBankName(), "User");
    // Indices beyond the list and below zero open no dialog at all.
    editor->savePresetIntoBank (17);
    editor->savePresetIntoBank (-1);
    pump (50);
    EXPECT_EQ (modalAlert(), nullptr);

    // Names as typed: tabs stay, long and non-ASCII names go into the file as they are.
    const juce::String longName = juce::String::repeatedString ("n", 200);
    // Given as UTF-8 bytes and read with fromUTF8, because a juce::String made straight from a
    // char literal expects plain ASCII.
    const juce::String accented = juce::String::fromUTF8 ("Cr\xc3\xa8me \xe2\x99\xab");
    for (const juce::String& name : { juce::String ("\tTab"), longName, accented })
    {
        editor->addPreset();
        answer ("OK", name);
        // The leading tab is kept, whereas the create test shows that spaces around a name are
        // removed.
        EXPECT_EQ (currentName(), name);
    }
    const StoredBanks stored;
    juce::StringArray expected ("A", "\tTab");
    expected.add (longName);
    expected.add (accented);
    EXPECT_EQ (stored.names ("User"), expected);
    EXPECT_EQ (stored.names ("Live"), juce::StringArray ({ "X" }));
}

// Whatever way a prompt is closed, one of the two actions has to run. Every result tried other
// than 1, including -1 and 2, counts as a no.
TEST_F (PresetStoreTest, TheYesNoCallbackRunsTheFirstActionOnOneOnly)
{
    makeEditor (false);
    for (const int result : { 1, 0, -1, 2 })
    {
        int first = 0, second = 0;
        Editor::ConfirmationCallback callback (
            *editor, [&] { ++first; }, [&] { ++second; });
        callback.modalStateFinished (result);
        EXPECT_EQ (first, result == 1 ? 1 : 0) << result;
        EXPECT_EQ (second, result == 1 ? 0 : 1) << result;
    }
    // Both results are tried with empty functions. The callback must check them before calling, as
    // an empty std::function throws.
    Editor::ConfirmationCallback empty (*editor, {}, {});
    empty.modalStateFinished (1);
    empty.modalStateFinished (0);
}

// Looks at the real windows: the name dialog is a desktop window of its own, while the overwrite
// prompt is drawn inside the editor.
TEST_F (PresetStoreTest, TheSetNameDialogAndTheOverwritePromptAsTheyShow)
{
    install ({ { "User", { "A" } }, { "Live", { "A", "B" } } }, 0, 0);
    editor->savePresetIntoBank (bankIndex ("Live"));
    juce::AlertWindow* dialog = expectDialog ("Set preset name", "A");
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isOnDesktop()); // a window of its own
    EXPECT_EQ (dialog->getParentComponent(), nullptr);
    EXPECT_LT (dialog->getScreenBounds().getCentre().getDistanceFrom (editor->getScreenBounds().getCentre()), 2);
    // The native handle is needed further down, so the test waits until the dialog has a window
    // and is showing.
    ASSERT_TRUE (pumpUntil ([dialog] { return dialog->getPeer() != nullptr && dialog->isShowing(); }));
    // Saving into "Live" as "a" meets its "A", since names are compared without case, and this
    // brings up the prompt.
    answer ("OK", "a");
    ASSERT_TRUE (pumpUntil ([] { return modalAlert() != nullptr && modalAlert()->getName() == "Warning"; }));
    juce::AlertWindow* prompt = modalAlert();
    EXPECT_EQ (prompt->getParentComponent(), editor.get()); // drawn inside the editor
    EXPECT_LT (prompt->getBounds().getCentre().getDistanceFrom (editor->getLocalBounds().getCentre()), 2);
    EXPECT_TRUE (dialog->isShowing()); // left on screen, no longer modal
    // Beside the editor, so that both show.
    dialog->setTopLeftPosition (editor->getScreenBounds().getRight() + 10, editor->getScreenY());
    host->flush();
    pump (300);
    // Xvfb runs without a window manager or compositor: the editor repaints where the dialog was, as it would on an
    // expose from a desktop.
    editor->repaint();
    host->flush();
    pump (300);
    ASSERT_GT (dialog->getScreenX(), editor->getScreenBounds().getRight()) << dialog->getScreenBounds().toString();
    // Finds the id of the X server's root window, so the whole screen can be captured with both
    // windows on it. The id is printed in hexadecimal, hence base 16 below.
    const std::string root =
        tessivar::test::runCommand ("xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'").output;
    EXPECT_TRUE (tessivar::test::screenshotWindow (std::stoul (root, nullptr, 16), "screen").isValid());

    // On X11 the peer's native handle is the window id that the screenshot helper takes. The
    // component must have a peer.
    const auto idOf = [] (juce::Component& c) {
        return static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (c.getPeer()->getNativeHandle()));
    };
    const juce::Image editorShot = tessivar::test::screenshotWindow (host->getWindowId(), "overwrite-prompt");
    const juce::Image dialogShot = tessivar::test::screenshotWindow (idOf (*dialog), "set-preset-name");
    ASSERT_TRUE (editorShot.isValid() && dialogShot.isValid());
    const juce::Colour background = dialog->findColour (juce::AlertWindow::backgroundColourId);
    // The dialog's background must span more than half the width of its picture, so a blank or
    // covered window does not pass.
    EXPECT_GT (tessivar::test::boundingBoxOf (dialogShot, background, 6).getWidth(), dialogShot.getWidth() / 2);
    // The prompt's own area of the editor's window: mostly the alert background, with the two button fills.
    const auto promptArea = prompt->getBounds();
    EXPECT_GT (tessivar::test::countPixels (editorShot, background, promptArea, 6),
               promptArea.getWidth() * promptArea.getHeight() / 2);
    const juce::Colour buttonFill = prompt->findColour (juce::TextButton::buttonColourId);
    EXPECT_GT (tessivar::test::countPixels (editorShot, buttonFill, promptArea, 2), 500) << buttonFill.toString();
    // Refusing brings the name dialog back. It is cancelled so that no modal window is left when
    // the test ends.
    answerPrompt ("No");
    ASSERT_NE (expectDialog ("Set preset name", "A"), nullptr);
    answer ("Cancel");
}

} // namespace PluginEditorPresetStoreTestFile
