/*
 * Checks the amplifier model picker from its lookup tables up to real pointer input. Rows are
 * built alone and given a recording table model, then the list box is driven directly with made-up
 * clicks, and finally rows are looked at inside the editor and in a desktop window. Expected
 * colours and parameter values are shared constants and helpers, so drawing tests compare
 * snapshots against them. Change messages and window events arrive through the message loop, so
 * tests pump it before they read results. The case without pictures runs in a child process,
 * started by the last test with its skin folder in an environment variable.
 */
#include "EditorTestSupport.h"

#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/popups/AmplifierModel.h"
#include "graphics/popups/ModelSelectorComponent.h"
#include "graphics/popups/ModelSelectorTableDisclaimerItem.h"
#include "graphics/popups/ModelSelectorTableItem.h"
#include "graphics/popups/ModelSelectorTableListBox.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_audio/juce_ext/JuceStrings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ModelSelectorListTestFile
{
using Brannoch::Model::Amplifier;
using editor_test::EditorTest;
using tessivar::test::checkerColour;
using tessivar::test::colourAt;
using tessivar::test::coloursMatch;
using tessivar::test::countPixels;
using tessivar::test::DesktopHost;
using tessivar::test::snapshot;
using Metadata = TessivarAudioProcessor::Metadata;
using P = TessivarAudioProcessor::Parameter;
namespace input = tessivar::test::input;

const float listModelValues[] = { 0.0833333358f, 0.25f, 0.416666687f, 0.583333313f, 0.75f, 0.916666687f };
// The cabinet expected in both cabinet keys when model k is picked with the lock on. There are
// five names for six models, so the last entry wraps round to "Cab 1".
const char* const listModelCabinets[] = { "Cab 1", "Cab 2", "Cab 3", "Cab 4", "Cab 5", "Cab 1" };
// The row background while the pointer is elsewhere; the dimmed picture colours are computed over
// it.
const juce::Colour plainFill (23, 24, 25);
const juce::Colour lineColour (39, 39, 39);
const juce::Colour white (255, 255, 255);

std::string text (const Vantor::Variant& value)
{
    if (value.isString())
        return Vantor::juce_ext::toJuceString (value.stringValue()).toStdString();
    if (value.isBoolean())
        return value.boolValue() ? "true" : "false";
    if (value.isNumeric())
        return std::to_string (value.doubleValue());
    return "null";
}

// Rebuilt from the current look and feel, so it follows a theme change. The hover test pins the
// result near (31, 32, 32), which keeps this helper and the row from drifting together unnoticed.
juce::Colour hoverFill()
{
    return RigloftLookAndFeel::getInstance()
        .findColour (juce::TextButton::buttonColourId)
        .overlaidWith (RigloftLookAndFeel::getThemeAltColour().withMultipliedAlpha (0.75f).contrasting (0.0f));
}

/** The checker colour of a model's guide image. */
juce::Colour guideColour (int model)
{
    // Image and file names count from 1 while models count from 0: model 0 asks for "Amp 1" and
    // "Amp1Guide.png".
    return checkerColour ("Amp " + juce::String (model + 1), "Amp" + juce::String (model + 1) + "Guide.png");
}

// What an opaque colour looks like when drawn at 80 % opacity over the fill. A channel of 200 over
// 23 comes out near 0.8 * 200 + 0.2 * 23 = 165. The coordinates tested with it lie where the
// picture is a single flat colour.
juce::Colour dimmedOver (juce::Colour colour, juce::Colour fill)
{
    return fill.overlaidWith (colour.withMultipliedAlpha (0.8f));
}

/** A table model that records the clicks handed to it. */
struct RecordingModel : juce::TableListBoxModel
{
    // The rows under test are constructed directly and not by a table, so this model needs no rows
    // and paints nothing.
    int getNumRows() override { return 0; }
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    void cellClicked (int row, int column, const juce::MouseEvent&) override { clicks.emplace_back (row, column); }

    // Pairs of row and column, in the order the clicks arrived.
    std::vector<std::pair<int, int>> clicks;
};

/** Counts the change messages of a broadcaster and runs a check on each. */
struct ListChangeCounter : juce::ChangeListener
{
    // Registers for as long as the counter lives, so the broadcaster has to outlive it. The tests
    // declare the list first and the counter after it, which gives that order of destruction.
    explicit ListChangeCounter (juce::ChangeBroadcaster& source) : broadcaster (source)
    {
        broadcaster.addChangeListener (this);
    }
    ~ListChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        // Counts deliveries, not sends: JUCE merges several sendChangeMessage calls made before
        // the message loop runs into one callback.
        ++count;
        // Calling an empty std::function throws, and tests that need no check leave it unset.
        if (onChange)
            onChange();
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
    std::function<void()> onChange;
};

/** Counts a component's own mouse exits and keeps the last position the pointer moved to. */
struct PointerWatch : juce::MouseListener
{
    explicit PointerWatch (juce::Component& componentToWatch) : component (componentToWatch)
    {
        // The false leaves out events that belong to child components. If a label took the mouse,
        // the watched row would get an exit and no more moves, and that is what the hover test
        // looks for.
        component.addMouseListener (this, false);
    }
    ~PointerWatch() override { component.removeMouseListener (this); }
    void mouseMove (const juce::MouseEvent& e) override { last = e.getEventRelativeTo (&component).getPosition(); }
    void mouseExit (const juce::MouseEvent&) override { ++exits; }

    juce::Component& component;
    // A position that no test waits for, so a wait cannot succeed before a move has arrived.
    juce::Point<int> last{ -1, -1 };
    int exits = 0;
};

/** Holds a component at its origin with a strip of its own below it, where the pointer is parked off the component. */
struct ParkingFrame : juce::Component
{
    explicit ParkingFrame (juce::Component& content)
    {
        addAndMakeVisible (content);
        content.setTopLeftPosition (0, 0);
        // The content must have its final size before the frame is built, because the frame is
        // sized once here. The content is not owned; it is declared before the frame and so
        // outlives it.
        setSize (content.getWidth(), content.getHeight() + 40);
    }
    // Ten pixels above the frame's bottom edge and thus 30 below the content. A list 615 high
    // gives a frame 655 high and a parking point at y 645.
    juce::Point<int> parking() const { return { 20, getHeight() - 10 }; }
};

// An event for calling click handlers directly, without a window. Its position stays at the origin
// because the tests pass row and column as separate arguments.
juce::MouseEvent fakeClick (juce::Component& component)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, {}, now, 1,
                             false);
}

