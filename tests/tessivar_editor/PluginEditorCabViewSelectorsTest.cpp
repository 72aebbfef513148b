// The cabinet view's selectors, its file chooser and error alert, and its polling, on the shared processor. The file
// sorts after the look-and-feel gallery (see PluginEditorCabViewTest.cpp).
#include "EditorTestSupport.h"

#include "graphics/CabViewActions.h"
#include "graphics/CabViewComponent.h"
#include "vantor_audio/juce_ext/JuceStrings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

namespace PluginEditorCabViewSelectorsTestFile
{
using editor_test::EditorTest;
using Parameter = TessivarAudioProcessor::Parameter;
using Metadata = TessivarAudioProcessor::Metadata;

/** One entry of a popup menu's top level. */
struct Entry
{
    std::string text;
    int id;
    // The three flags are copied from the item when the menu is read, so an Entry shows the menu
    // as it was then and does not follow later changes to it.
    bool heading, separator, ticked;
    // Borrowed from the menu item, which owns the submenu. It is null for a plain item and dangles
    // once the menu is rebuilt or its selector is destroyed, so read it before the next populate
    // call.
    const juce::PopupMenu* subMenu;
};

// Flattens one level of a menu into a list in display order, so tests can check entries by index.
// Submenus are not entered; call this again on an entry's subMenu to read what is inside.
std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    // Without the second constructor argument the iterator stays on the top level. next() has to
    // succeed before getItem() may be called, which is why it is the loop condition.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text.toStdString(), item.itemID, item.isSectionHeader, item.isSeparator,
                             item.isTicked, item.subMenu.get() });
    }
    return entries;
}

/** Finds the alert in the nested loop of the view's callback, notes what it shows and presses its button. */
struct AlertPresser : juce::Timer
{
    // The clock starts with the object, so construct it right before the call that opens the
    // alert. The timer only fires while messages are dispatched, and the alert's own modal loop
    // does that.
    AlertPresser() : started (juce::Time::getMillisecondCounterHiRes()) { startTimer (20); }

    void timerCallback() override
    {
        // The cast gives null both when nothing is modal and when the modal component is something
        // other than an alert. In either case the timer keeps running and looks again 20 ms later.
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        if (alert == nullptr)
            return;
        // Stopping first means one presser answers one alert: seen ends at 1 when the alert came
        // up and stays 0 when it did not.
        stopTimer();
        ++seen;
        milliseconds = juce::Time::getMillisecondCounterHiRes() - started;
        title = alert->getName().toStdString();
        buttons = alert->getNumButtons();
        // If there were several text buttons the last child would win, so buttonText is only
        // conclusive together with a check that buttons is 1.
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttonText = button->getButtonText().toStdString();
        // Ends the modal loop with result 0, which lets the blocked callback go on. Everything
        // about the alert is read before this, because the code that opened it may dispose of it
        // once the loop returns.
        alert->exitModalState (0);
    }

    double started;
    int seen = 0;
    double milliseconds = 0;
    std::string title, buttonText;
    // Starts at -1 so that an alert that never came up can be told from one that has no buttons.
    int buttons = -1;
};

/** A cabinet view of one side on the shared processor, and a scratch folder for impulse-response files. */
struct CabViewSelectors : EditorTest
{
    // Takes a name that is not yet in use in the temporary directory, so leftovers of an earlier
    // run cannot show up in the file lists that the tests count.
    CabViewSelectors()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("tessivar-cabview", "", false);
        folder.createDirectory();
    }

    // The chooser and the observer are static and would outlive the test, while the lambdas put
    // there capture its locals by reference. They are therefore restored before anything else. The
    // host goes before the view it refers to, and the folder goes last.
    ~CabViewSelectors() override
    {
        CabViewComponent::irFileChooser = &CabViewComponent::chooseIRFileWithDialog;
        CabViewActions::observerForTests = nullptr;
        viewHost.reset();
        view.reset();
        folder.deleteRecursively();
    }

    // Replaces the current view with a new one for side 0 (A) or 1 (B). References from an earlier
    // call dangle afterwards. With show false the view is never put on the desktop, which is
    // enough for tests that only read menus or call its methods.
    CabViewComponent& makeView (int side, bool show = true)
    {
        // The host holds a reference to the old view, so it has to go before the assignment below
        // destroys that view.
        viewHost.reset();
        view = std::make_unique<CabViewComponent> (processor, side);
        if (show)
            viewHost = std::make_unique<tessivar::test::DesktopHost> (*view);
        return *view;
    }

    /** A short impulse written by sox. */
    juce::File impulse (const juce::String& name, juce::File in = {})
    {
        // A default-constructed File stands for the scratch folder, so most callers pass only a
        // name.
        const juce::File file = (in == juce::File() ? folder : in).getChildFile (name);
        // The tone lasts 0.01 s, which is 480 samples at 48000 Hz. The single quotes keep a path
        // with spaces together as one shell argument.
        const juce::String command = "sox -n -r 48000 -b 16 -c 1 '" + file.getFullPathName()
                                     + "' synth 0.01 sine 1000 2>/dev/null";
        // A result other than 0 also covers a machine without sox, so the test fails here with the
        // command in its message and not later with a puzzling menu.
        EXPECT_EQ (std::system (command.toRawUTF8()), 0) << command;
        return file;
    }

    // Makes a named pipe. Opening one for reading normally blocks until somebody writes to it, so
    // a test using it hangs or runs late if the code under test opens the file just to look at it.
    juce::File fifo (const juce::String& name)
    {
        const juce::File file = folder.getChildFile (name);
        EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        return file;
    }

    // Goes through the processor's own check, so the file must already exist. ASSERT_TRUE only
    // returns from this helper: after a failure the test is marked failed but carries on.
    void store (const Vantor::String& key, const juce::File& file)
    {
        ASSERT_TRUE (processor.setMetadataValue (key, Vantor::Variant (file.getFullPathName().toRawUTF8())).isOk())
            << file.getFullPathName();
    }

    Vantor::Variant stored (const Vantor::String& key) { return processor.getMetadataValue (key); }
    // A null or non-text value comes back as a marker that cannot be mistaken for a path, so
    // comparing against an expected path fails cleanly.
    std::string storedText (const Vantor::String& key)
    {
        const Vantor::Variant value = stored (key);
        return value.isString() ? value.stringValue().toStdString() : std::string ("<not text>");
    }

    // Takes the normalised value from 0 to 1, not decibels or a choice index. For the cabinet
    // model parameters, 0 means the built-in cabinet and 1 the external file.
    void setValue (int index, float v) { processor.getParameters()[index]->setValueNotifyingHost (v); }
    float value (int index) { return processor.getParameters()[index]->getValue(); }

    /** Reports id as chosen from the selector, as JUCE's combo box would. */
    void choose (juce::ComboBox& selector, int id)
    {
        // The id is set silently and the callback is then called directly. The handler thus runs
        // exactly once and has finished on return, including any chooser or alert it opens; a
        // normal notification could arrive later or a second time.
        selector.setSelectedId (id, juce::dontSendNotification);
        view->comboBoxChanged (&selector);
    }

    juce::File folder;
    // Declared before viewHost because members are destroyed in reverse order, so the host is gone
    // before the view it shows.
    std::unique_ptr<CabViewComponent> view;
    std::unique_ptr<tessivar::test::DesktopHost> viewHost;
};

