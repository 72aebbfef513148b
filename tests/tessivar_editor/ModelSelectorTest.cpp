/*
 * Opens the amplifier model selector in a live editor, picks models or dismisses it, and checks
 * what each route leaves in the parameter, the cabinet metadata, the undo history and the
 * selector's own state. A pick travels from the combo box or a list row to the model parameter,
 * and on to two cabinet keys when the slot's lock key is a boolean true. Results arrive through
 * the message loop, so the tests attach small listeners before acting, pump until a change message
 * comes, and only then assert. The undo history is reset after the setup, so that what it holds
 * comes from the choice alone. Other tests cover name lookup, layout at several sizes, the
 * disclaimer row, and real mouse and key input to a window.
 */
#include "EditorTestSupport.h"

#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/popups/AmplifierModel.h"
#include "graphics/popups/ModelSelectorComponent.h"
#include "graphics/popups/ModelSelectorTableDisclaimerItem.h"
#include "vantor_audio/juce_ext/JuceStrings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ModelSelectorTestFile
{
using editor_test::EditorTest;
using Metadata = TessivarAudioProcessor::Metadata;
using P = TessivarAudioProcessor::Parameter;
using View = TessivarAudioProcessorEditor::View;
namespace input = tessivar::test::input;

// Value i is (2 * i + 1) / 12, the middle of one of six equal bands from 0 to 1: model 3 gives 7 /
// 12 = 0.58333331. The tests compare these floats exactly, so they must stay the values the
// selector writes.
const float modelValues[] = { 0.083333336f, 0.25f, 0.41666669f, 0.58333331f, 0.75f, 0.91666669f };
// Indexed by model, like modelValues. The last model shares "Cab 1" with the first, so "Cab 6" is
// not the cabinet of any model here and can mark a key as untouched.
const char* const modelCabinets[] = { "Cab 1", "Cab 2", "Cab 3", "Cab 4", "Cab 5", "Cab 1" };

// Turns a metadata value into text so that values of different types compare and print alike.
// Numbers go through std::to_string, so 1 becomes "1.000000", and whatever is not a string,
// boolean or number becomes "null".
std::string describe (const Vantor::Variant& value)
{
    if (value.isString())
        return Vantor::juce_ext::toJuceString (value.stringValue()).toStdString();
    if (value.isBoolean())
        return value.boolValue() ? "true" : "false";
    if (value.isNumeric())
        return std::to_string (value.doubleValue());
    return "null";
}

/** A parameter's gesture and values, as "begin", "value <v>", "end". */
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    // Listens from construction to destruction, so create it after the setup writes to keep them
    // out of the log. The parameter is held by reference and must outlive the log.
    explicit ParameterLog (juce::AudioProcessorParameter& parameterToWatch) : parameter (parameterToWatch)
    {
        parameter.addListener (this);
    }
    ~ParameterLog() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override
    {
        // The number goes into values and only the word into entries, which lets a test compare
        // the sequence exactly and check the numbers apart from it.
        entries.push_back ("value");
        values.push_back (value);
    }
    void parameterGestureChanged (int, bool starting) override { entries.push_back (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    std::vector<std::string> entries;
    std::vector<float> values;
};

/** Counts the change messages of a broadcaster. */
struct ChangeCounter : juce::ChangeListener
{
    // Counts only messages delivered while it exists. The broadcaster must outlive it, because the
    // destructor unregisters from the same reference.
    explicit ChangeCounter (juce::ChangeBroadcaster& source) : broadcaster (source)
    {
        broadcaster.addChangeListener (this);
    }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

/** The metadata actions of the undo history since its reset, as "key=value". */
std::vector<std::string> metadataWrites (TessivarAudioProcessor& p)
{
    // Keeps the order of the history and skips other action types, so a locked pick of model 2 in
    // the first slot gives "InternalCabinetA=Cab 3" followed by "InternalCabinetA2=Cab 3". An
    // empty result means that no metadata write was recorded since the reset.
    std::vector<std::string> writes;
    auto& history = p.getUndoRedoHandler();
    for (int i = 0; i < history.getNumActions(); ++i)
    {
        const auto& action = history.getAction (i);
        if (action.getType().isString() && action.getType().stringValue() == Vantor::String ("Metadata"))
            writes.push_back (describe (action.getParameterIdentifier()) + "=" +
                              describe (action.getParameterNewValue()));
    }
    return writes;
}

/** Whether the undo history holds a parameter action before its first metadata action. */
bool parameterRecordedFirst (TessivarAudioProcessor& p, int index)
{
    auto& history = p.getUndoRedoHandler();
    // The size check comes first so that an empty history gives false and action 0 is not read.
    // Only that first action is examined, so the history must have been reset just before the
    // pick.
    return history.getNumActions() > 0 &&
           history.getAction (0).getType().stringValue() == Vantor::String ("Parameter") &&
           history.getAction (0).getParameterIdentifier().intValue() == index;
}

/** Counts the mouse-ups anywhere in a component, so that a test knows its real clicks have arrived. */
struct ClickCounter : juce::MouseListener
{
    explicit ClickCounter (juce::Component& componentToWatch) : component (componentToWatch)
    {
        // The true argument also reports events of nested children; without it, clicks that land
        // on a list row or a label would not be counted.
        component.addMouseListener (this, true);
    }
    ~ClickCounter() override { component.removeMouseListener (this); }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }

    juce::Component& component;
    // Runs on for the whole life of the counter, so tests wait for a running total and not for the
    // clicks of one step.
    int ups = 0;
};

// Counts modal components in the whole process. With the selector open it is 1, and the combo box
// popup on top of it raises it above 1.
int modalCount()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

struct ModelSelectorTest : EditorTest
{
    // A failed ASSERT leaves a test early, perhaps with the selector or a popup still modal. This
    // runs before the base class is destroyed, so the modal state ends while the editor can still
    // be reached. Some tests also end with the selector open and rely on it.
    ~ModelSelectorTest() override
    {
        if (editor != nullptr)
            for (auto* selector : { &editor->ampAView.modelSelector, &editor->ampBView.modelSelector })
                if (selector->isCurrentlyModal (false))
                    selector->exitModalState (0);
        juce::PopupMenu::dismissAllActiveMenus();
    }

    /** The selector's pick through its refilled combo box, delivered as the popup delivers it. */
    static void pick (ModelSelectorComponent& selector, int model)
    {
        // The refill must come first: it supplies the items with ids from 1000 and leaves none
        // selected. Without that cleared selection, picking the model already in use would be no
        // change to the combo box and would send no notification.
        selector.comboBox.clickCallback();
        // The notification is asynchronous, so nothing has been applied on return and the caller
        // has to pump messages before checking results.
        selector.comboBox.setSelectedId (1000 + model, juce::sendNotificationAsync);
    }

    /** Puts the slot's lock key straight into the current program, any type. */
    void plantLock (const char* key, const Vantor::Variant& value)
    {
        // Bypasses the processor's own setMetadataValue, so the stored value changes without going
        // through that call. It needs a current program, since findCurrentProgram gives null for a
        // bank without programs.
        processor.findCurrentProgram()->setMetadataValue (key, value);
    }
};

TEST (ModelSelector, NamesToModels)
{
    using Brannoch::Model::Amplifier;
    // Case is ignored but the rest must match exactly: "aMP 4" gives 3, while " Amp 4" and "Amp 4
    // " with their extra space give 0. Unknown and empty names also give 0, the same result as
    // "Amp 1", so a caller cannot tell them apart.
    const struct
    {
        const char* name;
        int model;
    } rows[] = { { "Amp 1", 0 }, { "Amp 2", 1 }, { "Amp 3", 2 }, { "aMP 4", 3 },  { "AMP 5", 4 }, { "amp 6", 5 },
                 { "", 0 },      { "Amp 7", 0 }, { "Amp", 0 },   { " Amp 4", 0 }, { "Amp 4 ", 0 } };
    for (const auto& row : rows)
        EXPECT_EQ (Amplifier::fromName (row.name), row.model) << '"' << row.name << '"';
}

TEST_F (ModelSelectorTest, EveryModelInBothSlotsLockedAndUnlocked)
{
    auto& e = makeEditor (false);
    // One row per slot, so both run through the same checks. The lambdas capture nothing, which
    // lets them convert to plain function pointers and take the editor as an argument.
    const struct
    {
        ModelSelectorComponent* selector;
        void (*open) (TessivarAudioProcessorEditor&);
        int (*layouts) (TessivarAudioProcessorEditor&);
        int parameter;
        const char* lock;
        const char* first;
        const char* second;
    } slots[] = {
        { &e.ampAView.modelSelector, [] (TessivarAudioProcessorEditor& ed) { ed.ampAView.openModelSelector(); },
          [] (TessivarAudioProcessorEditor& ed) { return ed.ampAView.getLayoutCount(); }, P::ampAModel,
          Metadata::AmpCabinetALocked, Metadata::InternalCabinetA, Metadata::InternalCabinetA2 },
        { &e.ampBView.modelSelector, [] (TessivarAudioProcessorEditor& ed) { ed.ampBView.openModelSelector(); },
          [] (TessivarAudioProcessorEditor& ed) { return ed.ampBView.getLayoutCount(); }, P::ampBModel,
          Metadata::AmpCabinetBLocked, Metadata::InternalCabinetB, Metadata::InternalCabinetB2 },
    };

    for (const auto& slot : slots)
    {
        ModelSelectorComponent& selector = *slot.selector;
        EXPECT_EQ (selector.getName(), "ModelSelectorView");
        EXPECT_FALSE (selector.isVisible());
        juce::AudioProcessorParameter& parameter = *processor.getParameters()[slot.parameter];
        // Both lock states with six models in two slots make 24 picks on one editor, so each round
        // has to set up its own start.
        for (const bool locked : { true, false })
        {
            for (int model = 0; model < 6; ++model)
            {
                // Start from another model with both keys at a cabinet no pick writes.
                parameter.setValueNotifyingHost (modelValues[(model + 3) % 6]);
                // The lock is off while the two cabinet keys are planted and gets its tested value
                // only afterwards.
                ASSERT_TRUE (processor.setMetadataValue (slot.lock, Vantor::Variant (false)).isOk());
                // If "Cab 6" is refused, the key is emptied instead. Either way it differs from
                // the "Cab 1" to "Cab 5" that a pick can write, so a write cannot go unnoticed.
                for (const char* key : { slot.first, slot.second })
                    ASSERT_TRUE (processor.setMetadataValue (key, Vantor::Variant (Vantor::String ("Cab 6"))).isOk() ||
                                 processor.setMetadataValue (key, Vantor::Variant()).isOk());
                // Read back, not assumed, because the key may hold "Cab 6" or nothing depending on
                // which write was accepted.
                const std::string before = describe (processor.getMetadataValue (slot.first));
                ASSERT_TRUE (processor.setMetadataValue (slot.lock, Vantor::Variant (locked)).isOk());
                // Has to be the last setup step; otherwise the lock and cabinet writes above would
                // be counted as the pick's own actions.
                processor.getUndoRedoHandler().resetHistory();

                ParameterLog log (parameter);
                ChangeCounter changes (selector);
                const int layouts = slot.layouts (e);
                slot.open (e);
                ASSERT_TRUE (selector.isVisible());
                ASSERT_TRUE (selector.isCurrentlyModal (false));
                pick (selector, model);
                ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; })) << model;
                // Gives a second change message time to arrive. Without this wait the later check
                // for exactly one message could pass too early.
                pump (20);

                const std::string where = std::string (slot.lock) + (locked ? " locked, model " : " unlocked, model ") +
                                          std::to_string (model);
                EXPECT_EQ (parameter.getValue(), modelValues[model]) << where;
                EXPECT_EQ (processor.getStoredParameterValue (slot.parameter), modelValues[model]) << where;
                // The exact sequence matters: one value inside one gesture, so a host sees a
                // single complete edit.
                EXPECT_EQ (log.entries, (std::vector<std::string>{ "begin", "value", "end" })) << where;
                ASSERT_EQ (log.values.size(), 1u);
                EXPECT_EQ (log.values[0], modelValues[model]) << where;
                // The model change has to precede the cabinet writes in the history, with action 0
                // naming this slot's parameter.
                EXPECT_TRUE (parameterRecordedFirst (processor, slot.parameter)) << where;
                const std::string cabinet = modelCabinets[model];
                // Under the lock both keys get the same cabinet, first key before second. For
                // model 5 that is "Cab 1" twice.
                if (locked)
                    EXPECT_EQ (metadataWrites (processor),
                               (std::vector<std::string>{ std::string (slot.first) + "=" + cabinet,
                                                          std::string (slot.second) + "=" + cabinet }))
                        << where;
                else
                {
                    // The empty list covers both keys; the value check after it reads the first
                    // key only.
                    EXPECT_TRUE (metadataWrites (processor).empty()) << where;
                    EXPECT_EQ (describe (processor.getMetadataValue (slot.first)), before) << where;
                }
                EXPECT_FALSE (selector.isVisible()) << where;
                EXPECT_FALSE (selector.isCurrentlyModal (false)) << where;
                EXPECT_EQ (changes.count, 1) << where;
                // Opening and closing together cost exactly one layout of the amp view, whichever
                // way the lock is set.
                EXPECT_EQ (slot.layouts (e), layouts + 1) << where;
            }
        }
    }
}

