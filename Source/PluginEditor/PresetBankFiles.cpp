// The editor's bank files: safe names, atomic rewrites and copies of foreign content.
#include "PluginEditor/PresetBankFiles.h"

#include "PluginProcessor/PluginProcessor.h"
#include "vantor_audio/juce_ext/ProgramFolders.h"
#include "vantor_components/programs/ProgramBank.h"
#include "vantor_core/files/AtomicFileWriter.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"
#include "vantor_core/streams/FileInputStream.h"
#include "vantor_core/variant/Variant.h"

namespace
{

Vantor::Result writeAtomically (const Vantor::File& target, const Vantor::String& text)
{
    return Vantor::AtomicFileWriter::replaceWithText (target, text);
}

Vantor::Result removeFile (const Vantor::File& target)
{
    return target.remove();
}

} // namespace

// Both pointers are process-wide, so a replacement stays in force for each later call until it is
// put back. Function addresses are constants, so both are set before other static initialisers
// run.
PresetBankFiles::TextWriter PresetBankFiles::textWriter = &writeAtomically;
PresetBankFiles::FileRemover PresetBankFiles::fileRemover = &removeFile;

Vantor::Result PresetBankFiles::getBankFile (const Vantor::String& bankName, Vantor::File& file)
{
    // The extension goes on before the check, so the name tested is the one used on disk: "Lead"
    // is checked as "Lead.bank".
    const Vantor::String fileName = bankName + extension;
    const Vantor::Result check = Vantor::File::checkFileName (fileName);
    if (!check.isOk())
        return check;
    const Vantor::File child = TessivarAudioProcessor::getProgramBanksFolder().getCheckedChildFile (fileName);
    if (child.isNull())
        return Vantor::Result::failure (Vantor::String ("Not a file name"));
    // Assigned only after both checks have passed, which is what leaves the caller's file alone on
    // failure.
    file = child;
    return Vantor::Result::success();
}

Vantor::Result PresetBankFiles::readFile (const Vantor::File& file, std::string& bytes)
{
    if (!file.isFile())
        return Vantor::Result::failure (Vantor::String ("Not a file."));
    Vantor::FileInputStream stream (file);
    if (!stream.isOpen())
        return stream.getStatus();
    // Cleared only once the stream is open: an earlier failure leaves the caller's old bytes, and
    // a read error further on leaves a partial content. Use the bytes only after a success.
    bytes.clear();
    char buffer[16384];
    for (;;)
    {
        // A short read does not end the loop, only a count of 0 does. With full reads, 40000 bytes
        // arrive as 16384, 16384 and 7232, then 0.
        const int64_t count = stream.read (buffer, (int64_t)sizeof (buffer));
        if (count < 0)
            return Vantor::Result::failure (Vantor::String ("Read error."));
        if (count == 0)
            break;
        bytes.append (buffer, (size_t)count);
    }
    return Vantor::Result::success();
}

Vantor::String PresetBankFiles::toText (const Vantor::ProgramBank& bank)
{
    Vantor::Variant json;
    bank.toJSON (json);
    return Vantor::JSONSerializer::serialize (json);
}

Vantor::Result PresetBankFiles::readBankText (TessivarAudioProcessor& processor, Vantor::ProgramBank& bank,
                                              Vantor::String& text)
{
    Vantor::File file;
    const Vantor::Result named = getBankFile (bank.getName(), file);
    if (!named.isOk())
        return named;

    // Tests for existence, not for a regular file: a folder with this name is not seeded over but
    // falls through to readFile, which refuses it.
    if (!file.exists())
    {
        const Vantor::Result folder = TessivarAudioProcessor::getProgramBanksFolder().createDirectory();
        if (!folder.isOk())
            return folder;
        // Must come before toText so that the seeded text has the latest version. The bank in
        // memory stays updated even if the write then fails.
        processor.updateProgramBankToLatestVersion (bank);
        const Vantor::String seeded = toText (bank);
        const Vantor::Result written = textWriter (file, seeded);
        if (!written.isOk())
            return written;
        text = seeded;
        return Vantor::Result::success();
    }

    // An existing but empty file gives empty text and success, since only a missing file is
    // seeded.
    std::string bytes;
    const Vantor::Result read = readFile (file, bytes);
    if (!read.isOk())
        return read;
    text = Vantor::String (bytes.c_str());
    return Vantor::Result::success();
}

bool PresetBankFiles::readsAsBank (TessivarAudioProcessor& processor, const std::string& bytes)
{
    Vantor::Variant json;
    if (!Vantor::JSONParser::parse (Vantor::String (bytes.c_str()), json).isOk())
        return false;
    // A scratch bank that ends with the call, so testing bytes adds nothing to the loaded banks.
    // Valid JSON alone is not enough, fromJSON has to accept it too.
    Vantor::ProgramBank bank ("Default", processor.prototypeProgram, &processor.getProperties());
    return bank.fromJSON (json).isOk();
}

Vantor::Result PresetBankFiles::keepForeignContent (TessivarAudioProcessor& processor, const Vantor::File& file)
{
    // A missing file or a folder counts as success here, so callers that must refuse a folder have
    // to test for it themselves.
    if (!file.isFile())
        return Vantor::Result::success();
    std::string bytes;
    const Vantor::Result read = readFile (file, bytes);
    if (!read.isOk())
        return read;
    // A NUL byte cuts the text the parser sees, so such content never reads as a bank and is kept.
    if (bytes.empty() || (bytes.find ('\0') == std::string::npos && readsAsBank (processor, bytes)))
        return Vantor::Result::success();

    const Vantor::File folder = file.getParentDirectory();
    const Vantor::String baseName = file.getFileName (true) + ".bak";
    for (int number = 1;; ++number)
    {
        // The first copy has no number: "Lead.bank" gives "Lead.bank.bak", then "Lead.bank.bak2".
        // The first free name wins, so earlier copies are not overwritten.
        const Vantor::String copyName = number == 1 ? baseName : baseName + number;
        const Vantor::File copy = folder.getCheckedChildFile (copyName);
        if (copy.isNull())
            return Vantor::Result::failure (Vantor::String ("No name for a copy of the bank file."));
        if (copy.exists())
            continue;
        // Written by length rather than as text, so NUL bytes survive. This calls the atomic
        // writer directly, so swapping textWriter does not affect copies.
        return Vantor::AtomicFileWriter::replaceWithData (copy, bytes.data(), (int64_t)bytes.size());
    }
}

Vantor::Result PresetBankFiles::writeBankFile (TessivarAudioProcessor& processor, const Vantor::File& file,
                                               const Vantor::String& text)
{
    if (file.isDirectory())
        return Vantor::Result::failure (Vantor::String ("A folder is in the way."));
    // The copy has to be written before the target is replaced. If it fails, the function returns
    // here and the old file is still in place.
    const Vantor::Result kept = keepForeignContent (processor, file);
    if (!kept.isOk())
        return kept;
    return textWriter (file, text);
}

Vantor::Result PresetBankFiles::removeBankFile (TessivarAudioProcessor& processor, const Vantor::File& file)
{
    // Same order as in writeBankFile: without a successful copy of foreign content, the deletion
    // is not attempted.
    const Vantor::Result kept = keepForeignContent (processor, file);
    if (!kept.isOk())
        return kept;
    return fileRemover (file);
}
