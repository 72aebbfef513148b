// The cabinet view's actions on real views of the shared processor: cabinet steps from stored names of every kind,
// file steps through a folder with refused entries (a FIFO among them), the source and link buttons clicked for
// real, menu picks, and the microphone positioner inside the whole editor.
#include "EditorTestSupport.h"
#include "PanelTestSupport.h"

#include "core/CabSimulator.h"
#include "graphics/CabViewActions.h"
#include "graphics/CabViewComponent.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_core/files/File.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace CabViewActionsTestFile
{
using editor_test::EditorTest;
using Parameter = TessivarAudioProcessor::Parameter;
using Metadata = TessivarAudioProcessor::Metadata;
using tessivar::test::runCommand;

/** Waits in the nested loop of a refused file step for the alert, looks it up on the X server by its title, notes what
    it shows and dismisses it with a real Return; after three seconds without effect it closes the alert itself and
    says so.

    The pointer is put over the alert first, and moved by a pixel now and then until the alert has gone: a key event
    that reaches JUCE's X connection while JUCE itself waits for a reply sits in Xlib's queue, unseen by the message
    loop, until the next event arrives (seen under the sanitizers with a second alert in one process). */
struct ReturnPresser : juce::Timer
{
    ReturnPresser() { startTimer (20); }

    void timerCallback() override
    {
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        if (alert == nullptr)
            return;
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (appearedAt == 0.0)
            appearedAt = now;
        if (pressedAt > 0.0)
        {
            if (now - pressedAt > 3000.0)
            {
                forced = true;
                alert->exitModalState (0);
            }
            else if (now - lastNudge > 250.0)
            {
                runCommand (std::string ("xdotool mousemove_relative -- ") + (nudges++ % 2 == 0 ? "1" : "-1") +
                            " 0 2>&1");
                lastNudge = now;
            }
            return;
        }
        // Keys go to the window that has the X focus: JUCE names the alert focused only once it has it.
        if (!alert->hasKeyboardFocus (true))
        {
            if (waitingSince == 0.0)
                waitingSince = now;
            if (now - waitingSince < 1500.0)
                return;
            unfocused = true;
        }
        ++seen;
        title = alert->getName().toStdString();
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (button->getButtonText().toStdString());
        foundByTitle = juce::String (runCommand ("xdotool search --name '^Error$' 2>&1").output).trim().isNotEmpty();
        const juce::Point<int> centre = alert->getScreenBounds().getCentre();
        EXPECT_EQ (
            runCommand ("xdotool mousemove " + std::to_string (centre.x) + " " + std::to_string (centre.y) + " 2>&1")
                .exitCode,
            0);
        EXPECT_TRUE (tessivar::test::input::key ("Return"));
        pressedAt = lastNudge = juce::Time::getMillisecondCounterHiRes();
    }

    int seen = 0, nudges = 0;
    bool foundByTitle = false, forced = false, unfocused = false;
    double appearedAt = 0.0, pressedAt = 0.0, waitingSince = 0.0, lastNudge = 0.0;
    std::string title;
    std::vector<std::string> buttons;
};

struct ChangeCounter : juce::ComboBox::Listener
{
    void comboBoxChanged (juce::ComboBox*) override { ++count; }
    int count = 0;
};

/** Cabinet views on the shared processor and a scratch folder of impulse-response files. */
struct CabActions : EditorTest
{
    CabActions()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("tessivar-cabactions", "", false);
        folder.createDirectory();
    }

    ~CabActions() override
    {
        viewHost.reset();
        view.reset();
        folder.deleteRecursively();
    }

    CabViewComponent& makeView (int side, bool show = false)
    {
        viewHost.reset();
        view = std::make_unique<CabViewComponent> (processor, side);
        if (show)
            viewHost = std::make_unique<tessivar::test::DesktopHost> (*view);
        return *view;
    }

    juce::AudioProcessorParameter& parameter (int index) { return *processor.getParameters()[index]; }
    float value (int index) { return parameter (index).getValue(); }
    void set (int index, float v) { parameter (index).setValueNotifyingHost (v); }

    /** Written into the current program as it stands: the processor neither checks nor applies it. */
    void plant (const char* key, const Vantor::Variant& v)
    {
        processor.findCurrentProgram()->setMetadataValue (key, v);
    }

    Vantor::Variant stored (const char* key) { return processor.getMetadataValue (key); }
    std::string text (const char* key)
    {
        const Vantor::Variant v = stored (key);
        return v.isString() ? v.stringValue().toStdString() : std::string ("<not text>");
    }
    bool isFalse (const char* key) { return stored (key).isBoolean() && !stored (key).boolValue(); }

    juce::File impulse (const juce::String& name, const juce::File& in)
    {
        const juce::File file = in.getChildFile (name);
        const juce::String command =
            "sox -n -r 48000 -b 16 -c 1 '" + file.getFullPathName() + "' synth 0.01 sine 1000 2>/dev/null";
        EXPECT_EQ (std::system (command.toRawUTF8()), 0) << command;
        return file;
    }

    void storePath (const char* key, const juce::File& file)
    {
        ASSERT_TRUE (processor.setMetadataValue (key, Vantor::Variant (file.getFullPathName().toRawUTF8())).isOk())
            << file.getFullPathName();
    }

    static std::vector<std::string> names (const Vantor::Array<Vantor::File>& files)
    {
        std::vector<std::string> result;
        for (int i = 0; i < files.getSize(); ++i)
            result.push_back (files[i].getFileName (true).toStdString());
        return result;
    }

    /** Runs a step and returns its milliseconds. */
    static double timed (const std::function<void()>& step)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        step();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    juce::File folder;
    std::unique_ptr<CabViewComponent> view;
    std::unique_ptr<tessivar::test::DesktopHost> viewHost;
};