// Goes through a juce::Font so that the expected name comes from the same getter as the label's
// own font.
juce::String typefaceName (const juce::Typeface::Ptr& typeface)
{
    return juce::Font (typeface).getTypefaceName();
}

TEST (ModelSelectorList, ModelLookups)
{
    // There is no fixture here, so the test starts JUCE itself and holds it until all its images
    // are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    // Both signs are built from code points, which keeps the expected text independent of the
    // source file's encoding.
    const juce::String copyright = juce::String::charToString (juce::juce_wchar (0x00a9));
    const juce::String trademark = juce::String::charToString (juce::juce_wchar (0x2122));
    const char* const pieces[6][2] = { { "This model is based on a Peavey", " 5150 II" },
                                       { "This model is based on a Bogner", " Uberschall" },
                                       { "This model is based on a 1974 Mesa Boogie", " Triple Crown" },
                                       { "This model is based on a Diezel", " VH4" },
                                       { "This model is based on an Ampeg", " SVT" },
                                       { "This model is based on a Driftwood", " Purple Nightmare" } };
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ (Amplifier::getName (k), "Amp " + juce::String (k + 1));
        EXPECT_EQ (Amplifier::getDescription (k), juce::String (pieces[k][0]) + copyright + pieces[k][1] + trademark +
                                                      " amplifier.");
        const juce::Image image = Amplifier::getBackgroundImage (k);
        ASSERT_TRUE (image.isValid()) << k;
        EXPECT_EQ (image.getWidth(), 3200);
        EXPECT_EQ (image.getHeight(), 286);
        const juce::Image direct = BinaryResources::getImage ("Amp " + juce::String (k + 1),
                                                              "Amp" + juce::String (k + 1) + "Guide.png");
        // Compares the pixel data objects by identity, not by content: both calls must hand out
        // the same shared image and not two separately decoded ones.
        EXPECT_EQ (image.getPixelData(), direct.getPixelData()) << k;
        // Model 5 alone has a picture without an alpha channel. The drawing tests depend on this,
        // since that picture also covers the right part of the row.
        EXPECT_EQ (image.hasAlphaChannel(), k != 5) << k;
    }

    // Code point by code point: the copyright sign, never the registered sign.
    const juce::String svt = Amplifier::getDescription (4);
    const juce::juce_wchar expected[] = { 'T', 'h', 'i', 's', ' ', 'm', 'o', 'd', 'e', 'l', ' ', 'i', 's', ' ', 'b', 'a',
                                          's', 'e', 'd', ' ', 'o', 'n', ' ', 'a', 'n', ' ', 'A', 'm', 'p', 'e', 'g',
                                          0x00a9, ' ', 'S', 'V', 'T', 0x2122, ' ', 'a', 'm', 'p', 'l', 'i', 'f', 'i',
                                          'e', 'r', '.' };
    // An ASSERT, because the loop below indexes both sequences by the length of the first.
    ASSERT_EQ (svt.length(), (int)std::size (expected));
    for (int i = 0; i < svt.length(); ++i)
        EXPECT_EQ (svt[i], expected[i]) << i;

    // Valid models are 0 to 5, so -1 and 6 are the nearest misses on either side. They must give
    // empty results and not the nearest model.
    for (const int outside : { -1, 6, 1000 })
    {
        EXPECT_EQ (Amplifier::getName (outside), "");
        EXPECT_EQ (Amplifier::getDescription (outside), "");
        EXPECT_FALSE (Amplifier::getBackgroundImage (outside).isValid());
    }
}

// googletest builds a new fixture for each test, so the click list starts empty. The model is a
// member and therefore outlives the rows that the test bodies create with it.
struct ModelSelectorListRow : tessivar::test::GuiTest
{
    RecordingModel model;
};