// Checks the whole structure of the cabinet menus, then which item is selected and ticked. Both
// depend on two things: the stored cabinet name, and whether the slot's model parameter says it
// plays a built-in cabinet at all.
TEST_F (CabViewSelectors, CabinetMenusListTheTableAndMarkEachSlotsCabinet)
{
    // Side A: slot 1 on "Cab 3", slot 2 on "Cab 60" but playing its file.
    auto& a = makeView (0, false);
    ASSERT_TRUE (processor.setMetadataValue (Metadata::InternalCabinetA, Vantor::Variant ("Cab 3")).isOk());
    ASSERT_TRUE (processor.setMetadataValue (Metadata::InternalCabinetA2, Vantor::Variant ("Cab 60")).isOk());
    // Slot 1 plays its built-in cabinet and slot 2 its file. The menus are filled after this,
    // because they take their selection from these values at the moment populateCabinetSelectors
    // runs.
    setValue (Parameter::cabAModel, 0.0f);
    setValue (Parameter::cabA2Model, 1.0f);
    a.populateCabinetSelectors();

    for (int slot = 0; slot < 2; ++slot)
    {
        juce::ComboBox& selector = slot == 0 ? a.internalCabinet1Selector : a.internalCabinet2Selector;
        EXPECT_EQ (selector.getTextWhenNothingSelected(), "Select a cabinet...");
        const std::vector<Entry> top = entriesOf (*selector.getRootMenu());
        // Ten entries: a heading, five cabinets, a second heading and three submenus. This has to
        // be an ASSERT, since the checks below index up to 9.
        ASSERT_EQ (top.size(), 1u + 5u + 1u + 3u) << slot;
        EXPECT_TRUE (top[0].heading);
        EXPECT_EQ (top[0].text, "Internal cabinets");
        for (int n = 1; n <= 5; ++n)
        {
            EXPECT_EQ (top[(size_t)n].text, "Cab " + std::to_string (n) + " - Matching Amp " + std::to_string (n));
            // An item's id is 99 plus the cabinet number, so "Cab 1" has 100 and "Cab 5" has 104.
            // The submenus carry on from 105 with the same rule.
            EXPECT_EQ (top[(size_t)n].id, 99 + n);
        }
        EXPECT_TRUE (top[6].heading);
        EXPECT_EQ (top[6].text, "Internal IRs");
        const std::pair<const char*, int> categories[] = { { "Album Guitar", 105 },
                                                           { "Album Bass", 155 },
                                                           { "Additional Bass", 175 } };
        // The ranges join without gaps: 105 + 50 = 155, 155 + 20 = 175, and the last 30 end at id
        // 204, which is "Cab 105".
        const int sizes[] = { 50, 20, 30 };
        for (int j = 0; j < 3; ++j)
        {
            const Entry& sub = top[(size_t)(7 + j)];
            EXPECT_EQ (sub.text, categories[j].first);
            // A submenu's parent has id 0 because it cannot be chosen itself; only the items
            // inside it carry cabinet ids.
            EXPECT_EQ (sub.id, 0);
            ASSERT_NE (sub.subMenu, nullptr);
            // Slot 1 is on a top-level cabinet; slot 2's "Album Bass" would be ticked but slot 2 plays its file.
            EXPECT_FALSE (sub.ticked) << slot << " " << sub.text;
            const std::vector<Entry> items = entriesOf (*sub.subMenu);
            ASSERT_EQ ((int)items.size(), sizes[j]);
            for (int k = 0; k < sizes[j]; ++k)
            {
                EXPECT_EQ (items[(size_t)k].id, categories[j].second + k);
                // Only the part before the first " - " is compared. Id 105 gives 105 - 99 = 6, so
                // that item has to start with "Cab 6".
                EXPECT_EQ (juce::String (items[(size_t)k].text).upToFirstOccurrenceOf (" - ", false, false),
                           "Cab " + juce::String (categories[j].second + k - 99));
            }
        }
    }
    // "Cab 3" is 99 + 3 = 102. Slot 2 has a valid cabinet name too, but selects nothing because
    // its model parameter points to the file.
    EXPECT_EQ (a.internalCabinet1Selector.getSelectedId(), 102);
    EXPECT_EQ (a.internalCabinet2Selector.getSelectedId(), 0);

    // Side B: slot 2 on "Cab 60" and playing it; slot 1 from its own key.
    auto& b = makeView (1, false);
    // The side A view was destroyed by the last makeView call, so a must not be used from here on.
    ASSERT_TRUE (processor.setMetadataValue (Metadata::InternalCabinetB2, Vantor::Variant ("Cab 60")).isOk());
    ASSERT_TRUE (processor.setMetadataValue (Metadata::InternalCabinetB, Vantor::Variant ("Cab 7")).isOk());
    setValue (Parameter::cabB2Model, 0.0f);
    setValue (Parameter::cabBModel, 0.0f);
    b.populateCabinetSelectors();
    // "Cab 60" is 99 + 60 = 159, inside the 155 to 174 range of "Album Bass", and "Cab 7" is 106,
    // inside "Album Guitar". Hence the ticks expected on entries 8 and 7 below.
    EXPECT_EQ (b.internalCabinet2Selector.getSelectedId(), 159);
    EXPECT_EQ (b.internalCabinet1Selector.getSelectedId(), 106);
    const std::vector<Entry> top2 = entriesOf (*b.internalCabinet2Selector.getRootMenu());
    const std::vector<Entry> top1 = entriesOf (*b.internalCabinet1Selector.getRootMenu());
    EXPECT_FALSE (top2[7].ticked);
    EXPECT_TRUE (top2[8].ticked);
    EXPECT_FALSE (top2[9].ticked);
    EXPECT_TRUE (top1[7].ticked);
    EXPECT_FALSE (top1[8].ticked);

    // The stored name stays "Cab 60"; only the source changes. That alone has to remove the
    // selection and each tick, while slot 1 keeps its own.
    setValue (Parameter::cabB2Model, 1.0f);
    b.populateCabinetSelectors();
    EXPECT_EQ (b.internalCabinet2Selector.getSelectedId(), 0);
    for (const Entry& entry : entriesOf (*b.internalCabinet2Selector.getRootMenu()))
        EXPECT_FALSE (entry.ticked) << entry.text;
    EXPECT_EQ (b.internalCabinet1Selector.getSelectedId(), 106);
}

