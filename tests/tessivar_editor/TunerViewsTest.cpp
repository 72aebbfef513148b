// The tuner popup and the mini tuner on the shared processor, hosted as the footers host them, with known sines sent
// through the processor to the tuner they read.
#include "EditorTestSupport.h"

#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/popups/TunerComponent.h"
#include "graphics/popups/TunerMiniComponent.h"
#include "graphics/popups/TunerNoteClassNames.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/memory/Singleton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

namespace TunerViewsTestFile
{
using editor_test::SharedProcessor;
using Session = TessivarAudioProcessor::Metadata::Session;
using P = TessivarAudioProcessor::Parameter;
using tessivar::test::colourAt;
using tessivar::test::coloursMatch;
namespace input = tessivar::test::input;

// The colours the meter markers take: both views turn lime in tune; out of tune the popup's marker
// is yellow and the mini tuner's has the theme's primary colour.
const juce::Colour lime (50, 205, 50);
const juce::Colour yellow (255, 255, 0);
const juce::Colour themePrimary (43, 48, 44);

/** Places the two views as a footer of the 1600 x 900 layout does: the popup in the middle, the mini tuner over the
    tuner-module button. */
struct FooterStandIn : Vantor::juce_ext::AudioApplicationEditor
{
    // Both views are added hidden, so each test decides which of them is shown and thereby which
    // one ticks while messages are pumped.
    explicit FooterStandIn (TessivarAudioProcessor& p)
        : Vantor::juce_ext::AudioApplicationEditor (p, "Footer"), tuner (p), miniTuner (p)
    {
        addChildComponent (tuner);
        addChildComponent (miniTuner);
        setReferenceSize (1600, 900);
    }

    void onResize() override
    {
        // The centres are given in units of the 1600 x 900 reference size and scaled by the
        // helper: in a 1200 x 675 editor the popup's 800, 450 becomes about 600, 338. Nothing is
        // placed while there is no helper.
        if (auto* helper = getResizeHelper())
        {
            helper->setCenter (tuner, 800, 450);
            helper->setCenter (miniTuner, 480, 830);
        }
    }

    TunerComponent tuner;
    TunerMiniComponent miniTuner;
};

/** An editor the size of the main one that paints itself solid (200, 200, 200). */
struct HarnessEditor : juce::AudioProcessorEditor
{
    // The size is set last, since it triggers resized(), which gives the footer its bounds and so
    // lays out the two views.
    explicit HarnessEditor (TessivarAudioProcessor& p) : juce::AudioProcessorEditor (p), footer (p)
    {
        setLookAndFeel (&Vantor::Singleton<RigloftLookAndFeel>::getInstance());
        addAndMakeVisible (footer);
        setSize (1600, 900);
    }
    // Detaches the singleton look-and-feel before the editor is torn down, as JUCE expects of a
    // component that had one set.
    ~HarnessEditor() override { setLookAndFeel (nullptr); }

    // The flat grey is a known base for the screenshots: with the popup open, the area around its
    // panel is expected at 100, half of this.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (200, 200, 200)); }
    void resized() override { footer.setBounds (getLocalBounds()); }

    FooterStandIn footer;
};

// Sets up an editor on a processor that all these tests share. What a test changes in the
// processor outlives it, so the constructor puts a known state in place and the destructor
// switches the tuner off again. Call show() before anything that needs a window: openPopup(),
// click() and screenshots.
struct TunerViewsTest : tessivar::test::GuiTest
{
    TunerViewsTest()
    {
        processor.setPlayConfigDetails (2, 2, 44100.0, 512);
        // The saved initial state is loaded first and the three session values are set on top of
        // it, before the editor exists, so the views start unmuted, at sensitivity 0.5 and with
        // 440 Hz as the reference.
        processor.setStateInformation (shared.initialState.getData(), (int)shared.initialState.getSize());
        setSession (Session::TunerMute, Vantor::Variant (false));
        setSession (Session::TunerSensitivity, Vantor::Variant (0.5));
        setSession (Session::TunerFrequency, Vantor::Variant (440.0));
        editor = std::make_unique<HarnessEditor> (processor);
    }

    ~TunerViewsTest() override
    {
        // The host was built around the editor and must go before it.
        host.reset();
        editor.reset();
        // The tuner belongs to the shared processor, so muting and analysis are switched off here
        // for whichever test runs next.
        tuner().setParameterValue (Vantor::GuitarTuner::Parameters::Mute, 0.0f);
        tuner().setParameterValue (Vantor::GuitarTuner::Parameters::Status, 0.0f);
    }

    void setSession (const char* key, const Vantor::Variant& value) { processor.setSessionMetadataValue (key, value); }
    Vantor::Variant session (const char* key) { return processor.getSessionMetadataValue (key); }

    Vantor::GuitarTuner& tuner() { return processor.tuner; }
    TunerComponent& popup() { return editor->footer.tuner; }
    TunerMiniComponent& mini() { return editor->footer.miniTuner; }