TEST_F (ModelSelectorListRow, LayoutFontsAndTextColour)
{
    ModelSelectorTableItem row (model, 3, 1, Amplifier::Amp4);
    EXPECT_EQ (row.rowNumber, 3);
    EXPECT_EQ (row.columnId, 1);
    EXPECT_EQ (row.amplifier, Amplifier::Amp4);
    EXPECT_EQ (row.nameLabel.getText(), "Amp 4");
    EXPECT_EQ (row.descriptionLabel.getText(), Amplifier::getDescription (3));
    EXPECT_EQ (row.nameLabel.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (row.descriptionLabel.getJustificationType(), juce::Justification::topLeft);
    EXPECT_EQ (row.nameLabel.getFont().getTypefaceName(), typefaceName (RigloftLookAndFeel::Fonts::getDefaultFontBold()));
    EXPECT_EQ (row.descriptionLabel.getFont().getTypefaceName(),
               typefaceName (RigloftLookAndFeel::Fonts::getDefaultFont()));

    // Bounds and font heights scale with width / 1500. The figures fit unrounded base values: a
    // name x of 382.5 rounds to 383 at 1500 but is 765 at 3000, where doubling the rounded 383
    // would give 766. The first width comes back as the last case to show that earlier sizes leave
    // nothing behind.
    const struct
    {
        int width;
        juce::Rectangle<int> name, description;
        float nameHeight, descriptionHeight;
    } cases[] = {
        { 1500, { 383, 42, 1125, 36 }, { 382, 76, 1109, 92 }, 27.0f, 24.0f },
        { 3000, { 765, 84, 2250, 72 }, { 763, 152, 2218, 184 }, 54.0f, 48.0f },
        { 1500, { 383, 42, 1125, 36 }, { 382, 76, 1109, 92 }, 27.0f, 24.0f },
    };
    for (const auto& c : cases)
    {
        row.setSize (c.width, 152);
        EXPECT_EQ (row.nameLabel.getBounds(), c.name) << c.width;
        EXPECT_EQ (row.descriptionLabel.getBounds(), c.description) << c.width;
        EXPECT_FLOAT_EQ (row.nameLabel.getFont().getHeight(), c.nameHeight) << c.width;
        EXPECT_FLOAT_EQ (row.descriptionLabel.getFont().getHeight(), c.descriptionHeight) << c.width;
        for (juce::Label* label : { &row.nameLabel, &row.descriptionLabel })
        {
            EXPECT_EQ (label->findColour (juce::Label::textColourId), white);
            // Both start as the opposite of what is expected, so a call that left them untouched
            // would fail the checks. The labels must let the mouse through, or the row would lose
            // its hover and its clicks.
            bool self = true, children = false;
            label->getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self);
            EXPECT_TRUE (children);
        }
    }
    // The height never enters.
    row.setSize (1500, 40);
    // The labels keep their place although the name now starts at y 42, below the bottom of a row
    // 40 high.
    EXPECT_EQ (row.nameLabel.getBounds(), juce::Rectangle<int> (383, 42, 1125, 36));
}