TEST_F (ModelSelectorTest, TheModelInUseRunsTheWholeChoiceAgain)
{
    auto& e = makeEditor (false);
    auto& selector = e.ampAView.modelSelector;
    juce::AudioProcessorParameter& parameter = *processor.getParameters()[P::ampAModel];
    // Model 2 is set before the pick of model 2, so the value cannot change and the cabinet writes
    // must come from the choice itself.
    parameter.setValueNotifyingHost (modelValues[2]);
    ASSERT_TRUE (processor.setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (true)).isOk());
    processor.getUndoRedoHandler().resetHistory();

    ParameterLog log (parameter);
    ChangeCounter changes (selector);
    e.ampAView.openModelSelector();
    pick (selector, 2);
    ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
    // Only the two ends of the gesture are checked, which leaves open whether writing an equal
    // value is reported in between.
    EXPECT_EQ (log.entries.front(), "begin");
    EXPECT_EQ (log.entries.back(), "end");
    EXPECT_EQ (parameter.getValue(), modelValues[2]);
    EXPECT_EQ (metadataWrites (processor),
               (std::vector<std::string>{ "InternalCabinetA=Cab 3", "InternalCabinetA2=Cab 3" }));
    EXPECT_FALSE (selector.isVisible());
}

TEST_F (ModelSelectorTest, LockKeysThatAreNotABooleanTrueDoNotLock)
{
    auto& e = makeEditor (false);
    auto& selector = e.ampAView.modelSelector;
    juce::AudioProcessorParameter& parameter = *processor.getParameters()[P::ampAModel];
    // A number, a non-empty string and an empty value: none of them is a boolean, so none may
    // count as locked.
    const Vantor::Variant values[] = { Vantor::Variant (1), Vantor::Variant (Vantor::String ("yes")),
                                       Vantor::Variant() };
    int model = 0;
    for (const Vantor::Variant& lock : values)
    {
        // A real lock is needed first, so that the simulator follows the model to "Cab 5" and each
        // round starts from a known cabinet.
        ASSERT_TRUE (processor.setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (true)).isOk());
        parameter.setValueNotifyingHost (modelValues[4]); // under the lock: "Cab 5" on the simulator
        ASSERT_EQ (describe (processor.cabSimA.getMetadataValue ("InternalCabinet")), "Cab 5");
        for (const char* key : { Metadata::InternalCabinetA, Metadata::InternalCabinetA2 })
            ASSERT_TRUE (processor.setMetadataValue (key, Vantor::Variant (Vantor::String ("Cab 5"))).isOk());
        // Replaces the lock only after the simulator has followed. Planted earlier, the odd value
        // would keep the simulator from reaching "Cab 5".
        plantLock (Metadata::AmpCabinetALocked, lock);
        processor.getUndoRedoHandler().resetHistory();

        ChangeCounter changes (selector);
        e.ampAView.openModelSelector();
        // The rounds pick models 1, 2 and 3, whose cabinets are "Cab 2", "Cab 3" and "Cab 4". None
        // is "Cab 5", so a cabinet that wrongly followed would show.
        pick (selector, ++model);
        ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; })) << describe (lock);
        EXPECT_EQ (parameter.getValue(), modelValues[model]) << describe (lock);
        EXPECT_TRUE (metadataWrites (processor).empty()) << describe (lock);
        EXPECT_EQ (describe (processor.getMetadataValue (Metadata::InternalCabinetA)), "Cab 5") << describe (lock);
        EXPECT_EQ (describe (processor.getMetadataValue (Metadata::InternalCabinetA2)), "Cab 5") << describe (lock);
        // Nor does the chain follow.
        EXPECT_EQ (describe (processor.cabSimA.getMetadataValue ("InternalCabinet")), "Cab 5") << describe (lock);
        EXPECT_EQ (describe (processor.cabSimA.getMetadataValue ("InternalCabinet2")), "Cab 5") << describe (lock);
    }
}

