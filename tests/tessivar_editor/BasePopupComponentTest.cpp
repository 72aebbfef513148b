/*
 * Shows, hides and destroys popups and checks what follows for two things: the popup's modal
 * state, and its dimmer, which joins the popup's own parent while the popup is up. Some cases use
 * a footer's toggle on the editor's own popup; others put local probe popups into a footer or a
 * plain parent, where the probes' counters reveal the order in which the base works. JUCE keeps
 * one list of modal components for the whole process, so a popup that turned modal is hidden or
 * destroyed before its case ends.
 */
#include "EditorTestSupport.h"

#include "graphics/popups/BasePopupComponent.h"
#include "graphics/popups/InputLevelListenerComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace BasePopupComponentTestFile
{
using editor_test::EditorTest;
using tessivar::test::snapshot;

const juce::Colour selectorFill (31, 32, 33);
// About half of selectorFill in each channel: 31 gives 15, 32 gives 16 and 33 gives 16.
const juce::Colour dimmedSelectorFill (15, 16, 16);

/** The popup base with a record of whether it was modal at each idle step. */
struct ProbePopup : BasePopupComponent
{
    explicit ProbePopup (TessivarAudioProcessor& p) : BasePopupComponent (p, "Probe") { setReferenceSize (100, 60); }
    void onIdle() override
    {
        ++idles;
        // With false, a popup counts as modal even when another modal component is in front of it.
        // Each idle overwrites the last answer.
        modalAtIdle = isCurrentlyModal (false);
    }
    int idles = 0;
    bool modalAtIdle = false;
};

/** A popup that replaces the base's reaction to visibility without calling it. */
struct OwnHookPopup : ProbePopup
{
    using ProbePopup::ProbePopup;
    // The missing call to the base is the point: whatever the base does in this hook must not
    // happen for this popup.
    void onVisibilityChanged() override { ++hookCalls; }
    int hookCalls = 0;
};

/** Pixels of the preset selector's fill, plain or dimmed. */
int selectorPixels (const juce::Image& image, TessivarAudioProcessorEditor& e, juce::Colour colour)
{
    // Cutting 3 pixels from each side keeps the selector's edge out of the count. The test's area
    // is cut the same way, so the two can be compared.
    return tessivar::test::countPixels (image, colour, e.presetSelector.getBounds().reduced (3), 1);
}

TEST_F (EditorTest, ShowingDimsTheEditorAndBlocksItsInputUntilHidden)
{
    auto& e = makeEditor (true);
    e.idle (true);
    ASSERT_TRUE (e.footer.isVisible());
    auto& popup = e.footer.inputLevelListener;
    // Another child of the footer, below the popup, which the dimmer must cover.
    juce::Component other;
    e.footer.addAndMakeVisible (other, 0);
    other.setBounds (0, 0, 10, 10);

    const int area =
        e.presetSelector.getBounds().reduced (3).getWidth() * e.presetSelector.getBounds().reduced (3).getHeight();
    const juce::Image before = snapshot (e, "before");
    // Without a plain fill to start from, the later counts would say nothing about dimming.
    ASSERT_GT (selectorPixels (before, e, selectorFill), area / 2);

    e.footer.toggleInputLevelListener();
    ASSERT_TRUE (popup.isShowing());
    EXPECT_TRUE (popup.isCurrentlyModal (false));
    EXPECT_EQ (popup.backgroundDimmer.getParentComponent(), &e.footer);
    EXPECT_EQ (popup.backgroundDimmer.getBounds(), juce::Rectangle<int> (0, 0, 1200, 675));
    // A higher index is nearer the front. The dimmer must be directly behind the popup: further
    // back it would miss siblings, in front it would cover the popup.
    EXPECT_EQ (e.footer.getIndexOfChildComponent (&popup.backgroundDimmer) + 1,
               e.footer.getIndexOfChildComponent (&popup));
    EXPECT_GT (e.footer.getIndexOfChildComponent (&popup.backgroundDimmer), e.footer.getIndexOfChildComponent (&other));
    const juce::Image dimmed = snapshot (e, "dimmed");
    EXPECT_GT (selectorPixels (dimmed, e, dimmedSelectorFill), area / 2);
    EXPECT_LT (selectorPixels (dimmed, e, selectorFill), area / 50); // only a few of the dimmed text's edge pixels

    // A real click on the resize button, under the dimmer, changes nothing.
    const unsigned long window = host->getWindowId();
    const auto resize = e.resizeButton.getBounds();
    ASSERT_TRUE (tessivar::test::input::move (window, 1101, 611));
    ASSERT_TRUE (tessivar::test::input::click (window, resize.getCentreX(), resize.getCentreY()));
    // The click arrives through the X server some time later. Seeing the pointer over the dimmer
    // proves that JUCE has received the move.
    ASSERT_TRUE (pumpUntil (
        [&] {
            return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() ==
                   &popup.backgroundDimmer;
        }));
    // That nothing happens cannot be waited for as a condition, so the click gets a fixed time to
    // take effect before the width is checked.
    pump (300);
    EXPECT_EQ (e.getBounds().getWidth(), 1200);
    EXPECT_TRUE (popup.isCurrentlyModal (false));

    e.footer.toggleInputLevelListener();
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (popup.backgroundDimmer.getParentComponent(), nullptr);
    EXPECT_FALSE (popup.isCurrentlyModal (false));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_GT (selectorPixels (snapshot (e, "hidden"), e, selectorFill), area / 2);

    // Shown again after a resize, the dimmer takes the editor's size of that moment; a resize while it shows does not
    // follow.
    e.setSize (800, 450);
    e.footer.toggleInputLevelListener();
    EXPECT_EQ (popup.backgroundDimmer.getBounds(), juce::Rectangle<int> (0, 0, 800, 450));
    // Centred in 800 x 450: 135 above and below, and 201 on the left against 200 on the right
    // because 399 is odd.
    EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (201, 135, 399, 180));
    e.setSize (1200, 675);
    EXPECT_EQ (popup.backgroundDimmer.getBounds(), juce::Rectangle<int> (0, 0, 800, 450));
    e.footer.toggleInputLevelListener();
    e.footer.removeChildComponent (&other);
}

