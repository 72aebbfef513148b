// The amp A and B views with the stand-in amp panels, on the shared processor.
#include "EditorTestSupport.h"

#include "graphics/AmpAViewComponent.h"
#include "graphics/AmpBViewComponent.h"
#include "graphics/amps/BaseAmpComponent.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace AmpViewsTestFile
{
using editor_test::EditorTest;
using P = TessivarAudioProcessor::Parameter;
using View = TessivarAudioProcessorEditor::View;
namespace input = tessivar::test::input;
using tessivar::test::colourAt;
using tessivar::test::coloursMatch;
using tessivar::test::countPixels;

/** The values the model selector writes for models 0 to 5. */
const float writtenModelValues[] = { 0.0833333358f, 0.25f, 0.416666687f, 0.583333373f, 0.75f, 0.916666687f };

/** The control words of each panel's locals, local 0 upward. */
const std::vector<juce::String> controlWords[6] = {
    { "Status", "Gain", "Bass", "Mids", "Treble", "Focus", "Resonance", "Presence", "Volume", "PT Type" },
    { "Status", "Gain", "Bass", "Mids", "Treble", "Focus", "Presence", "Volume", "PT Type" },
    { "Status", "Channel", "Ch2 Mode", "Ch2 Gain", "Ch2 Bass", "Ch2 Mids", "Ch2 Treble", "Ch2 Presence", "Ch2 Volume",
      "Ch3 Mode", "Ch3 Gain", "Ch3 Bass", "Ch3 Mids", "Ch3 Treble", "Ch3 Presence", "Ch3 Volume", "Master Volume",
      "PT Type" },
    { "Status", "Channel", "Ch2 Gain", "Ch2 Bass", "Ch2 Mids", "Ch2 Treble", "Ch2 Volume", "Ch3 Gain", "Ch3 Bass",
      "Ch3 Mids", "Ch3 Treble", "Ch3 Volume", "Deep", "Presence", "Master Volume", "PT Type" },
    { "Status", "Mode", "Gain", "Ultra Low", "Ultra High", "Bass", "Mids", "Midrange", "Treble", "Volume", "PT Type" },
    { "Status",         "Channel",    "Boost Status", "Boost Gain", "Boost Tone",   "Boost Volume",
      "Clean Mode",     "Clean Gain", "Clean Bass",   "Clean Mid",  "Clean Treble", "Clean Volume",
      "Lead Mode",      "Lead Gain",  "Lead Bass",    "Lead Mid",   "Lead Treble",  "Lead Volume",
      "Lead Mid Shift", "Master",     "Presence",     "Depth",      "Feedback" },
};

// Gives a panel by its zero-based model index. The index is not checked here, so callers keep to 0
// to 5; the binding test first asserts that the view holds six panels.
BaseAmpComponent& panel (BaseAmpViewComponent& view, int index)
{
    return *view.ampPanels[index];
}

// Folds the panels' visibility into one number: the index of the only visible panel, -1 when none
// is visible, and -2 when several are. With panels 1 and 3 visible, shown goes from -1 to 1 and
// then to -2, and further visible panels leave it at -2. Comparing the result with an index
// therefore also proves that the other panels are hidden.
int visiblePanel (BaseAmpViewComponent& view)
{
    int shown = -1;
    for (int i = 0; i < view.ampPanels.size(); ++i)
        if (view.ampPanels[i]->isVisible())
            shown = shown == -1 ? i : -2;
    return shown;
}

// Copies each panel's idle counter in panel order. The tests take one copy before an action and
// one after it, so the differences show which panels were idled and how often.
std::vector<int> idleCounts (BaseAmpViewComponent& view)
{
    std::vector<int> counts;
    for (auto* p : view.ampPanels)
        counts.push_back (p->getIdleCount());
    return counts;
}

/** An amp view that counts its layouts. */
template <typename ViewClass>
struct CountingView : ViewClass
{
    explicit CountingView (TessivarAudioProcessor& p) : ViewClass (p) {}
    // Takes the place of the view's own layout hook, so it must pass the call on; without that the
    // view under test would be counted but never laid out.
    void onResize() override
    {
        ++layouts;
        ViewClass::onResize();
    }
    int layouts = 0;
};

/** Counts the change messages of a broadcaster. */
struct ChangeCounter : juce::ChangeListener
{
    // Registers for as long as the counter lives. The broadcaster is held by reference and used
    // again in the destructor, so it has to outlive the counter.
    explicit ChangeCounter (juce::ChangeBroadcaster& source) : broadcaster (source)
    {
        broadcaster.addChangeListener (this);
    }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    // JUCE delivers change messages asynchronously and may merge several pending ones into one
    // callback, so a test should wait for this to rise above zero rather than expect one count for
    // each message sent.
    int count = 0;
};

// Fixture with one view of each slot on the same processor, besides any editor a test makes. The
// two views are members, so they exist before the test body starts and are destroyed only after
// the destructor's body has run.
struct AmpViews : EditorTest
{
    // Cleans up even when an assertion ended the test early. This body runs before viewA and viewB
    // are destroyed and before the base fixture is torn down, so the selectors it touches still
    // exist.
    ~AmpViews() override
    {
        // The setting is static and would otherwise carry over into later tests, where building an
        // amp view would throw.
        BaseAmpComponent::throwingPanelForTests = 0;
        // A selector left open would stay modal beyond its test. Passing false to isCurrentlyModal
        // also finds a selector that is modal but not the foremost modal component. The editor is
        // optional because some tests use only the fixture's own views.
        if (editor != nullptr)
            for (auto* selector : { &editor->ampAView.modelSelector, &editor->ampBView.modelSelector })
                if (selector->isCurrentlyModal (false))
                    selector->exitModalState (0);
        for (auto* selector : { &viewA.modelSelector, &viewB.modelSelector })
            if (selector->isCurrentlyModal (false))
                selector->exitModalState (0);
        juce::PopupMenu::dismissAllActiveMenus();
    }

    // Takes the normalised value from 0 to 1 and notifies the parameter's listeners, as a change
    // from the host side would.
    void setValue (int index, float value) { processor.getParameters()[index]->setValueNotifyingHost (value); }

    AmpAViewComponent viewA{ processor };
    AmpBViewComponent viewB{ processor };
};

// Checks the path from model parameter to visible panel and button text through idle, then the
// direct path through comboBoxChanged, which needs no idle pass.
TEST_F (AmpViews, ModelValuesSelectOnePanelAndItsName)
{
    for (BaseAmpViewComponent* view : std::initializer_list<BaseAmpViewComponent*>{ &viewA, &viewB })
    {
        // Before the first idle pass no panel shows and the button has no text.
        EXPECT_EQ (visiblePanel (*view), -1);
        EXPECT_EQ (view->ampNameButton.getButtonText(), "");

        // The expected panel is the value times six, rounded down and capped at 5. The written
        // values lie in the middle of each sixth, such as 0.25 * 6 = 1.5 for panel 1. The other
        // rows probe the edges: 0.5 gives exactly 3, 0.1666 gives 0.9996 and so still 0, 0.8334
        // gives 5.0004 and so 5, and 1.0 gives 6, which the cap brings back to 5.
        const struct
        {
            float value;
            int panel;
        } cases[] = { { writtenModelValues[0], 0 },
                      { writtenModelValues[1], 1 },
                      { writtenModelValues[2], 2 },
                      { writtenModelValues[3], 3 },
                      { writtenModelValues[4], 4 },
                      { writtenModelValues[5], 5 },
                      { 0.0f, 0 },
                      { 0.5f, 3 },
                      { 1.0f, 5 },
                      { 0.1666f, 0 },
                      { 0.8334f, 5 } };
        for (const auto& c : cases)
        {
            // Whatever showed before, exactly one panel shows after the pass.
            for (auto* p : view->ampPanels)
                p->setVisible (true);
            // Each view names its own parameter, so the same loop drives slot A and slot B without
            // one affecting the other.
            setValue (view->modelParameter, c.value);
            view->idle (true);
            EXPECT_EQ (visiblePanel (*view), c.panel) << c.value;
            EXPECT_EQ (view->ampNameButton.getButtonText(), "Amp " + juce::String (c.panel + 1)) << c.value;
        }
    }
    EXPECT_EQ (viewA.modelParameter, P::ampAModel);
    EXPECT_EQ (viewB.modelParameter, P::ampBModel);

    // A combo box's choice shows only that panel; no choice shows none.
    juce::ComboBox box;
    // Item ids start at 1 because JUCE reserves id 0 for no selection; index 2 below is therefore
    // the item with id 3.
    for (int i = 1; i <= 6; ++i)
        box.addItem ("Amp " + juce::String (i), i);
    // The box stays silent so that the explicit comboBoxChanged call is the only thing that can
    // change the view.
    box.setSelectedItemIndex (2, juce::dontSendNotification);
    viewA.comboBoxChanged (&box);
    EXPECT_EQ (visiblePanel (viewA), 2);
    box.setSelectedId (0, juce::dontSendNotification);
    viewA.comboBoxChanged (&box);
    EXPECT_EQ (visiblePanel (viewA), -1);
}

// Walks both slots' parameter blocks and checks every panel's binder in both directions against
// the processor's parameter IDs. The panels own 10, 9, 18, 16, 11 and 23 consecutive parameters,
// 87 for each slot, so slot A covers 38 to 124 and slot B covers 125 to 211.
TEST_F (AmpViews, PanelsAreBoundToTheSlotsParameterBlocks)
{
    const struct
    {
        BaseAmpViewComponent* view;
        const char* slot;
        int first;
    } slots[] = { { &viewA, "A", 38 }, { &viewB, "B", 125 } };
    for (const auto& slot : slots)
    {
        ASSERT_EQ (slot.view->ampPanels.size(), 6);
        // Runs on across the panels without being reset, so a gap, an overlap or a wrong count in
        // one panel shifts every later expectation. In slot A the panels start at 38, 48, 57, 75,
        // 91 and 102.
        int expected = slot.first;
        for (int i = 0; i < 6; ++i)
        {
            BaseAmpComponent& p = panel (*slot.view, i);
            EXPECT_EQ (p.getName(), "Amp" + juce::String (i + 1));
            EXPECT_EQ (p.getParentComponent(), slot.view);
            EXPECT_FALSE (p.isVisible());
            // A higher child index is drawn further in front in JUCE. This check and the one after
            // the panel loop fix the order as panels, then name button, then selector, so no panel
            // can cover the button and the open selector lies over both.
            EXPECT_LT (slot.view->getIndexOfChildComponent (&p),
                       slot.view->getIndexOfChildComponent (&slot.view->ampNameButton));
            const auto& bound = p.getBoundParameters();
            ASSERT_EQ (bound.size(), controlWords[i].size()) << slot.slot << i;
            for (size_t local = 0; local < bound.size(); ++local, ++expected)
            {
                // The panel's copy answers after the view's own binders have gone.
                EXPECT_EQ (bound[local], expected);
                EXPECT_EQ (p.getBinder().getForwardBinding ((int)local, -1), expected);
                EXPECT_EQ (p.getBinder().getReverseBinding (expected, -1), (int)local);
                auto* host = dynamic_cast<juce::HostedAudioProcessorParameter*> (processor.getParameters()[expected]);
                ASSERT_NE (host, nullptr);
                // The ID is put together from panel number, slot letter and control word. For
                // index 60, which is local 3 of the third panel in slot A, it is "Amp 3A Ch2
                // Gain". Inserting or reordering a control therefore has to be matched in
                // controlWords.
                EXPECT_EQ (host->getParameterID(),
                           "Amp " + juce::String (i + 1) + slot.slot + " " + controlWords[i][local])
                    << expected;
            }
        }
        EXPECT_EQ (expected, slot.first + 87);
        EXPECT_LT (slot.view->getIndexOfChildComponent (&slot.view->ampNameButton),
                   slot.view->getIndexOfChildComponent (&slot.view->modelSelector));
    }

    // Fixed indices written out by hand, independent of the running count above: the first and
    // last local of the blocks, and the last local of slot B's fifth panel, 178 + 10 = 188.
    EXPECT_EQ (panel (viewA, 0).getBinder().getForwardBinding (0, -1), 38);
    EXPECT_EQ (panel (viewA, 5).getBinder().getForwardBinding (22, -1), 124);
    EXPECT_EQ (panel (viewB, 0).getBinder().getForwardBinding (0, -1), 125);
    EXPECT_EQ (panel (viewB, 4).getBinder().getForwardBinding (10, -1), 188);
    EXPECT_EQ (panel (viewB, 5).getBinder().getForwardBinding (22, -1), 211);
    // The second panel has nine locals, 0 to 8, so local 9 is unbound and the lookup must return
    // the fallback. The value -7 cannot be mistaken for an index or for the -1 used elsewhere.
    for (BaseAmpViewComponent* view : std::initializer_list<BaseAmpViewComponent*>{ &viewA, &viewB })
        EXPECT_EQ (panel (*view, 1).getBinder().getForwardBinding (9, -7), -7);
    // 60 and 147 each reach one panel of one view.
    for (int parameter : { 60, 147 })
        for (BaseAmpViewComponent* view : std::initializer_list<BaseAmpViewComponent*>{ &viewA, &viewB })
            for (int i = 0; i < 6; ++i)
            {
                // True only for the third panel of the matching view: 60 belongs to view A and 147
                // to view B. The third panels start at 57 and 144, so both parameters are local 3.
                const bool owner = i == 2 && (view == &viewA) == (parameter == 60);
                EXPECT_EQ (panel (*view, i).getBinder().hasReverseBinding (parameter), owner) << parameter << " " << i;
                if (owner)
                {
                    EXPECT_EQ (panel (*view, i).getBinder().getReverseBinding (parameter), 3);
                }
            }
}

// Pins the pixel layout at 1200 wide and again after a resize to 1600. Sizes scale by three
// quarters, so the 140 x 28 button becomes 105 x 21 and the 840 high selector 630. Positions are
// written out for both widths because they do not all follow plain scaling: the panels start at y
// 1 in the smaller layout and at y 0 in the larger.
TEST_F (AmpViews, LayoutAtFullSizeAndInTheEditor)
{
    auto& e = makeEditor (false);
    for (BaseAmpViewComponent* view : std::initializer_list<BaseAmpViewComponent*>{ &e.ampAView, &e.ampBView })
    {
        // The panels keep their own 1600 x 900 until the editor places the view.
        ASSERT_EQ (e.getWidth(), 1200);
        EXPECT_EQ (view->ampNameButton.getBounds(), juce::Rectangle<int> (548, 114, 105, 21));
        EXPECT_EQ (view->modelSelector.getBounds(), juce::Rectangle<int> (0, 97, 1200, 630));
        for (auto* p : view->ampPanels)
            EXPECT_EQ (p->getBounds(), juce::Rectangle<int> (0, 1, 1200, 675)) << p->getName();
    }
    e.setSize (1600, 900);
    for (BaseAmpViewComponent* view : std::initializer_list<BaseAmpViewComponent*>{ &e.ampAView, &e.ampBView })
    {
        EXPECT_EQ (view->ampNameButton.getBounds(), juce::Rectangle<int> (730, 151, 140, 28));
        EXPECT_EQ (view->modelSelector.getBounds(), juce::Rectangle<int> (0, 130, 1600, 840));
        for (auto* p : view->ampPanels)
            EXPECT_EQ (p->getBounds(), juce::Rectangle<int> (0, 0, 1600, 900)) << p->getName();
    }
}

// Opens the selector through the name button and closes it in four ways in turn: Escape, an input
// attempt outside the modal component, a mouse release on the list and a choice in the combo box.
// Each round must leave the selector hidden and add exactly one layout.
TEST_F (AmpViews, SelectorOpensModalAndEachCloseLaysTheViewOutOnce)
{
    CountingView<AmpAViewComponent> view (processor);
    view.setSize (1200, 675);
    tessivar::test::DesktopHost host (view);
    auto& selector = view.modelSelector;

    // Every closer expects the selector to be open and modal already; the loop below reopens it
    // before each call.
    const std::function<void()> closers[] = {
        [&] { EXPECT_TRUE (selector.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &selector.modelList)); },
        [&] { selector.inputAttemptWhenModal(); },
        [&]
        {
            // The event is built by hand and given straight to the list, so this closer does not
            // depend on where the real pointer is.
            const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent event (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &selector.modelList,
                                          &selector.modelList, now, {}, now, 1, false);
            selector.modelList.mouseUp (event);
        },
        [&]
        {
            // The click callback runs before the choice is made, as it would for a user opening
            // the box. Id 1000 + 2 stands for model index 2, which the parameter check after the
            // loop confirms. The notification is asynchronous, so the result arrives only while
            // the loop below pumps messages.
            selector.comboBox.clickCallback();
            selector.comboBox.setSelectedId (1000 + 2, juce::sendNotificationAsync);
        },
    };
    for (const auto& close : closers)
    {
        ChangeCounter changes (selector);
        view.ampNameButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return selector.isCurrentlyModal (false); }));
        EXPECT_TRUE (selector.isVisible());
        ASSERT_TRUE (pumpUntil ([&] { return selector.hasKeyboardFocus (true); }));
        // Read once the selector is open and focused, so that layouts caused by opening it are not
        // charged to the close.
        const int layouts = view.layouts;
        close();
        ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
        // Keeps pumping after the first change message so that a second, late layout would still
        // be counted and fail the exact comparison.
        pump (50);
        EXPECT_FALSE (selector.isVisible());
        EXPECT_EQ (view.layouts, layouts + 1);
    }
    // The combo box closer runs last, so its choice is the value left in the parameter. Reordering
    // the closers could change what has to be expected here.
    EXPECT_EQ (processor.getParameters()[P::ampAModel]->getValue(), writtenModelValues[2]);

    // A change message from another broadcaster changes nothing.
    juce::ChangeBroadcaster other;
    const int layouts = view.layouts;
    view.changeListenerCallback (&other);
    EXPECT_EQ (view.layouts, layouts);
}