TEST_F (ModelSelectorTest, ABankWithoutProgramsTakesThePickAndWritesNoKeys)
{
    editor_test::BankListGuard guard (processor);
    auto& e = makeEditor (false);
    auto& selector = e.ampAView.modelSelector;
    Vantor::ProgramBank empty ("Empty", &processor.getProperties());
    // Removes from the front until nothing is left, which works whatever number of programs a new
    // bank starts with.
    while (empty.size() > 0)
        empty.removeProgram (0);
    processor.getProgramBanks().addProgramBank (empty, true);
    // These two checks prove the precondition: the empty bank is the default one and there is no
    // current program to hold metadata.
    ASSERT_FALSE (processor.getProgramBanks().getDefaultProgramBank().hasDefaultProgram());
    ASSERT_EQ (processor.findCurrentProgram(), nullptr);
    processor.getUndoRedoHandler().resetHistory();

    ChangeCounter changes (selector);
    e.ampAView.openModelSelector();
    pick (selector, 4);
    ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
    // The parameter does not depend on a program, so the pick still takes effect and the selector
    // closes, while the cabinet step has nowhere to write.
    EXPECT_EQ (processor.getParameters()[P::ampAModel]->getValue(), modelValues[4]);
    EXPECT_EQ (processor.getStoredParameterValue (P::ampAModel), modelValues[4]);
    EXPECT_TRUE (metadataWrites (processor).empty());
    EXPECT_FALSE (selector.isVisible());
}