// Follows a cabinet item from its menu entry to the call it makes. The item actions are run
// directly, without opening a popup, and the observer records which view, slot and id reach
// selectBuiltInCabinet.
TEST_F (CabViewSelectors, CabinetItemsRunSelectBuiltInCabinetForTheirViewSlotAndId)
{
    auto& v = makeView (1, false);
    std::vector<CabViewActions::Call> calls;
    CabViewActions::observerForTests = [&] (const CabViewActions::Call& call)
    {
        // Other actions also report to the observer, so they are filtered out here to keep the
        // count of two below exact.
        if (std::string (call.action) == "selectBuiltInCabinet")
            calls.push_back (call);
    };
    v.populateCabinetSelectors();
    const std::vector<Entry> top = entriesOf (*v.internalCabinet2Selector.getRootMenu());
    std::function<void()> cab3, cab160;
    // The second argument makes the iterator go into submenus. Id 160 needs that: it is "Cab 61"
    // and sits inside "Album Bass", while 102 is on the top level.
    for (juce::PopupMenu::MenuItemIterator it (*v.internalCabinet2Selector.getRootMenu(), true); it.next();)
    {
        // The action is copied out of the item. The copy stays callable after the menu and even
        // the view are gone, which the last part of this test relies on.
        if (it.getItem().itemID == 102)
            cab3 = it.getItem().action;
        if (it.getItem().itemID == 160)
            cab160 = it.getItem().action;
    }
    // An empty std::function would throw when called, so the test stops here if either item was
    // not found.
    ASSERT_TRUE (cab3 && cab160);
    cab3();
    cab160();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].view, &v);
    // Slots count from 0 in the call record, so the second selector reports 1.
    EXPECT_EQ (calls[0].slot, 1);
    EXPECT_EQ (calls[0].itemId, 102);
    EXPECT_EQ (calls[1].itemId, 160);

    // A change report with an id rebuilds both menus; id 0 does nothing.
    int rebuilt = 0;
    CabViewActions::observerForTests = [&] (const CabViewActions::Call& call)
    { rebuilt += std::string (call.action) == "populateCabinetSelectors"; };
    // Id 101 is "Cab 2". The observer adds one for each populateCabinetSelectors report and
    // nothing for other actions, so a single report covers the rebuild.
    choose (v.internalCabinet1Selector, 101);
    EXPECT_EQ (rebuilt, 1);
    choose (v.internalCabinet1Selector, 0);
    EXPECT_EQ (rebuilt, 1);

    // The action is posted after the popup closed: a view gone by then is left alone.
    CabViewActions::observerForTests = [&] (const CabViewActions::Call& call) { calls.push_back (call); };
    // The observer now records every action without a filter, so a call that still got through to
    // the deleted view's slot would raise the count above 2.
    view.reset();
    cab3();
    EXPECT_EQ (calls.size(), 2u);
}

// Shows how the stored path turns into a file menu: the folder around the stored file is listed,
// files get ids from 1000 upwards, and the stored file is selected. It then removes that file to
// see the warning come up.
TEST_F (CabViewSelectors, FileListOfTheStoredFilesFolder)
{
    // The capital extension has to be accepted as well. Of the six things put in the folder three
    // must be left out: the aiff file, the text file and the directory whose name ends in .wav.
    const juce::File b = impulse ("b.WAV");
    impulse ("A.wav");
    impulse ("c.aiff");
    folder.getChildFile ("notes.txt").replaceWithText ("notes");
    folder.getChildFile ("old.wav").createDirectory();
    fifo ("f.wav");
    // Stored before the view is made, because the first checks read the menu straight after
    // construction without calling populateIRSelector.
    store (Metadata::IRPathA, b);

    auto& v = makeView (0, false);
    const std::vector<Entry> entries = entriesOf (*v.externalIR1Selector.getRootMenu());
    ASSERT_EQ (entries.size(), 5u);
    EXPECT_EQ (entries[0].text, "Load...");
    EXPECT_EQ (entries[0].id, 1);
    EXPECT_TRUE (entries[1].separator);
    // A and b sort ignoring case; the FIFO is listed by its name, never opened.
    EXPECT_EQ (entries[2].text, "A");
    // An item's id is 1000 plus its index in the sorted list, so the ids of a menu only mean
    // something together with the list built at the same time.
    EXPECT_EQ (entries[2].id, 1000);
    EXPECT_EQ (entries[3].text, "b");
    EXPECT_EQ (entries[3].id, 1001);
    EXPECT_EQ (entries[4].text, "f");
    EXPECT_EQ (entries[4].id, 1002);
    EXPECT_EQ (v.externalIR1Selector.getSelectedId(), 1001);
    // The list holds files only; "Load..." and the separator exist in the menu alone, hence 3 here
    // against 5 entries there.
    EXPECT_EQ (v.externalIR1Files.getSize(), 3);
    EXPECT_FALSE (v.externalIR1ErrorIcon.isVisible());

    // Slot 2 holds nothing: "Load..." and the separator only.
    EXPECT_EQ (entriesOf (*v.externalIR2Selector.getRootMenu()).size(), 2u);
    EXPECT_FALSE (v.externalIR2ErrorIcon.isVisible());

    // The stored file deleted: the same short menu, the warning shown, the list kept.
    ASSERT_TRUE (b.deleteFile());
    // Two other files remain in the folder, yet none is offered: a missing stored file shortens
    // the menu to "Load..." and the separator whatever else lies beside it.
    v.populateIRSelector (0);
    EXPECT_EQ (entriesOf (*v.externalIR1Selector.getRootMenu()).size(), 2u);
    EXPECT_EQ (v.externalIR1Selector.getSelectedId(), 0);
    EXPECT_EQ (v.externalIR1Selector.getText(), "");
    EXPECT_TRUE (v.externalIR1ErrorIcon.isVisible());
    EXPECT_EQ (v.externalIR1ErrorIcon.getTooltip(), "Error loading IR from path:\n" + b.getFullPathName()
                                                        + ".\nCheck if the file exists on your drive");
    // The list is left from the earlier scan and no longer matches the menu. Code that maps an id
    // to a file therefore cannot take the list's size as the number of items shown.
    EXPECT_EQ (v.externalIR1Files.getSize(), 3);

    // A path from another machine: missing, warning.
    ASSERT_TRUE (processor.setMetadataValue (Metadata::IRPathA, Vantor::Variant ("")).isOk());
    v.populateIRSelector (0);
    EXPECT_FALSE (v.externalIR1ErrorIcon.isVisible());
    EXPECT_EQ (v.externalIR1Files.getSize(), 3);
}

