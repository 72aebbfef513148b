/*
 * Tests the MIDI settings popup inside a shown editor: its two views, the tables, range edits,
 * re-learning with the notice, and import and export of the global bindings. The fixture starts
 * from empty binding sets, and its helpers write bindings straight to the handler, read table
 * texts from freshly made cells and send controller messages through the audio path. A binding
 * written straight to the handler reaches a table only at a refresh or when the popup is shown
 * again, so tests do one or the other before reading. Pointer and keyboard input is real in
 * several tests, so results are awaited through the message loop and not read at once.
 */
#include "EditorTestSupport.h"

#include "PluginProperties/PluginProperties.h"
#include "graphics/popups/MidiSettingsComponent.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_core/json/JSONParser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

namespace MidiSettingsComponentTestFile
{
using editor_test::EditorTest;
using MidiSettingsTableCommons::DataEntry;
using MidiSettingsTableCommons::MidiBindingActionButton;
using MidiSettingsTableCommons::MidiValueSlider;
using tessivar::test::snapshot;

Vantor::Variant parse (const juce::String& text)
{
    // A parse failure is recorded but does not stop the test, since gtest's fatal assertions can't
    // be used in a function that returns a value; the caller then gets whatever the variant holds.
    Vantor::Variant value;
    EXPECT_TRUE (Vantor::JSONParser::parse (Vantor::juce_ext::fromJuceString (text), value).isOk()) << text;
    return value;
}

/** The shown text of a cell component: a label's text or a button's. */
juce::String cellText (juce::Component* c)
{
    if (auto* label = dynamic_cast<juce::Label*> (c))
        return label->getText();
    if (auto* button = dynamic_cast<juce::Button*> (c))
        return button->getButtonText();
    // Gives a visible mark instead of an empty text, so a slider cell reads "<other>" and a
    // missing one "<null>" when a column is compared.
    return "<" + juce::String (c == nullptr ? "null" : "other") + ">";
}

/** The message of an alert: its description is its title, ". " and the message. */
juce::String messageOf (juce::AlertWindow* alert)
{
    // For an alert named "Error" with the description "Error. Disk full" this gives "Disk full".
    // If the title and ". " do not occur, the result is empty, so a comparison fails.
    return alert->getDescription().fromFirstOccurrenceOf (alert->getName() + ". ", false, false);
}

/** The desktop's alert windows, newest last. */
std::vector<juce::AlertWindow*> desktopAlerts()
{
    std::vector<juce::AlertWindow*> alerts;
    auto& desktop = juce::Desktop::getInstance();
    // Only top-level windows are looked at, so an alert embedded in another component is not
    // found.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (alert->isVisible())
                alerts.push_back (alert);
    return alerts;
}

/** The editor shown with empty binding tables and the single-amp footer's popup open. */
struct MidiSettingsTest : EditorTest
{
    MidiSettingsTest()
    {
        // The flag is false for the global set and true for the preset's, the reverse of the
        // argument setBindings takes. Both are emptied so that the row counts in the tests start
        // from zero.
        handler().importBindingsFromJSON (parse (R"({"CC":[],"PC":[]})"), false);
        handler().importBindingsFromJSON (parse (R"({"CC":[],"PC":[]})"), true);
        processor.getParameters()[TessivarAudioProcessor::Parameter::mixerMode]->setValueNotifyingHost (0.0f);
        // The block size of 128 is also the length of the buffer that sendCC processes.
        processor.prepareToPlay (48000.0, 128);
        // The global bindings file's folder, as an installation has it (the process's home starts empty).
        juce::File (
            Vantor::juce_ext::toJuceString (PluginProperties::getInstance().getGlobalMidiBindingsFile().getFullPath()))
            .getParentDirectory()
            .createDirectory();
        makeEditor (true);
        editor->idle (true);
    }

    ~MidiSettingsTest() override
    {
        // The learn notice is a member of the footer and not a box to dismiss, so it is left out;
        // the disabled learn below deals with it. The editor is used here, so a test that destroys
        // it has to make another one if an alert may still be open.
        for (auto* alert : desktopAlerts())
            if (alert != &editor->footer.midiLearnAlert)
                alert->exitModalState (0);
        processor.disableMidiLearn();
        processor.releaseResources();
        handler().importBindingsFromJSON (parse (R"({"CC":[],"PC":[]})"), false);
        handler().importBindingsFromJSON (parse (R"({"CC":[],"PC":[]})"), true);
        // Writes the emptied global set to the file, so that bindings stored by one test do not
        // turn up in the next.
        handler().persistGlobalBindings();
    }

    Vantor::MidiLearnHandler& handler() { return *processor.getMidiLearnHandler(); }

    static juce::String globalFileText()
    {
        return juce::File (Vantor::juce_ext::toJuceString (
                               PluginProperties::getInstance().getGlobalMidiBindingsFile().getFullPath()))
            .loadFileAsString();
    }

    /** The name a bindings file gives a parameter. */
    juce::String internalName (int index)
    {
        return Vantor::juce_ext::toJuceString (handler().getPrototype().getParameter (index).getName());
    }

    /** The name the table shows. */
    juce::String parameterName (int index)
    {
        return Vantor::juce_ext::toJuceString (handler().getPrototype().getParameterExternalName (index));
    }