TEST_F (ModelSelectorTest, ClosingWithoutAChangeAndKeysThatPassOn)
{
    auto& e = makeEditor (false);
    auto& selector = e.ampAView.modelSelector;
    const float before = processor.getParameters()[P::ampAModel]->getValue();
    processor.getUndoRedoHandler().resetHistory();

    // The list's empty background (JUCE's path from a click on the list itself), then Escape and a click elsewhere.
    const std::function<void()> closers[] = {
        [&]
        {
            const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
            const auto now = juce::Time::getCurrentTime();
            // The list is passed as both the event component and the originator, because JUCE's
            // ListBox treats a mouse-up as a background click only when it began on the list
            // itself.
            const juce::MouseEvent event (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &selector.modelList,
                                          &selector.modelList, now, {}, now, 1, false);
            selector.modelList.mouseUp (event);
        },
        [&] { EXPECT_TRUE (selector.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &selector.modelList)); },
        [&] { selector.inputAttemptWhenModal(); },
    };
    for (const auto& close : closers)
    {
        ChangeCounter changes (selector);
        const int layouts = e.ampAView.getLayoutCount();
        e.ampAView.openModelSelector();
        // Returning false leaves a key unconsumed, so JUCE can offer it to the next component up.
        // None of these three keys may close the selector either.
        EXPECT_FALSE (selector.keyPressed (juce::KeyPress ('a'), &selector.modelList));
        EXPECT_FALSE (selector.keyPressed (juce::KeyPress (juce::KeyPress::leftKey), &selector.modelList));
        EXPECT_FALSE (selector.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &selector.modelList));
        EXPECT_TRUE (selector.isVisible());
        close();
        ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
        pump (50);
        EXPECT_FALSE (selector.isVisible());
        EXPECT_FALSE (selector.isCurrentlyModal (false));
        EXPECT_EQ (changes.count, 1);
        // Dismissing costs the same single layout as picking a model.
        EXPECT_EQ (e.ampAView.getLayoutCount(), layouts + 1);
    }
    EXPECT_EQ (processor.getParameters()[P::ampAModel]->getValue(), before);
    // Covers the three ways of closing together: after all of them the history is still empty and
    // the parameter holds its first value.
    EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), 0);

    // Ids outside the six items change nothing.
    ChangeCounter changes (selector);
    e.ampAView.openModelSelector();
    selector.comboBox.clickCallback();
    // The refill leaves id 0, so the direct callback below it arrives with an id outside 1000 to
    // 1005.
    EXPECT_EQ (selector.comboBox.getSelectedId(), 0);
    selector.comboBoxChanged (&selector.comboBox);
    juce::ComboBox other;
    // A callback from a different combo box has to be ignored as well, leaving the selector open
    // and silent.
    selector.comboBoxChanged (&other);
    pump (50);
    EXPECT_TRUE (selector.isVisible());
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), 0);
}