// Uses the panels' idle counters to show which panels are polled: none while the amp view is
// hidden, and only those involved in a model change while it shows.
TEST_F (AmpViews, PollingFollowsTheModelOnlyWhileShowing)
{
    auto& e = makeEditor (true);
    // With the editor's timer stopped, only the explicit idle calls advance the counters, which
    // makes the exact differences below repeatable.
    e.stopTimer();
    setValue (P::ampAModel, writtenModelValues[0]);
    e.setActiveView (View::AmpA);
    e.idle (true);
    ASSERT_EQ (visiblePanel (e.ampAView), 0);

    // While another view is active the amp view polls nothing.
    e.setActiveView (View::Stomps);
    const std::vector<int> before = idleCounts (e.ampAView);
    setValue (P::ampAModel, writtenModelValues[4]);
    for (int i = 0; i < 5; ++i)
        e.idle (true);
    EXPECT_EQ (idleCounts (e.ampAView), before);
    EXPECT_EQ (visiblePanel (e.ampAView), 0);
    EXPECT_EQ (e.ampAView.ampNameButton.getButtonText(), "Amp 1");

    // Showing it brings panel and name up to date at once.
    e.setActiveView (View::AmpA);
    // There is no idle call between switching the view and this check, so setActiveView itself has
    // to bring the panel and the name up to date.
    EXPECT_EQ (visiblePanel (e.ampAView), 4);
    EXPECT_EQ (e.ampAView.ampNameButton.getButtonText(), "Amp 5");

    // A model change: the old panel idles once more, the new one as it becomes visible.
    std::vector<int> counts = idleCounts (e.ampAView);
    e.idle (true);
    EXPECT_EQ (idleCounts (e.ampAView)[4], counts[4] + 1);
    // A fresh copy just before the model change, so that each difference below belongs to a single
    // editor pass. Panels 4 and 1 both gain one count in it, and the remaining four gain none.
    counts = idleCounts (e.ampAView);
    setValue (P::ampAModel, writtenModelValues[1]);
    e.idle (true);
    std::vector<int> after = idleCounts (e.ampAView);
    EXPECT_EQ (after[4], counts[4] + 1);
    EXPECT_EQ (after[1], counts[1] + 1);
    EXPECT_FALSE (panel (e.ampAView, 4).isVisible());
    EXPECT_TRUE (panel (e.ampAView, 1).isVisible());
    for (int i : { 0, 2, 3, 5 })
        EXPECT_EQ (after[(size_t)i], counts[(size_t)i]) << i;

    // A hidden view idled by its owner does nothing.
    e.setActiveView (View::Stomps);
    counts = idleCounts (e.ampAView);
    e.ampAView.idle (false);
    EXPECT_EQ (idleCounts (e.ampAView), counts);
}