TEST_F (CabActions, CabinetStepsFromStoredNamesOfEveryKind)
{
    auto& v = makeView (0);
    const Vantor::Variant noText{};
    struct Row
    {
        Vantor::Variant planted;
        const char* next;
        const char* previous;
    };
    // A name the processor refuses leaves the planted one: the click only releases the lock.
    const Row rows[] = {
        { Vantor::Variant ("Cab 105"), "Cab 1", "Cab 104" },
        { Vantor::Variant ("Cab 1"), "Cab 2", "Cab 105" },
        { Vantor::Variant ("Cab 7"), "Cab 8", "Cab 6" },
        { Vantor::Variant ("Cab"), "Cab 1", "Cab 105" },
        { Vantor::Variant (""), "Cab 1", "Cab 105" },
        { noText, "Cab 1", "Cab 105" },
        { Vantor::Variant (7), "Cab 1", "Cab 105" },
        { Vantor::Variant ("Cab x"), "Cab 1", "Cab 105" },
        { Vantor::Variant ("Cab 0"), "Cab 1", "Cab 105" },
        { Vantor::Variant ("Cab  7"), "Cab 8", "Cab 6" },
        { Vantor::Variant ("Cab 12abc"), "Cab 13", "Cab 11" },
        { Vantor::Variant ("Cab 200"), "Cab 1", "Cab 200" },
        { Vantor::Variant ("Cab 99999999999"), "Cab 1", "Cab 99999999999" },
        { Vantor::Variant ("Cab -3"), "Cab -3", "Cab 105" },
    };
    int round = 0;
    for (const Row& row : rows)
        for (const bool forward : { true, false })
        {
            const std::string label =
                (row.planted.isString() ? row.planted.stringValue().toStdString() : "<not text>") +
                (forward ? " next" : " previous");
            plant (Metadata::InternalCabinetA, row.planted);
            plant (Metadata::AmpCabinetALocked, Vantor::Variant (++round % 2 == 0));
            set (Parameter::cabAModel, 1.0f);
            if (forward)
                CabViewActions::selectNextInternalCabinet (v, 0);
            else
                CabViewActions::selectPreviousInternalCabinet (v, 0);
            EXPECT_EQ (text (Metadata::InternalCabinetA), forward ? row.next : row.previous) << label;
            EXPECT_TRUE (isFalse (Metadata::AmpCabinetALocked)) << label;
            EXPECT_EQ (value (Parameter::cabAModel), 1.0f) << label << ": a step leaves the source";
        }

    // The same for slot 2 and for side B, each with its own keys.
    auto& b = makeView (1);
    struct Slot
    {
        CabViewComponent* view;
        int slot;
        const char *key, *lock, *otherKey;
    };
    for (const Slot& s :
         { Slot{ &b, 0, Metadata::InternalCabinetB, Metadata::AmpCabinetBLocked, Metadata::InternalCabinetB2 },
           Slot{ &b, 1, Metadata::InternalCabinetB2, Metadata::AmpCabinetBLocked, Metadata::InternalCabinetB } })
    {
        plant (s.key, Vantor::Variant ("Cab 7"));
        plant (s.otherKey, Vantor::Variant ("Cab 50"));
        plant (s.lock, Vantor::Variant (true));
        plant (Metadata::AmpCabinetALocked, Vantor::Variant (true));
        CabViewActions::selectNextInternalCabinet (*s.view, s.slot);
        EXPECT_EQ (text (s.key), "Cab 8");
        CabViewActions::selectPreviousInternalCabinet (*s.view, s.slot);
        CabViewActions::selectPreviousInternalCabinet (*s.view, s.slot);
        EXPECT_EQ (text (s.key), "Cab 6");
        EXPECT_EQ (text (s.otherKey), "Cab 50");
        EXPECT_TRUE (isFalse (s.lock));
        EXPECT_TRUE (stored (Metadata::AmpCabinetALocked).boolValue()) << "the other side's lock stays";
    }
}