    /** One binding element of the bindings JSON. */
    juce::String element (int number, const juce::String& target, double min = 0.0, double max = 1.0, bool tap = false,
                          const juce::String& data = "null")
    {
        // Builds the object by hand: number 7, target "X" and the range 0.25 to 0.75 give
        // {"7":"X","Min":0.25,"Max":0.75,"Data":null,"Tap":false}. The message number is the key.
        // Target and data go in unescaped, so data must be valid JSON by itself and the target
        // free of quotes.
        return "{\"" + juce::String (number) + "\":\"" + target + "\",\"Min\":" + juce::String (min) +
               ",\"Max\":" + juce::String (max) + ",\"Data\":" + data + ",\"Tap\":" + (tap ? "true" : "false") + "}";
    }

    // Replaces the whole set in the handler, so two empty lists clear it. The tables are not told.
    void setBindings (bool global, const juce::StringArray& cc, const juce::StringArray& pc)
    {
        const auto text = "{\"CC\":[" + cc.joinIntoString (",") + "],\"PC\":[" + pc.joinIntoString (",") + "]}";
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE (handler().importBindingsFromJSON (parse (text), !global).isOk()) << text;
    }

    MidiSettingsComponent& open()
    {
        auto& popup = editor->footer.midiSettings;
        // The footer offers a toggle, so calling it on a popup that is already open would hide it.
        if (!popup.isVisible())
            editor->footer.toggleMidiSettings();
        return popup;
    }

    /** The texts of one column of a table, row by row, through the model's cell components. */
    juce::StringArray column (MidiSettingsTableListBox& table, int columnId)
    {
        juce::StringArray texts;
        for (int row = 0; row < table.getNumRows(); ++row)
        {
            // Passing null as the existing component makes the model build a new cell, which the
            // unique_ptr then owns. This reads the model and not the cells on screen, so it also
            // works for hidden tables and for ones that were never laid out.
            std::unique_ptr<juce::Component> cell (table.refreshComponentForCell (row, columnId, false, nullptr));
            texts.add (cellText (cell.get()));
        }
        return texts;
    }

    /** A CC message through the processor's audio path, then the learn commit on the message thread. */
    void sendCC (int number, int value = 64)
    {
        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
        processor.processBlock (buffer, midi);
        // processBlock only takes the message in; this call carries out on the message thread what
        // the audio side left for it.
        processor.dispatchAudioThreadEvents();
    }
};

TEST_F (MidiSettingsTest, ViewsSwitchByTabsAndSurviveHiding)
{
    auto& p = open();
    EXPECT_EQ (p.getName(), "MidiSettingsView");
    EXPECT_EQ (p.getParentComponent(), &editor->footer);
    EXPECT_FALSE (p.isCurrentlyModal (false));
    // An index of -1 means that the dimmer is not a child of the footer: the popup opens here
    // without dimming what lies behind it.
    EXPECT_EQ (p.getParentComponent()->getIndexOfChildComponent (&p.backgroundDimmer), -1);

    // The selected tab is toggled on and takes no clicks, so clicking it again can't switch it
    // off, while the other tab does take them. The two global tables and the import and export
    // buttons belong to one view, the preset table and its note to the other.
    const auto expectGlobalView = [&] (bool globalView)
    {
        EXPECT_EQ (p.globalTabButton.getToggleState(), globalView);
        EXPECT_EQ (p.presetTabButton.getToggleState(), !globalView);
        bool self = false, children = false;
        p.globalTabButton.getInterceptsMouseClicks (self, children);
        EXPECT_EQ (self, !globalView);
        p.presetTabButton.getInterceptsMouseClicks (self, children);
        EXPECT_EQ (self, globalView);
        EXPECT_EQ (p.globalTable.isVisible(), globalView);
        EXPECT_EQ (p.specialTable.isVisible(), globalView);
        EXPECT_EQ (p.importButton.isVisible(), globalView);
        EXPECT_EQ (p.exportButton.isVisible(), globalView);
        EXPECT_EQ (p.presetTable.isVisible(), !globalView);
        EXPECT_EQ (p.presetNoteLabel.isVisible(), !globalView);
    };
    expectGlobalView (true);
    EXPECT_EQ (p.presetNoteLabel.getText(), "* Remember to save the current Preset to persist the MIDI Bindings");

    // Real clicks: the global tab takes none while on, the preset tab switches.
    const auto window = host->getWindowId();
    // Input goes to window coordinates, so the centre is converted to the editor's, which match
    // while the editor fills its window.
    const auto centreOf = [&] (juce::Component& c)
    { return editor->getLocalArea (&c, c.getLocalBounds()).getCentre(); };
    const auto globalTab = centreOf (p.globalTabButton);
    const auto presetTab = centreOf (p.presetTabButton);
    ASSERT_TRUE (tessivar::test::input::move (window, 5, 5));
    ASSERT_TRUE (tessivar::test::input::click (window, globalTab.x, globalTab.y));
    // Nothing is expected to change, so there is no condition to wait for; a fixed time gives a
    // wrong reaction the chance to show.
    pump (100);
    expectGlobalView (true);
    ASSERT_TRUE (tessivar::test::input::click (window, presetTab.x, presetTab.y));
    ASSERT_TRUE (pumpUntil ([&] { return p.presetTable.isVisible(); }));
    expectGlobalView (false);
    snapshot (p, "preset-view");

    // Hiding and showing keeps the view and refreshes every table, the hidden ones too.
    editor->footer.toggleMidiSettings();
    setBindings (true, { element (7, internalName (0)) }, {});
    setBindings (false, { element (8, internalName (1)) }, {});
    // The handler already holds a binding, but the table works on its own copy of the rows and
    // keeps the old count until it is refreshed.
    EXPECT_EQ (p.globalTable.getNumRows(), 0);
    editor->footer.toggleMidiSettings();
    expectGlobalView (false);
    // The global table is filled although the preset view is the one showing, so both refresh when
    // the popup opens.
    EXPECT_EQ (p.globalTable.getNumRows(), 1);
    EXPECT_EQ (p.presetTable.getNumRows(), 1);

    // A change behind the table stays unseen until a refresh.
    setBindings (false, { element (8, internalName (1)), element (9, internalName (2)) }, {});
    EXPECT_EQ (p.presetTable.getNumRows(), 1);
    p.refreshContent();
    EXPECT_EQ (p.presetTable.getNumRows(), 2);

    p.showGlobalBindings();
    expectGlobalView (true);
}

TEST_F (MidiSettingsTest, EscapeHidesTheShowingPopupOnly)
{
    auto& p = open();
    // The key goes to the component with the focus and from there up its parents, so the focus has
    // to be inside the popup for it to get Escape.
    p.closeButton.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return p.closeButton.hasKeyboardFocus (false); }));
    ASSERT_TRUE (tessivar::test::input::key ("Escape"));
    ASSERT_TRUE (pumpUntil ([&] { return !p.isVisible(); }));
    // Hidden, Escape reaches the editor and does nothing for the popup.
    ASSERT_TRUE (tessivar::test::input::key ("Escape"));
    // A fixed wait, because the expected outcome is that nothing happens.
    pump (100);
    EXPECT_FALSE (p.isVisible());
}

