#pragma once

#include "vantor_core/containers/HashMap.h"
#include "vantor_core/containers/OwnedPointersArray.h"
#include "vantor_core/memory/HeapBlock.h"
#include "vantor_core/memory/Singleton.h"
#include "vantor_core/text/String.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <mutex>

/** The skin's images: the front door that the editor, views and panels call. Each image comes from the skin archive
    of its folder, "<resources folder>/<folder>.rsc", a plain zip whose entries are image files; an image that is not
    there is an empty image. Any thread (all callers are on the message thread). */
class BinaryResources
{
public:
    /** The image of that name from the folder "Commons". */
    static juce::Image getImage (const juce::String& name);

    /** The image of that name from the archive of that folder (an exact, case-sensitive name). */
    static juce::Image getImage (const juce::String& folder, const juce::String& name);

    /** The one shared transform of the skin: a uniform scale by 0.5. The images are drawn at twice the size of the
        widgets given this transform. */
    static const juce::AffineTransform& getImageTransform();
};

/** The process-wide cache of the skin archives: each archive is read whole on the first request for its folder and
    kept in memory until the loader goes; images are decoded through JUCE's image cache, which keys them by the
    address of their bytes (so the bytes never move or go while the loader lives). */
class PluginResourceLoader : public Vantor::Singleton<PluginResourceLoader>
{
public:
    /** Entries declaring more bytes than this are skipped (their name answers an empty image): a damaged archive must
        not make the program allocate gigabytes. */
    static constexpr std::int64_t maximumEntrySize = std::int64_t (64) << 20;

    using Block = Vantor::HeapBlock<unsigned char>;

    /** One archive, read whole and immutable after construction. */
    class Archive : public Vantor::Uncopyable
    {
    public:
        /** Reads every entry of the zip file. Anything that is not a readable regular zip file (missing, a folder, a
            FIFO, a device, damaged) gives an archive without entries. */
        explicit Archive (const juce::File& file);
        ~Archive();

        /** The bytes of the entry of exactly that name (the later of two of one name), or null. */
        const Block* getBinaryFile (const Vantor::String& name) const;

    private:
        Vantor::HashMap<Vantor::String, Block*> entries; // does not own the blocks
        Vantor::OwnedPointersArray<Block> blocks;        // every block, in the archive's order
    };

    /** A loader reading the archives of a given folder (for tests; the program uses the singleton). */
    explicit PluginResourceLoader (const juce::File& resourcesFolder);
    ~PluginResourceLoader();

    /** The image of that name from the archive of that folder; an empty image when either is missing or the entry
        is no image. The first request for a folder reads its archive; later ones touch no file. */
    juce::Image getImage (const Vantor::String& folder, const Vantor::String& name);

    /** The number of archives read so far (one per distinct folder requested). */
    int getNumArchives() const;

    /** For tests: called before the process's first image request, makes the process's loader read the archives of
        the given folder instead of the product's resources folder, and answers true. Once the process's loader has
        had a request it changes nothing and answers false. */
    static bool useFolderForTests (const juce::File& folder);

private:
    friend class Vantor::Singleton<PluginResourceLoader>;
    PluginResourceLoader();

    /** The folder of the archives (under the mutex). */
    const juce::String& archivesFolder();

    Vantor::HashMap<Vantor::String, Archive*> folders; // does not own the archives
    Vantor::OwnedPointersArray<Archive> archives;      // every archive, in opening order
    mutable std::mutex mutex;

    juce::String folderPath; // resolved on the first request for the process's loader
    bool folderResolved;
};
