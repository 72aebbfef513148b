#pragma once
// What the tests of the Amp 2-4 panels share on top of the panel test kit: a table of real clicks with the values and
// gestures each must give, a colour's box near a point, and the texts of a control's configuration menu.
#include "PanelTestSupport.h"

#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace amp_panel_test
{

/** One real click and what it must write: value changes in order (panel-local index, value; useDefault stands for
    that parameter's JUCE default) and the change gestures around them (each one an undo step). */
struct ClickRow
{
    const char* name;
    juce::Point<int> at;
    std::vector<std::pair<int, float>> writes;
    int gestures;
};

inline constexpr float useDefault = -1.0f;

/** The reset's writes: each local of the list, in order, to its JUCE default. */
inline std::vector<std::pair<int, float>> resetWrites (std::initializer_list<int> locals)
{
    std::vector<std::pair<int, float>> writes;
    for (const int local : locals)
        writes.emplace_back (local, useDefault);
    return writes;
}

/** Clicks each row's point through xdotool (the pointer parked away from every control first), waits for its writes
    (three ticks when none are due) and one more tick, then checks the value changes, the gestures, the undo steps and
    that nothing outside the panel's parameters (first .. first + locals - 1) was touched. `prepare` runs before each
    row, `check` after it. */
inline void clickRows (panel_test::PanelHost& host, TessivarAudioProcessor& processor, int first, int locals,
                       const std::vector<ClickRow>& rows, const std::function<void()>& prepare,
                       const std::function<void (const ClickRow&)>& check = {})
{
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        if (prepare)
            prepare();
        ASSERT_TRUE (host.waitTicks (1));
        const int undoSteps = processor.getUndoRedoHandler().getCursor();
        panel_test::ParameterRecorder recorder (processor);
        ASSERT_TRUE (tessivar::test::input::move (host.getWindowId(), 800, 160));
        ASSERT_TRUE (tessivar::test::input::click (host.getWindowId(), row.at.x, row.at.y));
        if (row.writes.empty())
            ASSERT_TRUE (host.waitTicks (3));
        else
            ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil (
                [&] { return recorder.values().size() >= row.writes.size(); }, 2000));
        ASSERT_TRUE (host.waitTicks (1));

        const auto changes = recorder.values();
        ASSERT_EQ (changes.size(), row.writes.size());
        for (size_t i = 0; i < changes.size(); ++i)
        {
            const int index = first + row.writes[i].first;
            EXPECT_EQ (changes[i].index, index) << i;
            const float expected = row.writes[i].second == useDefault
                                       ? processor.getParameters()[index]->getDefaultValue()
                                       : row.writes[i].second;
            EXPECT_EQ (changes[i].value, expected) << index;
        }
        EXPECT_EQ (recorder.gestures().size(), 2u * (size_t) row.gestures);
        EXPECT_EQ (processor.getUndoRedoHandler().getCursor(), undoSteps + row.gestures);
        EXPECT_TRUE (recorder.onlyWithin (first, first + locals - 1));
        if (check)
            check (row);
    }
}

/** The box of a colour within a square of the given size around a point (image pixels). */
inline juce::Rectangle<int> boxNear (const juce::Image& image, juce::Colour colour, juce::Point<double> centre, double size)
{
    return panel_test::boundingBoxIn (image, colour, juce::Rectangle<double> (size, size).withCentre (centre).toNearestInt(), 1);
}

/** The texts of a control's configuration menu, separators as "---", joined by "|". */
inline std::string menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        texts.add (it.getItem().isSeparator ? juce::String ("---") : it.getItem().text);
    return texts.joinIntoString ("|").toStdString();
}

/** What setMidiLearn puts in an empty configuration menu (JUCE drops a leading separator). */
inline const std::string learnMenu = "MIDI Learn - Preset|MIDI Learn - Global|---";

/** A smoke row in the smoke child (generated skins, factory banks): the whole editor at scale 1.0 on the amp A view
    with the amp A model parameter at the value given, idled until the panel of that class shows; its picture is kept
    as panels/<picture>.png. Then the plate must show over the amp view between the bands (at a quarter of the width,
    35 % down, in the grille) and every control's centre must differ from the plate there. `more` may check more of the
    picture (panel area in editor coordinates). */
template <class Panel>
void smokeRow (float modelValue, const juce::String& picture,
               const std::function<void (const juce::Image&, Panel&, juce::Rectangle<int>)>& more = {})
{
    TessivarAudioProcessor& p = panel_test::smokeChild().fresh();
    p.setSessionMetadataValue (TessivarAudioProcessor::Metadata::Session::GUIScalingFactor, Vantor::Variant (1.0));
    p.setSessionMetadataValue (TessivarAudioProcessor::Metadata::Session::ActiveView,
                               Vantor::Variant (Vantor::String ("AmpA")));
    p.getParameters()[TessivarAudioProcessor::Parameter::ampAModel]->setValueNotifyingHost (modelValue);

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    tessivar::test::DesktopHost host (*editor, { 0, 0 });
    Panel* panel = nullptr;
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil (
        [&]
        {
            dynamic_cast<Vantor::juce_ext::AudioApplicationEditor&> (*editor).idle (false);
            panel = nullptr;
            std::function<void (juce::Component&)> find = [&] (juce::Component& c)
            {
                for (auto* child : c.getChildren())
                {
                    if (auto* a = dynamic_cast<Panel*> (child); a != nullptr && a->isShowing())
                        panel = a;
                    find (*child);
                }
            };
            find (*editor);
            return panel != nullptr;
        },
        3000))
        << "the panel does not show in the amp A view";
    host.flush();
    const juce::Image image = tessivar::test::snapshot (*editor);
    ASSERT_TRUE (panel_test::keepPicture (image, panel_test::smokePicture (picture)));

    // The plate alone as the panel paints it, where the panel lies in the editor.
    const juce::Rectangle<int> area = editor->getLocalArea (panel, panel->getLocalBounds());
    juce::Image plate (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
    {
        juce::Graphics g (plate);
        panel->paint (g);
    }
    const juce::Point<int> grille (area.getX() + panel->getWidth() / 4, area.getY() + panel->getHeight() * 35 / 100);
    EXPECT_TRUE (tessivar::test::coloursMatch (
        tessivar::test::colourAt (image, grille.x, grille.y),
        tessivar::test::colourAt (plate, grille.x - area.getX(), grille.y - area.getY()), 3));
    EXPECT_GT (tessivar::test::colourAt (plate, panel->getWidth() / 4, panel->getHeight() * 35 / 100).getAlpha(), 250);
    int controls = 0;
    for (auto* c : panel->getChildren())
    {
        if (dynamic_cast<KnobListeningValueLabel*> (c) != nullptr)
            continue;
        ++controls;
        const juce::Point<int> centre = panel->getLocalArea (c, c->getLocalBounds()).getCentre();
        EXPECT_FALSE (tessivar::test::coloursMatch (
            tessivar::test::colourAt (image, area.getX() + centre.x, area.getY() + centre.y),
            tessivar::test::colourAt (plate, centre.x, centre.y), 6))
            << c->getTitle() << " at " << centre.toString();
    }
    EXPECT_GT (controls, 0);
    if (more)
        more (image, *panel, area);
}

/** The drawn box of a child in its parent, its transform applied. */
inline juce::Rectangle<int> drawnBounds (juce::Component& child)
{
    return child.getParentComponent()->getLocalArea (&child, child.getLocalBounds());
}

} // namespace amp_panel_test