TEST_F (MidiSettingsTest, LayoutAtTheDefaultEditorSize)
{
    // Fatal on purpose: the bounds expected below hold only for an editor of this width.
    ASSERT_EQ (editor->getBounds().getWidth(), 1200);
    auto& p = open();
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (263, 46, 675, 585));
    // Bounds relative to the popup. The preset table takes the height of both global tables, from
    // 92 to 524, and the note shares the line of the import and export buttons at 542.
    const struct
    {
        const char* name;
        juce::Component* child;
        juce::Rectangle<int> bounds;
    } rows[] = {
        { "title", &p.titleLabel, { 39, 3, 598, 24 } },
        { "close", &p.closeButton, { 650, 5, 21, 21 } },
        { "global tab", &p.globalTabButton, { 15, 43, 322, 27 } },
        { "preset tab", &p.presetTabButton, { 339, 43, 322, 27 } },
        { "import", &p.importButton, { 488, 542, 75, 27 } },
        { "export", &p.exportButton, { 578, 542, 75, 27 } },
        { "special", &p.specialTable, { 16, 90, 645, 210 } },
        { "global", &p.globalTable, { 16, 312, 645, 210 } },
        { "preset", &p.presetTable, { 16, 92, 645, 432 } },
        { "note", &p.presetNoteLabel, { 38, 542, 600, 27 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.child->getBounds(), row.bounds) << row.name;
    EXPECT_FLOAT_EQ (p.titleLabel.getFont().getHeight(), 18.0f);

    const auto widths = [] (MidiSettingsTableListBox& t)
    {
        juce::Array<int> w;
        // Relies on the column ids running from 1 without gaps, since the count of visible columns
        // is used as the last id.
        for (int id = 1; id <= t.getHeader().getNumColumns (true); ++id)
            w.add (t.getHeader().getColumnWidth (id));
        return w;
    };
    // The columns add up to 635, which is 10 less than the table's 645 pixels.
    EXPECT_EQ (widths (p.globalTable), juce::Array<int> ({ 191, 127, 127, 127, 63 }));
    EXPECT_EQ (widths (p.specialTable), juce::Array<int> ({ 191, 127, 254, 63 }));
    // At 860 the columns share 850 pixels as 30, 20, 20, 20 and 10 percent: 255, 170, 170, 170 and
    // 85. The special table has one content column in place of the two range columns, so it gets 2
    // * 170 = 340.
    MidiSettingsTableListBox wide (processor, true, 860, 280);
    MidiSettingsSpecialBindingsTableListBox wideSpecial (processor, true, 860, 280);
    EXPECT_EQ (widths (wide), juce::Array<int> ({ 255, 170, 170, 170, 85 }));
    EXPECT_EQ (widths (wideSpecial), juce::Array<int> ({ 255, 170, 340, 85 }));
    EXPECT_EQ (wide.getHeader().getColumnName (1), "Parameter");
    EXPECT_EQ (wideSpecial.getHeader().getColumnName (3), "Content");
    EXPECT_EQ (wide.getHeaderHeight(), 24);

    // The picture: background, tabs, the four unbound rows and the two buttons.
    const auto image = snapshot (p, "global-view");
    const auto background = p.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // The tables start at x = 16, so x = 5 is on the bare background.
    EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (image, 5, 300), background, 2));
    EXPECT_EQ (p.specialTable.getNumRows(), 4);
    tessivar::test::screenshot (*host, "popup");
}