    // Puts the editor into a desktop window at the given size. Tests that only look at bounds
    // leave this out and resize the editor directly.
    void show (int width = 1600, int height = 900)
    {
        editor->setSize (width, height);
        host = std::make_unique<tessivar::test::DesktopHost> (*editor);
    }

    void openPopup()
    {
        // A component counts as showing only when its parents are visible and it sits in a window,
        // so this wait cannot succeed without show() before it.
        popup().setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return popup().isShowing(); }));
    }

    /** The processor prepared at 44.1 kHz with the amps and cabinets off and the tuner analysing, as a footer switches
        it on. */
    void prepareTuner()
    {
        processor.prepareToPlay (44100.0, 512);
        // Parameter values are normalised, so 0.0 is the off end of each of these switches.
        for (int index : { (int)P::ampAStatus, (int)P::ampBStatus, (int)P::cabAStatus, (int)P::cabBStatus })
            processor.getParameters()[index]->setValueNotifyingHost (0.0f);
        processor.flushParameterMirror();
        tuner().setParameterValue (Vantor::GuitarTuner::Parameters::Status, 1.0f);
    }

    /** Blocks of the signal (a function of the time in seconds) through the processor; the last block's output. */
    juce::AudioBuffer<float> play (const std::function<double (double)>& signal, double seconds)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Rounds up to whole blocks: 0.25 s is 11025 samples or 21.5 blocks, so 22 are played.
        const int blocks = (int)std::ceil (seconds * 44100.0 / 512.0);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i)
            {
                // The counter runs on across blocks and across calls, so a tone played twice in a
                // row keeps its phase and has no jump for the tuner to hear. Both channels get the
                // same sample.
                const auto v = (float)signal ((double)(sampleCounter + i) / 44100.0);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            sampleCounter += 512;
            // The processor works in place, so the buffer now holds output. It is filled afresh
            // for the next block, and only the last block's output reaches the caller.
            processor.processBlock (buffer, midi);
        }
        return buffer;
    }

    static std::function<double (double)> sine (double hz)
    {
        return [hz] (double t) { return 0.5 * std::sin (2.0 * std::numbers::pi * hz * t); };
    }

    void popupTicks (int n)
    {
        // Calls idle directly and does not wait for a timer, so the number of ticks is exact,
        // which the smoother test depends on.
        for (int i = 0; i < n; ++i)
            popup().idle (false);
    }

    void miniTicks (int n)
    {
        for (int i = 0; i < n; ++i)
            mini().idle (false);
    }

    /** A click at the centre of a child of the popup, the pointer parked elsewhere first. */
    void click (juce::Component& target)
    {
        // The centre is converted to the editor's coordinates, which serve as the window
        // coordinates of the pointer calls below.
        const auto at = editor->getLocalPoint (&target, target.getLocalBounds().getCentre());
        input::move (host->getWindowId(), 5, 5);
        ASSERT_TRUE (input::click (host->getWindowId(), at.x, at.y));
    }

    // Order matters for these members: the processor reference is taken from shared, so shared
    // must be initialised first. The host is declared after the editor and is therefore also
    // destroyed first by default.
    SharedProcessor& shared = editor_test::sharedProcessor();
    TessivarAudioProcessor& processor = *shared.processor;
    std::unique_ptr<HarnessEditor> editor;
    std::unique_ptr<tessivar::test::DesktopHost> host;
    juce::int64 sampleCounter = 0;
};