TEST_F (ModelSelectorTest, LayoutAtThreeSizesAndTheMixerModeButton)
{
    auto& e = makeEditor (false);
    auto& selector = e.ampAView.modelSelector;
    // The button's visibility is refreshed in idle, so each check of it needs an idle call after
    // the selector opens or closes.
    e.idle (true);
    ASSERT_TRUE (e.mixerModeButton.isVisible());
    e.ampAView.openModelSelector();
    e.idle (true);
    EXPECT_FALSE (e.mixerModeButton.isVisible());

    ASSERT_EQ (e.getWidth(), 1200);
    // Positions scale with the editor width. The list's 50, 3, 1500, 615 at width 1600 becomes
    // 37.5, 2.25, 1125, 461.25 at 1200, expected here as 38, 2, 1125, 461.
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (0, 97, 1200, 630));
    EXPECT_EQ (selector.comboBox.getBounds(), juce::Rectangle<int> (450, 26, 300, 24));
    EXPECT_EQ (selector.modelList.getBounds(), juce::Rectangle<int> (38, 2, 1125, 461));
    EXPECT_EQ (selector.modelList.getRowHeight(), 107);
    EXPECT_EQ (selector.modelList.getHeader().getNumColumns (false), 1);
    EXPECT_EQ (selector.modelList.getHeader().getColumnWidth (1), 1200);
    EXPECT_EQ (selector.modelList.getHeader().getColumnName (1), "Column0");
    EXPECT_EQ (selector.modelList.getHeaderHeight(), 0);
    // Six model rows plus the disclaimer, which is therefore row 6.
    EXPECT_EQ (selector.modelList.getNumRows(), 7);
    EXPECT_FALSE (selector.comboBox.isVisible());
    // The single column is 1200 wide and the list only 1125, yet no horizontal scroll bar may
    // appear.
    EXPECT_FALSE (selector.modelList.getViewport()->getHorizontalScrollBar().isVisible());

    // Resizing happens with the selector still open, so it must follow the editor without being
    // opened again.
    e.setSize (800, 450);
    EXPECT_EQ (selector.getWidth(), 800);
    EXPECT_EQ (selector.modelList.getRowHeight(), 71);
    EXPECT_EQ (selector.modelList.getHeader().getColumnWidth (1), 800);

    e.setSize (1600, 900);
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (0, 130, 1600, 840));
    EXPECT_EQ (selector.modelList.getRowHeight(), 143);
    EXPECT_EQ (selector.modelList.getBounds(), juce::Rectangle<int> (50, 3, 1500, 615));

    selector.inputAttemptWhenModal();
    e.idle (true);
    EXPECT_TRUE (e.mixerModeButton.isVisible());
}