TEST_F (MidiSettingsTest, ParameterRowsNamesMessagesAndSorting)
{
    const auto a = parameterName (0), b = parameterName (1), c = parameterName (2);
    // Covers a plain range, a tap binding, a special binding and a program change in one set; the
    // special one has to stay out of the parameter table.
    setBindings (true,
                 { element (7, internalName (0), 0.25, 0.75), element (10, internalName (1), 0.0, 1.0, true),
                   element (11, "Tap Tempo", 0, 1, true) },
                 { element (3, internalName (2)) });
    auto& p = open();
    auto& t = p.globalTable;
    ASSERT_EQ (t.getNumRows(), 3); // the special binding belongs to the other table
    // Called as the header would call it. Forwards puts controller changes before program changes
    // and, within a type, the higher number first, so 10 comes before 7. Backwards gives exactly
    // the reverse.
    t.sortOrderChanged (2, true);
    EXPECT_EQ (column (t, 2), juce::StringArray ({ "CC # 10", "CC # 7", "PC # 3" }));
    // The names are built at run time, so they go through an array of juce::String; the braced
    // form of StringArray takes only char literals. The " [TAP]" suffix marks the binding made
    // with the tap flag.
    EXPECT_EQ (column (t, 1), juce::StringArray (juce::Array<juce::String> ({ b + " [TAP]", a, c })));
    // A tap binding has no range to edit, so both range cells show a dash where other rows have a
    // slider.
    EXPECT_EQ (column (t, 3)[0], "-");
    EXPECT_EQ (column (t, 4)[0], "-");
    // Row 1 is controller 7 after the sort, and column 3 holds the minimum, which was set to 0.25.
    std::unique_ptr<juce::Component> min (t.refreshComponentForCell (1, 3, false, nullptr));
    auto* slider = dynamic_cast<MidiValueSlider*> (min.get());
    ASSERT_NE (slider, nullptr);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.25);
    EXPECT_FALSE (slider->isMax);
    t.sortOrderChanged (2, false);
    EXPECT_EQ (column (t, 2), juce::StringArray ({ "PC # 3", "CC # 7", "CC # 10" }));
    // Another column keeps the key and takes the direction.
    t.sortOrderChanged (3, true);
    EXPECT_EQ (column (t, 2), juce::StringArray ({ "CC # 10", "CC # 7", "PC # 3" }));

    // No rows: null, and what it was handed is deleted (ASan sees a leak otherwise).
    setBindings (true, {}, {});
    t.refreshContent();
    EXPECT_EQ (t.getNumRows(), 0);
    EXPECT_EQ (t.refreshComponentForCell (0, 1, false, new juce::Label()), nullptr);
}

TEST_F (MidiSettingsTest, ComparatorsAndMessageNames)
{
    // Takes the type as a plain int, so that values outside the known ones, such as -1 or 9, can
    // be tried too.
    const auto row = [] (const char* name, int type, int number)
    {
        DataEntry e;
        e.name = name;
        e.messageType = static_cast<Vantor::MidiMessageType> (type);
        e.number = static_cast<std::uint8_t> (number);
        return e;
    };
    // Types 0, 1 and 2 have a prefix, type 3 has an empty one, which leaves a leading space, and
    // others read "N.A.". Numbers above 127, the top of the MIDI data range, read "None".
    const struct
    {
        DataEntry entry;
        const char* text;
    } names[] = { { row ("", 0, 7), "CC # 7" }, { row ("", 1, 0), "PC # 0" },   { row ("", 2, 5), "EXP # 5" },
                  { row ("", 3, 9), " # 9" },   { row ("", 7, 1), "N.A. # 1" }, { row ("", -1, 1), "N.A. # 1" },
                  { row ("", 0, 128), "None" }, { row ("", 0, 255), "None" } };
    for (const auto& n : names)
        EXPECT_STREQ (n.entry.getMessageName().getCharPointer(), n.text);

    auto& byName = MidiSettingsTableCommons::MidiBindingsParameterNameComparator::getInstance();
    auto& byMessage = MidiSettingsTableCommons::MidiBindingsMidiMessageComparator::getInstance();
    // The comparison is case-sensitive: capital Z comes before lower-case a in character order.
    EXPECT_LT (byName.compare (row ("Zeta", 0, 1), row ("alpha", 0, 1)), 0);
    // A row without a message sorts after controller changes but before program changes, so
    // unbound rows land in the middle of a sorted table, as the special rows in the next test do.
    const auto none = row ("", 0, 200);
    EXPECT_GT (byMessage.compare (none, row ("", 0, 1)), 0);
    EXPECT_GT (byMessage.compare (none, row ("", 2, 1)), 0);
    EXPECT_GT (byMessage.compare (none, row ("", 9, 1)), 0);
    EXPECT_LT (byMessage.compare (none, row ("", 1, 1)), 0);
    EXPECT_LT (byMessage.compare (row ("", 0, 10), row ("", 0, 7)), 0);
    auto x = row ("a", 0, 1), y = row ("b", 1, 2);
    // The entries differ in name, type and number and share only the parameter index, which is
    // enough for both comparators to call them equal.
    y.parameterIndex = x.parameterIndex = 4;
    EXPECT_TRUE (byName.equals (x, y));
    EXPECT_TRUE (byMessage.equals (x, y));
}