TEST_F (CabActions, FileStepsThroughTheFolderWithRefusedEntries)
{
    const juce::File a = impulse ("A.wav", folder), b = impulse ("b.WAV", folder), c = impulse ("c.wav", folder);
    folder.getChildFile ("notes.txt").replaceWithText ("notes");
    folder.getChildFile ("old.wav").createDirectory();
    const juce::File d = folder.getChildFile ("d.wav");
    d.replaceWithText ("not audio");
    const juce::File e = folder.getChildFile ("e.wav");
    ASSERT_EQ (::mkfifo (e.getFullPathName().toRawUTF8(), 0600), 0);

    set (Parameter::cabAModel, 1.0f);
    storePath (Metadata::IRPathA, c);
    auto& v = makeView (0, true);
    ASSERT_EQ (names (v.externalIR1Files), (std::vector<std::string>{ "A.wav", "b.WAV", "c.wav", "d.wav", "e.wav" }));
    ChangeCounter changes;
    v.externalIR1Selector.addListener (&changes);

    // c -> d: refused, the alert on screen until Return, the path kept.
    {
        ReturnPresser presser;
        // Refused at once: a blocking open would never bring the alert up; the bound only tells that from a loaded
        // machine.
        const double start = juce::Time::getMillisecondCounterHiRes();
        CabViewActions::selectNextExternalIR (v, 0);
        EXPECT_LT (presser.appearedAt - start, 10000.0);
        EXPECT_EQ (presser.seen, 1);
        EXPECT_TRUE (presser.foundByTitle);
        EXPECT_FALSE (presser.unfocused);
        EXPECT_FALSE (presser.forced) << "Return did not close the alert";
        EXPECT_EQ (presser.title, "Error");
        EXPECT_EQ (presser.buttons, std::vector<std::string> ({ "OK" }));
        EXPECT_EQ (text (Metadata::IRPathA), c.getFullPathName().toStdString());
    }

    // A -> e backwards: the FIFO refused the same way and at once.
    storePath (Metadata::IRPathA, a);
    v.populateIRSelector (0);
    {
        ReturnPresser presser;
        const double start = juce::Time::getMillisecondCounterHiRes();
        CabViewActions::selectPreviousExternalIR (v, 0);
        EXPECT_LT (presser.appearedAt - start, 10000.0);
        EXPECT_EQ (presser.seen, 1);
        EXPECT_TRUE (presser.foundByTitle);
        EXPECT_FALSE (presser.forced);
        EXPECT_EQ (text (Metadata::IRPathA), a.getFullPathName().toStdString());
    }

    // Without d and e: around the ends, shown in the selector without a change message.
    d.deleteFile();
    e.deleteFile();
    storePath (Metadata::IRPathA, c);
    v.populateIRSelector (0);
    ASSERT_EQ (names (v.externalIR1Files), (std::vector<std::string>{ "A.wav", "b.WAV", "c.wav" }));
    changes.count = 0;
    ReturnPresser none;
    EXPECT_LT (timed ([&] { CabViewActions::selectNextExternalIR (v, 0); }), 10000.0);
    EXPECT_EQ (text (Metadata::IRPathA), a.getFullPathName().toStdString());
    EXPECT_EQ (v.externalIR1Selector.getSelectedId(), 1000);
    EXPECT_LT (timed ([&] { CabViewActions::selectPreviousExternalIR (v, 0); }), 10000.0);
    EXPECT_EQ (text (Metadata::IRPathA), c.getFullPathName().toStdString());
    EXPECT_EQ (v.externalIR1Selector.getSelectedId(), 1002);
    EXPECT_EQ (changes.count, 0);

    // The source decides: below 0.5 nothing, at 0.5 the step runs.
    set (Parameter::cabAModel, 0.49f);
    CabViewActions::selectNextExternalIR (v, 0);
    EXPECT_EQ (text (Metadata::IRPathA), c.getFullPathName().toStdString());
    set (Parameter::cabAModel, 0.5f);
    CabViewActions::selectNextExternalIR (v, 0);
    EXPECT_EQ (text (Metadata::IRPathA), a.getFullPathName().toStdString());

    // A path not in the list, a list of one, an empty list: nothing, and no window.
    const juce::File elsewhere = folder.getChildFile ("solo");
    elsewhere.createDirectory();
    const juce::File solo = impulse ("solo.wav", elsewhere);
    storePath (Metadata::IRPathA, solo);
    CabViewActions::selectNextExternalIR (v, 0);
    EXPECT_EQ (text (Metadata::IRPathA), solo.getFullPathName().toStdString());
    v.populateIRSelector (0);
    ASSERT_EQ (names (v.externalIR1Files), (std::vector<std::string>{ "solo.wav" }));
    CabViewActions::selectPreviousExternalIR (v, 0);
    EXPECT_EQ (text (Metadata::IRPathA), solo.getFullPathName().toStdString());
    v.externalIR1Files.clear();
    CabViewActions::selectNextExternalIR (v, 0);
    EXPECT_EQ (text (Metadata::IRPathA), solo.getFullPathName().toStdString());
    EXPECT_EQ (none.seen, 0);
    EXPECT_EQ (changes.count, 0);
    v.externalIR1Selector.removeListener (&changes);
}

