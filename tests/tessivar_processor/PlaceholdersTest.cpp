/*
 * Checks that the singleton look and feel is one JUCE V4 object with white text.
 */
#include "ProcessorTestSupport.h"

#include "placeholders/RigloftLookAndFeel.h"

namespace PlaceholdersTestFile
{

TEST (Placeholders, LookAndFeelIsOneInstanceWithWhiteText)
{
    // Declared first, so that JUCE's GUI side is initialised before the look and feel is asked
    // for.
    juce::ScopedJuceInitialiser_GUI juce;
    RigloftLookAndFeel& lookAndFeel = Vantor::Singleton<RigloftLookAndFeel>::getInstance();
    EXPECT_EQ (&lookAndFeel, &Vantor::Singleton<RigloftLookAndFeel>::getInstance());
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V4*> (&lookAndFeel), nullptr);
    EXPECT_EQ (RigloftLookAndFeel::getThemeTextColour(), juce::Colour (255, 255, 255));
}

} // namespace PlaceholdersTestFile
