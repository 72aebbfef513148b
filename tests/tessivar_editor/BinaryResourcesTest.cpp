#include "graphics/resources/BinaryResources.h"

#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace BinaryResourcesTestFile
{

TEST (BinaryResources, ImageTransformIsOneHalfScale)
{
    const juce::AffineTransform& transform = BinaryResources::getImageTransform();
    EXPECT_EQ (&transform, &BinaryResources::getImageTransform());
    float x = 2.0f, y = 4.0f;
    transform.transformPoint (x, y);
    EXPECT_EQ (x, 1.0f);
    EXPECT_EQ (y, 2.0f);
}

TEST (BinaryResources, MissingFolderGivesEmptyImages)
{
    juce::ScopedJuceInitialiser_GUI juce;
    tessivar::test::TemporaryFolder folder;
    PluginResourceLoader loader (juce::File (folder.path()));
    EXPECT_TRUE (loader.getImage ("Commons", "Background.png").isNull());
    EXPECT_TRUE (loader.getImage ("Commons", "IconClose.png").isNull());
    EXPECT_EQ (loader.getNumArchives(), 1);
}

} // namespace BinaryResourcesTestFile