TEST_F (ModelSelectorTest, DisclaimerRowAtTwoWidths)
{
    auto& e = makeEditor (false);
    ModelSelectorTableDisclaimerItem row (e.ampAView.modelSelector.modelList, 6, 1);
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 1500, 152));
    EXPECT_EQ (row.headingLabel.getBounds(), juce::Rectangle<int> (8, 18, 1484, 36));
    EXPECT_EQ (row.bodyLabel.getBounds(), juce::Rectangle<int> (8, 66, 1484, 92));
    EXPECT_FLOAT_EQ (row.headingLabel.getFont().getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (row.bodyLabel.getFont().getHeight(), 18.0f);
    EXPECT_EQ (row.headingLabel.getText(), "Disclaimer:");
    EXPECT_EQ (
        row.bodyLabel.getText(),
        "All names of amps, pedals, cabinets, microphones, and other gear and/or accessory brands are trademarks "
        "owned by their respective manufacturers and are in no way affiliated with Zarn Tones.\nProduct names "
        "are simply used for the purpose of identifying the hardware that was used as reference when creating "
        "the digital models.");
    // In JUCE's flags 17 is left (1) plus bottom (16), and the body's 9 is left (1) plus top (8),
    // so the two texts sit towards each other.
    EXPECT_EQ (row.headingLabel.getJustificationType().getFlags(), 17);
    EXPECT_EQ (row.bodyLabel.getJustificationType().getFlags(), 9);
    for (juce::Label* label : { &row.headingLabel, &row.bodyLabel })
    {
        // Both start as true so that the call has to clear them. Labels that let clicks through
        // leave the row itself to receive them.
        bool self = true, children = true;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
        EXPECT_EQ (label->findColour (0x1000281), RigloftLookAndFeel::getThemeTextColour());
    }

    // Twice the size in both directions. The heading's centre moves from (750, 36) to (1500, 72),
    // the body's from (750, 112) to (1500, 224), and the fonts grow from 18 to 36.
    row.setSize (3000, 304);
    EXPECT_EQ (row.headingLabel.getBounds().getCentre(), juce::Point<int> (1500, 72));
    EXPECT_EQ (row.bodyLabel.getBounds().getCentre(), juce::Point<int> (1500, 224));
    EXPECT_FLOAT_EQ (row.headingLabel.getFont().getHeight(), 36.0f);
    EXPECT_FLOAT_EQ (row.bodyLabel.getFont().getHeight(), 36.0f);
    EXPECT_TRUE (row.headingLabel.getFont().isBold());
    EXPECT_FALSE (row.bodyLabel.getFont().isBold());
    EXPECT_EQ (row.headingLabel.getFont().getTypefaceName(),
               RigloftLookAndFeel::Fonts::getDefaultFontBold()->getName());
    EXPECT_EQ (row.bodyLabel.getFont().getTypefaceName(), RigloftLookAndFeel::Fonts::getDefaultFont()->getName());

    // The body from its top-left: its first sentence's text on the first line, the second lower, to the left edge.
    row.setSize (1500, 152);
    const juce::Image picture = tessivar::test::snapshot (row, "row");
    const juce::Colour white = RigloftLookAndFeel::getThemeTextColour();
    const auto heading =
        tessivar::test::boundingBoxOf (picture.getClippedImage (row.headingLabel.getBounds()), white, 60);
    const auto body = tessivar::test::boundingBoxOf (picture.getClippedImage (row.bodyLabel.getBounds()), white, 60);
    EXPECT_FALSE (heading.isEmpty());
    ASSERT_FALSE (body.isEmpty());
    // The box is measured inside the clipped label image, so 0, 0 is the label's own corner.
    EXPECT_LT (body.getX(), 12);
    EXPECT_LT (body.getY(), 12);
    // With a font height of 18, one line stays below 27 and only a second line takes the box past
    // it.
    EXPECT_GT (body.getHeight(), 27) << "two lines";
    // The heading's box is 36 high, so its lowest text pixel must lie below 24. A line of height
    // 18 placed at the top would end above that.
    EXPECT_GT (heading.getBottom(), 36 - 12) << "the heading sits at the bottom of its box";
}