TEST (TunerNoteClassNames, NamesAndError)
{
    // Classes count upwards in semitones from A, so class 0 is "A" and class 11 is "G#".
    const char* names[] = { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (TunerNoteClassNames::get (k), names[k]);
    // Tries both direct neighbours of the range and the two ends of int. The smallest int is
    // written as a subtraction because the literal 2147483648 does not fit into an int.
    for (int k : { -1, 12, -2147483647 - 1, 2147483647 })
        EXPECT_EQ (TunerNoteClassNames::get (k), "Error") << k;
}

TEST (TunerDeviationText, Table)
{
    const struct
    {
        double p;
        const char* text;
    } rows[] = {
        { 0.48, "In tune" },       { 0.50, "In tune" },        { 0.52, "In tune" },      { 0.53, "3 cents sharp" },
        { 0.47, "3 cents flat" },  { 1.0, "50 cents sharp" },  { 0.0, "50 cents flat" }, { 0.525, "3 cents sharp" },
        { 0.475, "3 cents flat" }, { 0.75, "25 cents sharp" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (TunerComponent::describeDeviation (row.p), row.text) << row.p;
}

// Every text the views show has glyphs of its own in the LCD face, at the popup's and the mini tuner's heights.
TEST (TunerLcdGlyphs, EveryShownCharacterHasAnOutline)
{
    // A plain TEST has no GUI fixture, so JUCE is started here. It is declared first so that it
    // outlives the fonts made below.
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String texts[] = { "A", "A#", "B", "C",  "C#",    "D",          "D#", "E",
                                   "F", "F#", "G", "G#", "Error", "0123456789", ".",  "-" };
    // The popup's note and reference field use 40 and 28 at the 1200 x 675 size. The mini tuner's
    // 34 is listed at full, three-quarter and half scale: 34, 25.5 and 17.
    for (float height : { 40.0f, 28.0f, 17.0f, 25.5f, 34.0f })
        for (const auto& text : texts)
        {
            const juce::Font font = juce::Font (RigloftLookAndFeel::Fonts::getLCDFont()).withHeight (height);
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            font.getGlyphPositions (text, glyphs, offsets);
            // One glyph per character is required, so that index i means the same place in the
            // text and in the glyph list.
            ASSERT_EQ (glyphs.size(), text.length()) << text;
            for (int i = 0; i < glyphs.size(); ++i)
            {
                juce::Path outline;
                font.getTypefacePtr()->getOutlineForGlyph (glyphs[i], outline);
                // Glyph 0 is the missing-glyph entry of a TrueType font. It may have an outline of
                // its own, so the outline check alone would not find a missing character.
                EXPECT_NE (glyphs[i], 0) << text << " " << i << " at " << height;
                EXPECT_FALSE (outline.getBounds().isEmpty()) << text << " " << i << " at " << height;
            }
        }
}

TEST_F (TunerViewsTest, PopupLayoutAtTwoScales)
{
    auto& t = popup();
    EXPECT_EQ (t.getName(), "TunerView");
    EXPECT_EQ (t.getBounds(), juce::Rectangle<int> (300, 285, 1000, 331));
    EXPECT_EQ (t.titleLabel.getFont().getHeight(), 24.0f);
    EXPECT_EQ (t.muteLabel.getFont().getHeight(), 20.0f);

    // Three quarters of the reference size: the width goes from 1000 to 750, the height from 331
    // to 248, and the 24 and 20 point fonts checked above to 18 and 15.
    editor->setSize (1200, 675);
    EXPECT_EQ (t.getBounds(), juce::Rectangle<int> (225, 214, 750, 248));
    // Sizes must match exactly, while centres, given relative to the popup, may be off by one
    // pixel from rounding.
    const struct
    {
        const char* name;
        juce::Component* child;
        int w, h, cx, cy;
    } rows[] = {
        { "title", &t.titleLabel, 598, 24, 375, 18 },          { "close", &t.closeButton, 21, 21, 732, 18 },
        { "meter", &t.tunerMeter, 660, 34, 375, 91 },          { "note", &t.noteLabel, 120, 78, 375, 186 },
        { "reference", &t.referenceEditor, 90, 45, 662, 183 }, { "mute", &t.muteButton, 56, 56, 90, 183 },
        { "sharp", &t.sharpEndLabel, 60, 13, 675, 119 },       { "flat", &t.flatEndLabel, 60, 13, 75, 119 },
        { "caption", &t.sensitivityLabel, 90, 13, 230, 232 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.child->getWidth(), row.w) << row.name;
        EXPECT_EQ (row.child->getHeight(), row.h) << row.name;
        EXPECT_NEAR (row.child->getBounds().getCentreX(), row.cx, 1) << row.name;
        EXPECT_NEAR (row.child->getBounds().getCentreY(), row.cy, 1) << row.name;
    }
    EXPECT_EQ (t.sensitivityKnob.getTransform(), juce::AffineTransform::scale (0.666f));
    // The knob's own bounds leave out its transform. Converting its local area into the popup's
    // coordinates applies the scale and gives the area the user sees.
    const auto knobArea = t.getLocalArea (&t.sensitivityKnob, t.sensitivityKnob.getLocalBounds().toFloat());
    EXPECT_NEAR (knobArea.getCentreX(), 230.0f, 1.0f);
    EXPECT_NEAR (knobArea.getCentreY(), 183.0f, 1.0f);
    EXPECT_NEAR (knobArea.getWidth(), 0.666f * 96.0f, 1.0f); // the 128-pixel frame at 0.75, drawn at 0.666
    EXPECT_EQ (t.sensitivityValueLabel.getWidth(), 48);
    EXPECT_EQ (t.sensitivityValueLabel.getHeight(), 20);
    EXPECT_EQ (t.sensitivityValueLabel.getBounds().getCentre(), juce::Point<int> (230, 146));

    EXPECT_EQ (t.noteLabel.getFont().getHeight(), 40.0f);
    EXPECT_EQ (t.referenceEditor.getFont().getHeight(), 28.0f);
    EXPECT_EQ (t.titleLabel.getFont().getHeight(), 18.0f);
    for (auto* caption : { &t.sharpEndLabel, &t.flatEndLabel, &t.muteLabel, &t.sensitivityLabel, &t.referenceLabel })
        EXPECT_EQ (caption->getFont().getHeight(), 15.0f) << caption->getText();

    // Construction order is the z-order; the value label is the hidden last child.
    const juce::Component* order[] = { &t.titleLabel,           &t.closeButton,  &t.tunerMeter,
                                       &t.sharpEndLabel,        &t.flatEndLabel, &t.muteLabel,
                                       &t.sensitivityLabel,     &t.noteLabel,    &t.referenceLabel,
                                       &t.referenceEditor,      &t.muteButton,   &t.sensitivityKnob,
                                       &t.sensitivityValueLabel };
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (t.getChildComponent (i), order[i]) << i;
    EXPECT_FALSE (t.sensitivityValueLabel.isVisible());
    EXPECT_FALSE (t.titleLabel.isAccessible());
    EXPECT_FALSE (t.referenceLabel.isAccessible());
    // The note label must stay reachable for assistive software, since it carries the deviation
    // text as its description.
    EXPECT_TRUE (t.noteLabel.isAccessible());
}

TEST_F (TunerViewsTest, MiniTunerLayoutColoursAndClicksPassThrough)
{
    auto& m = mini();
    EXPECT_EQ (m.getName(), "TunerMiniView");
    EXPECT_EQ (m.getBounds(), juce::Rectangle<int> (444, 778, 72, 104));
    EXPECT_EQ (m.tunerMeter.getBounds(), juce::Rectangle<int> (4, 66, 64, 12));
    // The label covers rows 25 to 79 and the meter rows 66 to 78, so they overlap. The label has
    // an opaque background and must stay child 0, behind the meter, or it would paint over it.
    EXPECT_EQ (m.noteLabel.getBounds(), juce::Rectangle<int> (4, 25, 64, 54));
    EXPECT_EQ (m.noteLabel.getFont().getHeight(), 34.0f);
    EXPECT_EQ (m.noteLabel.findColour (juce::Label::backgroundColourId), juce::Colour (23, 24, 25));
    EXPECT_EQ (m.getChildComponent (0), &m.noteLabel);
    EXPECT_EQ (m.getChildComponent (1), &m.tunerMeter);

    editor->setSize (800, 450);
    EXPECT_EQ (m.getWidth(), 36);
    EXPECT_EQ (m.getHeight(), 52);
    EXPECT_EQ (m.tunerMeter.getWidth(), 32);
    EXPECT_EQ (m.tunerMeter.getHeight(), 6);
    EXPECT_EQ (m.noteLabel.getWidth(), 32);
    EXPECT_EQ (m.noteLabel.getHeight(), 27);
    EXPECT_EQ (m.noteLabel.getFont().getHeight(), 17.0f);

    m.setVisible (true);
    const auto centre = editor->footer.getLocalPoint (&m, m.getLocalBounds().getCentre());
    // The lookup considers only visible components, hence the setVisible() above. Getting the
    // footer itself back shows that the mini tuner does not catch the mouse, so clicks reach what
    // lies beneath it.
    EXPECT_EQ (editor->footer.getComponentAt (centre), &editor->footer);

    m.tunerMeter.setValue (0.3f);
    // Out of tune, the mini tuner's marker takes the theme colour and not the popup's yellow.
    EXPECT_EQ (m.tunerMeter.getMarkerColourShown(), themePrimary);
    m.tunerMeter.setValue (0.5f);
    EXPECT_EQ (m.tunerMeter.getMarkerColourShown(), lime);
}

// The popup reads the smoother twice per tick, the mini tuner once: 21 steps from one direct reading to the next.
TEST_F (TunerViewsTest, SmootherStepsPerTick)
{
    show();
    prepareTuner();
    openPopup();
    // Comes after the popup is open, because becoming visible already runs a tick. The reset moves
    // the smoother away from the position that the tone then establishes as the target.
    tuner().resetMemory();
    play (sine (440.0), 0.25);
    Vantor::GuitarTuner::State state;
    tuner().getCurrentState (state);
    // The check lambda captures p by reference, so the new value assigned before the mini tuner's
    // turn is the one it uses there.
    double p = state.position;
    const double a = tuner().getSmoothingCoefficient();
    // This reading moves the smoother by one step too, which does no harm because the check takes
    // its own starting value afterwards.
    ASSERT_GT (std::abs (p - tuner().getCurrentPitchSmoothed()), 0.05); // far from p, so a wrong count shows

    const auto check = [&] (const std::function<void()>& ticks, const char* what)
    {
        const double d0 = tuner().getCurrentPitchSmoothed();
        ticks();
        const double d1 = tuner().getCurrentPitchSmoothed();
        // Each step shrinks the distance to p by the factor 1 - a. The ticks account for 20 steps,
        // 10 x 2 for the popup or 20 x 1 for the mini tuner, and the second direct reading adds
        // the 21st.
        const double expected = std::pow (1.0 - a, 21.0) * (d0 - p);
        // The tolerance is relative to the expected distance and tight enough for a count of 20 or
        // 22 steps to fail.
        EXPECT_NEAR (d1 - p, expected, 1e-9 * std::abs (expected)) << what;
        // Makes sure that the remaining distance is well above rounding noise; otherwise the
        // comparison would prove little.
        ASSERT_GT (std::abs (expected), 1e-4) << what;
    };
    check ([&] { popupTicks (10); }, "popup");
    // The popup is hidden before the mini tuner is shown, so that only one view advances the
    // smoother they share.
    popup().setVisible (false);
    mini().setVisible (true);
    ASSERT_TRUE (pumpUntil ([this] { return mini().isShowing(); }));
    // Becoming visible runs one idle of its own: take the smoother back far from p first.
    tuner().resetMemory();
    play (sine (440.0), 0.25);
    tuner().getCurrentState (state);
    p = state.position;
    check ([&] { miniTicks (20); }, "mini");
}

TEST_F (TunerViewsTest, KnownSinesThroughTheProcessor)
{
    show();
    prepareTuner();
    openPopup();
    const auto harmonic = [] (double t)
    {
        const double w = 2.0 * std::numbers::pi * 82.41 * t;
        // A low E with its second and third harmonics. The weights 1, 0.6 and 0.4 add up to 2, so
        // dividing by 2 keeps the peak at or below 0.5, the level of the plain sines.
        return 0.5 / 2.0 * (std::sin (w) + 0.6 * std::sin (2.0 * w) + 0.4 * std::sin (3.0 * w));
    };
    const struct
    {
        const char* name;
        std::function<double (double)> signal;
        double reference;
        const char* note;
        double position, tolerance;
        juce::Colour colour;
        int cents;
    } rows[] = {
        { "440", sine (440.0), 440.0, "A", 0.5, 0.01, lime, 0 },
        { "+25 cents", sine (440.0 * std::pow (2.0, 25.0 / 1200.0)), 440.0, "A", 0.75, 0.01, yellow, 25 },
        { "A#", sine (466.16), 440.0, "A#", 0.5, 0.01, lime, 0 },
        { "low E", harmonic, 440.0, "E", 0.5, 0.02, lime, 0 },
        { "against 432", sine (440.0), 432.0, "A", 0.82, 0.01, yellow, 32 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        setSession (Session::TunerFrequency, Vantor::Variant (row.reference));
        play (row.signal, 0.25);
        // Sixty ticks move the smoother 120 steps, enough for the marker to settle on the new tone
        // from wherever the previous row left it.
        popupTicks (60);
        auto& t = popup();
        EXPECT_EQ (t.noteLabel.getText(), row.note);
        EXPECT_NEAR (t.tunerMeter.getPosition(), row.position, row.tolerance);
        EXPECT_EQ (t.tunerMeter.getMarkerColourShown(), row.colour);
        const juce::String description = t.noteLabel.getDescription();
        if (row.cents == 0)
            EXPECT_EQ (description, "In tune");
        else
        {
            EXPECT_TRUE (description.endsWith (" cents sharp")) << description;
            // getIntValue() reads the number at the start of the text, so "25 cents sharp" gives
            // 25.
            EXPECT_NEAR (description.getIntValue(), row.cents, 1) << description;
        }
        // The mini tuner is not made visible in this test, so its update is called directly.
        mini().onIdle();
        EXPECT_EQ (mini().noteLabel.getText(), row.note);
    }

    // Silence after a tone: no pitch, class 0; the marker drifts to the left end.
    setSession (Session::TunerFrequency, Vantor::Variant (440.0));
    play ([] (double) { return 0.0; }, 0.25);
    // More ticks than for a tone, because the marker has to travel from about 0.82 to within 0.01
    // of the left end.
    popupTicks (300);
    // Class 0 is also the name of a real A, so the label alone cannot tell silence from a note.
    // The description checked below does.
    EXPECT_EQ (popup().noteLabel.getText(), "A");
    EXPECT_NEAR (popup().tunerMeter.getPosition(), 0.0, 0.01);
    EXPECT_EQ (popup().tunerMeter.getMarkerColourShown(), yellow);
    EXPECT_EQ (popup().noteLabel.getDescription(), "No clear note detected.");
    miniTicks (300);
    EXPECT_EQ (mini().tunerMeter.getMarkerColourShown(), themePrimary);
}

TEST_F (TunerViewsTest, MuteThroughTheProcessor)
{
    show();
    prepareTuner();
    openPopup();
    // Two places hold the mute state, the session value and the tuner's parameter, and the test
    // sets both each time.
    setSession (Session::TunerMute, Vantor::Variant (true));
    tuner().setParameterValue (Vantor::GuitarTuner::Parameters::Mute, 1.0f);
    const auto peakOf = [] (const juce::AudioBuffer<float>& b)
    { return juce::jmax (b.getMagnitude (0, 0, b.getNumSamples()), b.getMagnitude (1, 0, b.getNumSamples())); };
    // The limit is -90 dB, about 0.00003, for a sine of amplitude 0.5. Only the last block of the
    // half second is measured, so a fade at the start of muting does not count.
    EXPECT_LT (peakOf (play (sine (440.0), 0.5)), std::pow (10.0f, -90.0f / 20.0f));
    setSession (Session::TunerMute, Vantor::Variant (false));
    tuner().setParameterValue (Vantor::GuitarTuner::Parameters::Mute, 0.0f);
    // The opposite case: without it, a processor that had gone silent for another reason would
    // pass the check above.
    EXPECT_GT (peakOf (play (sine (440.0), 0.5)), 0.01f);
}

TEST_F (TunerViewsTest, MuteSwitchAndSensitivityKnob)
{
    show();
    openPopup();
    auto& t = popup();
    click (t.muteButton);
    // The click comes from the window system and arrives later, so the test pumps messages until
    // the session value has changed.
    ASSERT_TRUE (pumpUntil ([&] { return session (Session::TunerMute).boolValue(); }));
    popupTicks (1);
    // A tick sets the switch from the session value, so the switch must still be on afterwards.
    EXPECT_TRUE (t.muteButton.getToggleState());

    // Moves the knob off 0.5 first; otherwise the reset by double-click would change nothing and
    // could not be seen.
    t.sensitivityKnob.setValue (0.2, juce::sendNotificationSync);
    const auto knobCentre = editor->getLocalPoint (&t.sensitivityKnob, t.sensitivityKnob.getLocalBounds().getCentre());
    input::move (host->getWindowId(), 5, 5);
    ASSERT_TRUE (input::move (host->getWindowId(), knobCentre.x, knobCentre.y));
    // Sends a double-click of the left button, 60 ms apart, wherever the pointer stands. The
    // pointer must therefore already be on the knob.
    ASSERT_EQ (std::system ("xdotool click --repeat 2 --delay 60 1"), 0);
    ASSERT_TRUE (pumpUntil ([&] { return t.sensitivityKnob.getValue() == 0.5; }));
    ASSERT_TRUE (pumpUntil ([&] { return session (Session::TunerSensitivity).numericValue<double>() == 0.5; }));
    // The label does not show the raw value: 0.5 is displayed as 100 %.
    EXPECT_EQ (t.sensitivityValueLabel.getText(), "100 %");

    // Changed elsewhere: the knob follows on the next tick and writes the value back.
    setSession (Session::TunerSensitivity, Vantor::Variant (0.25));
    popupTicks (1);
    EXPECT_DOUBLE_EQ (t.sensitivityKnob.getValue(), 0.25);
    // The value is the same before and after the write-back, so there is no change to wait for.
    // The test gives pending messages time to run and then checks that 0.25 is still there.
    pump (50);
    EXPECT_DOUBLE_EQ (session (Session::TunerSensitivity).numericValue<double>(), 0.25);

    // Values of other types read as 0: the knob goes to 0 and 0.0 is written back.
    for (const Vantor::Variant& odd : { Vantor::Variant ("abc"), Vantor::Variant (true) })
    {
        // Puts the knob away from 0 without notifying anyone, so that its move to 0 on the next
        // tick is visible and the session value stays untouched until the test sets it.
        t.sensitivityKnob.setValue (0.7, juce::dontSendNotification);
        setSession (Session::TunerSensitivity, odd);
        popupTicks (1);
        EXPECT_EQ (t.sensitivityKnob.getValue(), 0.0);
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                const auto v = session (Session::TunerSensitivity);
                // The type is checked as well, because the odd values themselves read as 0 and
                // would otherwise pass without any write-back.
                return v.getType() == Vantor::Variant::Type::Double && v.doubleValue() == 0.0;
            }));
    }
    // Session values of every type: only a bool mutes; the reference field shows numbers, anything else as 0.
    Vantor::Variant object;
    ASSERT_TRUE (Vantor::JSONParser::parse ("{ \"a\" : 1 }", object).isOk());
    Vantor::Variant array;
    ASSERT_TRUE (Vantor::JSONParser::parse ("[ 1, 2 ]", array).isOk());
    const struct
    {
        Vantor::Variant value;
        bool mutes;
        const char* frequencyText;
    } types[] = {
        { Vantor::Variant (true), true, "0" },
        { Vantor::Variant (false), false, "0" },
        { Vantor::Variant (1), false, "1" },
        { Vantor::Variant (432.5), false, "432.5" },
        { Vantor::Variant ("true"), false, "0" },
        { object, false, "0" },
        { array, false, "0" },
        { Vantor::Variant (Vantor::Variant::Type::Null), false, "0" },
    };
    for (const auto& row : types)
    {
        SCOPED_TRACE (row.frequencyText);
        setSession (Session::TunerMute, row.value);
        setSession (Session::TunerFrequency, row.value);
        popupTicks (1);
        EXPECT_EQ (t.muteButton.getToggleState(), row.mutes);
        EXPECT_EQ (t.referenceEditor.getText(), row.frequencyText);
    }
    setSession (Session::TunerFrequency, Vantor::Variant (440.0));

    // An integer counts as a number.
    setSession (Session::TunerSensitivity, Vantor::Variant (1));
    popupTicks (1);
    EXPECT_EQ (t.sensitivityKnob.getValue(), 1.0);
}

TEST_F (TunerViewsTest, ReferenceEntryTypedIntoTheEditor)
{
    show();
    openPopup();
    auto& t = popup();
    popupTicks (1);
    EXPECT_EQ (t.referenceEditor.getText(), "440");

    // Performs one whole entry as a user would: click, type, Return, then wait until the field has
    // given up the focus. The wait matters because a tick leaves the field alone while it is
    // focused.
    const auto enter = [&] (const std::string& text)
    {
        click (t.referenceEditor);
        ASSERT_TRUE (pumpUntil ([&] { return t.referenceEditor.hasKeyboardFocus (true); }));
        // Typing replaces the old number and one BackSpace empties the field, so the click must
        // have left the whole text selected.
        if (text.empty())
            ASSERT_TRUE (input::key ("BackSpace"));
        else if (text[0] == '-')
        {
            // xdotool would take a leading "-" for an option of its own.
            ASSERT_TRUE (input::key ("minus"));
            ASSERT_TRUE (input::type (text.substr (1)));
        }
        else
            ASSERT_TRUE (input::type (text));
        // Waits for the exact text, so that Return is not sent before the last typed character has
        // arrived.
        ASSERT_TRUE (pumpUntil ([&] { return t.referenceEditor.getText() == juce::String (text); }));
        ASSERT_TRUE (input::key ("Return"));
        ASSERT_TRUE (pumpUntil ([&] { return !t.referenceEditor.hasKeyboardFocus (true); }));
    };

    const struct
    {
        const char* text;
        double stored;      // 0: nothing stored (the session keeps 440)
        const char* atOnce; // right after Return
        const char* nextTick;
    } rows[] = {
        { "432", 432.0, "432", "432" },     { " 432", 432.0, "432", "432" }, { "4.32e2", 432.0, "432", "432" },
        { "432.5", 432.5, "432", "432.5" }, { "1000", 600.0, "600", "600" }, { "100", 200.0, "200", "200" },
        { "-5", 200.0, "200", "200" },      { "432 ", 0.0, "440", "440" },   { "432Hz", 0.0, "440", "440" },
        { "abc", 0.0, "440", "440" },       { "", 0.0, "440", "440" },       { "nan", 0.0, "440", "440" },
        { "inf", 0.0, "440", "440" },       { "1e999", 0.0, "440", "440" },  { "0x1b8", 0.0, "440", "440" },
        { "4 32", 0.0, "440", "440" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string ("\"") + row.text + "\"");
        // Starting each row at 440 makes a refused entry recognisable, because no accepted row
        // stores that value.
        setSession (Session::TunerFrequency, Vantor::Variant (440.0));
        popupTicks (1);
        enter (row.text);
        const auto stored = session (Session::TunerFrequency);
        EXPECT_EQ (stored.getType(), Vantor::Variant::Type::Double);
        // Zero can serve as the mark for "nothing stored" because the lower limit of 200 keeps it
        // from being a real result.
        EXPECT_EQ (stored.numericValue<double>(), row.stored == 0.0 ? 440.0 : row.stored);
        EXPECT_EQ (t.referenceEditor.getText(), row.atOnce);
        popupTicks (1);
        EXPECT_EQ (t.referenceEditor.getText(), row.nextTick);
    }

    // Typed without Return, then a click elsewhere: replaced on the next tick, nothing stored.
    setSession (Session::TunerFrequency, Vantor::Variant (440.0));
    click (t.referenceEditor);
    ASSERT_TRUE (pumpUntil ([&] { return t.referenceEditor.hasKeyboardFocus (true); }));
    ASSERT_TRUE (input::type ("500"));
    ASSERT_TRUE (pumpUntil ([&] { return t.referenceEditor.getText() == "500"; }));
    popupTicks (1);
    EXPECT_EQ (t.referenceEditor.getText(), "500"); // left alone while it has the focus
    // Escape goes to the editor while it has the focus: the popup stays.
    ASSERT_TRUE (input::key ("Escape"));
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives the key
    // time to arrive before the popup is checked.
    pump (100);
    EXPECT_TRUE (t.isVisible());
    // A label passes the click up to the popup, which leaves the focus where it is; the mute switch takes it.
    click (t.muteButton);
    // The focus must be gone before the tick, since the tick replaces the abandoned "500" only in
    // a field without focus.
    ASSERT_TRUE (pumpUntil ([&] { return !t.referenceEditor.hasKeyboardFocus (true); }));
    popupTicks (1);
    EXPECT_EQ (t.referenceEditor.getText(), "440");
    EXPECT_EQ (session (Session::TunerFrequency).numericValue<double>(), 440.0);

    // With the focus given away by Return, Escape closes the popup.
    enter ("432");
    ASSERT_TRUE (input::key ("Escape"));
    ASSERT_TRUE (pumpUntil ([&] { return !t.isVisible(); }));
}

// Texts too long to type: the same parse, straight through the Return handler.
TEST_F (TunerViewsTest, ReferenceEntryOfOverlongTexts)
{
    auto& t = popup();
    const struct
    {
        juce::String text;
        double stored;
    } rows[] = {
        { juce::String::repeatedString ("9", 1000), 440.0 },             // overflows: refused
        { "0." + juce::String::repeatedString ("0", 995) + "1", 200.0 }, // tiny: clamped
        { juce::String::repeatedString ("0", 997) + "432", 432.0 },      // leading zeros
        { "-inf", 440.0 },
    };
    for (const auto& row : rows)
    {
        setSession (Session::TunerFrequency, Vantor::Variant (440.0));
        // The false argument suppresses the change notification, so the handler called next is
        // what acts on the text.
        t.referenceEditor.setText (row.text, false);
        t.applyReferenceEntry();
        EXPECT_EQ (session (Session::TunerFrequency).numericValue<double>(), row.stored) << row.text.substring (0, 8);
        EXPECT_EQ (t.referenceEditor.getText(), juce::String ((int) row.stored));
    }
}

TEST_F (TunerViewsTest, SnapshotWithCheckerSkins)
{
    // At this size the popup covers x 225 to 975 and y 214 to 462; the pixel positions below
    // follow from that.
    show (1200, 675);
    prepareTuner();
    openPopup();
    play (sine (440.0), 0.25);
    popupTicks (60);
    const juce::Image image = tessivar::test::screenshot (*host, "tuner-440");
    // Both points lie outside the panel, where the editor's grey of 200 appears at half brightness
    // while the popup is open.
    EXPECT_TRUE (coloursMatch (colourAt (image, 100, 100), juce::Colour (100, 100, 100), 2));
    EXPECT_TRUE (coloursMatch (colourAt (image, 1100, 600), juce::Colour (100, 100, 100), 2));
    const juce::Colour panel = tessivar::test::checkerColour ("Commons", "TunerView.png");
    // The first two points lie just inside opposite corners of the panel, and the point at x = 224
    // checked afterwards lies one pixel outside its left edge. Together they fix where the panel
    // is drawn.
    for (auto at : { juce::Point<int> (230, 220), juce::Point<int> (970, 457), juce::Point<int> (500, 250) })
        EXPECT_TRUE (coloursMatch (colourAt (image, at.x, at.y), panel, 2)) << at.toString();
    EXPECT_TRUE (coloursMatch (colourAt (image, 224, 300), juce::Colour (100, 100, 100), 2));
    const auto disc = tessivar::test::boundingBoxOf (image, lime, 8);
    // The meter's centre is at 375, 91 in the popup, which is 600, 305 in the window. In tune, the
    // marker sits exactly there.
    EXPECT_NEAR (disc.getCentreX(), 600, 2);
    EXPECT_NEAR (disc.getCentreY(), 305, 2);
    EXPECT_NEAR (disc.getWidth(), 32, 3);
    // The rectangle is the note label's area in the window: 225 + 375 - 60 = 540 and 214 + 186 -
    // 39 = 361. White pixels in it mean that the note has been drawn.
    EXPECT_GT (tessivar::test::countPixels (image, juce::Colours::white, { 540, 361, 120, 78 }, 30), 0);

    play (sine (440.0 * std::pow (2.0, 25.0 / 1200.0)), 0.25);
    popupTicks (60);
    const juce::Image sharp = tessivar::test::screenshot (*host, "tuner-25-cents");
    // Only the meter's rows: the close icon of the checker skins is yellow as well.
    const auto yellowDisc = tessivar::test::boundingBoxOf (sharp.getClippedImage ({ 225, 280, 750, 50 }), yellow, 8);
    // The box is relative to the clipped image, so the clip's origin is added back. The meter is
    // 660 wide, and 25 cents moves the marker by a quarter of that, 165, from 600 to 765.
    EXPECT_NEAR (yellowDisc.getCentreX() + 225, 765, 3);
    EXPECT_NEAR (yellowDisc.getCentreY() + 280, 305, 2);

    // The mini tuner over the footer's place of the tuner-module button, the note off by 25 cents.
    popup().setVisible (false);
    mini().setVisible (true);
    ASSERT_TRUE (pumpUntil ([this] { return mini().isShowing(); }));
    miniTicks (60);
    const juce::Image small = tessivar::test::screenshot (*host, "mini-tuner");
    const auto plate = editor->getLocalArea (&mini(), mini().noteLabel.getBounds());
    // Three pixels in from the left edge, the sample hits the label's background beside the note,
    // not the note itself.
    EXPECT_TRUE (coloursMatch (colourAt (small, plate.getX() + 3, plate.getCentreY()), juce::Colour (23, 24, 25), 2));
    EXPECT_GT (tessivar::test::countPixels (small, juce::Colours::white, plate, 30), 0);
}

} // namespace TunerViewsTestFile