TEST_F (CabActions, FileStepsFindAPathWrittenWithAPlaceholderAndWorkOnSlot2OfSideB)
{
    // "${documents}/..." is made absolute before it is compared with the list.
    const juce::File documents (Vantor::juce_ext::toJuceString (Vantor::File ("${documents}").getFullPath()));
    const juce::File sub = documents.getNonexistentChildFile ("tessivar-cabactions", "", false);
    ASSERT_TRUE (sub.createDirectory().wasOk());
    const juce::File a = impulse ("A.wav", sub);
    impulse ("c.wav", sub);
    set (Parameter::cabAModel, 1.0f);
    plant (Metadata::IRPathA, Vantor::Variant (("${documents}/" + sub.getFileName() + "/c.wav").toRawUTF8()));
    auto& v = makeView (0);
    ASSERT_EQ (names (v.externalIR1Files), (std::vector<std::string>{ "A.wav", "c.wav" }));
    CabViewActions::selectNextExternalIR (v, 0);
    EXPECT_EQ (text (Metadata::IRPathA), a.getFullPathName().toStdString());
    EXPECT_EQ (v.externalIR1Selector.getSelectedId(), 1000);
    sub.deleteRecursively();

    // Side B, slot 2: its source 265, its key IRPathB2, its own list and selector.
    const juce::File x = impulse ("x.wav", folder), y = impulse ("y.wav", folder);
    set (Parameter::cabB2Model, 1.0f);
    set (Parameter::cabBModel, 0.0f);
    storePath (Metadata::IRPathB2, y);
    auto& b = makeView (1);
    ASSERT_EQ (names (b.externalIR2Files), (std::vector<std::string>{ "x.wav", "y.wav" }));
    CabViewActions::selectPreviousExternalIR (b, 1);
    EXPECT_EQ (text (Metadata::IRPathB2), x.getFullPathName().toStdString());
    EXPECT_EQ (b.externalIR2Selector.getSelectedId(), 1000);
    CabViewActions::selectNextExternalIR (b, 0); // slot 1 plays its built-in cabinet
    EXPECT_EQ (text (Metadata::IRPathB2), x.getFullPathName().toStdString());
}