TEST_F (ModelSelectorListRow, PaintsFillGuideImageAndLineWithoutAlteringTheCachedImage)
{
    for (int k = 0; k < 6; ++k)
    {
        ModelSelectorTableItem row (model, k, 1, static_cast<Amplifier::Value> (k));
        const juce::Image cached = Amplifier::getBackgroundImage (k);
        // A deep copy. Assigning a juce::Image shares its pixels, so a plain copy would change
        // along with the cached picture and the comparison below could not fail.
        const juce::Image before = cached.createCopy();
        // The row is in no window here, so it has no pointer over it and draws its plain look. The
        // 3200 x 286 picture shrinks to 1500 wide, and 286 * 1500 / 3200 = 134 gives the height
        // the sample points rely on.
        const juce::Image image = snapshot (row, "model" + std::to_string (k + 1));
        ASSERT_TRUE (image.isValid());
        // The image is 1500 x 134 from the top-left: the left quarter is the model's colour, dimmed.
        EXPECT_TRUE (coloursMatch (colourAt (image, 100, 70), dimmedOver (guideColour (k), plainFill), 2))
            << k << " " << colourAt (image, 100, 70).toDisplayString (true);
        EXPECT_TRUE (coloursMatch (colourAt (image, 100, 140), plainFill, 2)) << k; // below the image
        // The first five pictures let the fill show through at the right edge. The last one has no
        // alpha channel, so its dimmed colour is expected there too.
        const juce::Colour right = k == 5 ? dimmedOver (guideColour (5), plainFill) : plainFill;
        EXPECT_TRUE (coloursMatch (colourAt (image, 1450, 20), right, 2))
            << k << " " << colourAt (image, 1450, 20).toDisplayString (true);
        for (const int x : { 0, 700, 1499 })
            EXPECT_TRUE (coloursMatch (colourAt (image, x, 151), lineColour, 2)) << k << " x " << x;
        // The area is the name label clipped to the row's right edge. The exact glyph shapes are
        // left open; more than 50 white pixels are enough to show that the name was drawn.
        EXPECT_GT (countPixels (image, white, { 383, 42, 1117, 36 }, 2), 50) << k;

        if (k != 0 && k != 5) // one image with an alpha channel and the one without
            continue;
        // Repeated so that a small change made to the shared picture on each paint would add up
        // and show.
        for (int i = 0; i < 20; ++i)
            (void)snapshot (row);
        const juce::Image::BitmapData now (cached, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData then (before, juce::Image::BitmapData::readOnly);
        bool same = true;
        // Samples every 7th line and every 13th column, 41 * 247 = 10127 pixels out of 915200, and
        // stops at the first difference.
        for (int y = 0; y < cached.getHeight() && same; y += 7)
            for (int x = 0; x < cached.getWidth() && same; x += 13)
                same = now.getPixelColour (x, y) == then.getPixelColour (x, y);
        EXPECT_TRUE (same) << k;
    }
}

TEST_F (ModelSelectorListRow, PointerOverLabelsKeepsTheHoverAndPressesReachTheTableModel)
{
    // Row 4 and column 2 differ, so a click reported with the two swapped would be caught.
    ModelSelectorTableItem row (model, 4, 2, Amplifier::Amp2);
    ParkingFrame frame (row);
    DesktopHost host (frame);
    host.flush();
    PointerWatch watch (row);
    // Starts from off the row, so that the next move is a real entry and not a move to where the
    // pointer already was.
    ASSERT_TRUE (input::move (host.getWindowId(), frame.parking().x, frame.parking().y));
    ASSERT_TRUE (input::move (host.getWindowId(), 100, 140));
    ASSERT_TRUE (pumpUntil ([&] { return watch.last == juce::Point<int> (100, 140); }));
    ASSERT_TRUE (row.isMouseOver (false));
    // Counted from here: the window may have appeared under a pointer an earlier test left anywhere.
    watch.exits = 0;

    // Hovered: the hover fill and the image at full strength.
    juce::Image image = snapshot (row, "hover");
    EXPECT_TRUE (coloursMatch (colourAt (image, 1450, 20), hoverFill(), 2))
        << colourAt (image, 1450, 20).toDisplayString (true);
    // Fixes the helper's own result to a literal colour; the other hover checks compare the row
    // with the helper alone.
    EXPECT_TRUE (coloursMatch (hoverFill(), juce::Colour (31, 32, 32), 1)) << hoverFill().toDisplayString (true);
    EXPECT_TRUE (coloursMatch (colourAt (image, 100, 70), guideColour (1), 2));

    // Onto the name label, then the description label: still over the row, no exit.
    ASSERT_TRUE (input::move (host.getWindowId(), 700, 60));
    ASSERT_TRUE (pumpUntil ([&] { return watch.last == juce::Point<int> (700, 60); }));
    ASSERT_TRUE (input::move (host.getWindowId(), 700, 120));
    ASSERT_TRUE (pumpUntil ([&] { return watch.last == juce::Point<int> (700, 120); }));
    // The waits above have already dispatched both moves, so an exit caused by entering a label
    // would have been counted by now.
    EXPECT_EQ (watch.exits, 0);
    EXPECT_TRUE (row.isMouseOver (false));
    image = snapshot (row, "hover-label");
    EXPECT_TRUE (coloursMatch (colourAt (image, 1450, 20), hoverFill(), 2));
    EXPECT_EQ (row.nameLabel.findColour (juce::Label::textColourId), white);

    // A press on a label and one on the picture: one click each, with the row's cell.
    ASSERT_TRUE (input::click (host.getWindowId(), 710, 62));
    ASSERT_TRUE (pumpUntil ([&] { return model.clicks.size() == 1; }));
    ASSERT_TRUE (input::click (host.getWindowId(), 100, 70));
    ASSERT_TRUE (pumpUntil ([&] { return model.clicks.size() == 2; }));
    // Gives a surplus click time to arrive; the waits return as soon as the expected count is
    // reached.
    pump (100);
    ASSERT_EQ (model.clicks.size(), 2u);
    for (const auto& click : model.clicks)
        EXPECT_EQ (click, std::make_pair (4, 2));

    // Away: the plain fill again.
    ASSERT_TRUE (input::move (host.getWindowId(), frame.parking().x, frame.parking().y));
    ASSERT_TRUE (pumpUntil ([&] { return watch.exits == 1; }));
    image = snapshot (row, "away");
    EXPECT_TRUE (coloursMatch (colourAt (image, 1450, 20), plainFill, 2));
}

struct ModelSelectorListTest : EditorTest
{
    // Ends a selector's modal state even when a failed ASSERT leaves the test early. The derived
    // destructor runs before the base fixture's, so the editor is still there. The false asks
    // about modality at any depth, not just for the foremost component.
    ~ModelSelectorListTest() override
    {
        if (editor != nullptr)
            for (auto* selector : { &editor->ampAView.modelSelector, &editor->ampBView.modelSelector })
                if (selector->isCurrentlyModal (false))
                    selector->exitModalState (0);
    }
};

TEST_F (ModelSelectorListTest, DocumentColumnsAndRows)
{
    for (const int columns : { 1, 2 })
    {
        ModelSelectorTableListBox list (processor, columns, P::ampAModel);
        EXPECT_EQ (list.getName(), "ModelSelectorTableListBox");
        // Seven entries, six models and the disclaimer, are laid out row by row: one column needs
        // 7 rows, two need 7 / 2 rounded up, 4.
        EXPECT_EQ (list.getNumRows(), columns == 1 ? 7 : 4);
        EXPECT_EQ (list.getHeaderHeight(), 0);
        EXPECT_EQ (list.getWidth(), 1500 * columns);
        EXPECT_EQ (list.getHeight(), 615);
        ASSERT_EQ (list.getHeader().getNumColumns (false), columns);
        for (int i = 0; i < columns; ++i)
        {
            // JUCE does not allow 0 as a column id, so ids start at 1 while the names count from
            // 0.
            EXPECT_EQ (list.getHeader().getColumnName (i + 1), "Column" + juce::String (i));
            EXPECT_EQ (list.getHeader().getColumnWidth (i + 1), 1500);
        }

        const juce::XmlElement* data = list.getData();
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (data->getTagName(), "models");
        ASSERT_EQ (data->getNumChildElements(), 7);
        for (int k = 0; k < 6; ++k)
        {
            const juce::XmlElement& model = *data->getChildElement (k);
            EXPECT_EQ (model.getTagName(), "model");
            EXPECT_EQ (model.getNumAttributes(), 2);
            EXPECT_EQ (model.getAttributeName (0), "name");
            EXPECT_EQ (model.getStringAttribute ("name"), "Amp " + juce::String (k + 1));
            EXPECT_EQ (model.getStringAttribute ("description"), Amplifier::getDescription (k));
        }
        const juce::XmlElement& disclaimer = *data->getChildElement (6);
        EXPECT_EQ (disclaimer.getNumAttributes(), 3);
        EXPECT_EQ (disclaimer.getStringAttribute ("name"), "disclaimer");
        EXPECT_EQ (disclaimer.getStringAttribute ("description"),
                   "All names of amps, pedals, cabinets, microphones, and other gear and/or accessory brands are "
                   "trademarks owned by their respective manufacturers and are in no way affiliated with Zarn Tones.\n"
                   "Product names are simply used for the purpose of identifying the hardware that was used as "
                   "reference when creating the digital models.");
        EXPECT_TRUE (disclaimer.hasAttribute ("flag"));
        EXPECT_EQ (disclaimer.getStringAttribute ("flag"), "");

        // Cells: a new component on every refresh, the old one deleted; empty cells null.
        const int rows = list.getNumRows();
        for (int row = 0; row < rows; ++row)
            for (int column = 1; column <= columns; ++column)
            {
                // Rows count from 0 and columns from 1. With two columns, row 3 column 1 is 3 * 2
                // + 0 = 6, the disclaimer, and row 3 column 2 is 7, the one empty cell.
                const int index = row * columns + column - 1;
                juce::Component* existing = new juce::Component();
                juce::Component::SafePointer<juce::Component> watch (existing);
                // The call takes over the existing component and must delete it, even where the
                // cell stays empty. What it returns belongs to the caller, hence the unique_ptr.
                std::unique_ptr<juce::Component> made (list.refreshComponentForCell (row, column, false, existing));
                EXPECT_EQ (watch.getComponent(), nullptr) << row << "," << column;
                if (index < 6)
                {
                    auto* item = dynamic_cast<ModelSelectorTableItem*> (made.get());
                    ASSERT_NE (item, nullptr) << index;
                    EXPECT_EQ (item->amplifier, index);
                    EXPECT_EQ (item->rowNumber, row);
                    EXPECT_EQ (item->columnId, column);
                }
                else if (index == 6)
                    EXPECT_NE (dynamic_cast<ModelSelectorTableDisclaimerItem*> (made.get()), nullptr);
                else
                    EXPECT_EQ (made, nullptr) << row << "," << column;
            }
    }

    // A hundred refreshes of one cell: one live row at a time, each a new one.
    ModelSelectorTableListBox list (processor, 1, P::ampBModel);
    juce::Component* current = nullptr;
    for (int i = 0; i < 100; ++i)
    {
        juce::Component::SafePointer<juce::Component> previous (current);
        juce::Component* next = list.refreshComponentForCell (2, 1, false, current);
        ASSERT_NE (next, nullptr);
        // A SafePointer turns null on deletion. Comparing addresses would prove nothing, since a
        // new row may be allocated where the old one was.
        EXPECT_EQ (previous.getComponent(), nullptr);
        current = next;
    }
    // The last row was not handed back to the list, so it is still the test's to delete.
    delete current;
}

// Picks all six models on side A and side B, with the cabinet lock on and off, and checks the
// parameter, the two cabinet keys, the undo history and the moment of the change message. The
// other side's metadata must stay as it was.
TEST_F (ModelSelectorListTest, EveryModelOnBothSidesLockedAndUnlocked)
{
    const struct
    {
        P::Value parameter;
        const char* lock;
        const char* first;
        const char* second;
        const char* otherLock;
        const char* otherFirst;
        const char* otherSecond;
    } sides[] = {
        { P::ampAModel, Metadata::AmpCabinetALocked, Metadata::InternalCabinetA, Metadata::InternalCabinetA2,
          Metadata::AmpCabinetBLocked, Metadata::InternalCabinetB, Metadata::InternalCabinetB2 },
        { P::ampBModel, Metadata::AmpCabinetBLocked, Metadata::InternalCabinetB, Metadata::InternalCabinetB2,
          Metadata::AmpCabinetALocked, Metadata::InternalCabinetA, Metadata::InternalCabinetA2 },
    };
    for (const auto& side : sides)
    {
        ModelSelectorTableListBox list (processor, 1, side.parameter);
        juce::AudioProcessorParameter& parameter = *processor.getParameters()[side.parameter];
        for (const bool locked : { true, false })
            for (int model = 0; model < 6; ++model)
            {
                const std::string where = std::to_string (side.parameter) + (locked ? " locked " : " unlocked ") +
                                          std::to_string (model);
                // Starts three models away, so the first pass is a real change: model 0 starts
                // from 3, model 4 from 1.
                parameter.setValueNotifyingHost (listModelValues[(model + 3) % 6]);
                ASSERT_TRUE (processor.setMetadataValue (side.lock, Vantor::Variant (false)).isOk());
                // "Cab 6" is not among the expected cabinets, so a match after the click cannot be
                // a leftover. If that value is refused, the key is set to null, which serves the
                // same purpose; the || runs the second write in that case alone.
                for (const char* key : { side.first, side.second })
                    ASSERT_TRUE (
                        processor.setMetadataValue (key, Vantor::Variant (Vantor::String ("Cab 6"))).isOk() ||
                        processor.setMetadataValue (key, Vantor::Variant()).isOk());
                // The lock takes its tested state after the cabinets are stored, and the readings
                // below are taken after that, so they describe the state the click starts from.
                ASSERT_TRUE (processor.setMetadataValue (side.lock, Vantor::Variant (locked)).isOk());
                const std::string firstBefore = text (processor.getMetadataValue (side.first));
                const std::string secondBefore = text (processor.getMetadataValue (side.second));
                const std::string otherBefore = text (processor.getMetadataValue (side.otherLock)) + "/" +
                                                text (processor.getMetadataValue (side.otherFirst)) + "/" +
                                                text (processor.getMetadataValue (side.otherSecond));

                // Twice: the current model again repeats every step.
                for (int pass = 0; pass < 2; ++pass)
                {
                    // Cleared in each pass, so that the action count further down belongs to one
                    // click.
                    processor.getUndoRedoHandler().resetHistory();
                    ListChangeCounter changes (list);
                    // Outside the normalised range 0..1, so it cannot pass for a real value if the
                    // callback does not run.
                    float valueAtMessage = -1.0f;
                    std::string cabinetAtMessage;
                    // Reads the state at the moment of the message. A listener must already see
                    // the new parameter value and, when locked, the new cabinet; setting them
                    // after the message would fail here even if the end state were right.
                    changes.onChange = [&]
                    {
                        valueAtMessage = parameter.getValue();
                        cabinetAtMessage = text (processor.getMetadataValue (side.second));
                    };
                    list.cellClicked (model, 1, fakeClick (list));
                    ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; })) << where;
                    // The wait stops at the first message; this leaves time for a second one to
                    // spoil the count.
                    pump (20);
                    EXPECT_EQ (changes.count, 1) << where;

                    EXPECT_EQ (parameter.getValue(), listModelValues[model]) << where;
                    EXPECT_EQ (valueAtMessage, listModelValues[model]) << where;
                    const std::string first = text (processor.getMetadataValue (side.first));
                    const std::string second = text (processor.getMetadataValue (side.second));
                    if (locked)
                    {
                        EXPECT_EQ (first, listModelCabinets[model]) << where;
                        EXPECT_EQ (second, listModelCabinets[model]) << where;
                        EXPECT_EQ (cabinetAtMessage, listModelCabinets[model]) << where;
                        // Three actions when locked against one when unlocked, in line with the
                        // two cabinet keys that follow the model. The second pass expects the same
                        // count although no value changes.
                        EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), 3) << where << " pass " << pass;
                    }
                    else
                    {
                        EXPECT_EQ (first, firstBefore) << where;
                        EXPECT_EQ (second, secondBefore) << where;
                        EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), 1) << where << " pass " << pass;
                    }
                    EXPECT_EQ (text (processor.getMetadataValue (side.otherLock)) + "/" +
                                   text (processor.getMetadataValue (side.otherFirst)) + "/" +
                                   text (processor.getMetadataValue (side.otherSecond)),
                               otherBefore)
                        << where;
                }
            }
    }
}