// Guards against a cap on the number of files or an id range that runs out: 10000 files take the
// ids 1000 to 10999.
TEST_F (CabViewSelectors, ATenThousandFileFolderIsListedWhole)
{
    // One real file is made with sox and the other 9999 are links to it, which spares a sox
    // process for each. Padding to four digits makes the names sort in numeric order, with 0000
    // first.
    const juce::File first = impulse ("0000.wav");
    for (int i = 1; i < 10000; ++i)
        ASSERT_TRUE (first.createSymbolicLink (folder.getChildFile (juce::String (i).paddedLeft ('0', 4) + ".wav"),
                                               false));
    // Side B, slot 2: that is view side 1 and slot index 1 in the calls below.
    store (Metadata::IRPathB2, first);
    auto& v = makeView (1, false);
    // How long it takes is printed for the record, not checked: a loaded machine would make any bound flaky.
    const double start = juce::Time::getMillisecondCounterHiRes();
    v.populateIRSelector (1);
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    std::cout << "10 000 entries listed in " << elapsed << " ms\n";
    EXPECT_EQ (v.externalIR2Files.getSize(), 10000);
    // The stored file is "0000.wav", first in the sorted list, so its id is 1000 + 0.
    EXPECT_EQ (v.externalIR2Selector.getSelectedId(), 1000);
}

// Takes the "Load..." path with the dialog replaced by a lambda. First it checks where the dialog
// would open, then what choosing, picking from the list, an id without a file and id 0 each do to
// the stored path and the undo history.
TEST_F (CabViewSelectors, LoadStartsAtTheRightPlaceAndStoresTheChoice)
{
    const juce::File one = impulse ("one.wav");
    const juce::File two = impulse ("two.wav");
    const juce::File documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    auto& v = makeView (0, false);

    juce::File startedAt, answer;
    int asked = 0;
    // Stands in for the modal dialog: it notes the folder or file it was asked to start at and
    // returns answer at once. An empty File means the user cancelled.
    CabViewComponent::irFileChooser = [&] (const juce::File& start)
    {
        ++asked;
        startedAt = start;
        return answer;
    };

    struct Row
    {
        // The path stored for the slot being loaded and the one for the other slot of the same
        // side.
        Vantor::Variant own, other;
        juce::File expected;
    };
    // The rows give the order of preference: the slot's own file, then the other slot's file, then
    // the documents folder. A stored path whose file is gone does not count as a place to start.
    const juce::String missing = folder.getChildFile ("gone.wav").getFullPathName();
    const Row rows[] = {
        { Vantor::Variant (one.getFullPathName().toRawUTF8()), Vantor::Variant (two.getFullPathName().toRawUTF8()),
          one },
        { Vantor::Variant::null, Vantor::Variant (two.getFullPathName().toRawUTF8()), two },
        { Vantor::Variant::null, Vantor::Variant::null, documents },
        { Vantor::Variant (missing.toRawUTF8()), Vantor::Variant::null, documents },
    };
    for (const Row& row : rows)
    {
        // A missing file cannot be stored through the processor's check: plant it.
        processor.findCurrentProgram()->setMetadataValue (Metadata::IRPathA, row.own);
        processor.findCurrentProgram()->setMetadataValue (Metadata::IRPathA2, row.other);
        answer = juce::File();
        // Read after the paths were planted, so the comparison below sees only what the cancelled
        // choice did.
        const int steps = processor.getUndoRedoHandler().getNumActions();
        // Id 1 is "Load...". The chooser runs inside this call, so startedAt is already set when
        // it returns.
        choose (v.externalIR1Selector, 1);
        EXPECT_EQ (startedAt, row.expected);
        // Cancelled: nothing stored, the menu rebuilt.
        EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), steps);
        EXPECT_EQ (entriesOf (*v.externalIR1Selector.getRootMenu())[0].text, "Load...");
    }
    EXPECT_EQ (asked, 4);

    // Chosen: stored as its full path, one undo step, the source left alone.
    processor.findCurrentProgram()->setMetadataValue (Metadata::IRPathA, Vantor::Variant::null);
    // Puts the slot on its built-in cabinet, so the checks below can tell that choosing a file
    // stores the path without switching the slot over to it.
    setValue (Parameter::cabAModel, 0.0f);
    answer = two;
    const int steps = processor.getUndoRedoHandler().getNumActions();
    choose (v.externalIR1Selector, 1);
    EXPECT_EQ (storedText (Metadata::IRPathA), two.getFullPathName().toStdString());
    EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), steps + 1);
    // The label is the file name without its extension, and it is read after the menu was rebuilt
    // from the new path.
    EXPECT_EQ (v.externalIR1Selector.getText(), "two");
    EXPECT_EQ (value (Parameter::cabAModel), 0.0f);

    // A pick from the list.
    choose (v.externalIR1Selector, 1000);
    // The folder now lists "one" and "two" in that order, so 1000 - 1000 = 0 is "one.wav".
    EXPECT_EQ (storedText (Metadata::IRPathA), one.getFullPathName().toStdString());
    EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), steps + 2);
    EXPECT_EQ (value (Parameter::cabAModel), 0.0f);

    // An id past the list is ignored (the list emptied behind the menu's back).
    v.externalIR1Files.clear();
    // Id 1001 means index 1, but the list is empty now. The index must be checked against the list
    // before use, and a failed check leaves the stored path as it was.
    choose (v.externalIR1Selector, 1001);
    EXPECT_EQ (storedText (Metadata::IRPathA), one.getFullPathName().toStdString());

    // Id 0 clears the key, without a repaint.
    const int paints = v.getPaintCount();
    choose (v.externalIR1Selector, 0);
    // The key becomes null, not a text without characters, so the slot counts as never having had
    // a file.
    EXPECT_TRUE (stored (Metadata::IRPathA).isNull());
    EXPECT_EQ (v.getPaintCount(), paints);
}

