// The pedal board in the main editor's "Stomps" view on the shared processor with the checker skins: the four panels'
// places at two widths, idling only while shown, the reset of a panel's size, the fuzz's help tooltip and the delay
// set by the real mouse and keyboard heard in the processor's output; the board without skins in the no-skins child
// and with the generated skins in the smoke child.
#include "PanelTestSupport.h"

#include "graphics/pedals/PedalsViewComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace PedalsViewComponentTestFile
{
using Session = TessivarAudioProcessor::Metadata::Session;
using tessivar::test::checkerColour;
using tessivar::test::colourAt;
using tessivar::test::coloursMatch;
using tessivar::test::GuiTest;
namespace input = tessivar::test::input;

/** The whole editor from createEditor, at scale 1 in the "Stomps" view, shown at the screen's origin when asked. */
struct Board : panel_test::PanelTest
{
    TessivarAudioProcessorEditor& showEditor (bool show = true)
    {
        processor.setSessionMetadataValue (Session::GUIScalingFactor, Vantor::Variant (1.0));
        processor.setSessionMetadataValue (Session::ActiveView, Vantor::Variant (Vantor::String ("Stomps")));
        host.reset();
        editor.reset (dynamic_cast<TessivarAudioProcessorEditor*> (processor.createEditor()));
        if (show)
        {
            host = std::make_unique<tessivar::test::DesktopHost> (*editor, juce::Point<int> (0, 0));
            host->getPeer()->grabFocus();
            pumpUntil ([&] { return host->getPeer()->isFocused(); }, 2000);
        }
        return *editor;
    }

    /** The pointer at a place other than where it is (xdotool's --sync waits long for a move to where the pointer
        already is), away from every control. */
    void park()
    {
        parked = !parked;
        ASSERT_TRUE (input::move (host->getWindowId(), parked ? 1590 : 1594, parked ? 110 : 114));
    }

    void clickAt (int x, int y)
    {
        park();
        ASSERT_TRUE (input::click (host->getWindowId(), x, y));
    }

    bool parked = false;
};

/** The expected bounds of the distortion, fuzz, delay and reverb panels at the reference size. */
const juce::Rectangle<int> referenceBounds[4] = {
    { 17, 125, 366, 650 }, { 350, 200, 500, 500 }, { 817, 125, 366, 650 }, { 1217, 125, 366, 650 }
};

std::vector<juce::Component*> panelsOnScreen (PedalsViewComponent& board)
{
    return { &board.distortion, &board.fuzz, &board.delay, &board.reverb };
}

TEST_F (Board, PanelsPlacedStackedAndPaintedAtTwoWidths)
{
    TessivarAudioProcessorEditor& e = showEditor (false);
    PedalsViewComponent& board = e.pedalsView;
    EXPECT_EQ (board.getName(), "Pedals View");
    EXPECT_TRUE (board.isVisible());
    EXPECT_FALSE (board.isOpaque());
    EXPECT_EQ (board.distortion.getName(), "Distortion View");
    EXPECT_EQ (board.fuzz.getName(), "Fuzz View");
    EXPECT_EQ (board.delay.getName(), "Delay View");
    EXPECT_EQ (board.reverb.getName(), "Reverb View");

    // Stacking: the member order, the fuzz in front.
    const std::vector<juce::Component*> stack = { &board.distortion, &board.delay, &board.reverb, &board.fuzz };
    ASSERT_EQ (board.getNumChildComponents(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (board.getChildComponent (i), stack[(size_t)i]) << i;

    const juce::Colour distortionPlate = checkerColour ("Distortion", "DistortionSkin.png");
    const juce::Colour fuzzPlate = checkerColour ("Fuzz", "fuzzSkin.png");
    const juce::Colour delayPlate = checkerColour ("Delay", "DelaySkin.png");
    const juce::Colour reverbPlate = checkerColour ("Reverb", "ReverbSkin.png");
    const juce::Colour plates[4] = { distortionPlate, fuzzPlate, delayPlate, reverbPlate };

    for (const int width : { 1600, 800 })
    {
        SCOPED_TRACE (width);
        const double s = width / 1600.0;
        e.setSize (width, width * 9 / 16);
        ASSERT_EQ (board.getBounds(), juce::Rectangle<int> (0, 0, width, width * 9 / 16));
        const auto panels = panelsOnScreen (board);
        for (size_t i = 0; i < 4; ++i)
        {
            const juce::Rectangle<int> r = referenceBounds[i];
            const juce::Rectangle<int> expected (
                juce::roundToInt (r.getCentreX() * s) - juce::roundToInt (r.getWidth() * s) / 2,
                juce::roundToInt (r.getCentreY() * s) - juce::roundToInt (r.getHeight() * s) / 2,
                juce::roundToInt (r.getWidth() * s), juce::roundToInt (r.getHeight() * s));
            EXPECT_EQ (panels[i]->getBounds(), expected) << i;
        }
        if (width == 800)
        {
            EXPECT_EQ (board.distortion.getBounds(), juce::Rectangle<int> (9, 63, 183, 325));
            EXPECT_EQ (board.fuzz.getBounds(), juce::Rectangle<int> (175, 100, 250, 250));
            EXPECT_EQ (board.delay.getBounds(), juce::Rectangle<int> (409, 63, 183, 325));
            EXPECT_EQ (board.reverb.getBounds(), juce::Rectangle<int> (609, 63, 183, 325));
        }

        // The plates' colours where the panels lie: each panel's top edge and left column, the fuzz in front of its
        // neighbours over x 350-383 and 817-850 (grid units).
        const juce::Image picture = tessivar::test::snapshot (e, "stomps-" + std::to_string (width));
        const auto at = [&] (int x, int y)
        { return colourAt (picture, juce::roundToInt (x * s), juce::roundToInt (y * s)); };
        for (size_t i = 0; i < 4; ++i)
        {
            const juce::Rectangle<int> r = referenceBounds[i];
            const juce::Rectangle<int> top = panel_test::boundingBoxIn (
                picture, plates[i],
                juce::Rectangle<int> (0, juce::roundToInt ((r.getY() + 20) * s), picture.getWidth(), 4));
            EXPECT_NEAR (top.getX(), r.getX() * s, 1) << i;
            EXPECT_NEAR (top.getWidth(), r.getWidth() * s, 1) << i;
            EXPECT_TRUE (coloursMatch (at (r.getCentreX(), r.getY() + 4), plates[i])) << i;
        }
        for (const int x : { 352, 366, 381, 819, 834, 846 })
            EXPECT_TRUE (coloursMatch (at (x, 680), fuzzPlate)) << x;
        EXPECT_TRUE (coloursMatch (at (366, 160), distortionPlate));
        EXPECT_TRUE (coloursMatch (at (834, 160), delayPlate));
        EXPECT_TRUE (coloursMatch (at (346, 680), distortionPlate));
        EXPECT_TRUE (coloursMatch (at (854, 680), delayPlate));
        // Between the delay and the reverb the editor's background shows through the board and its shadow.
        EXPECT_TRUE (coloursMatch (at (1200, 450), checkerColour ("Commons", "Background.png")));
    }
}

TEST_F (Board, PanelsIdleOnlyWhileTheBoardShowsAndKeepTheirReferenceSizes)
{
    TessivarAudioProcessorEditor& e = showEditor();
    PedalsViewComponent& board = e.pedalsView;
    set (31, 0.0f);
    set (277, 0.0f);
    e.idle (false);
    ASSERT_EQ (board.distortion.gainKnob.getValue(), 0.0);

    e.setActiveView (TessivarAudioProcessorEditor::View::AmpA);
    ASSERT_FALSE (board.isShowing());
    set (31, 0.8f);
    set (277, 1.0f);
    for (int tick = 0; tick < 5; ++tick)
        e.idle (false);
    EXPECT_EQ (board.distortion.gainKnob.getValue(), 0.0);
    EXPECT_FALSE (board.fuzz.footswitch.getToggleState());

    // Showing the board idles every panel at once.
    e.setActiveView (TessivarAudioProcessorEditor::View::Stomps);
    EXPECT_NEAR (board.distortion.gainKnob.getValue(), 0.8, 1e-6);
    EXPECT_TRUE (board.fuzz.footswitch.getToggleState());

    // Every layout brings each panel back to its reference size times the scale, a panel sized by hand too.
    e.setSize (800, 450);
    board.fuzz.setSize (123, 45);
    board.delay.setBounds (1, 2, 30, 40);
    e.setSize (1600, 900);
    const auto panels = panelsOnScreen (board);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (panels[i]->getBounds(), referenceBounds[i]) << i;

    // The fuzz's help text shows in the editor's tooltip window while the pointer rests on its icon.
    const juce::Point<int> icon = e.getLocalArea (&board.fuzz, board.fuzz.infoIcon.getBounds()).getCentre();
    EXPECT_EQ (icon, juce::Point<int> (796, 570));
    park();
    ASSERT_TRUE (input::move (host->getWindowId(), icon.x, icon.y));
    ASSERT_TRUE (pumpUntil ([&] { return e.tooltipWindow.isVisible() && e.tooltipWindow.getHeight() > 0; }, 5000))
        << e.tooltipWindow.isVisible() << " " << e.tooltipWindow.getBounds().toString() << " "
        << (e.tooltipWindow.getParentComponent() == &e) << " "
        << juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toString() << " "
        << (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == &board.fuzz.infoIcon);
    EXPECT_EQ (e.tooltipWindow.getTipFor (board.fuzz.infoIcon), juce::String (FuzzComponent::impedanceHelpText));
    EXPECT_EQ (board.fuzz.infoIcon.getTooltip().toStdString(), std::string (FuzzComponent::impedanceHelpText));
    EXPECT_EQ (board.fuzz.infoIcon.getTooltip().getNumBytesAsUTF8(), 468u);
    EXPECT_GT (e.tooltipWindow.getHeight(), 60);
    tessivar::test::screenshot (*host, "tooltip");
    park();
}

//======================================================================================================================
// End to end: the delay set by the real mouse and keyboard, heard in the processor's output.

constexpr double e2eRate = 48000.0;
constexpr int e2eBlock = 512;

/** A click track (one one-sample click per second) through the processor on the test thread, as a host plays it;
    the left output of the given number of seconds, starting at sample `start` of the track. */
std::vector<float> playClicks (TessivarAudioProcessor& p, long long& start, double seconds)
{
    std::vector<float> out;
    const long long total = (long long)(seconds * e2eRate);
    juce::AudioBuffer<float> buffer (2, e2eBlock);
    juce::MidiBuffer midi;
    for (long long done = 0; done < total; done += e2eBlock)
    {
        buffer.clear();
        for (int i = 0; i < e2eBlock; ++i)
            if ((start + done + i) % (long long)e2eRate == 0)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.5f);
        p.processBlock (buffer, midi);
        for (int i = 0; i < e2eBlock; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    start += ((total + e2eBlock - 1) / e2eBlock) * e2eBlock;
    return out;
}

/** The output's autocorrelation at a lag over its energy. */
double autocorrelation (const std::vector<float>& x, int lag)
{
    double r0 = 0.0, r = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        r0 += (double)x[i] * x[i];
        if (i + (size_t)lag < x.size())
            r += (double)x[i] * x[i + (size_t)lag];
    }
    return r0 > 0.0 ? r / r0 : 0.0;
}

/** The lag of the highest autocorrelation within 10 ms of a lag. */
int strongestLagNear (const std::vector<float>& x, int around)
{
    int best = 0;
    double highest = -1.0;
    for (int lag = around - 480; lag <= around + 480; ++lag)
        if (const double r = autocorrelation (x, lag); r > highest)
        {
            highest = r;
            best = lag;
        }
    return best;
}

double highestNear (const std::vector<float>& x, int lag, int reach)
{
    double highest = 0.0;
    for (int l = lag - reach; l <= lag + reach; ++l)
        highest = std::max (highest, autocorrelation (x, l));
    return highest;
}

TEST_F (Board, DelaySetByMouseAndKeyboardRepeatsTheClicks)
{
    // Delay off and synced, its time unmodulated; reverb, gate, amps and cabinets off; the rest as the program has it.
    const std::pair<int, float> settings[] = { { 5, 0.0f }, { 8, 1.0f },  { 10, 0.5f }, { 14, 0.0f },  { 16, 0.0f },
                                               { 2, 0.0f }, { 27, 0.0f }, { 29, 0.0f }, { 212, 0.0f }, { 214, 0.0f } };
    for (const auto& [index, v] : settings)
        set (index, v);
    ASSERT_EQ (parameter (4).getValue(), 1.0f);
    ASSERT_EQ (parameter (15).getValue(), 1.0f);

    TessivarAudioProcessorEditor& e = showEditor();
    DelayComponent& delay = e.pedalsView.delay;
    ASSERT_TRUE (pumpUntil ([&] { return delay.isShowing() && delay.bpmSyncButton.getToggleState(); }, 3000));

    // BPM sync off, 350 typed into the millisecond read-out, the feedback's value label set to 0.
    clickAt (1001, 234);
    ASSERT_TRUE (
        pumpUntil ([&] { return parameter (8).getValue() == 0.0f && delay.delayTimeMsLabel.isVisible(); }, 3000));
    clickAt (1087, 236);
    ASSERT_TRUE (pumpUntil ([&] { return delay.delayTimeMsLabel.isBeingEdited(); }, 3000));
    ASSERT_TRUE (
        pumpUntil ([&] { return delay.delayTimeMsLabel.getCurrentTextEditor()->hasKeyboardFocus (true); }, 2000));
    ASSERT_TRUE (input::key ("ctrl+a"));
    ASSERT_TRUE (input::type ("350"));
    ASSERT_TRUE (input::key ("Return"));
    ASSERT_TRUE (pumpUntil ([&] { return parameter (6).getValue() == 349.0f / 1999.0f; }, 3000))
        << parameter (6).getValue();

    park();
    ASSERT_TRUE (input::move (host->getWindowId(), 1001, 294));
    ASSERT_TRUE (input::command ("keydown ctrl click 3 keyup ctrl"));
    ASSERT_TRUE (pumpUntil ([&] { return delay.feedbackValueLabel.getCurrentTextEditor() != nullptr; }, 3000));
    ASSERT_TRUE (
        pumpUntil ([&] { return delay.feedbackValueLabel.getCurrentTextEditor()->hasKeyboardFocus (true); }, 2000));
    ASSERT_TRUE (input::key ("ctrl+a"));
    ASSERT_TRUE (input::type ("0"));
    ASSERT_TRUE (input::key ("Return"));
    ASSERT_TRUE (pumpUntil ([&] { return parameter (9).getValue() == 0.0f; }, 3000)) << parameter (9).getValue();

    // Two seconds with the delay off: no repeat at 350 ms.
    processor.prepareToPlay (e2eRate, e2eBlock);
    const int lag = (int)std::lround (0.350 * e2eRate);
    long long position = 0;
    const std::vector<float> before = playClicks (processor, position, 2.0);
    EXPECT_LT (highestNear (before, lag, 48), 0.05);

    // The footswitch switches the delay on: three seconds with every click repeated 350 ms later.
    clickAt (1000, 613);
    ASSERT_TRUE (pumpUntil ([&] { return parameter (5).getValue() == 1.0f; }, 3000));
    const std::vector<float> after = playClicks (processor, position, 3.0);
    EXPECT_GT (highestNear (after, lag, 48), 0.2);
    EXPECT_NEAR (strongestLagNear (after, lag), lag, 48);
    processor.releaseResources();

    EXPECT_EQ (parameter (5).getValue(), 1.0f);
    EXPECT_EQ (parameter (8).getValue(), 0.0f);
    EXPECT_FLOAT_EQ (parameter (6).getValue(), 0.1745873f);
    EXPECT_EQ (parameter (9).getValue(), 0.0f);
}

//======================================================================================================================
// Without skins (the no-skins child) and with the generated skins (the smoke child).

TEST (NoSkinsChild, PanelPedalBoardWithoutSkins)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    TessivarAudioProcessor& p = panel_test::noSkinsChild().fresh();
    PedalsViewComponent board (p, "Pedals View");
    board.idle (true);
    DistortionComponent& d = board.distortion;
    FuzzComponent& f = board.fuzz;

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &d.gainKnob, &d.modeSwitch, &d.modeLowerLed, &d.footswitch, &d.powerLed, &f.loudnessKnob, &f.scoopKnob,
             &f.clipTrimmer, &f.footswitch, &f.statusLed })
        EXPECT_EQ (c->getWidth() + c->getHeight(), 0);
    EXPECT_EQ (f.impedanceSlider.getBounds(), juce::Rectangle<int> (411, 40, 70, 290));
    EXPECT_EQ (f.clipCaption.getBounds(), juce::Rectangle<int> (445, 394, 100, 36));
    EXPECT_EQ (f.impedanceValueLabel.getBounds(), juce::Rectangle<int> (396, 12, 100, 36));
    EXPECT_EQ (f.infoIcon.getBounds(), juce::Rectangle<int> (432, 356, 28, 28));
    EXPECT_EQ (f.infoIcon.getTooltip(), juce::String (FuzzComponent::impedanceHelpText));
    EXPECT_EQ (d.gainValueLabel.getBounds(), juce::Rectangle<int> (247, 109, 48, 20));
    EXPECT_EQ (f.impedanceValueLabel.getText(), "20 %");

    // The knobs' double-click values are the registered defaults; the slider's is its default taken to its step.
    const std::pair<juce::Slider*, double> defaults[] = { { &d.gainKnob, 0.0 },        { &d.toneKnob, 0.5 },
                                                          { &d.volumeKnob, 0.5 },      { &f.loudnessKnob, 0.5 },
                                                          { &f.clipTrimmer, 0.0 },     { &f.voiceTrimmer, 0.0 },
                                                          { &f.impedanceSlider, 20.0 } };
    for (const auto& [slider, expected] : defaults)
        EXPECT_NEAR (slider->getDoubleClickReturnValue(), expected, 1e-4);

    // Nothing is painted: no plate, no shadow.
    juce::Image image (juce::Image::ARGB, 1600, 900, true);
    {
        juce::Graphics g (image);
        board.paint (g);
        d.paint (g);
        f.paint (g);
    }
    EXPECT_EQ (tessivar::test::countPixels (image, juce::Colours::transparentBlack, image.getBounds()), 1600 * 900);
    EXPECT_TRUE (tessivar::test::snapshot (board).isValid());

    // The footswitches still switch their pedals, the slider still takes a value.
    auto& parameters = p.getParameters();
    for (const auto& [button, index] :
         { std::pair<juce::Button*, int> (&d.footswitch, 25), std::pair<juce::Button*, int> (&f.footswitch, 277) })
    {
        const float before = parameters[index]->getValue();
        button->triggerClick();
        ASSERT_TRUE (GuiTest::pumpUntil ([&] { return parameters[index]->getValue() != before; }, 2000)) << index;
        EXPECT_EQ (parameters[index]->getValue(), before >= 0.5f ? 0.0f : 1.0f);
    }
    f.impedanceSlider.setValue (35.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameters[279]->getValue(), 0.35f);
    f.idle (true);
    EXPECT_EQ (f.impedanceValueLabel.getText(), "35 %");
}