TEST_F (MidiSettingsTest, SpecialRowsUnboundBoundAndContent)
{
    auto& p = open();
    auto& s = p.specialTable;
    // With no bindings at all, the global table still lists one row per special feature, so that
    // each can be bound from here.
    EXPECT_EQ (column (s, 1),
               juce::StringArray ({ "Preset - Next", "Preset - Previous", "Tap Tempo", "Tuner - Show/Hide" }));
    EXPECT_EQ (column (s, 2), juce::StringArray ({ "None", "None", "None", "None" }));
    EXPECT_EQ (column (s, 3), juce::StringArray ({ " -", " -", " -", " -" }));
    std::unique_ptr<juce::Component> remove (s.refreshComponentForCell (0, 4, false, nullptr));
    EXPECT_EQ (cellText (remove.get()), "Remove");
    // There is nothing to remove from an unbound row, so its button is disabled and drawn at half
    // opacity.
    EXPECT_FALSE (remove->isEnabled());
    EXPECT_NEAR (remove->getAlpha(), 0.5f, 0.01f);

    // One feature is bound, and "Preset - User selected" is used three times: with bank and
    // preset, with a bank alone, and on a program change.
    setBindings (true,
                 { element (20, "Tap Tempo", 0, 1, true),
                   element (21, "Preset - User selected", 0, 1, false, R"({"Bank":"B1","Preset":"P1"})"),
                   element (22, "Preset - User selected", 0, 1, false, R"({"Bank":"B2"})") },
                 { element (5, "Preset - User selected", 0, 1, false, R"({"Bank":"B3","Preset":"P3"})") });
    s.refreshContent();
    s.sortOrderChanged (2, true);
    // Seven rows: the four bindings plus the three features that are still unbound. Tap Tempo is
    // bound, so its unbound row is gone.
    EXPECT_EQ (column (s, 2),
               juce::StringArray ({ "CC # 20", "CC # 21", "CC # 22", "None", "None", "None", "PC # 5" }));
    const auto features = column (s, 1), contents = column (s, 3);
    EXPECT_EQ (features[0], "Tap Tempo");
    EXPECT_EQ (contents[1], "B1 : P1");
    // A bank without a preset counts as no content.
    EXPECT_EQ (contents[2], " -");
    EXPECT_EQ (contents[6], "B3 : P3");
    // The bound row is at index 0, so the search from index 1 would find a second, unbound Tap
    // Tempo row.
    EXPECT_FALSE (features.contains ("Tap Tempo") && features.indexOf ("Tap Tempo", false, 1) > 0);

    // The preset scope shows bound rows only.
    MidiSettingsSpecialBindingsTableListBox presetScope (processor, false, 860, 280);
    EXPECT_EQ (presetScope.getNumRows(), 0);

    // A re-learn from a "Preset - User selected" row keeps its bank and preset.
    std::unique_ptr<juce::Component> message (s.refreshComponentForCell (1, 2, false, nullptr));
    // Row 1 is controller 21 after the sort, with the content B1 : P1. The click handler is called
    // directly, without a click on the screen.
    s.buttonClicked (dynamic_cast<juce::Button*> (message.get()));
    ASSERT_TRUE (handler().isLearning());
    sendCC (30);
    ASSERT_TRUE (idleUntil ([&] { return !handler().isLearning(); }));
    s.refreshContent();
    const auto messages = column (s, 2);
    // The new message can move the row in the sort order, so it is looked up by its text.
    const int relearnt = messages.indexOf ("CC # 30");
    ASSERT_GE (relearnt, 0) << messages.joinIntoString ("|");
    EXPECT_EQ (column (s, 3)[relearnt], "B1 : P1");
    // The new message replaces the old one; a re-learn does not add a second binding.
    EXPECT_FALSE (messages.contains ("CC # 21"));

    // Removing Tap Tempo brings its unbound row back.
    Vantor::MidiMessageReference cc20{ Vantor::MidiMessageType::controllerChange, 20 };
    handler().removeGlobalBinding (Vantor::MidiBinding::tapTempo, cc20);
    s.refreshContent();
    // The number 255 marks an unbound row. Rows and cell texts share the same index, so the
    // position found in the column is valid for getRows().
    EXPECT_EQ (s.getRows()[column (s, 1).indexOf ("Tap Tempo")].number, 255);
}