// Reads the order of destruction from a log shared by all panels, in which they are numbered from
// 1. The log is cleared before each step so that earlier panels do not show up in it; the
// fixture's own views live on until after the test and add nothing.
TEST_F (AmpViews, DestructionDeletesTheSixPanelsLastFirstAndAThrowingPanelLeaksNothing)
{
    auto& destroyed = BaseAmpComponent::destroyedPanelsForTests();
    destroyed.clear();
    {
        AmpBViewComponent view (processor);
    }
    EXPECT_EQ (destroyed, (std::vector<int>{ 6, 5, 4, 3, 2, 1 }));

    // Makes the view's constructor fail at each panel in turn. Only panels already completed may
    // appear in the log, last first: a throw at panel 3 gives 2, 1, and a throw at panel 1 gives
    // an empty list. The throwing panel is absent because C++ does not run the destructor of an
    // object whose constructor threw.
    for (int throwing = 1; throwing <= 6; ++throwing)
    {
        destroyed.clear();
        BaseAmpComponent::throwingPanelForTests = throwing;
        EXPECT_THROW (AmpAViewComponent view (processor), std::runtime_error) << throwing;
        std::vector<int> expected;
        for (int n = throwing - 1; n >= 1; --n)
            expected.push_back (n);
        EXPECT_EQ (destroyed, expected) << throwing;
    }
    BaseAmpComponent::throwingPanelForTests = 0;
}

