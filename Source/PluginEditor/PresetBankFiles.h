#pragma once

#include "vantor_core/files/File.h"
#include "vantor_core/misc/Result.h"
#include "vantor_core/text/String.h"

#include <string>

class TessivarAudioProcessor;

namespace Vantor
{
class ProgramBank;
}

/** Every read and write of a bank file the editor makes goes through here.

    A bank's file is its name with ".bank" appended, directly in the processor's banks folder; a name that is not one
    plain file-name component is refused and nothing is touched. Rewrites are atomic (temporary file, sync, rename):
    a failed write leaves the old file as it was. Before a file whose content does not read as a bank of this
    application is replaced or deleted, its bytes are kept beside it as "<name>.bank.bak" (".bak2", ".bak3", ... when
    that exists), so no file of the user's is lost. */
class PresetBankFiles
{
public:
    PresetBankFiles() = delete;

    /** Replaces a file by the text: the atomic writer, swapped by tests to make writes fail. */
    using TextWriter = Vantor::Result (*) (const Vantor::File& target, const Vantor::String& text);
    static TextWriter textWriter;

    /** Deletes a file (Vantor::File::remove), swapped by tests to make deletions fail. */
    using FileRemover = Vantor::Result (*) (const Vantor::File& target);
    static FileRemover fileRemover;

    static constexpr const char* extension = ".bank";

    /** The file of the bank of that name in the banks folder, or a failure with the reason the name cannot be used
        (the output is then left alone). */
    static Vantor::Result getBankFile (const Vantor::String& bankName, Vantor::File& file);

    /** The whole content of an existing regular file; a folder, FIFO or device is refused, never waited on. */
    static Vantor::Result readFile (const Vantor::File& file, std::string& bytes);

    /** The stored text of a bank: its file's content; a missing file is first written from the bank in memory,
        brought to the latest version (the bank is changed by that), and that text is the content. */
    static Vantor::Result readBankText (TessivarAudioProcessor& processor, Vantor::ProgramBank& bank,
                                        Vantor::String& text);

    /** The JSON text of a bank. */
    static Vantor::String toText (const Vantor::ProgramBank& bank);

    /** Whether the bytes read as a bank of this application, as the start-up scan reads them. */
    static bool readsAsBank (TessivarAudioProcessor& processor, const std::string& bytes);

    /** Replaces the file by the text, keeping a copy of foreign content first. */
    static Vantor::Result writeBankFile (TessivarAudioProcessor& processor, const Vantor::File& file,
                                         const Vantor::String& text);

    /** Deletes the file (nothing there counts as deleted), keeping a copy of foreign content first. */
    static Vantor::Result removeBankFile (TessivarAudioProcessor& processor, const Vantor::File& file);

    /** Writes a copy of foreign content ("<file>.bak", ".bak2", ...) when the file is a regular, non-empty file that
        does not read as a bank; success when there was nothing to keep. */
    static Vantor::Result keepForeignContent (TessivarAudioProcessor& processor, const Vantor::File& file);
};