TEST_F (MidiSettingsTest, EditsAddressTheParameterAndRemoveRewritesTheGlobalFile)
{
    const auto a = internalName (0);
    setBindings (true, { element (7, a, 0.1, 0.9), element (8, a, 0.2, 0.8) }, {});
    auto& p = open();
    auto& t = p.globalTable;
    ASSERT_EQ (t.getNumRows(), 2);
    t.sortOrderChanged (2, true);
    // An edit on the second row changes the first binding the handler finds.
    std::unique_ptr<juce::Component> cell (t.refreshComponentForCell (1, 4, false, nullptr));
    auto* max = dynamic_cast<MidiValueSlider*> (cell.get());
    ASSERT_NE (max, nullptr);
    // The listener calls are made by hand: the value is set silently, then the change and the end
    // of the drag are reported separately, so that the handler can be read in between.
    max->setValue (0.5, juce::dontSendNotification);
    t.sliderValueChanged (max);
    // A change during the drag leaves the handler alone. The last two arguments are the parameter
    // index and the controller number.
    EXPECT_EQ (handler().getBinding (1, 0, 0, 7)->max, 0.9f);
    t.sliderDragEnded (max);
    const float m7 = handler().getBinding (1, 0, 0, 7)->max, m8 = handler().getBinding (1, 0, 0, 8)->max;
    // The inequality of the two tests works as an exclusive or: exactly one of the two bindings
    // may have taken the new maximum.
    EXPECT_TRUE ((m7 == 0.5f) != (m8 == 0.5f)) << m7 << " " << m8;
    t.refreshContent();
    EXPECT_EQ (t.getRows()[0].max, m7);
    EXPECT_EQ (t.getRows()[1].max, m8);

    // "Remove" with a real click (the button dies inside its own click): the row goes, the global file follows.
    t.updateContent();
    // The table builds its visible cells when its content is updated and laid out, and the lookup
    // below returns one of those.
    host->flush();
    // getCellComponent takes the column first and then the row, the other way round from
    // refreshComponentForCell.
    auto* removeButton = dynamic_cast<MidiBindingActionButton*> (t.getCellComponent (5, 0));
    ASSERT_NE (removeButton, nullptr);
    const auto centre = editor->getLocalArea (removeButton, removeButton->getLocalBounds()).getCentre();
    ASSERT_TRUE (tessivar::test::input::move (host->getWindowId(), 5, 5));
    ASSERT_TRUE (tessivar::test::input::click (host->getWindowId(), centre.x, centre.y));
    ASSERT_TRUE (pumpUntil ([&] { return t.getNumRows() == 1; }));
    // A second handler built on the same file sees only what was written to disk, so it shows that
    // the removal was saved and not just made in memory.
    Vantor::MidiLearnHandler second (handler().getPrototype(),
                                     PluginProperties::getInstance().getGlobalMidiBindingsFile(), "MidiBindings");
    Vantor::Variant onDisk (Vantor::Variant::Type::Object);
    second.exportBindingsToJSON (onDisk, false);
    const auto& ccOnDisk = onDisk.objectValue().get ("CC");
    ASSERT_TRUE (ccOnDisk.isArray()) << globalFileText();
    EXPECT_EQ (ccOnDisk.arrayValue().getSize(), 1);
}

TEST_F (MidiSettingsTest, MinReachesTheHandlerAtDragEndAndPerWheelStep)
{
    setBindings (true, { element (7, internalName (0), 0.0, 1.0) }, {});
    auto& t = open().globalTable;
    t.updateContent();
    host->flush();
    auto* min = dynamic_cast<MidiValueSlider*> (t.getCellComponent (3, 0));
    ASSERT_NE (min, nullptr);
    const auto minOf = [&] { return handler().getBinding (1, 0, 0, 7)->min; };
    const auto at = [&] (int x) { return editor->getLocalPoint (min, juce::Point<int> (x, min->getHeight() / 2)); };
    const auto window = host->getWindowId();
    // The binding's minimum is 0, so the thumb is at the left end and the drag starts there; a
    // third of the width is far enough to pass the 0.05 awaited below.
    const auto from = at (8), to = at (min->getWidth() / 3);
    // A plain click on the editor's empty corner first: an earlier test's menu may have left the pointer's button
    // state or the focus elsewhere.
    ASSERT_TRUE (tessivar::test::input::click (window, 5, 5));
    pump (50);
    ASSERT_TRUE (tessivar::test::input::press (window, from.x, from.y));
    ASSERT_TRUE (tessivar::test::input::dragTo (window, to.x, to.y));
    ASSERT_TRUE (pumpUntil ([&] { return min->getValue() > 0.05; }));
    EXPECT_EQ (minOf(), 0.0f); // not before the drag ends
    ASSERT_TRUE (tessivar::test::input::release());
    ASSERT_TRUE (pumpUntil ([&] { return minOf() > 0.05f; }));
    // The handler keeps a float and the slider a double, hence the small tolerance.
    EXPECT_NEAR (minOf(), (float)min->getValue(), 1e-6f);
    // The same pointer as before: a reload would have replaced the slider, perhaps while it was
    // still in use.
    EXPECT_EQ (t.getCellComponent (3, 0), min); // no reload after an edit
    tessivar::test::screenshot (*host, "edited");

    // One wheel step is one gesture: it reaches the handler at once.
    const float before = minOf();
    const auto centre = at (min->getWidth() / 3);
    ASSERT_TRUE (tessivar::test::input::wheel (window, centre.x, centre.y, 1));
    // Accepts a change in either direction, since the test is about when the value arrives and not
    // which way the wheel moves it.
    ASSERT_TRUE (pumpUntil ([&] { return minOf() != before; }));
    EXPECT_NEAR (minOf(), (float)min->getValue(), 1e-6f);
}