/** The editor at 1200 x 675 on one amp view: the panels' colours, the button, a real click that opens the selector with
    the list's checker rows, and Escape. */
void checkViewSnapshots (AmpViews& test, TessivarAudioProcessorEditor& e, BaseAmpViewComponent& view,
                         View::Value active, int modelParameter)
{
    // Names the saved pictures after the view, or after the model parameter's index when the view
    // has no name; that index differs between the two slots.
    const std::string prefix =
        view.getName().isNotEmpty() ? view.getName().toStdString() : std::to_string (modelParameter);
    e.setActiveView (active);
    test.setValue (modelParameter, writtenModelValues[0]);
    e.idle (true);
    ASSERT_TRUE (view.isVisible());
    juce::Image image = tessivar::test::snapshot (e, prefix + "-panel1");
    // The Amp 1 panel's checker plate (the other five are still stand-ins in their flat colours).
    EXPECT_TRUE (coloursMatch (colourAt (image, 600, 400), tessivar::test::checkerColour ("Amp 1", "Amp1Skin.png")))
        << colourAt (image, 600, 400).toString();

    // A host write (a preset load or MIDI would make the same) shows at the next tick.
    test.setValue (modelParameter, 0.75f);
    e.idle (true);
    EXPECT_EQ (view.ampNameButton.getButtonText(), "Amp 5");
    image = tessivar::test::snapshot (e, prefix + "-panel5");
    // The Amp 5 panel's checker plate.
    EXPECT_TRUE (coloursMatch (colourAt (image, 600, 400), tessivar::test::checkerColour ("Amp 5", "AmpSkin5.png")))
        << colourAt (image, 600, 400).toString();
    const auto box = e.getLocalArea (&view, view.ampNameButton.getBounds());
    EXPECT_EQ (box, juce::Rectangle<int> (548, 114, 105, 21));
    // More than half of the 105 x 21 box, so over 1102 pixels, must be close to the button's dark
    // fill. The next check needs only a few near-white pixels, with a wide tolerance because the
    // edges of text are blended.
    EXPECT_GT (countPixels (image, juce::Colour (31, 32, 33), box, 2), box.getWidth() * box.getHeight() / 2);
    EXPECT_GT (countPixels (image, juce::Colours::white, box, 40), 10);

    // A real click on the button opens the selector over its area.
    ASSERT_TRUE (input::move (test.host->getWindowId(), 100, 400));
    ASSERT_TRUE (input::click (test.host->getWindowId(), 600, 124));
    ASSERT_TRUE (AmpViews::pumpUntil ([&] { return view.modelSelector.isCurrentlyModal (false); }));
    EXPECT_EQ (e.getLocalArea (&view, view.modelSelector.getBounds()), juce::Rectangle<int> (0, 97, 1200, 630));
    e.idle (true);
    image = tessivar::test::snapshot (e, prefix + "-selector");
    auto& list = view.modelSelector.modelList;
    // Matches by nearest colour instead of by equality because dimming shifts the colours. The
    // nearest guide must have the row's own number, which also proves that the list shows the
    // models in index order.
    for (int row = 0; row < 4; ++row)
    {
        // Each visible row's guide picture, dimmed unless hovered: its left part is nearest to that model's checker
        // colour of the six.
        const auto rowArea = e.getLocalArea (&list, list.getCellPosition (1, row, true));
        // Samples an eighth of the way across the row at half its height, inside the left part
        // where the guide picture lies.
        const juce::Colour seen = colourAt (image, rowArea.getX() + rowArea.getWidth() / 8, rowArea.getCentreY());
        int nearest = -1;
        // Larger than any possible squared distance, which is at most 3 * 255 * 255 = 195075, so
        // the first model always replaces it.
        int best = 1 << 30;
        for (int model = 0; model < 6; ++model)
        {
            const juce::Colour guide = tessivar::test::checkerColour ("Amp " + juce::String (model + 1),
                                                                      "Amp" + juce::String (model + 1) + "Guide.png");
            const int dr = seen.getRed() - guide.getRed(), dg = seen.getGreen() - guide.getGreen(),
                      db = seen.getBlue() - guide.getBlue();
            if (dr * dr + dg * dg + db * db < best)
            {
                best = dr * dr + dg * dg + db * db;
                nearest = model;
            }
        }
        EXPECT_EQ (nearest, row) << rowArea.toString() << " " << seen.toString();
    }
    // A real key press goes to whatever has the keyboard focus, so Escape may be sent only after
    // the selector has received it.
    ASSERT_TRUE (AmpViews::pumpUntil ([&] { return view.modelSelector.hasKeyboardFocus (true); }));
    ASSERT_TRUE (input::key ("Escape"));
    ASSERT_TRUE (AmpViews::pumpUntil ([&] { return !view.modelSelector.isVisible(); }));
    // Closing with Escape must leave the model alone: the parameter still holds the 0.75 written
    // earlier, which is Amp 5.
    EXPECT_FLOAT_EQ (test.processor.getParameters()[modelParameter]->getValue(), 0.75f);
}

TEST_F (AmpViews, CheckerSnapshotsOfBothViewsWithTheirSelectors)
{
    auto& e = makeEditor (true);
    // The helper calls idle itself whenever a change should become visible, so no timer tick can
    // alter the picture between a write and its snapshot.
    e.stopTimer();
    ASSERT_EQ (e.getWidth(), 1200);
    // A failed ASSERT inside the helper returns only from the helper, so the amp B view is still
    // checked after a failure in amp A.
    checkViewSnapshots (*this, e, e.ampAView, View::AmpA, P::ampAModel);

    // The amp B view shows in mixer mode.
    setValue (P::mixerMode, 1.0f);
    checkViewSnapshots (*this, e, e.ampBView, View::AmpB, P::ampBModel);
}

} // namespace AmpViewsTestFile