// Each unusable file has to end the same way: one alert, no change to the stored path, no undo
// step, and the selector back on the old file. The alert blocks inside the callback, so an
// AlertPresser has to be running before the choice is made.
TEST_F (CabViewSelectors, RefusedFilesShowTheErrorAlertAndStoreNothing)
{
    const juce::File good = impulse ("good.wav");
    const juce::File text = folder.getChildFile ("x.wav");
    text.replaceWithText ("not audio");
    const juce::File empty = folder.getChildFile ("empty.wav");
    empty.create();
    const juce::File directory = folder.getChildFile ("d.wav");
    directory.createDirectory();
    const juce::File pipe = fifo ("f.wav");
    const juce::File dangling = folder.getChildFile ("dangling.wav");
    // The link is created at dangling and points to a file that does not exist, so the name is in
    // the folder but there is nothing behind it to open.
    folder.getChildFile ("nowhere.wav").createSymbolicLink (dangling, false);

    // A good file is stored first, so a refusal can be seen to keep it.
    store (Metadata::IRPathA, good);
    auto& v = makeView (0);

    juce::File answer;
    CabViewComponent::irFileChooser = [&] (const juce::File&) { return answer; };
    // Seven ways to fail: wrong content, no content, a directory, a pipe that blocks, a device
    // that never ends, a name that does not exist and a link to nowhere.
    const juce::File refused[] = { text, empty, directory, pipe, juce::File ("/dev/zero"),
                                   folder.getChildFile ("missing.wav"), dangling };
    for (const juce::File& file : refused)
    {
        answer = file;
        const int steps = processor.getUndoRedoHandler().getNumActions();
        // A new presser for each file starts its count and its clock afresh. It has to exist
        // before choose, which does not return until the alert is dismissed.
        AlertPresser presser;
        choose (v.externalIR1Selector, 1);
        EXPECT_EQ (presser.seen, 1) << file.getFullPathName();
        // A FIFO or device that blocked the open would never answer; the bound only tells that from a loaded machine.
        EXPECT_LT (presser.milliseconds, 10000.0) << file.getFullPathName();
        EXPECT_EQ (presser.title, "Error");
        EXPECT_EQ (presser.buttons, 1);
        EXPECT_EQ (presser.buttonText, "OK");
        EXPECT_EQ (storedText (Metadata::IRPathA), good.getFullPathName().toStdString()) << file.getFullPathName();
        // The count is unchanged as well as the path, so a store followed by a quiet undo back to
        // the old file would not pass unnoticed if it left a step behind.
        EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), steps);
        // The menu rebuilt from the stored path: the selection is back on it.
        EXPECT_EQ (v.externalIR1Selector.getText(), "good") << file.getFullPathName();
    }

    // The FIFO picked from the list: refused at once, the selection back on the stored file.
    int fifoId = 0;
    // The id is looked up by label because it depends on which of the folder's other files are
    // listed before "f".
    for (const Entry& entry : entriesOf (*v.externalIR1Selector.getRootMenu()))
        if (entry.text == "f")
            fifoId = entry.id;
    // Stops here if the pipe is not in the menu: id 0 would clear the key and id 1 would open the
    // chooser, and neither tests a pick from the list.
    ASSERT_GE (fifoId, 1000);
    AlertPresser presser;
    choose (v.externalIR1Selector, fifoId);
    EXPECT_EQ (presser.seen, 1);
    EXPECT_LT (presser.milliseconds, 10000.0);
    EXPECT_EQ (storedText (Metadata::IRPathA), good.getFullPathName().toStdString());
    EXPECT_EQ (v.externalIR1Selector.getText(), "good");
}

// The chooser and the alert both run nested loops in which the user can close the editor. The view
// may therefore be gone when they return, and its callbacks have to check that before touching a
// member.
TEST_F (CabViewSelectors, ViewDeletedWhileTheChooserOrTheAlertRuns)
{
    const juce::File good = impulse ("good.wav");
    makeView (0);
    // Deletes the view while its own comboBoxChanged is still on the stack, then returns a
    // perfectly good file. If nothing is stored afterwards, it is because the view is gone and not
    // because the file was refused.
    CabViewComponent::irFileChooser = [&] (const juce::File&)
    {
        viewHost.reset();
        view.reset();
        return good;
    };
    processor.findCurrentProgram()->setMetadataValue (Metadata::IRPathA, Vantor::Variant::null);
    // This reference dies with the view during the callback, so only the fixture's members are
    // looked at afterwards.
    auto& selector = view->externalIR1Selector;
    selector.setSelectedId (1, juce::dontSendNotification);
    view->comboBoxChanged (&selector);
    EXPECT_EQ (view, nullptr);
    EXPECT_TRUE (stored (Metadata::IRPathA).isNull());

    // The alert's loop outlives the view: nothing touches it afterwards.
    auto& v = makeView (0);
    // Like AlertPresser, but it deletes the view before it dismisses the alert, so the modal loop
    // returns into a method whose object no longer exists.
    struct Closer : juce::Timer
    {
        std::function<void()> close;
        void timerCallback() override
        {
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
            {
                stopTimer();
                close();
                alert->exitModalState (0);
            }
        }
    } closer;
    // The local struct has no access to the fixture's members, so the deletion is handed to it as
    // a function that captures the fixture.
    closer.close = [this]
    {
        viewHost.reset();
        view.reset();
    };
    closer.startTimer (20);
    // Blocks until the closer's timer has fired, so v is already dangling when this line is done.
    v.showIRLoadingErrorAlert (0);
    EXPECT_EQ (view, nullptr);
}