TEST_F (MidiSettingsTest, MessageButtonRelearnsWithTheNotice)
{
    const auto a = internalName (0);
    setBindings (true, { element (7, a, 0.1, 0.9) }, {});
    auto& p = open();
    auto& t = p.globalTable;
    t.updateContent();
    host->flush();
    auto* message = dynamic_cast<MidiBindingActionButton*> (t.getCellComponent (2, 0));
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getTooltip(), "Click to bind a different MIDI message");
    const auto centre = editor->getLocalArea (message, message->getLocalBounds()).getCentre();
    ASSERT_TRUE (tessivar::test::input::move (host->getWindowId(), 5, 5));
    ASSERT_TRUE (tessivar::test::input::click (host->getWindowId(), centre.x, centre.y));
    ASSERT_TRUE (pumpUntil ([&] { return handler().isLearning(); }));
    // Starting to learn leaves the old binding in place; it is replaced only when a message
    // arrives.
    EXPECT_EQ (column (t, 2), juce::StringArray ({ "CC # 7" }));

    auto& notice = editor->footer.midiLearnAlert;
    ASSERT_TRUE (idleUntil ([&] { return notice.isCurrentlyModal (false) && notice.isShowing(); }));
    // The notice is a window of its own and not a child of the editor.
    EXPECT_TRUE (notice.isOnDesktop());
    EXPECT_EQ (notice.getParentComponent(), nullptr);
    juce::ChildProcess search;
    // Asks the window system for a window with exactly this title, which a component drawn inside
    // the editor would not provide.
    ASSERT_TRUE (search.start (juce::StringArray ({ "xdotool", "search", "--name", "^MIDI Learn$" })));
    const auto found = search.readAllProcessOutput();
    EXPECT_TRUE (found.trim().isNotEmpty()) << found;

    sendCC (12, 100);
    ASSERT_TRUE (idleUntil ([&] { return !notice.isVisible() && !notice.isCurrentlyModal (false); }));
    // The test makes no refresh call here: the popup has to update its tables itself when the
    // learn completes.
    EXPECT_EQ (column (t, 2), juce::StringArray ({ "CC # 12" }));
    const auto relearnt = handler().getBinding (1, 0, 0, 12);
    ASSERT_TRUE (relearnt.has_value());
    // The new binding takes over the range of the one it replaces, 0.1 to 0.9 and not the full
    // range.
    EXPECT_FLOAT_EQ (relearnt->min, 0.1f);
    EXPECT_FLOAT_EQ (relearnt->max, 0.9f);
    EXPECT_FALSE (handler().getBinding (1, 0, 0, 7).has_value());
}

