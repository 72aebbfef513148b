/*
 * Checks the main window of the standalone application over a property set: where it opens, how
 * the mute notification shifts the editor and alternates with the options button, how sizes follow
 * each other, and what closing writes back. The tests that need a window build it with makeWindow,
 * over a set declared before it, so the window is destroyed first and can still write to the set.
 * A change of the mute value reaches its listeners through the message loop, which is why pump()
 * runs before the checks.
 */
#include "StandaloneTestSupport.h"

namespace StandalonePluginEditorTestFile
{
using standalone_test::makeWindow;
using standalone_test::StandaloneTest;
using Content = StandalonePluginEditor::MainContentComponent;

// The primary display without the parts the desktop reserves, such as task bars. Both the centring
// check and the stored positions are measured from it.
juce::Rectangle<int> mainUserArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

void expectCentred (const StandalonePluginEditor& window)
{
    // One pixel of tolerance covers the rounding of odd sizes: a window 801 wide in an area 1920
    // wide leaves 559.5 on each side, and at x = 559 its centre is 959, not 960.
    const auto centre = mainUserArea().getCentre();
    EXPECT_NEAR (window.getBounds().getCentreX(), centre.x, 1) << window.getBounds().toString();
    EXPECT_NEAR (window.getBounds().getCentreY(), centre.y, 1) << window.getBounds().toString();
}

TEST_F (StandaloneTest, FirstStartMutesTheInputAndShowsTheNotificationAboveTheEditor)
{
    // An empty set stands for the first start, so the muted input below is the default and not a
    // stored choice.
    juce::PropertySet settings;
    auto window = makeWindow (&settings);
    Content& content = window->getMainContentComponent();
    juce::AudioProcessorEditor& editor = *content.getEditor();

    expectCentred (*window);
    EXPECT_TRUE (static_cast<bool> (window->getPluginHolder()->shouldMuteInput.getValue()));
    EXPECT_TRUE (content.isNotificationShown());
    EXPECT_TRUE (content.getNotificationArea().isVisible());
    // The strip takes the top 30 pixels, the editor keeps its size and moves down by 30, and the
    // content grows by the same amount.
    EXPECT_EQ (content.getNotificationArea().getBounds(), juce::Rectangle<int> (0, 0, editor.getWidth(), 30));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 30, editor.getWidth(), editor.getHeight()));
    EXPECT_EQ (content.getHeight(), editor.getHeight() + 30);
    EXPECT_FALSE (window->getOptionsButton().isVisible());
    EXPECT_EQ (content.getNotificationArea().notification.getText(),
               juce::String ("Audio input is muted to avoid feedback loop"));
}

TEST_F (StandaloneTest, UnmutedInputHidesTheNotificationAndTheMuteValueSwitchesIt)
{
    juce::PropertySet muted;
    // The temporary window is gone at the end of this statement, so the two windows never exist
    // together. Comparing whole window heights lets the title bar and borders cancel out; just the
    // 30 pixels remain.
    const int mutedHeight = makeWindow (&muted)->getHeight();

    juce::PropertySet settings;
    // Property sets keep their values as text, and "0" reads back as false.
    settings.setValue ("shouldMuteInput", "0");
    auto window = makeWindow (&settings);
    Content& content = window->getMainContentComponent();
    EXPECT_FALSE (content.isNotificationShown());
    EXPECT_FALSE (content.getNotificationArea().isVisible());
    EXPECT_TRUE (window->getOptionsButton().isVisible());
    EXPECT_EQ (window->getHeight(), mutedHeight - 30);
    EXPECT_EQ (content.getEditor()->getY(), 0);

    // The window starts unmuted, so each round is a real change; a value set to what it already
    // holds would notify nobody.
    for (const bool mute : { true, false, true })
    {
        window->getPluginHolder()->shouldMuteInput.setValue (mute);
        pump();
        EXPECT_EQ (content.isNotificationShown(), mute);
        EXPECT_EQ (content.getNotificationArea().isVisible(), mute);
        EXPECT_EQ (window->getOptionsButton().isVisible(), !mute);
        EXPECT_EQ (content.getHeight(), content.getEditor()->getHeight() + (mute ? 30 : 0));
        EXPECT_EQ (window->getHeight(), mutedHeight - (mute ? 0 : 30));
    }
}

