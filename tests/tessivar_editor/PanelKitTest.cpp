// The panel test kit itself: the defaults every panel's fresh-HOME checks rely on, the recorder, the host's ticks, and
// the parents of the two child suites that every panel adds its cases to.
#include "PanelTestSupport.h"

#include "Parameters/ParameterRegistry.h"

#include <gtest/gtest.h>

namespace PanelKitTestFile
{
using P = TessivarAudioProcessor::Parameter;
using Kind = panel_test::ParameterRecorder::Kind;

struct PanelKit : panel_test::PanelTest
{
};

/** A screen of the editor base that only counts its polls. */
struct CountingScreen : Vantor::juce_ext::AudioApplicationEditor
{
    explicit CountingScreen (TessivarAudioProcessor& p) : AudioApplicationEditor (p, "Counting")
    {
        setReferenceSize (1600, 900);
    }
    void onIdle() override { ++polls; }
    int polls = 0;
};

// The parameters the panels' fresh-HOME checks read as literal defaults hold their registered defaults as JUCE
// defaults: the default program of the default bank sets none of them (28 and 30 are left out: the start-up upgrade
// gives them 0.083333336 and 0.25 against the registered 0 and 0.3).
TEST_F (PanelKit, DefaultsOfThePanelParametersAreTheRegisteredDefaults)
{
    std::vector<int> indices;
    const auto range = [&] (int first, int last)
    {
        for (int i = first; i <= last; ++i)
            indices.push_back (i);
    };
    range (5, 27);
    range (29, 29);
    range (31, 37);
    range (91, 124);
    range (178, 211);
    range (277, 286);
    for (const int i : indices)
        EXPECT_EQ (processor.getParameters()[i]->getDefaultValue(), parameterRegistry()[(size_t)i].defaultValue)
            << "parameter " << i << " (" << parameterRegistry()[(size_t)i].identifier
            << "): the default program of the default bank sets it; the factory banks of tools/factory-banks must "
               "leave it at its registered default";
}

TEST_F (PanelKit, RecorderAndHost)
{
    // The recorder sees value changes and gestures in order, of any index.
    parameter (P::amp1AGain).beginChangeGesture();
    set (P::amp1AGain, 0.25f);
    parameter (P::amp1AGain).endChangeGesture();
    set (P::amp1BPTType, 1.0f);
    ASSERT_EQ (recorder.events.size(), 4u);
    EXPECT_EQ (recorder.events[0].kind, Kind::begin);
    EXPECT_EQ (recorder.events[1].kind, Kind::value);
    EXPECT_EQ (recorder.events[1].value, 0.25f);
    EXPECT_EQ (recorder.events[2].kind, Kind::end);
    EXPECT_EQ (recorder.valueIndices(), (std::vector<int>{ P::amp1AGain, P::amp1BPTType }));
    EXPECT_FALSE (recorder.onlyWithin (38, 47));
    EXPECT_TRUE (recorder.onlyWithin (38, 134));

    // The binder of each amp panel: local i to the model's first parameter + i, amp B 87 further.
    auto binder = panel_test::ampBinder (1, 1);
    EXPECT_EQ (binder.getForwardBinding (0), P::amp1BStatus);
    EXPECT_EQ (binder.getForwardBinding (9), P::amp1BPTType);
    EXPECT_EQ (binder.getForwardBinding (10, -1), -1);
    EXPECT_EQ (panel_test::ampBinder (6, 0).getForwardBinding (22), 124);

    // The host idles the screen at 30 Hz while it shows, at the width asked, and stops on request.
    auto& host =
        *(panelHost = std::make_unique<panel_test::PanelHost> (std::make_unique<CountingScreen> (processor), 1200));
    auto& screen = host.get<CountingScreen>();
    EXPECT_EQ (screen.getBounds(), juce::Rectangle<int> (0, 0, 1200, 675));
    ASSERT_TRUE (host.waitTicks (3));
    EXPECT_GE (screen.polls, 3);
    host.stop();
    const int polls = screen.polls;
    pump (150);
    EXPECT_EQ (screen.polls, polls);

    // The box query limited to an area.
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    image.clear ({ 2, 2, 4, 4 }, juce::Colours::red);
    image.clear ({ 30, 10, 5, 5 }, juce::Colours::red);
    EXPECT_EQ (panel_test::boundingBoxIn (image, juce::Colours::red, { 20, 0, 20, 20 }),
               juce::Rectangle<int> (30, 10, 5, 5));
    EXPECT_EQ (panel_test::boundingBoxIn (image, juce::Colours::red, { 0, 0, 20, 20 }),
               juce::Rectangle<int> (2, 2, 4, 4));
    EXPECT_TRUE (panel_test::boundingBoxIn (image, juce::Colours::red, { 10, 0, 10, 20 }).isEmpty());
}

/** Whether a child's output says every test it ran passed (at least one). */
void expectChildPassed (const tessivar::test::CommandResult& child)
{
    EXPECT_EQ (child.exitCode, 0) << child.output;
    EXPECT_EQ (child.output.find ("[  FAILED  ]"), std::string::npos) << child.output;
    EXPECT_NE (child.output.find ("[  PASSED  ]"), std::string::npos) << child.output;
    EXPECT_EQ (child.output.find ("[  PASSED  ] 0 tests"), std::string::npos) << child.output;
}

// The parents. Each starts its child once; every panel's cases run in it.
TEST (PanelKitChildren, NoSkinsChild)
{
    if (processor_test::isChild())
        GTEST_SKIP() << "the parent of the child run";
    tessivar::test::TemporaryFolder childHome, emptySkins;
    const juce::File banks = juce::File (childHome.path()).getChildFile ("Documents/Zarn/Velmora/Brannoch/Banks");
    ASSERT_TRUE (banks.getParentDirectory().createDirectory());
    ASSERT_TRUE (banks.replaceWithText ("not a folder"));
    tessivar::test::ScopedEnvironmentVariable skins (panel_test::noSkinsFolderVariable, emptySkins.path());
    expectChildPassed (processor_test::runChild ("NoSkinsChild.Panel*", childHome.path()));
}

TEST (PanelKitChildren, PanelsSmokeChild)
{
    if (processor_test::isChild())
        GTEST_SKIP() << "the parent of the child run";
    tessivar::test::TemporaryFolder childHome;
    expectChildPassed (processor_test::runChild ("PanelsSmokeChild.*", childHome.path()));
}

// Inside the no-skins child: no archive at all, no banks.
TEST (NoSkinsChild, PanelKitWithoutBanksOrSkins)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    auto& child = panel_test::noSkinsChild();
    ASSERT_TRUE (child.skinsSet);
    TessivarAudioProcessor& p = child.fresh();
    EXPECT_TRUE (
        juce::File (Vantor::juce_ext::toJuceString (TessivarAudioProcessor::getProgramBanksFolder().getFullPath()))
            .existsAsFile());
    EXPECT_TRUE (BinaryResources::getImage ("Amp 1", "Amp1Skin.png").isNull());
    EXPECT_TRUE (BinaryResources::getImage ("BackgroundShadow.png").isNull());
    for (int i = 0; i < P::count; ++i)
        EXPECT_EQ (p.getParameters()[i]->getDefaultValue(), parameterRegistry()[(size_t)i].defaultValue) << i;
}

} // namespace PanelKitTestFile