TEST_F (ModelSelectorListTest, ClicksThatPickNothingAndLockValuesThatAreNotTrue)
{
    ModelSelectorTableListBox list (processor, 1, P::ampAModel);
    juce::AudioProcessorParameter& parameter = *processor.getParameters()[P::ampAModel];
    parameter.setValueNotifyingHost (listModelValues[2]);
    processor.getUndoRedoHandler().resetHistory();

    {
        ListChangeCounter changes (list);
        list.cellClicked (6, 1, fakeClick (list));  // the disclaimer
        list.cellClicked (7, 1, fakeClick (list));  // past the last row
        list.cellClicked (0, 2, fakeClick (list));  // no such column
        list.cellClicked (-1, 1, fakeClick (list)); // no such row
        // There is no event to wait for when nothing should happen, so the loop runs for a fixed
        // time before the count is read.
        pump (50);
        EXPECT_EQ (changes.count, 0);
        // A click beside the rows still sends one change message, but leaves the parameter and the
        // undo history alone.
        list.backgroundClicked (fakeClick (list));
        ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
        pump (20);
        EXPECT_EQ (changes.count, 1);
        EXPECT_EQ (parameter.getValue(), listModelValues[2]);
        EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), 0);
    }

    // Unknown or empty names are model 0.
    for (const char* name : { "", "Amp 9", "disclaimer" })
    {
        // Moves away from model 0 before each name, so that falling back to it is visible.
        parameter.setValueNotifyingHost (listModelValues[3]);
        list.setAndLoadAmpModel (name);
        EXPECT_EQ (parameter.getValue(), listModelValues[0]) << name;
    }

    // Only a stored boolean true locks: a string, a number or a null leaves the cabinet keys alone.
    const Vantor::Variant values[] = { Vantor::Variant (Vantor::String ("yes")), Vantor::Variant (1.5),
                                       Vantor::Variant (1), Vantor::Variant (Vantor::String ("true")),
                                       Vantor::Variant() };
    for (const Vantor::Variant& lock : values)
    {
        // Picking "Amp 2" under a working lock would store "Cab 2", so "Cab 4" surviving shows
        // that the lock value was not taken as true.
        for (const char* key : { Metadata::InternalCabinetA, Metadata::InternalCabinetA2 })
            ASSERT_TRUE (processor.setMetadataValue (key, Vantor::Variant (Vantor::String ("Cab 4"))).isOk());
        // The lock is written to the program itself and reaches the processor through the reload,
        // as a value stored with a program would.
        processor.findCurrentProgram()->setMetadataValue (Metadata::AmpCabinetALocked, lock);
        processor.reloadCurrentProgram();
        list.setAndLoadAmpModel ("Amp 2");
        EXPECT_EQ (parameter.getValue(), listModelValues[1]) << text (lock);
        EXPECT_EQ (text (processor.getMetadataValue (Metadata::InternalCabinetA)), "Cab 4") << text (lock);
        EXPECT_EQ (text (processor.getMetadataValue (Metadata::InternalCabinetA2)), "Cab 4") << text (lock);
    }
}