TEST_F (StandaloneTest, StoredPositionIsUsedOnlyWhenCompleteAndOnAScreen)
{
    const auto area = mainUserArea();
    struct Case
    {
        const char* name;
        juce::var x, y;
        bool placed;
    };
    // One unusable coordinate is enough to centre the window on both axes: the second and third
    // rows have a good x and still expect no placement.
    const Case cases[] = {
        { "both stored", area.getX() + 40, area.getY() + 30, true },
        { "x only", area.getX() + 40, juce::var(), false },
        { "y is -100", area.getX() + 40, -100, false },
        { "off every screen", -20000, -20000, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::PropertySet settings;
        // A void coordinate leaves its key out of the set altogether, which differs from storing
        // an empty text.
        if (!c.x.isVoid())
            settings.setValue ("windowX", c.x);
        if (!c.y.isVoid())
            settings.setValue ("windowY", c.y);
        auto window = makeWindow (&settings);
        if (c.placed)
            EXPECT_EQ (window->getPosition(), juce::Point<int> (c.x, c.y));
        else
            expectCentred (*window);
    }
}

TEST_F (StandaloneTest, TheWindowButtonFollowsTheWindowWidthAndTheWindowFollowsTheEditor)
{
    juce::PropertySet settings;
    // Without the notification strip the content is exactly as high as the editor, as the loop
    // below expects.
    settings.setValue ("shouldMuteInput", false);
    auto window = makeWindow (&settings);
    juce::AudioProcessorEditor& editor = *window->getMainContentComponent().getEditor();

    const auto expectedButton = [&window]
    {
        // The button is laid out for a window 1600 wide, 92 by 24 around (66, 20) below the title
        // bar, and scaled by the actual width. Each product is cut to an integer, not rounded, so
        // the casts must stay as they are.
        const float s = static_cast<float> (window->getWidth()) / 1600.0f;
        juce::Rectangle<int> r (static_cast<int> (92.0f * s), static_cast<int> (24.0f * s));
        return r.withCentre ({ static_cast<int> (66.0f * s),
                               static_cast<int> (20.0f * s + static_cast<float> (window->getTitleBarHeight())) });
    };
    EXPECT_EQ (window->getOptionsButton().getBounds(), expectedButton());

    // Resizing the editor may move only the window's right and bottom edges.
    const auto topLeft = window->getPosition();
    for (const auto size : { juce::Point<int> (1600, 1000), juce::Point<int> (900, 600) })
    {
        editor.setSize (size.x, size.y);
        EXPECT_EQ (window->getMainContentComponent().getBounds().getWidth(), size.x);
        EXPECT_EQ (window->getMainContentComponent().getHeight(), size.y);
        EXPECT_EQ (window->getWidth(), size.x);
        EXPECT_EQ (window->getPosition(), topLeft);
        EXPECT_EQ (window->getOptionsButton().getBounds(), expectedButton());
    }
    // The same rule in plain numbers for the last width, 900: the scale is 0.5625, so 51.75 by
    // 13.5 becomes 51 by 13 and the centre (37.125, 11.25) becomes (37, 11). This holds with a
    // title bar height of 0.
    EXPECT_EQ (window->getOptionsButton().getBounds(), juce::Rectangle<int> (0, 0, 51, 13).withCentre ({ 37, 11 }));
}

TEST_F (StandaloneTest, ClosingTheWindowStoresItsPositionButNotTheProcessorState)
{
    juce::PropertySet settings;
    const auto area = mainUserArea();
    settings.setValue ("windowX", area.getX() + 12);
    settings.setValue ("windowY", area.getY() + 34);
    // Destroying the window is what stores the settings; no explicit save is called.
    makeWindow (&settings).reset();
    EXPECT_EQ (settings.getIntValue ("windowX"), area.getX() + 12);
    EXPECT_EQ (settings.getIntValue ("windowY"), area.getY() + 34);
    // Neither this key nor the mute value was in the set before, so finding them proves that
    // closing wrote them. The fallback of false makes a missing mute value fail as well.
    EXPECT_TRUE (settings.containsKey ("audioSetup"));
    EXPECT_TRUE (settings.getBoolValue ("shouldMuteInput", false));
    EXPECT_FALSE (settings.containsKey ("filterState"));
}

TEST_F (StandaloneTest, NotificationBarPaintsItsStripAndLaysOutItsButton)
{
    Content::NotificationArea bar (nullptr);
    bar.setBounds (0, 0, 300, 30);
    EXPECT_TRUE (bar.isOpaque());
    EXPECT_TRUE (bar.isAlwaysOnTop());
    // A margin of 5 leaves 290 by 20 pixels; the button takes 70 on the left and the text the
    // other 220, starting at x = 75.
    EXPECT_EQ (bar.settingsButton.getBounds(), juce::Rectangle<int> (5, 5, 70, 20));
    EXPECT_EQ (bar.notification.getBounds(), juce::Rectangle<int> (75, 5, 220, 20));
    EXPECT_EQ (bar.notification.getJustificationType(), juce::Justification (juce::Justification::right));

    const juce::Image image = bar.createComponentSnapshot (bar.getLocalBounds(), false, 1.0f);
    const juce::Colour base (94, 124, 96);
    // Rows 28 and 29 lie below the button and the text, which end at y = 25, so these pixels show
    // the bar's own painting: a darker last row under the base colour.
    EXPECT_EQ (image.getPixelAt (150, 29).getARGB(), base.darker (0.4f).getARGB());
    EXPECT_EQ (image.getPixelAt (150, 28).getARGB(), base.getARGB());

    // A bar smaller than its margins: 40 - 10 leaves 30 pixels, less than the button's 70, and 6 -
    // 10 is clamped to a height of 0 instead of going negative.
    bar.setBounds (0, 0, 40, 6);
    EXPECT_EQ (bar.settingsButton.getBounds(), juce::Rectangle<int> (5, 5, 30, 0));
}

} // namespace StandalonePluginEditorTestFile