/** The polling of a shown view; the test drives the ticks. */
struct CabViewPolling : CabViewSelectors
{
    // The processor keeps its values from one test to the next, so each polling test first sets
    // every key and parameter it reads to a known value. Call it before makeView, so that the view
    // starts from these values.
    void startingValues()
    {
        for (const Vantor::String key : { Metadata::AmpCabinetALocked, Metadata::AmpCabinetBLocked })
            ASSERT_TRUE (processor.setMetadataValue (key, Vantor::Variant (false)).isOk());
        for (const Vantor::String key : { Metadata::InternalCabinetA, Metadata::InternalCabinetA2, Metadata::InternalCabinetB,
                                 Metadata::InternalCabinetB2 })
            ASSERT_TRUE (processor.setMetadataValue (key, Vantor::Variant ("Cab 1")).isOk());
        for (const Vantor::String key : { Metadata::CabsALinkDistance, Metadata::CabsALinkHPF, Metadata::CabsALinkLPF,
                                 Metadata::CabsBLinkDistance, Metadata::CabsBLinkHPF, Metadata::CabsBLinkLPF })
            ASSERT_TRUE (processor.setMetadataValue (key, Vantor::Variant (false)).isOk());
        setValue (Parameter::cabAModel, 0.0f);
        setValue (Parameter::cabA2Model, 0.0f);
        // Side B uses 0.2 where side A uses 0: anything below 0.5 has to count as the built-in
        // cabinet, and the first test expects the same display for both sides.
        setValue (Parameter::cabBModel, 0.2f);
        setValue (Parameter::cabB2Model, 0.2f);
        for (int index : { (int)Parameter::cabsABalance, (int)Parameter::cabsBBalance, (int)Parameter::cabAPhase,
                           (int)Parameter::cabA2Phase, (int)Parameter::cabBPhase, (int)Parameter::cabB2Phase })
            setValue (index, 0.0f);
        // The middle of the level range, which the labels show as 0.0 dB.
        for (int index : { (int)Parameter::cabALevel, (int)Parameter::cabBLevel, (int)Parameter::cabA2Level,
                           (int)Parameter::cabB2Level })
            setValue (index, 0.5f);
    }

    std::string text (const juce::Label& label) { return label.getText().toStdString(); }
};