TEST_F (ModelSelectorListTest, ABankWithoutProgramsReadsTheValueFromTheParameter)
{
    editor_test::BankListGuard guard (processor);
    // Stored while there is still a current program; after the empty bank is added there is none.
    ASSERT_TRUE (processor.setMetadataValue (Metadata::AmpCabinetBLocked, Vantor::Variant (true)).isOk());
    Vantor::ProgramBank empty ("Empty", &processor.getProperties());
    // Removes the first program until none is left, which works for whatever number a new bank
    // starts with.
    while (empty.size() > 0)
        empty.removeProgram (0);
    processor.getProgramBanks().addProgramBank (empty, true);
    ASSERT_EQ (processor.findCurrentProgram(), nullptr);

    ModelSelectorTableListBox list (processor, 1, P::ampBModel);
    ListChangeCounter changes (list);
    list.cellClicked (3, 1, fakeClick (list));
    ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
    // With no current program to hold metadata, the parameter is the result that is checked: the
    // pick must still reach it and send its message although the lock was on before.
    EXPECT_EQ (processor.getParameters()[P::ampBModel]->getValue(), listModelValues[3]);
}

TEST_F (ModelSelectorListTest, RowsInsideTheSelector)
{
    auto& e = makeEditor (false);
    auto& list = e.ampAView.modelSelector.modelList;
    e.ampAView.openModelSelector();
    ASSERT_EQ (list.getBounds(), juce::Rectangle<int> (38, 2, 1125, 461));
    // Waits for the width as well as the component, since a cell can exist before its final
    // layout. The row is 1200 wide, wider than the 1125 of the list that shows it.
    ASSERT_TRUE (pumpUntil ([&] { return list.getCellComponent (1, 0) != nullptr && list.getCellComponent (1, 0)->getWidth() == 1200; }));
    auto* row = dynamic_cast<ModelSelectorTableItem*> (list.getCellComponent (1, 0));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getWidth(), 1200) << row->getBounds().toString() << " col " << list.getHeader().getColumnWidth (1)
                                      << " editor " << e.getBounds().toString() << " rowh " << list.getRowHeight();
    EXPECT_EQ (row->getHeight(), 107);
    // Ratio 1200 / 1500.
    EXPECT_EQ (row->nameLabel.getBounds(), juce::Rectangle<int> (306, 34, 900, 29));
    // The label bounds use the same factor: x 382.5 * 0.8 = 306, y 42 * 0.8 = 33.6 rounded to 34,
    // height 36 * 0.8 = 28.8 rounded to 29.
    EXPECT_FLOAT_EQ (row->nameLabel.getFont().getHeight(), 27.0f * 0.8f);
    EXPECT_TRUE (tessivar::test::snapshot (e, "selector").isValid());
    // JUCE calls this when the user clicks outside a modal component. If the selector should still
    // be modal afterwards, the fixture's destructor ends that.
    e.ampAView.modelSelector.inputAttemptWhenModal();
}