TEST_F (CabActions, SourceAndLinkButtonsClickedForReal)
{
    namespace input = tessivar::test::input;
    juce::Point<int> last (-1, -1);
    const auto click = [&] (juce::Point<int> at)
    {
        // Never a move onto the place the pointer is at (xdotool would wait for motion that never comes). A second
        // click in the double-click time is a click as any other to a button.
        if (at != last)
            ASSERT_TRUE (input::move (viewHost->getWindowId(), at.x, at.y));
        last = at;
        // The release goes once JUCE has the press. An event that reaches JUCE's X connection while JUCE waits for a
        // reply stays in Xlib's queue until the next event wakes the message loop (a quarter of a second here): a
        // pixel's move back and forth is that event.
        auto* button = dynamic_cast<juce::Button*> (view->getComponentAt (at));
        ASSERT_NE (button, nullptr) << at.toString();
        ASSERT_EQ (runCommand ("xdotool mousedown 1 2>&1").exitCode, 0);
        bool down = pumpUntil ([&] { return button->isDown(); }, 20);
        int nudges = 0;
        for (; !down && nudges < 50; ++nudges)
        {
            runCommand (std::string ("xdotool mousemove_relative -- ") + (nudges % 2 == 0 ? "1" : "-1") + " 0 2>&1");
            down = pumpUntil ([&] { return button->isDown(); }, 40);
        }
        ASSERT_TRUE (down) << button->getTitle();
        ASSERT_EQ (runCommand ("xdotool mouseup 1 2>&1").exitCode, 0);
        last = at.translated (nudges % 2, 0);
    };
    auto& history = processor.getUndoRedoHandler();

    struct Source
    {
        int index;
        juce::Point<int> internal, external;
    };
    struct Link
    {
        const char* key;
        juce::Point<int> slot1, slot2;
    };
    struct Side
    {
        int side;
        std::vector<Source> sources;
        std::vector<Link> links;
    };
    const Side sides[] = {
        { 0,
          { { Parameter::cabAModel, { 101, 160 }, { 101, 740 } },
            { Parameter::cabA2Model, { 1498, 160 }, { 1498, 740 } } },
          { { Metadata::CabsALinkDistance, { 262, 309 }, { 1341, 309 } },
            { Metadata::CabsALinkHPF, { 262, 469 }, { 1341, 469 } },
            { Metadata::CabsALinkLPF, { 262, 549 }, { 1341, 549 } } } },
        { 1,
          { { Parameter::cabBModel, { 101, 160 }, { 101, 740 } },
            { Parameter::cabB2Model, { 1498, 160 }, { 1498, 740 } } },
          { { Metadata::CabsBLinkLPF, { 262, 549 }, { 1341, 549 } } } },
    };
    for (const Side& side : sides)
    {
        for (const Source& s : side.sources)
            set (s.index, 1.0f);
        for (const Link& l : side.links)
            ASSERT_TRUE (processor.setMetadataValue (l.key, Vantor::Variant (false)).isOk());
        auto& v = makeView (side.side, true);

        for (const Source& s : side.sources)
        {
            history.resetHistory();
            // Twice on the internal source before the view's tick: two gestures writing 0.
            click (s.internal);
            ASSERT_TRUE (pumpUntil ([&] { return history.getNumActions() == 1; })) << s.index;
            EXPECT_EQ (value (s.index), 0.0f);
            click (s.internal);
            ASSERT_TRUE (pumpUntil ([&] { return history.getNumActions() == 2; })) << s.index;
            EXPECT_EQ (value (s.index), 0.0f);
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ (history.getAction (i).getParameterIdentifier().intValue(), s.index);
            // After a tick the external source takes clicks.
            v.idle (true);
            click (s.external);
            ASSERT_TRUE (pumpUntil ([&] { return history.getNumActions() == 3; })) << s.index;
            EXPECT_EQ (value (s.index), 1.0f);
        }

        // The link buttons: off -> true -> false, as booleans; slot 2's buttons write the same flags.
        for (const Link& l : side.links)
        {
            click (l.slot1);
            ASSERT_TRUE (pumpUntil ([&] { return stored (l.key).isBoolean() && stored (l.key).boolValue(); })) << l.key;
            click (l.slot1);
            ASSERT_TRUE (pumpUntil ([&] { return isFalse (l.key); })) << l.key;
            // Slot 2's button shows the flag after a tick, then flips the same flag.
            click (l.slot1);
            ASSERT_TRUE (pumpUntil ([&] { return stored (l.key).boolValue(); })) << l.key;
            v.idle (true);
            click (l.slot2);
            ASSERT_TRUE (pumpUntil ([&] { return isFalse (l.key); })) << l.key;
        }
    }
    EXPECT_FALSE (stored (Metadata::CabsBLinkDistance).boolValue());
}