TEST_F (ModelSelectorTest, RealClicksOnTheListAndTheDisclaimer)
{
    auto& e = makeEditor (true);
    auto& selector = e.ampAView.modelSelector;
    const unsigned long window = host->getWindowId();
    ClickCounter clicks (e);
    ASSERT_TRUE (input::click (window, 610, 420));
    // Waits for the click to arrive and for the process to be in front, so that the input after it
    // meets an active window.
    ASSERT_TRUE (pumpUntil ([&] { return clicks.ups == 1 && juce::Process::isForegroundProcess(); }));
    ASSERT_TRUE (processor.setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (true)).isOk());
    processor.getParameters()[P::ampAModel]->setValueNotifyingHost (modelValues[3]);
    processor.getUndoRedoHandler().resetHistory();

    // The disclaimer row, scrolled into view: a click changes nothing and the selector stays.
    {
        ChangeCounter changes (selector);
        e.ampAView.openModelSelector();
        selector.modelList.scrollToEnsureRowIsOnscreen (6);
        // A list keeps components only for rows near the visible part, so row 6 has none until the
        // scroll has taken effect.
        ASSERT_TRUE (pumpUntil ([&] { return selector.modelList.getComponentForRowNumber (6) != nullptr; }));
        // Converts the row's area to editor coordinates, which is what the clicks are given in.
        const auto rowArea = e.getLocalArea (selector.modelList.getComponentForRowNumber (6),
                                             selector.modelList.getComponentForRowNumber (6)->getLocalBounds());
        host->flush();
        tessivar::test::snapshot (e, "disclaimer");
        ASSERT_TRUE (input::click (window, rowArea.getX() + 40, rowArea.getY() + 30));
        ASSERT_TRUE (input::click (window, rowArea.getCentreX(), rowArea.getCentreY()));
        // One earlier click plus these two. Without waiting for the total, the checks that nothing
        // changed could pass before the clicks arrived.
        ASSERT_TRUE (pumpUntil ([&] { return clicks.ups == 3; }));
        pump (50);
        EXPECT_TRUE (selector.isVisible());
        EXPECT_EQ (changes.count, 0);
        EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), 0);
    }

    // The first model row: "Amp 1" applied, cabinets followed, closed once.
    {
        ChangeCounter changes (selector);
        // The selector is still open from the block above, so it is only scrolled back and not
        // opened again.
        selector.modelList.scrollToEnsureRowIsOnscreen (0);
        pump (50);
        // The true argument makes the cell position relative to the list as currently scrolled,
        // not to its full content.
        const auto first = e.getLocalArea (&selector.modelList, selector.modelList.getCellPosition (1, 0, true));
        ASSERT_TRUE (input::click (window, first.getCentreX(), first.getCentreY()));
        ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
        pump (50);
        EXPECT_EQ (changes.count, 1);
        EXPECT_FALSE (selector.isVisible());
        EXPECT_EQ (processor.getParameters()[P::ampAModel]->getValue(), modelValues[0]);
        EXPECT_EQ (metadataWrites (processor),
                   (std::vector<std::string>{ "InternalCabinetA=Cab 1", "InternalCabinetA2=Cab 1" }));
    }

    // A click outside the open selector (the header) closes it unchanged.
    {
        processor.getUndoRedoHandler().resetHistory();
        ChangeCounter changes (selector);
        e.ampAView.openModelSelector();
        // At the 1200 width of the layout test the selector begins at y 97, so y 60 falls above
        // it.
        ASSERT_TRUE (input::click (window, 600, 60));
        ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
        EXPECT_FALSE (selector.isVisible());
        EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), 0);
        EXPECT_EQ (processor.getParameters()[P::ampAModel]->getValue(), modelValues[0]);
    }
}

