#include "graphics/resources/BinaryResources.h"

#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace BinaryResourcesThreadsTestFile
{

/** An archive "<folder>.rsc" with one 8 x 8 image "Colour.png" of the given colour (JUCE's zip writer: the thread
    suites run without the generated skins and without Python's helpers). */
void writeArchive (const juce::File& folder, const juce::String& name, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 8, 8, false);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (png.getMemoryBlock(), true), 9, "Colour.png",
                      juce::Time (2020, 0, 1, 0, 0, 0, 0, true));
    juce::FileOutputStream out (folder.getChildFile (name + ".rsc"));
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (builder.writeToStream (out, nullptr));
}

TEST (BinaryResourcesThreads, EightThreadsOpenEachOfThreeArchivesOnce)
{
    juce::ScopedJuceInitialiser_GUI juce;
    tessivar::test::TemporaryFolder folder;
    const juce::String names[] = { "Commons", "Amp 1", "EQ" };
    const juce::Colour colours[] = { juce::Colour (255, 0, 0), juce::Colour (0, 255, 0), juce::Colour (0, 0, 255) };
    for (int i = 0; i < 3; ++i)
        writeArchive (juce::File (folder.path()), names[i], colours[i]);

    // JUCE's image cache starts its release timer, outside its own lock, when it takes its first image. In the
    // program that happens on the message thread, as here: the threads below then find it running.
    juce::ImageCache::addImageToCache (juce::Image (juce::Image::ARGB, 1, 1, true), 1);

    PluginResourceLoader loader (juce::File (folder.path()));
    std::atomic<int> wrong{ 0 };
    std::atomic<bool> go{ false };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back (
            [&, t]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int round = 0; round < 20; ++round)
                {
                    const int which = (t + round) % 3;
                    const juce::Image image = loader.getImage (Vantor::String (names[which].toRawUTF8()), "Colour.png");
                    if (image.isNull() || image.getPixelAt (4, 4) != colours[which])
                        ++wrong;
                }
            });
    go = true;
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ (wrong.load(), 0);
    EXPECT_EQ (loader.getNumArchives(), 3);
}

} // namespace BinaryResourcesThreadsTestFile