TEST_F (CabActions, MenuPickSwitchesSourceThenNameThenLock)
{
    auto& v = makeView (0);
    ASSERT_TRUE (processor.setMetadataValue (Metadata::InternalCabinetA, Vantor::Variant ("Cab 1")).isOk());
    plant (Metadata::AmpCabinetALocked, Vantor::Variant (true));
    set (Parameter::cabAModel, 1.0f);
    v.populateCabinetSelectors();

    const auto actionOf = [] (ComboBoxWithClickCallback& selector, int id)
    {
        std::function<void()> action;
        for (juce::PopupMenu::MenuItemIterator it (*selector.getRootMenu(), true); it.next();)
            if (it.getItem().itemID == id)
                action = it.getItem().action;
        return action;
    };

    // What the source's listeners see: the name still the old one (the bridge tells no metadata listener).
    struct SourceRecorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float newValue) override
        {
            values.push_back (newValue);
            namesSeen.push_back (owner->text (Metadata::InternalCabinetA));
        }
        void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }
        CabActions* owner = nullptr;
        std::vector<float> values;
        std::vector<std::string> namesSeen;
        int gestures = 0;
    } recorder;
    recorder.owner = this;
    parameter (Parameter::cabAModel).addListener (&recorder);
    processor.getUndoRedoHandler().resetHistory();

    const std::function<void()> pick = actionOf (v.internalCabinet1Selector, 100 + 11);
    ASSERT_TRUE (pick != nullptr);
    pick();
    parameter (Parameter::cabAModel).removeListener (&recorder);
    EXPECT_EQ (recorder.values, std::vector<float> ({ 0.0f }));
    EXPECT_EQ (recorder.namesSeen, std::vector<std::string> ({ "Cab 1" }));
    EXPECT_EQ (recorder.gestures, 0);
    EXPECT_EQ (text (Metadata::InternalCabinetA), "Cab 12");
    EXPECT_TRUE (isFalse (Metadata::AmpCabinetALocked));
    const auto& history = processor.getUndoRedoHandler();
    ASSERT_EQ (history.getNumActions(), 2);
    EXPECT_EQ (history.getAction (0).getType().stringValue().toStdString(), "Metadata");
    EXPECT_EQ (history.getAction (0).getParameterIdentifier().stringValue().toStdString(), "InternalCabinetA");
    EXPECT_EQ (history.getAction (1).getType().stringValue().toStdString(), "Metadata");
    EXPECT_EQ (history.getAction (1).getParameterIdentifier().stringValue().toStdString(), "AmpCabinetALocked");

    // Slot 2 of side B: its own source and key.
    auto& b = makeView (1);
    set (Parameter::cabB2Model, 1.0f);
    b.populateCabinetSelectors();
    const std::function<void()> pickB = actionOf (b.internalCabinet2Selector, 100 + 41);
    ASSERT_TRUE (pickB != nullptr);
    pickB();
    EXPECT_EQ (value (Parameter::cabB2Model), 0.0f);
    EXPECT_EQ (text (Metadata::InternalCabinetB2), "Cab 42");
    EXPECT_TRUE (isFalse (Metadata::AmpCabinetBLocked));

    // Ids that name no cabinet do nothing.
    auto& a = makeView (0);
    set (Parameter::cabAModel, 1.0f);
    plant (Metadata::AmpCabinetALocked, Vantor::Variant (true));
    processor.getUndoRedoHandler().resetHistory();
    for (const int id : { 99, 0, -5, 100 + 105, 100 + 1000 })
        CabViewActions::selectBuiltInCabinet (a, 0, id);
    EXPECT_EQ (value (Parameter::cabAModel), 1.0f);
    EXPECT_EQ (text (Metadata::InternalCabinetA), "Cab 12");
    EXPECT_TRUE (stored (Metadata::AmpCabinetALocked).boolValue());
    EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), 0);

    // An item's action that runs after its view has gone (an editor closed with the menu open) does nothing.
    a.populateCabinetSelectors();
    const std::function<void()> late = actionOf (a.internalCabinet1Selector, 100 + 2);
    ASSERT_TRUE (late != nullptr);
    view.reset();
    late();
    EXPECT_EQ (value (Parameter::cabAModel), 1.0f);
    EXPECT_EQ (text (Metadata::InternalCabinetA), "Cab 12");
}

