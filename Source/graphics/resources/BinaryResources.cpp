/*
 * Serves images by folder and name out of zip archives, one archive per folder. The first request
 * for a folder reads its whole archive into memory blocks; later requests only look up the block
 * and hand it to JUCE's image cache. A missing archive, an unknown name or an empty block yields
 * an empty image and no error. The loader's mutex guards the folder map and the opening of
 * archives, while a separate mutex guards the test folder hook.
 */
#include "graphics/resources/BinaryResources.h"

#include "PluginProperties/PluginProperties.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_core/files/File.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace
{
/** The folder given to PluginResourceLoader::useFolderForTests, and whether the process's loader has had a request. */
struct TestFolderHook
{
    std::mutex mutex;
    bool answered = false;
    std::optional<juce::String> folder;
};

TestFolderHook& testFolderHook()
{
    // Created on first use, so it does not depend on the initialisation order of other statics.
    static TestFolderHook hook;
    return hook;
}

/** True for a regular file (symbolic links followed). JUCE's zip reader opens the path with a blocking read, so a
    FIFO or a device must never reach it. */
bool isRegularFile (const juce::File& file)
{
    struct stat status;
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}
} // namespace

juce::Image BinaryResources::getImage (const juce::String& name)
{
    return getImage ("Commons", name);
}

juce::Image BinaryResources::getImage (const juce::String& folder, const juce::String& name)
{
    return PluginResourceLoader::getInstance().getImage (Vantor::juce_ext::fromJuceString (folder),
                                                         Vantor::juce_ext::fromJuceString (name));
}

const juce::AffineTransform& BinaryResources::getImageTransform()
{
    // Halves image coordinates: a 200 pixel wide image covers 100 units.
    static const juce::AffineTransform transform = juce::AffineTransform::scale (0.5f);
    return transform;
}

// Reads every entry up front. A path that is not a regular file leaves the archive empty, so each
// lookup in it finds nothing.
PluginResourceLoader::Archive::Archive (const juce::File& file)
{
    if (!isRegularFile (file))
        return;

    juce::ZipFile zip (file);
    for (int index = 0; index < zip.getNumEntries(); ++index)
    {
        const juce::ZipFile::ZipEntry* const entry = zip.getEntry (index);
        const Vantor::String name = Vantor::juce_ext::fromJuceString (entry->filename);
        if (entry->uncompressedSize > maximumEntrySize)
        {
            // No block: the name answers an empty image, even over an earlier entry of that name.
            entries.removeEntry (name);
            continue;
        }

        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));
        // An entry whose stream cannot be opened gets length 0; its block is empty, the read loop
        // never runs, and the null stream is not touched.
        const std::int64_t length =
            stream != nullptr ? std::min<std::int64_t> (stream->getTotalLength(), maximumEntrySize) : 0;
        auto* const block = new Block (length > 0 ? length : 0);
        blocks.add (block);
        std::int64_t filled = 0;
        while (filled < block->getSize())
        {
            // The stream's read takes an int, so the 64-bit remainder is capped for each pass.
            const int wanted = int (std::min<std::int64_t> (block->getSize() - filled, INT_MAX));
            const int got = stream->read (block->getData() + filled, wanted);
            if (got <= 0)
                break; // a truncated entry keeps its zero-filled rest
            filled += got;
        }
        entries.put (name, block);
    }
}

PluginResourceLoader::Archive::~Archive()
{
    blocks.clear();
    entries.clear();
}

const PluginResourceLoader::Block* PluginResourceLoader::Archive::getBinaryFile (const Vantor::String& name) const
{
    Block* const* const block = entries.find (name);
    return block != nullptr ? *block : nullptr;
}

// Leaves the folder open until the first image request, which gives useFolderForTests time to act.
PluginResourceLoader::PluginResourceLoader() : folderResolved (false) {}

PluginResourceLoader::PluginResourceLoader (const juce::File& resourcesFolder)
    : folderPath (resourcesFolder.getFullPathName()), folderResolved (true)
{
}

PluginResourceLoader::~PluginResourceLoader()
{
    archives.clear();
    folders.clear();
}

// Settles the folder once and keeps it. getImage calls this with the loader's mutex held, which
// protects folderResolved; the hook's mutex is taken second, and useFolderForTests takes only that
// one, so the two cannot deadlock.
const juce::String& PluginResourceLoader::archivesFolder()
{
    if (!folderResolved)
    {
        TestFolderHook& hook = testFolderHook();
        const std::lock_guard<std::mutex> lock (hook.mutex);
        hook.answered = true;
        folderPath = hook.folder.has_value()
                         ? *hook.folder
                         : Vantor::juce_ext::toJuceString (
                               PluginProperties::getInstance().getBinaryResourcesFolder().getFullPath());
        folderResolved = true;
    }
    return folderPath;
}

juce::Image PluginResourceLoader::getImage (const Vantor::String& folder, const Vantor::String& name)
{
    const Archive* archive = nullptr;
    {
        // Held while an archive is opened too, so two threads asking for the same new folder
        // cannot both load it.
        const std::lock_guard<std::mutex> lock (mutex);
        if (Archive* const* const known = folders.find (folder))
        {
            archive = *known;
        }
        else
        {
            const juce::String path =
                archivesFolder() + Vantor::juce_ext::toJuceString (Vantor::File::separatorString) +
                Vantor::juce_ext::toJuceString (folder) + "." +
                Vantor::juce_ext::toJuceString (PluginProperties::getInstance().getBinaryResourcesExtension());
            // An archive that could not be read is recorded as well, so the file is not tried
            // again for the life of this loader.
            auto* const opened = new Archive (juce::File (path));
            archives.add (opened);
            folders.put (folder, opened);
            archive = opened;
        }
    }

    const Block* const block = archive->getBinaryFile (name);
    if (block == nullptr || block->getSize() <= 0)
        return {};
    // The cache identifies an image by the address of its data, so a block must stay in place and
    // unchanged while the loader serves it.
    return juce::ImageCache::getFromMemory (block->getData(), int (block->getSize()));
}

int PluginResourceLoader::getNumArchives() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return archives.getSize();
}

// Refuses with false once archivesFolder has consulted the hook, because the loader has then fixed
// its folder and a change would have no effect.
bool PluginResourceLoader::useFolderForTests (const juce::File& folder)
{
    TestFolderHook& hook = testFolderHook();
    const std::lock_guard<std::mutex> lock (hook.mutex);
    if (hook.answered)
        return false;
    hook.folder = folder.getFullPathName();
    return true;
}