TEST_F (ModelSelectorTest, RealKeysOpenThePopupPickAndClose)
{
    auto& e = makeEditor (true);
    auto& selector = e.ampAView.modelSelector;
    const unsigned long window = host->getWindowId();
    ClickCounter clicks (e);
    ASSERT_TRUE (input::click (window, 590, 430));
    ASSERT_TRUE (pumpUntil ([&] { return clicks.ups == 1 && juce::Process::isForegroundProcess(); }));
    ASSERT_TRUE (processor.setMetadataValue (Metadata::AmpCabinetALocked, Vantor::Variant (false)).isOk());
    processor.getParameters()[P::ampAModel]->setValueNotifyingHost (modelValues[0]);

    ChangeCounter changes (selector);
    e.ampAView.openModelSelector();
    // Real keys go to the focused component, so sending one before the list has focus would lose
    // it.
    ASSERT_TRUE (pumpUntil ([&] { return selector.modelList.hasKeyboardFocus (true); }));

    // The right arrow climbs from the list to the selector and opens the six items, as often as it is pressed;
    // Escape in the popup closes only the popup.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (input::key ("Right"));
        // The selector alone accounts for one modal component, so more than one means that the
        // popup is up.
        ASSERT_TRUE (pumpUntil ([] { return modalCount() > 1 && juce::Process::isForegroundProcess(); })) << round;
        ASSERT_EQ (selector.comboBox.getNumItems(), 6);
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ (selector.comboBox.getItemText (i), "Amp " + juce::String (i + 1));
            EXPECT_EQ (selector.comboBox.getItemId (i), 1000 + i);
        }
        if (round == 0)
        {
            pump (100);
            // Index 0 is the front-most modal component, here the popup and not the selector.
            auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
            ASSERT_NE (menu, nullptr);
            // The popup has its own native window, so a snapshot of the editor would not contain
            // it and the window has to be captured by its handle.
            EXPECT_TRUE (tessivar::test::screenshotWindow (
                             (unsigned long)(juce::pointer_sized_int)menu->getWindowHandle(), "popup")
                             .isValid());
        }
        ASSERT_TRUE (input::key ("Escape"));
        // Waits for exactly one: the popup is gone and the selector is still modal. Zero would
        // mean that Escape had closed both.
        ASSERT_TRUE (pumpUntil ([] { return modalCount() == 1; }));
        pump (50);
        EXPECT_TRUE (selector.isVisible());
        EXPECT_EQ (changes.count, 0);
    }

    // A pick with the keys in the popup: the fourth item.
    ASSERT_TRUE (pumpUntil ([&] { return selector.modelList.hasKeyboardFocus (true); }));
    ASSERT_TRUE (input::key ("Right"));
    ASSERT_TRUE (pumpUntil ([] { return modalCount() > 1; }));
    pump (100);
    // No item is highlighted when the popup opens, so the first Down reaches "Amp 1" and the
    // fourth "Amp 4", which is model 3.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (input::key ("Down"));
    ASSERT_TRUE (input::key ("Return"));
    ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
    EXPECT_EQ (processor.getParameters()[P::ampAModel]->getValue(), modelValues[3]);
    EXPECT_FALSE (selector.isVisible());

    // Escape on the open selector closes it unchanged.
    e.ampAView.openModelSelector();
    ASSERT_TRUE (pumpUntil ([&] { return selector.modelList.hasKeyboardFocus (true); }));
    ASSERT_TRUE (input::key ("Escape"));
    // The counter already stands at 1 from the pick, so this waits for a second message.
    ASSERT_TRUE (pumpUntil ([&] { return changes.count > 1; }));
    EXPECT_FALSE (selector.isVisible());
    EXPECT_EQ (processor.getParameters()[P::ampAModel]->getValue(), modelValues[3]);
}

TEST_F (ModelSelectorTest, CheckerSnapshotOfTheOpenSelector)
{
    auto& e = makeEditor (false);
    auto& selector = e.ampAView.modelSelector;
    e.ampAView.openModelSelector();
    e.idle (true);
    const juce::Colour background (23, 24, 25);
    // Pins the theme colour to fixed numbers, so that a changed theme fails here and not as a
    // puzzling pixel mismatch below.
    ASSERT_EQ (RigloftLookAndFeel::getThemeBackgroundColour(), background);

    const juce::Image top = tessivar::test::snapshot (e, "open");
    const juce::Rectangle<int> area = selector.getBounds();
    // These points lie inside the selector but outside its list, which covers x 38 to 1163 and
    // ends at y 97 + 2 + 461 = 560. They show that the selector paints its own background over the
    // view beneath.
    for (const auto& point : { juce::Point<int> (2, 100), juce::Point<int> (1197, 100), juce::Point<int> (2, 672),
                               juce::Point<int> (1150, 660), juce::Point<int> (20, 400), juce::Point<int> (1180, 300) })
        EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (top, point.x, point.y), background, 2))
            << point.toString() << " " << tessivar::test::colourAt (top, point.x, point.y).toString();
    // The model names in white on the background.
    EXPECT_GT (tessivar::test::countPixels (top, juce::Colours::white, area.withTrimmedTop (2).withHeight (107), 40),
               50);

    selector.modelList.scrollToEnsureRowIsOnscreen (6);
    pump (50);
    const juce::Image bottom = tessivar::test::snapshot (e, "disclaimer");
    // The cast gives null if the cell is not on screen or holds another component, so the scroll
    // and the pump must come before it.
    auto* row = dynamic_cast<ModelSelectorTableDisclaimerItem*> (selector.modelList.getCellComponent (1, 6));
    ASSERT_NE (row, nullptr);
    for (juce::Label* label : { &row->headingLabel, &row->bodyLabel })
    {
        // Each label is counted in its own box, so a missing body cannot be hidden by a visible
        // heading.
        const auto box = e.getLocalArea (label, label->getLocalBounds());
        EXPECT_GT (tessivar::test::countPixels (bottom, juce::Colours::white, box, 8), 20) << box.toString();
    }
}

} // namespace ModelSelectorTestFile