// Sets parameters, runs a tick by hand and reads what the labels, buttons and opacities became.
// The same starting values are checked on both sides before side A is taken through the other
// cases.
TEST_F (CabViewPolling, DefaultsSourcesBlendAndLevels)
{
    startingValues();
    for (int side : { 0, 1 })
    {
        auto& v = makeView (side);
        v.idle (false);
        EXPECT_EQ (text (v.internalCabinet1NameLabel), "Cab 1 - Matching Amp 1");
        EXPECT_EQ (text (v.internalCabinet2NameLabel), "Cab 1 - Matching Amp 1");
        // A balance of 0 is all slot 1; slot 2 has the share given by the parameter itself.
        EXPECT_EQ (text (v.cabinet1BlendLabel), "100%");
        EXPECT_EQ (text (v.cabinet2BlendLabel), "0%");
        EXPECT_EQ (text (v.cabinet1LevelLabel), "0.0\ndB");
        EXPECT_EQ (text (v.cabinet2LevelLabel), "0.0\ndB");
        for (juce::Button* link : { &v.cabinet1LinkDistanceButton, &v.cabinet2LinkDistanceButton,
                                    &v.cabinet1LinkHPFButton, &v.cabinet2LinkHPFButton, &v.cabinet1LinkLPFButton,
                                    &v.cabinet2LinkLPFButton })
            EXPECT_FALSE (link->getToggleState());
        EXPECT_TRUE (v.internalCabinet1Button.getToggleState());
        EXPECT_TRUE (v.internalCabinet2Button.getToggleState());
        EXPECT_FALSE (v.externalIR1Button.getToggleState());
        EXPECT_FALSE (v.externalIR2Button.getToggleState());
        // Opacity 0.4 marks the source that is not in use. Comparing floats exactly works because
        // JUCE keeps opacity in 8 bits and 0.4 * 255 is a whole number, 102; the 0.8 used below is
        // 204.
        EXPECT_EQ (v.externalIR1Selector.getAlpha(), 0.4f);
        EXPECT_EQ (v.internalCabinet1Selector.getAlpha(), 1.0f);
        EXPECT_EQ (v.externalIR2Caption.getAlpha(), 0.4f);
        EXPECT_EQ (v.micPositioner2.getAlpha(), 1.0f);
    }

    // Side A, slot 1 on its file (0.5 counts as the file), phase 0.5 on.
    auto& v = makeView (0);
    // Collects each direct child, so the loop below also catches a component that was dimmed by
    // mistake, not just those that should be.
    std::vector<juce::Component*> all;
    for (auto* child : v.getChildren())
        all.push_back (child);
    // 0.5 is the lowest value that selects the file, so this tests the edge itself.
    setValue (Parameter::cabAModel, 0.5f);
    setValue (Parameter::cabAPhase, 0.5f);
    v.idle (false);
    EXPECT_TRUE (v.cabinet1PhaseButton.getToggleState());
    EXPECT_FALSE (v.cabinet2PhaseButton.getToggleState());
    // The microphone controls belong to this group as well: distance, angle and the positioner are
    // dimmed along with the selector when the slot plays a file.
    const std::vector<juce::Component*> builtIn1 = { &v.internalCabinet1Selector,      &v.internalCabinet1NameLabel,
                                                     &v.internalCabinet1PreviousButton, &v.internalCabinet1NextButton,
                                                     &v.cabinet1DistanceKnob,           &v.cabinet1AngleKnob,
                                                     &v.internalCabinet1Caption,        &v.micPositioner1 };
    const std::vector<juce::Component*> external1 = { &v.externalIR1Selector, &v.externalIR1PreviousButton,
                                                      &v.externalIR1NextButton, &v.externalIR1Caption };
    // Slot 2 is still on its built-in cabinet, so there it is the file controls that are dimmed.
    const std::vector<juce::Component*> external2 = { &v.externalIR2Selector, &v.externalIR2PreviousButton,
                                                      &v.externalIR2NextButton, &v.externalIR2Caption };
    for (juce::Component* child : all)
    {
        const auto in = [child] (const std::vector<juce::Component*>& list)
        { return std::find (list.begin(), list.end(), child) != list.end(); };
        // The two info icons have opacities of their own, 0.8 for the slot playing a file and 0
        // for the other. A child in none of the lists must stay fully opaque.
        const float expected = in (builtIn1) || in (external2) ? 0.4f
                               : child == &v.externalIR1InfoIcon ? 0.8f
                               : child == &v.externalIR2InfoIcon ? 0.0f
                                                                 : 1.0f;
        EXPECT_EQ (child->getAlpha(), expected) << child->getTitle() << " " << child->getName();
    }
    // Opacity and visibility are separate: the icon has 0.8 from the check above and is still
    // hidden.
    EXPECT_FALSE (v.externalIR1InfoIcon.isVisible());
    EXPECT_TRUE (v.externalIR1Button.getToggleState());
    EXPECT_FALSE (v.internalCabinet1Button.getToggleState());
    bool clicks = false, children = true;
    // Only the button of the source not in use takes clicks, so a click cannot switch off the
    // active one. Slot 1 plays its file and slot 2 its cabinet, so the results are mirrored. The
    // variables start out opposite to what this first call should write.
    v.internalCabinet1Button.getInterceptsMouseClicks (clicks, children);
    EXPECT_TRUE (clicks);
    EXPECT_FALSE (children);
    v.externalIR1Button.getInterceptsMouseClicks (clicks, children);
    EXPECT_FALSE (clicks);
    v.internalCabinet2Button.getInterceptsMouseClicks (clicks, children);
    EXPECT_FALSE (clicks);
    v.externalIR2Button.getInterceptsMouseClicks (clicks, children);
    EXPECT_TRUE (clicks);

    // Blend texts truncate in single precision; level texts come from the mapped value.
    const std::tuple<float, const char*, const char*> blends[] = {
        { 0.999f, "1%", "99%" }, { 1.0f, "0%", "100%" }, { 0.29f, "71%", "29%" }, { 0.0f, "100%", "0%" } };
    // 0.29f * 100 rounds to 29 in single precision but stays just below it in double, which would
    // cut to 28. Slot 1 shows the rest up to 100: for 0.999 slot 2 has 99 and slot 1 has 1,
    // although its own share of 0.1 would cut to 0.
    for (const auto& [blend, one, two] : blends)
    {
        setValue (Parameter::cabsABalance, blend);
        v.idle (false);
        EXPECT_EQ (text (v.cabinet1BlendLabel), one) << blend;
        EXPECT_EQ (text (v.cabinet2BlendLabel), two) << blend;
    }
    const std::pair<float, const char*> levels[] = { { 0.0f, "-18.0\ndB" }, { 1.0f, "18.0\ndB" },
                                                     { 0.25f, "-9.0\ndB" } };
    // The values fit a straight line from -18 to 18 dB: 0.25 gives -18 + 0.25 * 36 = -9.
    for (const auto& [level, expected] : levels)
    {
        setValue (Parameter::cabALevel, level);
        setValue (Parameter::cabA2Level, level);
        v.idle (false);
        EXPECT_EQ (text (v.cabinet1LevelLabel), expected) << level;
        EXPECT_EQ (text (v.cabinet2LevelLabel), expected) << level;
    }
}

