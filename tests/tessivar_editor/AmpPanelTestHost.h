#pragma once
// What the tests of the Amp 2-4 panels share: a panel built on the shared processor with an amp view's binder, shown
// at a chosen width on the test display and idled 30 times a second as the editor does, and a recorder of every
// value change and change gesture of the processor's host parameters.
#include "EditorTestSupport.h"

#include "vantor_components/binding/ParameterBinder.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace amp_panel_test
{

/** An amp view's binder of one panel: local i onto the first processor index + i. */
inline Vantor::ParameterBinder binderFrom (int firstIndex, int locals)
{
    Vantor::ParameterBinder binder;
    for (int local = 0; local < locals; ++local)
        binder.addBinding (local, firstIndex + local);
    return binder;
}

/** Every value change and gesture of the host parameters, in order, on the message thread. */
struct Recorder : juce::AudioProcessorParameter::Listener
{
    struct Event
    {
        int index;
        enum Kind
        {
            value,
            begin,
            end
        } kind;
        float newValue;
    };

    explicit Recorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~Recorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float newValue) override { events.push_back ({ index, Event::value, newValue }); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ({ index, starting ? Event::begin : Event::end, 0.0f });
    }

    std::vector<Event> valueChanges() const
    {
        std::vector<Event> found;
        for (const auto& e : events)
            if (e.kind == Event::value)
                found.push_back (e);
        return found;
    }

    int gestures (Event::Kind kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    void clear() { events.clear(); }

    juce::AudioProcessor& processor;
    std::vector<Event> events;
};

/** Idles a panel as the main editor's timer does and counts the ticks. */
struct Ticker : juce::Timer
{
    explicit Ticker (Vantor::juce_ext::AudioApplicationEditor& panelToIdle) : panel (panelToIdle) { startTimerHz (30); }
    ~Ticker() override { stopTimer(); }
    void timerCallback() override
    {
        panel.idle (false);
        ++ticks;
    }
    Vantor::juce_ext::AudioApplicationEditor& panel;
    int ticks = 0;
};

/** A panel of the given class on the shared processor, at a width (height 9/16 of it), on the display at (0, 0). */
template <typename Panel>
struct PanelHost
{
    PanelHost (TessivarAudioProcessor& processor, int firstIndex, int width = 1600, bool show = true)
        : panel (processor, binderFrom (firstIndex, Panel::localCount), "Panel")
    {
        panel.setVisible (true);
        panel.setBounds (0, 0, width, width * 9 / 16);
        if (show)
        {
            host = std::make_unique<tessivar::test::DesktopHost> (panel, juce::Point<int> (0, 0));
            host->flush();
            ticker = std::make_unique<Ticker> (panel);
        }
    }

    /** Waits until the timer has ticked n more times (where a test asserts that nothing happens). */
    bool waitTicks (int n = 3)
    {
        const int target = ticker->ticks + n;
        return tessivar::test::GuiTest::pumpUntil ([&] { return ticker->ticks >= target; });
    }

    unsigned long window() const { return host->getWindowId(); }

    Panel panel;
    std::unique_ptr<tessivar::test::DesktopHost> host;
    std::unique_ptr<Ticker> ticker;
};

/** One real click and what it must write: value changes in order (panel-local index, value; useDefault stands for
    that parameter's JUCE default) and the change gestures around them (each one an undo step). */
struct ClickRow
{
    const char* name;
    juce::Point<int> at;
    std::vector<std::pair<int, float>> writes;
    int gestures;
};

constexpr float useDefault = -1.0f;

/** The reset's writes: each local of the list, in order, to its JUCE default. */
inline std::vector<std::pair<int, float>> resetWrites (std::initializer_list<int> locals)
{
    std::vector<std::pair<int, float>> writes;
    for (const int local : locals)
        writes.emplace_back (local, useDefault);
    return writes;
}

/** Clicks each row's point through xdotool (the pointer parked away first), waits for its writes (or three ticks when
    none are due) and one more tick, then checks the value changes, the gestures, the undo steps and that nothing
    outside the panel's parameters (first .. first + locals - 1) was touched. `prepare` runs before each row, `check`
    after it. */
template <typename Panel>
void clickRows (PanelHost<Panel>& host, TessivarAudioProcessor& processor, int first, const std::vector<ClickRow>& rows, const std::function<void()>& prepare,
                const std::function<void (const ClickRow&)>& check = {})
{
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        if (prepare)
            prepare();
        ASSERT_TRUE (host.waitTicks (1));
        const int undoSteps = processor.getUndoRedoHandler().getNumActions();
        Recorder recorder (processor);
        ASSERT_TRUE (tessivar::test::input::move (host.window(), 800, 160)); // away from every control
        ASSERT_TRUE (tessivar::test::input::click (host.window(), row.at.x, row.at.y));
        if (row.writes.empty())
            ASSERT_TRUE (host.waitTicks (3));
        else
            ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil (
                [&] { return recorder.valueChanges().size() >= row.writes.size(); }, 2000));
        ASSERT_TRUE (host.waitTicks (1));

        const auto changes = recorder.valueChanges();
        ASSERT_EQ (changes.size(), row.writes.size());
        for (size_t i = 0; i < changes.size(); ++i)
        {
            const int index = first + row.writes[i].first;
            EXPECT_EQ (changes[i].index, index) << i;
            const float expected = row.writes[i].second == useDefault
                                       ? processor.getParameters()[index]->getDefaultValue()
                                       : row.writes[i].second;
            EXPECT_EQ (changes[i].newValue, expected) << index;
        }
        EXPECT_EQ (recorder.gestures (Recorder::Event::begin), row.gestures);
        EXPECT_EQ (recorder.gestures (Recorder::Event::end), row.gestures);
        EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), undoSteps + row.gestures);
        for (const auto& e : recorder.events)
            EXPECT_TRUE (e.index >= first && e.index < first + Panel::localCount) << e.index;
        if (check)
            check (row);
    }
}

/** The box of a colour inside a search square of the given size around a point (in image pixels). */
inline juce::Rectangle<int> boxNear (const juce::Image& image, juce::Colour colour, juce::Point<double> centre, double size)
{
    const auto search = juce::Rectangle<double> (size, size).withCentre (centre).toNearestInt();
    const auto box = tessivar::test::boundingBoxOf (image.getClippedImage (search.getIntersection (image.getBounds())), colour, 1);
    return box.isEmpty() ? box : box + search.getIntersection (image.getBounds()).getPosition();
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

/** The drawn box of a child in its parent, its transform applied. */
inline juce::Rectangle<int> drawnBounds (juce::Component& child)
{
    return child.getParentComponent()->getLocalArea (&child, child.getLocalBounds());
}

} // namespace amp_panel_test