TEST_F (ModelSelectorListTest, CheckerSkinsRowByRow)
{
    ModelSelectorTableListBox list (processor, 1, P::ampAModel);
    // At 152 each, four rows (608) fit whole into the list's 615 pixels, so the later models have
    // to be scrolled into view.
    list.setRowHeight (152);
    ParkingFrame frame (list);
    DesktopHost host (frame);
    host.flush();
    ASSERT_TRUE (input::move (host.getWindowId(), frame.parking().x, frame.parking().y));

    for (int k = 0; k < 6; ++k)
    {
        list.scrollToEnsureRowIsOnscreen (k);
        // A table makes cell components for the rows it shows, so the row may appear only once the
        // scroll has been handled.
        ASSERT_TRUE (pumpUntil ([&] { return list.getCellComponent (1, k) != nullptr; })) << k;
        auto* row = dynamic_cast<ModelSelectorTableItem*> (list.getCellComponent (1, k));
        ASSERT_NE (row, nullptr) << k;
        ASSERT_EQ (row->getBounds().getWidth(), 1500);
        ASSERT_EQ (row->getBounds().getHeight(), 152);

        juce::Image image = snapshot (*row, "row" + std::to_string (k + 1));
        EXPECT_TRUE (coloursMatch (colourAt (image, 100, 70), dimmedOver (guideColour (k), plainFill), 2)) << k;
        const juce::Colour right = k == 5 ? dimmedOver (guideColour (5), plainFill) : plainFill;
        EXPECT_TRUE (coloursMatch (colourAt (image, 1450, 20), right, 2)) << k;
        EXPECT_TRUE (coloursMatch (colourAt (image, 700, 151), lineColour, 2)) << k;
        EXPECT_GT (countPixels (image, white, { 383, 42, 1117, 36 }, 2), 50) << k;

        // The pointer on the row.
        const juce::Rectangle<int> area = list.getLocalArea (row, row->getLocalBounds());
        // List coordinates serve as window coordinates because the frame holds the list at its
        // origin. 140 down is below the 134 high picture but still on the row.
        const juce::Point<int> target (area.getX() + 100, area.getY() + 140);
        if (target.y >= 0 && target.y < list.getHeight())
        {
            ASSERT_TRUE (input::move (host.getWindowId(), target.x, target.y));
            ASSERT_TRUE (pumpUntil ([&] { return row->isMouseOver (false); })) << k;
            image = snapshot (*row, "row" + std::to_string (k + 1) + "-hover");
            EXPECT_TRUE (coloursMatch (colourAt (image, 100, 70), guideColour (k), 2)) << k;
            const juce::Colour hovered = k == 5 ? dimmedOver (guideColour (5), hoverFill()) : hoverFill();
            // Hovering draws the picture at full strength. Where it has an alpha channel the hover
            // fill shows at the right edge; model 5's opaque picture hides the fill there.
            if (k != 5)
                EXPECT_TRUE (coloursMatch (colourAt (image, 1450, 20), hovered, 2)) << k;
            else
                EXPECT_TRUE (coloursMatch (colourAt (image, 1450, 20), guideColour (5), 2)) << k;
            ASSERT_TRUE (input::move (host.getWindowId(), frame.parking().x, frame.parking().y));
            // The next row's first snapshot expects the plain look, so the pointer must be seen to
            // leave before the loop goes on.
            ASSERT_TRUE (pumpUntil ([&] { return !row->isMouseOver (false); })) << k;
        }
    }
}