// Covers what a tick may read and when: only its own side, only while visible, and without writing
// anything back. The end of the test plants values no menu would produce, to see that the display
// copes with them.
TEST_F (CabViewPolling, NamesLinksHiddenViewsAndTicksThatWriteNothing)
{
    startingValues();
    auto& v = makeView (0);
    v.idle (false);
    ASSERT_TRUE (processor.setMetadataValue (Metadata::InternalCabinetA2, Vantor::Variant ("Cab 3")).isOk());
    ASSERT_TRUE (processor.setMetadataValue (Metadata::InternalCabinetB, Vantor::Variant ("Cab 9")).isOk());
    ASSERT_TRUE (processor.setMetadataValue (Metadata::CabsBLinkHPF, Vantor::Variant (true)).isOk());
    // The new name is stored but not yet shown: the label changes on a tick, not when the key is
    // written.
    EXPECT_EQ (text (v.internalCabinet2NameLabel), "Cab 1 - Matching Amp 1");
    v.idle (false);
    EXPECT_EQ (text (v.internalCabinet1NameLabel), "Cab 1 - Matching Amp 1");
    EXPECT_EQ (text (v.internalCabinet2NameLabel), "Cab 3 - Matching Amp 3");
    // The link was switched on for side B only, and this view shows side A.
    EXPECT_FALSE (v.cabinet1LinkHPFButton.getToggleState());
    ASSERT_TRUE (processor.setMetadataValue (Metadata::CabsALinkLPF, Vantor::Variant (true)).isOk());
    v.idle (false);
    // Slots 1 and 2 share one link key per side, so both buttons follow it.
    EXPECT_TRUE (v.cabinet1LinkLPFButton.getToggleState());
    EXPECT_TRUE (v.cabinet2LinkLPFButton.getToggleState());
    EXPECT_FALSE (v.cabinet2LinkDistanceButton.getToggleState());

    // A hidden view keeps what it showed until it is shown again.
    v.setVisible (false);
    // Changed while hidden, so the label must keep the 100% of the last visible tick and catch up
    // on the first tick after the view is shown again.
    setValue (Parameter::cabsABalance, 0.5f);
    v.idle (false);
    EXPECT_EQ (text (v.cabinet1BlendLabel), "100%");
    v.setVisible (true);
    v.idle (false);
    EXPECT_EQ (text (v.cabinet1BlendLabel), "50%");

    // Ticks write nothing.
    std::vector<float> before;
    for (auto* p : processor.getParameters())
        before.push_back (p->getValue());
    const int steps = processor.getUndoRedoHandler().getNumActions();
    const std::string cabinet = storedText (Metadata::InternalCabinetA);
    // Updating buttons and selectors can trigger their callbacks, which store values. Repeating
    // the tick shows that none of this reaches the parameters, the undo history or the stored
    // cabinet.
    for (int i = 0; i < 100; ++i)
        v.idle (false);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (processor.getParameters()[(int)i]->getValue(), before[i]) << i;
    EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), steps);
    EXPECT_EQ (storedText (Metadata::InternalCabinetA), cabinet);

    // Planted keys of any type: the label shows text as it is, anything else as empty; no selection, no crash.
    const std::pair<Vantor::Variant, const char*> planted[] = { { Vantor::Variant (7.0), "" },
                                                                { Vantor::Variant::null, "" },
                                                                { Vantor::Variant (true), "" },
                                                                { Vantor::Variant ("Cab 200"), "Cab 200" },
                                                                { Vantor::Variant ("Cab 07"), "Cab 07" } };
    // "Cab 200" would need id 299, far past the last one, 204. "Cab 07" has a number in range but
    // is not written like any menu item, so it must not be taken for "Cab 7".
    for (const auto& [key, label] : planted)
    {
        // Written straight into the program, as for the planted paths earlier, so the value
        // arrives whatever its type. The program is then reloaded before the tick reads it.
        processor.findCurrentProgram()->setMetadataValue (Metadata::InternalCabinetA, key);
        processor.reloadCurrentProgram();
        v.idle (false);
        EXPECT_EQ (text (v.internalCabinet1NameLabel), label);
        v.populateCabinetSelectors();
        EXPECT_EQ (v.internalCabinet1Selector.getSelectedId(), 0) << label;
    }

    // Planted paths of other types, or a device: a short menu, no crash, no hang.
    for (const Vantor::Variant& path : { Vantor::Variant (7.0), Vantor::Variant (true), Vantor::Variant ("/dev/zero") })
    {
        // /dev/zero exists and can be opened, but reading it never reaches an end, so it has to be
        // turned down without reading it through.
        processor.findCurrentProgram()->setMetadataValue (Metadata::IRPathA, path);
        processor.reloadCurrentProgram();
        v.populateIRSelector (0);
        v.idle (false);
        EXPECT_EQ (entriesOf (*v.externalIR1Selector.getRootMenu())[0].text, "Load...");
        EXPECT_EQ (v.externalIR1Selector.getSelectedId(), 0);
    }
}
// Checks in rendered pixels what the other tests read from properties: that an unused selector is
// really drawn faded, and that the warning icon really appears.
TEST_F (CabViewPolling, PicturesOfTheFileSelectorAndTheWarning)
{
    using tessivar::test::colourAt;
    startingValues();
    // This local hides the fixture's stored() function for the rest of the test.
    const juce::File stored = impulse ("kept.wav");
    store (Metadata::IRPathA, stored);
    auto& v = makeView (0);
    // A fixed size is needed because the warning icon is looked for at fixed coordinates further
    // down.
    v.setSize (1200, 675);

    // The file selector's fill, against the picture behind it with the selector hidden.
    const juce::Point<int> fill = v.externalIR1Selector.getBounds().getCentre().translated (-60, 0);
    // Runs a tick first, since the opacity only follows the model parameter there, then draws the
    // view and reads the same point each time.
    const auto pixel = [&] (const std::string& name)
    {
        v.idle (false);
        return colourAt (tessivar::test::snapshot (v, name), fill.x, fill.y);
    };
    setValue (Parameter::cabAModel, 1.0f);
    const juce::Colour full = pixel ("slot1-file");
    setValue (Parameter::cabAModel, 0.0f);
    const juce::Colour dimmed = pixel ("slot1-cabinet");
    // With the selector hidden the same point shows the background, the second colour needed to
    // work out the expected blend.
    v.externalIR1Selector.setVisible (false);
    const juce::Colour behind = pixel ("selector-hidden");
    v.externalIR1Selector.setVisible (true);
    // If both colours were the same, the blend would match at any opacity and the three checks
    // below would prove nothing.
    EXPECT_NE (full, behind);
    // Opacity 0.4 moves the colour 40 percent of the way from the background to the full fill:
    // from 50 towards 200 gives 50 + 0.4 * 150 = 110. The tolerance of 3 below leaves room for
    // rounding while drawing.
    const auto blend = [] (juce::uint8 under, juce::uint8 over)
    { return (int)std::lround (under + 0.4 * ((int)over - (int)under)); };
    EXPECT_NEAR (dimmed.getRed(), blend (behind.getRed(), full.getRed()), 3);
    EXPECT_NEAR (dimmed.getGreen(), blend (behind.getGreen(), full.getGreen()), 3);
    EXPECT_NEAR (dimmed.getBlue(), blend (behind.getBlue(), full.getBlue()), 3);

    // The warning icon appears at (46, 555) once the stored file is gone.
    const juce::Colour before = colourAt (tessivar::test::snapshot (v, "file-present"), 46, 555);
    ASSERT_TRUE (stored.deleteFile());
    // The missing file is noticed when the menu is rebuilt, so this has to come between the
    // deletion and the second picture.
    v.populateIRSelector (0);
    const juce::Colour after = colourAt (tessivar::test::snapshot (v, "file-missing"), 46, 555);
    EXPECT_NE (before, after);
    // Ties the sampled point to the icon, so a colour change there cannot come from some other
    // component after a layout change.
    EXPECT_TRUE (v.externalIR1ErrorIcon.getBounds().contains (46, 555));
}
} // namespace PluginEditorCabViewSelectorsTestFile