TEST_F (CabActions, PositionerInTheWholeEditor)
{
    processor.setSessionMetadataValue (Metadata::Session::GUIScalingFactor, Vantor::Variant (1.0));
    processor.setSessionMetadataValue (Metadata::Session::ActiveView,
                                       Vantor::Variant (Metadata::Session::Value::ActiveViewCabA));
    ASSERT_TRUE (processor.setMetadataValue (Metadata::CabsALinkDistance, Vantor::Variant (true)).isOk());
    set (Parameter::cabAModel, 0.0f);
    auto& e = makeEditor (true);
    ASSERT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));
    CabinetMicPositionerComponent& pad = e.cabAView.micPositioner1;
    ASSERT_TRUE (pad.isShowing());
    EXPECT_EQ (e.getLocalArea (&pad, pad.getLocalBounds()), juce::Rectangle<int> (382, 306, 400, 400));
    const auto drawn = [&] { return e.getLocalArea (&pad, pad.pointer.getBoundsInParent()); };
    ASSERT_TRUE (pumpUntil ([&] { return drawn() == juce::Rectangle<int> (486, 474, 64, 64); })) << drawn().toString();
    const juce::Rectangle<int> second =
        e.getLocalArea (&e.cabAView.micPositioner2, e.cabAView.micPositioner2.pointer.getBoundsInParent());
    EXPECT_EQ (second.getCentre(), juce::Point<int> (954, 506));
    // Both microphones at their default places, drawn in the checker frame colour of angle 0.
    const juce::Image picture = tessivar::test::snapshot (e, "cab-a");
    for (const juce::Point<int> centre : { juce::Point<int> (518, 506), juce::Point<int> (954, 506) })
        EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (picture, centre.x, centre.y),
                                                   tessivar::test::checkerColour ("Commons", "KnobMicrophone.png", 0),
                                                   2))
            << centre.toString() << " " << tessivar::test::colourAt (picture, centre.x, centre.y).toString();

    const unsigned long window = host->getWindowId();
    namespace input = tessivar::test::input;
    ASSERT_TRUE (input::move (window, 20, 880));
    ASSERT_TRUE (input::press (window, 518, 506));
    ASSERT_TRUE (input::dragTo (window, 600, 460));
    ASSERT_TRUE (input::dragTo (window, 662, 426));
    ASSERT_TRUE (pumpUntil ([&] { return value (Parameter::cabAMicX) == 0.75f; })) << value (Parameter::cabAMicX);
    // Each release waits for JUCE to see it: a release still queued when the window goes leaves JUCE's mouse
    // dragging into the next test.
    const auto released = [] { return !juce::Desktop::getInstance().getMainMouseSource().isDragging(); };
    ASSERT_TRUE (input::release());
    ASSERT_TRUE (pumpUntil (released));
    EXPECT_FLOAT_EQ (value (Parameter::cabAMicY), 0.25f);
    ASSERT_TRUE (pumpUntil ([&] { return drawn().getCentre() == juce::Point<int> (662, 426); })) << drawn().toString();
    tessivar::test::screenshot (*host, "dragged");

    // A control-drag moves slot 2's distance with slot 1's (the view's distance link). Control goes before the button.
    ASSERT_EQ (runCommand ("xdotool keydown ctrl 2>&1").exitCode, 0);
    ASSERT_TRUE (input::press (window, 663, 427));
    ASSERT_TRUE (input::dragTo (window, 663, 467));
    ASSERT_TRUE (pumpUntil ([&] { return value (Parameter::cabAMicZ) == 0.5f; })) << value (Parameter::cabAMicZ);
    ASSERT_EQ (runCommand ("xdotool keyup ctrl 2>&1").exitCode, 0);
    ASSERT_TRUE (input::release());
    ASSERT_TRUE (pumpUntil (released));
    EXPECT_EQ (value (Parameter::cabA2MicZ), 0.5f);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "no menu after the drag";
}

