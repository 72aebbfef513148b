/*
 * Puts the compiled-in banks on disk without replacing what is already there. initialize() holds
 * the mutex while it prepares the folder and hands the banks one by one to writeBankFile(), which
 * looks at the path first and calls the writer only when nothing is there. The mutex is taken in
 * initialize() alone, so a direct call to writeBankFile() is not serialised with it.
 */
#include "FactoryBanks/PluginInitializer.h"

#include "FactoryBanks/FactoryBanks.h"
#include "vantor_core/files/AtomicFileWriter.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace
{

/** What is at a path, following symbolic links. */
enum class PathKind
{
    nothing,
    regularFile,
    other
};

PathKind bankPathKind (const Vantor::File& file)
{
    // Only ENOENT means the path is free. Another failure, such as EACCES on a parent folder,
    // gives other, so no write is tried there.
    struct stat info;
    if (::stat (file.getFullPath().getCharPointer(), &info) == 0)
        return S_ISREG (info.st_mode) ? PathKind::regularFile : PathKind::other;
    // A dangling link counts as nothing: the writer creates the file where it points.
    return errno == ENOENT ? PathKind::nothing : PathKind::other;
}

} // namespace

PluginInitializer::PluginInitializer (const Vantor::File& folder, FileWriter fileWriter)
    : banksFolder (folder),
      writer (fileWriter != nullptr ? fileWriter : FileWriter (&Vantor::AtomicFileWriter::replaceWithData))
{
}

PluginInitializer::~PluginInitializer() = default;

bool PluginInitializer::initialize()
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (banksFolder.isNull() || !banksFolder.createDirectory().isOk() || !banksFolder.isDirectory())
        return false;

    // Starts as true so that an empty bank list counts as success once the folder exists.
    bool written = true;
    for (const FactoryBanks::Bank& bank : FactoryBanks::banks)
    {
        // The size is passed along, so the text does not depend on a terminating zero in the bank
        // data.
        const Vantor::String text (std::string (bank.data, static_cast<size_t> (bank.size)));
        written = writeBankFile (banksFolder.getChildFile (bank.fileName), text);
        if (!written)
            break;
    }
    return written;
}

bool PluginInitializer::writeBankFile (const Vantor::File& file, const Vantor::String& text)
{
    if (file.isNull())
        return false;
    switch (bankPathKind (file))
    {
    case PathKind::regularFile:
        return true;
    case PathKind::other:
        return false;
    case PathKind::nothing:
        break;
    }
    return writer (file, text.getCharPointer(), text.getSizeInBytes (false)).isOk();
}