TEST_F (EditorTest, PopupInAHiddenFooterIsNeitherModalNorDimmed)
{
    auto& e = makeEditor (true);
    e.idle (true);
    auto& popup = e.footerMixer.inputLevelListener;
    ASSERT_FALSE (e.footerMixer.isVisible());
    e.footerMixer.toggleInputLevelListener();
    // isVisible reads the popup's own flag and ignores its parents, so it is true although the
    // hidden footer keeps the popup off the screen.
    EXPECT_TRUE (popup.isVisible());
    EXPECT_FALSE (popup.isCurrentlyModal (false));
    EXPECT_EQ (popup.backgroundDimmer.getParentComponent(), nullptr);
    // The footer's own change is not the popup's: it stays as it was.
    e.footerMixer.setVisible (true);
    EXPECT_FALSE (popup.isCurrentlyModal (false));
    e.footerMixer.setVisible (false);
}

TEST_F (EditorTest, PopupIdlesBeforeItTurnsModalAndAnOwnHookSkipsTheBase)
{
    auto& e = makeEditor (true);
    e.idle (true);
    ProbePopup probe (processor);
    OwnHookPopup own (processor);
    // addChildComponent leaves the popup hidden, so the setVisible below is a real change; JUCE
    // ignores a call that repeats the current state.
    e.footer.addChildComponent (probe);
    e.footer.addChildComponent (own);

    probe.setVisible (true);
    // No message loop runs between showing and this check, so the idle step happened inside
    // setVisible itself.
    EXPECT_EQ (probe.idles, 1);
    EXPECT_FALSE (probe.modalAtIdle);
    EXPECT_TRUE (probe.isCurrentlyModal (false));
    EXPECT_EQ (probe.backgroundDimmer.getParentComponent(), &e.footer);
    probe.setVisible (false);
    EXPECT_FALSE (probe.isCurrentlyModal (false));

    own.setVisible (true);
    EXPECT_EQ (own.hookCalls, 1);
    // The idle step still runs with the hook replaced, so it does not depend on the base's hook,
    // whereas the modal state and the dimmer do.
    EXPECT_EQ (own.idles, 1);
    EXPECT_FALSE (own.isCurrentlyModal (false));
    EXPECT_EQ (own.backgroundDimmer.getParentComponent(), nullptr);
    own.setVisible (false);

    e.footer.removeChildComponent (&probe);
    e.footer.removeChildComponent (&own);
}

TEST_F (EditorTest, PopupWithoutAnEditorAboveIsModalWithoutDimmer)
{
    juce::Component parent;
    parent.setSize (300, 200);
    ProbePopup probe (processor);
    parent.addChildComponent (probe);
    // Puts the parent on the desktop, so the popup is really showing once visible. Declared last,
    // the host is destroyed before the popup and the parent it refers to.
    tessivar::test::DesktopHost shown (parent);
    probe.setVisible (true);
    EXPECT_TRUE (probe.isCurrentlyModal (false));
    EXPECT_EQ (probe.backgroundDimmer.getParentComponent(), nullptr);
    // The one child is the popup itself, so no dimmer was added here.
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    probe.setVisible (false);
    EXPECT_FALSE (probe.isCurrentlyModal (false));

    // A popup destroyed while it shows takes its dimmer and its modal state with it.
    auto& e = makeEditor (true);
    e.idle (true);
    const int children = e.footer.getNumChildComponents();
    {
        ProbePopup shortLived (processor);
        e.footer.addChildComponent (shortLived);
        shortLived.setVisible (true);
        // Makes sure there is a dimmer to clean up; otherwise the count after the block would
        // prove less.
        ASSERT_EQ (shortLived.backgroundDimmer.getParentComponent(), &e.footer);
    }
    // With n children at first, the footer held n + 2 inside the block, the popup and its dimmer,
    // and must be back at n.
    EXPECT_EQ (e.footer.getNumChildComponents(), children);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

} // namespace BasePopupComponentTestFile
