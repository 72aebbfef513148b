#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace JuceBuildTestFile
{

TEST (JuceBuild, CoreAndProcessorsLink)
{
    juce::ScopedJuceInitialiser_GUI init;
    EXPECT_EQ (juce::String::fromUTF8 ("\xc3\xa9").length(), 1);
    juce::MidiMessage cc = juce::MidiMessage::controllerEvent (1, 7, 100);
    EXPECT_TRUE (cc.isController());
    EXPECT_EQ (cc.getControllerValue(), 100);
}

} // namespace JuceBuildTestFile
