// The bank-folder and program-folder side of AudioApplication: building the bank list from
// the two folder layouts, converting the bank-file layout into the program-folder layout, and
// bringing every listed bank up to the current version.

#include "vantor_audio/juce_ext/AudioApplication.h"
#include "vantor_audio/juce_ext/ProgramFolders.h"

#include "vantor_core/files/AtomicFileWriter.h"
#include "vantor_core/json/JSONSerializer.h"

#include <iostream>

namespace Vantor::juce_ext
{
namespace
{

/** One line on standard output, written at once. */
void printLine (const String& line)
{
    std::cout << line << std::endl;
}

/** A bank file read into a fresh bank (one built from the prototype); false when the file cannot
    be read or parsed or the bank refuses it. */
bool readBankFile (const File& file, const Program::BackwardCompatibilityHandler* handler, ProgramBank& bank)
{
    Variant json;
    return ProgramFolders::readJSON (file, json).isOk() && bank.fromJSON (json, handler).isOk();
}

/** The bank of that name (ignoring case) becomes current; without one, a bank "Default" holding the
    prototype is added and made current. */
void selectBankOrDefault (ProgramBankAggregator& banks, const String& bankName, const Program& prototype,
                          const ApplicationDescriptor* descriptor)
{
    const int index = banks.getProgramBankIndex (bankName);
    if (index >= 0)
        banks.setDefaultProgramBankIndex (index);
    else
        banks.addProgramBank (ProgramBank (String ("Default"), prototype, descriptor), true);
}

/** A bank list of one bank "Default" holding the prototype, made current. */
void registerDefaultBankOnly (ProgramBankAggregator& banks, const Program& prototype,
                              const ApplicationDescriptor* descriptor)
{
    banks.removeAllProgramBanks();
    banks.addProgramBank (ProgramBank (String ("Default"), prototype, descriptor), true);
    banks.setDefaultProgramBankIndex (0);
}

} // namespace

void AudioApplication::registerProgramBanks (const File& banksFolder, const String& bankExtension,
                                             const String& bankToSelect, const Program& prototype)
{
    ProgramBankAggregator& banks = getProgramBanks();
    const ApplicationDescriptor* descriptor = &getProperties();

    if (!banksFolder.existsAsDirectory())
    {
        registerDefaultBankOnly (banks, prototype, descriptor);
        refreshParameterMirror();
        return;
    }

    const Array<File> entries = ProgramFolders::listSorted (banksFolder);
    for (int i = 0; i < entries.getSize(); ++i)
    {
        const File& entry = entries[i];
        if (!entry.isFile() || !ProgramFolders::hasExtension (entry, bankExtension))
            continue;

        ProgramBank bank (String ("Default"), prototype, descriptor);
        if (!readBankFile (entry, getProgramBackwardCompatibilityHandler(), bank))
            continue;

        bank.sortProgramsByName();
        banks.addProgramBank (bank, false);
    }

    selectBankOrDefault (banks, bankToSelect, prototype, descriptor);
    refreshParameterMirror();
}

void AudioApplication::registerProgramsFromSubFolders (const File& programsFolder, const String& programExtension,
                                                       const String& bankToSelect, const Program& prototype)
{
    ProgramBankAggregator& banks = getProgramBanks();
    const ApplicationDescriptor* descriptor = &getProperties();
    const Program::BackwardCompatibilityHandler* handler = getProgramBackwardCompatibilityHandler();

    if (!programsFolder.existsAsDirectory())
    {
        registerDefaultBankOnly (banks, prototype, descriptor);
        refreshParameterMirror();
        return;
    }

    const Array<File> folders = ProgramFolders::listSorted (programsFolder);
    for (int f = 0; f < folders.getSize(); ++f)
    {
        const File& folder = folders[f];
        if (!folder.isDirectory() || folder.isHidden())
            continue;

        // A new bank starts with its copy of the prototype as default program; the programs of
        // the folder join it (one of the prototype's name takes its place).
        const String bankName = folder.getFileName (true);
        ProgramBank bank (bankName, prototype, descriptor);

        const Array<File> files = ProgramFolders::listSorted (folder);
        for (int i = 0; i < files.getSize(); ++i)
        {
            const File& file = files[i];
            if (!file.isFile() || !ProgramFolders::hasExtension (file, programExtension))
                continue;

            Variant json;
            Program program (prototype);
            if (!ProgramFolders::readJSON (file, json).isOk() || !program.fromJSON (json, handler).isOk())
                continue;

            const String fileName = file.getFileName (false);
            if (!program.getName().equals (fileName))
            {
                printLine (String ("Loaded program file '") + fileName + "' with mismatched name '" +
                           program.getName() + "'. Correcting... ");
                program.setName (fileName);
            }
            if (!program.getBankName().equals (bankName))
            {
                printLine (String ("Loaded program file from folder '") + bankName + "' with mismatched bank name '" +
                           program.getBankName() + "'. Correcting... ");
                program.setBankName (bankName);
            }

            // Adding stamps the bank's version on the copy: give it back the version it was saved with.
            bank.addProgram (program, false);
            const int index = bank.getProgramIndex (program.getName());
            if (index >= 0)
                bank.getProgram (index).setBankReference (program.getBankName(), program.getBankVersion());
        }

        // Sorting keeps the default program where it goes.
        bank.sortProgramsByName();

        if (banks.containsProgramBank (bankName))
            continue;

        // The list holds a copy, stamped again: restore the versions once more.
        banks.addProgramBank (bank, false);
        const int listed = banks.getProgramBankIndex (bankName);
        if (listed < 0)
            continue;
        ProgramBank& stored = banks.getProgramBank (listed);
        for (int i = 0; i < bank.size() && i < stored.size(); ++i)
            stored.getProgram (i).setBankReference (bank.getProgram (i).getBankName(),
                                                    bank.getProgram (i).getBankVersion());
    }

    selectBankOrDefault (banks, bankToSelect, prototype, descriptor);
    refreshParameterMirror();
}

bool AudioApplication::createProgramFilesFromBankFiles (const File& banksFolder, const String& bankExtension,
                                                        const File& programsFolder, const String& programExtension,
                                                        const Program& prototype)
{
    if (!banksFolder.existsAsDirectory())
        return true;

    const ApplicationDescriptor* descriptor = &getProperties();
    const Program::BackwardCompatibilityHandler* handler = getProgramBackwardCompatibilityHandler();

    // Names given out in this run, so that two banks or two programs whose names collapse to the
    // same file name never write over each other; folders and files from earlier runs are reused.
    Array<String> folderNames;

    const Array<File> entries = ProgramFolders::listSorted (banksFolder);
    for (int e = 0; e < entries.getSize(); ++e)
    {
        const File& entry = entries[e];
        if (!entry.isFile() || !ProgramFolders::hasExtension (entry, bankExtension))
            continue;

        ProgramBank bank (String ("Default"), prototype, descriptor);
        if (!readBankFile (entry, handler, bank))
            continue;

        const String folderName = ProgramFolders::makeUnique (
            ProgramFolders::toFileName (bank.getName(), newNameForStoredDefaultBank), folderNames);
        folderNames.add (folderName);

        const File folder = programsFolder.getCheckedChildFile (folderName);
        if (!folder.isNull())
            folder.createDirectory();

        Array<String> fileNames;
        for (int i = 0; i < bank.size(); ++i)
        {
            const String fileName = ProgramFolders::makeUnique (
                ProgramFolders::toFileName (bank.getProgram (i).getName(), newNameForStoredDefaultProgram), fileNames);
            fileNames.add (fileName);

            Program program (bank.getProgram (i));
            program.setBankName (folderName);
            program.setName (fileName);

            Variant json (Variant::Type::Object);
            program.toJSON (json);

            const File file =
                folder.isNull() ? File::null : ProgramFolders::childFile (folder, fileName, programExtension);
            const String path = file.isNull() ? programsFolder.getFullPath() + File::separatorString + folderName +
                                                    File::separatorString + fileName
                                              : file.getFullPath();

            if (file.isNull() || !AtomicFileWriter::replaceWithText (file, JSONSerializer::serialize (json)).isOk())
            {
                printLine (String ("Error creating program file '") + path + "' - quitting process.");
                return false;
            }
            printLine (String ("Created program file: ") + path);
        }
    }

    return true;
}

void AudioApplication::updateProgramBanksToLatestVersion()
{
    ProgramBankAggregator& banks = getProgramBanks();
    for (int i = 0; i < banks.size(); ++i)
        updateProgramBankToLatestVersion (banks.getProgramBank (i));
}

} // namespace Vantor::juce_ext