/** The empty skin folder that the child reads its images from. */
constexpr const char* listEmptySkinsVariable = "TESSIVAR_MODEL_LIST_EMPTY_SKINS";

// Run in a child process: every skin picture missing.
TEST (NoSkinsChild, ModelRowsWithoutPictures)
{
    // Switching the resource folder affects the whole process, so an ordinary run skips this test
    // and the parent test below starts it on its own.
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    using tessivar::test::GuiTest;
    juce::ScopedJuceInitialiser_GUI juce;
    ASSERT_NE (std::getenv (listEmptySkinsVariable), nullptr);
    ASSERT_TRUE (PluginResourceLoader::useFolderForTests (juce::File (std::getenv (listEmptySkinsVariable))));
    RecordingModel model;
    // Confirms the setup first: with a picture still loading, the pixel counts below would fail
    // for a confusing reason.
    for (int k = 0; k < 6; ++k)
        ASSERT_FALSE (Amplifier::getBackgroundImage (k).isValid()) << k;

    ModelSelectorTableItem row (model, 1, 1, Amplifier::Amp3);
    ParkingFrame frame (row);
    DesktopHost host (frame);
    host.flush();
    ASSERT_TRUE (input::move (host.getWindowId(), frame.parking().x, frame.parking().y));
    juce::Image image = snapshot (row, "plain");
    // With no picture to draw, the plain fill covers the whole left part. The area stops at x 380,
    // just before the labels begin, so all 380 * 152 = 57760 pixels must match exactly.
    EXPECT_EQ (countPixels (image, plainFill, { 0, 0, 380, 152 }, 0), 380 * 152);
    // The bottom pixel row is plain fill as well: the separating line seen under rows with
    // pictures is not drawn here.
    EXPECT_EQ (countPixels (image, plainFill, { 0, 151, 1500, 1 }, 0), 1500);
    EXPECT_GT (countPixels (image, white, { 383, 42, 1117, 36 }, 2), 50);

    ASSERT_TRUE (input::move (host.getWindowId(), 100, 100));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return row.isMouseOver (false); }));
    image = snapshot (row, "hover");
    // Compares with the image's own corner pixel, which allows a zero tolerance for evenness; the
    // next check then ties that one colour to the hover fill.
    EXPECT_EQ (countPixels (image, colourAt (image, 0, 0), { 0, 0, 380, 152 }, 0), 380 * 152);
    EXPECT_TRUE (coloursMatch (colourAt (image, 0, 0), hoverFill(), 2));
    EXPECT_GT (countPixels (image, white, { 383, 42, 1117, 36 }, 2), 50);

    ASSERT_TRUE (input::click (host.getWindowId(), 700, 60));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return model.clicks.size() == 1; }));
    EXPECT_EQ (model.clicks[0], std::make_pair (1, 1));
}

TEST (ModelSelectorListNoSkins, RowsWithoutAnyPicture)
{
    // Without this a child that came here would start another child.
    if (processor_test::isChild())
        GTEST_SKIP() << "the parent of the child run";
    tessivar::test::TemporaryFolder childHome, emptySkins;
    ::setenv (listEmptySkinsVariable, emptySkins.path().c_str(), 1);
    // The child inherits the environment as it is at this call, so the variable is set before and
    // removed straight after, out of reach of later tests. Both folders live until the end of this
    // test and so outlast the child.
    const tessivar::test::CommandResult child =
        processor_test::runChild ("NoSkinsChild.ModelRowsWithoutPictures", childHome.path());
    ::unsetenv (listEmptySkinsVariable);
    EXPECT_EQ (child.exitCode, 0) << child.output;
    // A skipped test also exits with 0, so the exit code alone does not show that the child's
    // checks ran; googletest reports 0 passed tests in that case.
    EXPECT_NE (child.output.find ("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

} // namespace ModelSelectorListTestFile