//======================================================================================================================
// With the generated skins in the whole editor (the panel kit's smoke child).

TEST (PanelsSmokeChild, CabAMicrophones)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    TessivarAudioProcessor& p = panel_test::smokeChild().fresh();
    p.setSessionMetadataValue (Metadata::Session::GUIScalingFactor, Vantor::Variant (1.0));
    p.setSessionMetadataValue (Metadata::Session::ActiveView,
                               Vantor::Variant (Metadata::Session::Value::ActiveViewCabA));
    // The default places, whatever the factory program holds, and both slots on their built-in cabinets.
    for (const int first : { (int)Parameter::cabAMicX, (int)Parameter::cabA2MicX })
        for (int role = 0; role < 4; ++role)
            p.getParameters()[first + role]->setValueNotifyingHost (role == 0 ? 0.3f : role == 1 ? 0.5f : 0.0f);
    p.getParameters()[Parameter::cabAModel]->setValueNotifyingHost (0.0f);
    p.getParameters()[Parameter::cabA2Model]->setValueNotifyingHost (0.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    auto& e = dynamic_cast<TessivarAudioProcessorEditor&> (*editor);
    tessivar::test::DesktopHost host (e, { 0, 0 });
    const juce::Point<int> centres[] = { { 518, 506 }, { 954, 506 } };
    CabinetMicPositionerComponent* pads[] = { &e.cabAView.micPositioner1, &e.cabAView.micPositioner2 };
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil (
        [&]
        {
            e.idle (false);
            for (int i = 0; i < 2; ++i)
                if (e.getLocalArea (pads[i], pads[i]->pointer.getBoundsInParent()) !=
                    juce::Rectangle<int> (64, 64).withCentre (centres[i]))
                    return false;
            return true;
        },
        3000));
    host.flush();
    const juce::Image image = tessivar::test::snapshot (e);
    ASSERT_TRUE (panel_test::keepPicture (image, panel_test::smokePicture ("cab-a")));

    // Each microphone drawn where it stands: its amber rim around the centre, which the cabinet picture lacks there.
    juce::Image view (juce::Image::ARGB, e.cabAView.getWidth(), e.cabAView.getHeight(), true);
    {
        juce::Graphics g (view);
        e.cabAView.paint (g);
    }
    const juce::Colour rim (255, 196, 92);
    for (const juce::Point<int> centre : centres)
    {
        const juce::Rectangle<int> box = juce::Rectangle<int> (48, 48).withCentre (centre);
        EXPECT_GT (tessivar::test::countPixels (image, rim, box, 60), 20) << centre.toString();
        EXPECT_EQ (tessivar::test::countPixels (view, rim, box - e.cabAView.getPosition(), 60), 0) << centre.toString();
    }
}

} // namespace CabViewActionsTestFile
