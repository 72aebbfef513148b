#pragma once

#include "vantor_core/files/File.h"
#include "vantor_core/misc/Result.h"
#include "vantor_core/text/String.h"

#include <cstdint>
#include <mutex>

/** Installs the compiled-in factory banks (FactoryBanks.h) into the banks folder.

    Every bank whose file is missing is written; a file that is there, whatever it holds, is never
    touched, so a user who edits a factory bank keeps the edit and one who deletes it gets it back at the
    next start. Files are written whole through Vantor::AtomicFileWriter: a write that fails (disk full,
    I/O error) leaves no partial file that would pass for an installed bank at every later start.

    The process keeps one installer; its mutex makes processors built at the same time run initialize()
    one after the other. */
class PluginInitializer
{
public:
    /** Writes a whole file: "OK", or why it failed. */
    using FileWriter = Vantor::Result (*) (const Vantor::File& target, const void* data, int64_t numBytes);

    /** An installer for the folder, writing through Vantor::AtomicFileWriter::replaceWithData unless
        another writer is given. */
    explicit PluginInitializer (const Vantor::File& banksFolder, FileWriter writer = nullptr);
    ~PluginInitializer();

    PluginInitializer (const PluginInitializer&) = delete;
    PluginInitializer& operator= (const PluginInitializer&) = delete;

    /** Creates the banks folder (with missing parents) and writes the factory banks that are missing, in
        their order, stopping at the first write that fails. True when all of them are there afterwards. */
    bool initialize();

    /** True when a regular file is at the path (left untouched) or the text was written there. Anything
        else at the path (a folder, a FIFO, a device) is left alone and gives false. */
    bool writeBankFile (const Vantor::File& file, const Vantor::String& text);

    const Vantor::File& getBanksFolder() const noexcept { return banksFolder; }

private:
    std::mutex mutex;
    const Vantor::File banksFolder;
    const FileWriter writer;
};