/** The board's panels in screen order, from an editor shown in the smoke child. */
TEST (PanelsSmokeChild, Stomps)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    TessivarAudioProcessor& p = panel_test::smokeChild().fresh();
    p.setSessionMetadataValue (Session::GUIScalingFactor, Vantor::Variant (1.0));
    p.setSessionMetadataValue (Session::ActiveView, Vantor::Variant (Vantor::String ("Stomps")));
    p.getParameters()[34]->setValueNotifyingHost (0.0f);

    std::unique_ptr<juce::AudioProcessorEditor> created (p.createEditor());
    auto* editor = dynamic_cast<TessivarAudioProcessorEditor*> (created.get());
    ASSERT_NE (editor, nullptr);
    tessivar::test::DesktopHost host (*editor, { 0, 0 });
    PedalsViewComponent& board = editor->pedalsView;
    ASSERT_TRUE (GuiTest::pumpUntil (
        [&]
        {
            editor->idle (false);
            return board.isShowing() && board.distortion.modeLowerLed.getToggleState();
        },
        3000));
    host.flush();
    const juce::Image image = tessivar::test::snapshot (*editor);
    ASSERT_TRUE (panel_test::keepPicture (image, panel_test::smokePicture ("stomps")));

    // Left to right: distortion, fuzz, delay, reverb, over the shadow.
    std::vector<Vantor::juce_ext::AudioApplicationEditor*> panels = { &board.distortion, &board.fuzz, &board.delay,
                                                                      &board.reverb };
    for (size_t i = 1; i < panels.size(); ++i)
        EXPECT_LT (panels[i - 1]->getBoundsInParent().getCentreX(), panels[i]->getBoundsInParent().getCentreX());
    EXPECT_TRUE (BinaryResources::getImage ("BackgroundShadow.png").isValid());

    // Each plate shows at a bare place of its own, and every control covers it at its centre.
    for (auto* panel : panels)
    {
        SCOPED_TRACE (panel->getName());
        const juce::Rectangle<int> area = editor->getLocalArea (panel, panel->getLocalBounds());
        juce::Image plate (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        {
            juce::Graphics g (plate);
            panel->paint (g);
        }
        const juce::Point<int> bare (area.getX() + panel->getWidth() / 10, area.getY() + panel->getHeight() * 3 / 10);
        if (panel != &board.distortion && panel != &board.delay) // their left edges lie under the fuzz
            EXPECT_TRUE (coloursMatch (colourAt (image, bare.x, bare.y),
                                       colourAt (plate, bare.x - area.getX(), bare.y - area.getY()), 3));
        int controls = 0;
        for (juce::Component* c : panel->getChildren())
        {
            if (!c->isVisible() || dynamic_cast<juce::Label*> (c) != nullptr ||
                dynamic_cast<juce::TextButton*> (c) != nullptr || c == &board.fuzz.impedanceSlider ||
                c->getWidth() == 0)
                continue;
            const juce::Point<int> centre = panel->getLocalArea (c, c->getLocalBounds()).getCentre();
            if (panel != &board.fuzz && board.fuzz.getBoundsInParent().contains (area.getPosition() + centre))
                continue;
            ++controls;
            EXPECT_FALSE (coloursMatch (colourAt (image, area.getX() + centre.x, area.getY() + centre.y),
                                        colourAt (plate, centre.x, centre.y), 4))
                << centre.x << "," << centre.y;
        }
        EXPECT_GT (controls, 5);
    }

    // With the generated art a lamp, a knob and a footswitch take no click on a transparent corner; a trimmer takes
    // one anywhere in its rectangle.
    DistortionComponent& d = board.distortion;
    FuzzComponent& f = board.fuzz;
    for (juce::Component* c : std::initializer_list<juce::Component*>{ &d.modeUpperLed, &d.gainKnob, &d.footswitch,
                                                                       &f.loudnessKnob, &f.statusLed, &f.footswitch })
    {
        EXPECT_FALSE (c->hitTest (1, 1));
        EXPECT_TRUE (c->hitTest (c->getWidth() / 2, c->getHeight() / 2));
    }
    EXPECT_TRUE (f.clipTrimmer.hitTest (1, 1));

    // A real click on the upper mode lamp's corner changes nothing.
    const juce::Rectangle<int> lamp = editor->getLocalArea (&d, d.modeUpperLed.getBoundsInParent());
    const unsigned long window = host.getWindowId();
    ASSERT_TRUE (input::move (window, lamp.getX() - 40, lamp.getY() - 40));
    panel_test::ParameterRecorder recorder (p);
    ASSERT_TRUE (input::click (window, lamp.getX() + 1, lamp.getY() + 1));
    GuiTest::pump (300);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (p.getParameters()[34]->getValue(), 0.0f);
}

} // namespace PedalsViewComponentTestFile