TEST_F (MidiSettingsTest, NoticeCancelledByCancelEscapeOrAClickOutsideAndDestroyedWithTheEditor)
{
    auto& notice = editor->footer.midiLearnAlert;
    // The notice is brought up by the editor's ticks, so the result tells whether it appeared
    // while those were running.
    const auto startLearn = [&]
    {
        processor.enableMidiLearn (1, 0, 0.0f, 1.0f, {}, false, std::nullopt);
        return idleUntil ([&] { return notice.isCurrentlyModal (false) && notice.isShowing(); });
    };
    ASSERT_TRUE (startLearn());
    juce::Button* cancel = nullptr;
    for (auto* child : notice.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == "Cancel")
            cancel = button;
    ASSERT_NE (cancel, nullptr);
    // triggerClick posts the click to the message queue, so its effect has to be awaited.
    cancel->triggerClick();
    ASSERT_TRUE (idleUntil ([&] { return !notice.isVisible(); }));
    EXPECT_FALSE (handler().isLearning());
    EXPECT_EQ (handler().getBinding (1, 0, 0, 0), std::nullopt);

    // Escape (the Cancel button's shortcut) and a click outside the notice cancel too.
    ASSERT_TRUE (startLearn());
    // Handed straight to the notice through the base class, where the method is public, so the
    // test does not depend on the keyboard focus.
    EXPECT_TRUE (static_cast<juce::Component&> (notice).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (idleUntil ([&] { return !notice.isVisible(); }));
    EXPECT_FALSE (handler().isLearning());
    ASSERT_TRUE (startLearn());
    notice.inputAttemptWhenModal(); // what JUCE calls for a click on another window of the process
    ASSERT_TRUE (idleUntil ([&] { return !notice.isVisible(); }));
    EXPECT_FALSE (handler().isLearning());

    // A notice still modal when the editor goes: its late answer touches nothing of the dead footer, the learn stays
    // armed, and the next editor prompts again at its first tick.
    processor.enableMidiLearn (1, 0, 0.0f, 1.0f, {}, false, std::nullopt);
    ASSERT_TRUE (idleUntil ([&] { return editor->footer.midiLearnAlert.isCurrentlyModal (false); }));
    // The host shows the editor, so it goes first.
    host.reset();
    editor.reset();
    // Gives the modal callback left over from the closed notice time to run after its editor has
    // gone.
    pump (200);
    EXPECT_TRUE (handler().isLearning());
    auto& next = makeEditor (true);
    EXPECT_TRUE (idleUntil ([&] { return next.footer.midiLearnAlert.isCurrentlyModal (false); }));
    // Turning the learn off at the processor has to take the prompt down as well, without an
    // answer from the user.
    processor.disableMidiLearn();
    EXPECT_TRUE (idleUntil ([&] { return !next.footer.midiLearnAlert.isVisible(); }));
}

TEST_F (MidiSettingsTest, ImportAndExportOfTheGlobalBindings)
{
    auto& p = open();
    tessivar::test::TemporaryFolder folder;
    // The files are numbered bad0, bad1 and so on by the loop below, and the export test needs
    // bad0 to exist as a plain file.
    const auto write = [&] (const char* name, const juce::String& text)
    {
        juce::File file (folder.file (name));
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    };
    const auto a = internalName (0);
    setBindings (true, { element (7, a) }, {});
    p.refreshContent();

    // Bad files change nothing and say so.
    const char* bad[] = { "", "not json", "[1,2]", "{\"X\":1}", "{\"CC\":\"7\"}", "\xff\xfe{" };
    int n = 0;
    // The cases run from an empty file and plain text through valid JSON of the wrong shape (an
    // array, an object without the expected keys, a string where a list belongs) to bytes that are
    // not text.
    for (const char* text : bad)
    {
        const auto file = write (("bad" + std::to_string (n++)).c_str(), text);
        // The result comes back at once, while the alert appears only when the message loop runs.
        EXPECT_FALSE (p.importGlobalBindings (file)) << text;
        ASSERT_TRUE (pumpUntil ([] { return !desktopAlerts().empty(); })) << text;
        auto* box = desktopAlerts().back();
        EXPECT_EQ (box->getName(), "Error");
        EXPECT_TRUE (messageOf (box) == "The selected file doesn't contain valid MIDI bindings data")
            << messageOf (box);
        // Each box is closed before the next case, so the last one in the list is sure to belong
        // to the current file.
        box->exitModalState (0);
        ASSERT_TRUE (pumpUntil ([] { return desktopAlerts().empty(); }));
        EXPECT_EQ (p.globalTable.getNumRows(), 1);
    }
    const juce::File missing (folder.file ("missing.rlmb"));
    EXPECT_FALSE (p.importGlobalBindings (missing));
    ASSERT_TRUE (pumpUntil ([] { return !desktopAlerts().empty(); }));
    EXPECT_EQ (messageOf (desktopAlerts().back()), "File does not exist: " + missing.getFullPathName());
    desktopAlerts().back()->exitModalState (0);
    ASSERT_TRUE (pumpUntil ([] { return desktopAlerts().empty(); }));

    // Export writes the global set only, under the name as given.
    setBindings (false, { element (9, internalName (1)) }, {});
    const juce::File exported (folder.file ("out"));
    EXPECT_TRUE (p.exportGlobalBindings (exported));
    EXPECT_TRUE (exported.existsAsFile());
    const auto json = juce::JSON::parse (exported);
    ASSERT_TRUE (json.isObject()) << exported.loadFileAsString();
    // The preset set holds controller 9 at this point, so a single entry shows that it was left
    // out.
    EXPECT_EQ (json["CC"].size(), 1);
    EXPECT_EQ (json["CC"][0]["7"].toString(), a);

    // Both targets can't be written: the first is an existing folder, the second lies below bad0,
    // which is a file and so can't have children.
    for (const auto& target : { juce::File (folder.path()), juce::File (folder.file ("bad0/below")) })
    {
        EXPECT_FALSE (p.exportGlobalBindings (target));
        ASSERT_TRUE (pumpUntil ([] { return !desktopAlerts().empty(); }));
        EXPECT_EQ (messageOf (desktopAlerts().back()),
                   "Error writing file: " + target.getFullPathName() +
                       "\nCheck your user permission for the selected folder and the available drive space.");
        desktopAlerts().back()->exitModalState (0);
        ASSERT_TRUE (pumpUntil ([] { return desktopAlerts().empty(); }));
    }

    // A good import acts at once, refreshes the tables and is written to the global bindings file.
    const auto b = internalName (2);
    const auto good = write ("good.rlmb", "{\"CC\":[" + element (40, b, 0.0, 1.0) + "],\"PC\":[]}");
    EXPECT_TRUE (p.importGlobalBindings (good));
    // A successful import is silent.
    EXPECT_TRUE (desktopAlerts().empty());
    EXPECT_EQ (column (p.globalTable, 2), juce::StringArray ({ "CC # 40" }));
    // Reads the file back with a fresh handler. Controller 7 must be missing there, because an
    // import replaces the global set and does not merge into it.
    Vantor::MidiLearnHandler second (handler().getPrototype(),
                                     PluginProperties::getInstance().getGlobalMidiBindingsFile(), "MidiBindings");
    EXPECT_TRUE (second.getBinding (1, 0, 2, 40).has_value());
    EXPECT_FALSE (second.getBinding (1, 0, 0, 7).has_value());

    // Controller 40 was bound to parameter 2 with the range 0.0 to 1.0, so the ends of the
    // controller's range, 0 and 127, must give the ends of the parameter's.
    auto* parameter = processor.getParameters()[2];
    sendCC (40, 0);
    EXPECT_NEAR (parameter->getValue(), 0.0f, 1e-3f);
    sendCC (40, 127);
    EXPECT_NEAR (parameter->getValue(), 1.0f, 1e-3f);

    const auto empty = write ("empty.rlmb", R"({"CC":[],"PC":[]})");
    EXPECT_TRUE (p.importGlobalBindings (empty));
    // Empty lists are a valid file, unlike an object without them, and clear the set. The special
    // table falls back to its four unbound rows.
    EXPECT_EQ (p.globalTable.getNumRows(), 0);
    EXPECT_EQ (p.specialTable.getNumRows(), 4);
}

} // namespace MidiSettingsComponentTestFile
