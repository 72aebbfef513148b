/*
 * Lists folders in sorted order, loads JSON documents and turns free-form names into files. The
 * naming functions are separate steps: toFileName cleans a name, makeUnique compares it with the
 * names the caller passes in, and childFile adds the extension and resolves the result in a
 * folder. No state is kept between calls, so a caller that names several files has to extend its
 * own list of taken names.
 */
#include "vantor_audio/juce_ext/ProgramFolders.h"

#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_core/files/CaseInsensitiveTypeAndNameComparator.h"
#include "vantor_core/files/FileIterator.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/streams/FileInputStream.h"

#include <juce_core/juce_core.h>

namespace Vantor::juce_ext
{
namespace
{

bool isControlCharacter (juce::juce_wchar c) noexcept
{
    return c < 0x20 || c == 0x7f;
}

/** Blanks, tabs and the other white space that juce::String::trim removes. */
bool isBlank (juce::juce_wchar c) noexcept
{
    return juce::CharacterFunctions::isWhitespace (c);
}

} // namespace

bool ProgramFolders::hasExtension (const File& file, const String& extension)
{
    if (file.isNull() || extension.isNull())
        return false;
    return file.getFileExtension (extension.startsWithChar (L'.')).equals (extension);
}

Array<File> ProgramFolders::listSorted (const File& folder)
{
    Array<File> entries;
    if (!folder.existsAsDirectory())
        return entries;

    for (auto listing = folder.iterator(); listing.hasNext();)
    {
        const File entry = listing.next();
        if (entry.isNull())
            continue;
        const String name = entry.getFileName (true);
        if (name.equals (String (".")) || name.equals (String ("..")))
            continue;
        entries.add (entry);
    }

    // The range is given by its first and last index, so an empty list would ask for a last index
    // of -1.
    if (entries.getSize() > 1)
        entries.sort (File::CaseInsensitiveTypeAndNameComparator::getInstance(), 0, entries.getSize() - 1, true);
    return entries;
}

Result ProgramFolders::readJSON (const File& file, Variant& output)
{
    if (!file.isFile())
        return Result::failure (String ("Not a file."));

    FileInputStream stream (file);
    if (!stream.isOpen())
        return stream.getStatus();

    // Cleared only once the file is open: a failure above leaves the caller's old value in place.
    output = Variant::null;
    return JSONParser::parse (stream.readEntireStreamAsString(), output);
}

String ProgramFolders::toFileName (const String& name, const String& replacementForDefault)
{
    if (name.equals (String ("Default")))
        return replacementForDefault;

    juce::String text;
    for (auto character : toJuceString (name))
        if (!isControlCharacter (character))
            text += juce::String::charToString (character);

    text = juce::File::createLegalFileName (text.trim());

    // Dots and blanks are skipped in one loop because they can alternate: ". .Lead" becomes
    // "Lead". A name of dots alone ends up empty and takes the replacement.
    int start = 0;
    while (start < text.length() && (text[start] == '.' || isBlank (text[start])))
        ++start;
    text = text.substring (start).trimEnd();

    return text.isEmpty() ? replacementForDefault : fromJuceString (text);
}

String ProgramFolders::makeUnique (const String& wanted, const Array<String>& taken)
{
    const auto isTaken = [&taken] (const String& candidate)
    {
        for (int i = 0; i < taken.getSize(); ++i)
            if (taken[i].equalsIgnoreCase (candidate))
                return true;
        return false;
    };

    if (!isTaken (wanted))
        return wanted;

    // Numbering starts at 2 because the plain name counts as the first. With "Pad" and "pad 2"
    // taken, a wanted "Pad" becomes "Pad 3".
    for (int suffix = 2;; ++suffix)
    {
        const String candidate = wanted + " " + suffix;
        if (!isTaken (candidate))
            return candidate;
    }
}

File ProgramFolders::childFile (const File& folder, const String& name, const String& extension)
{
    const String fileName =
        extension.startsWithChar (L'.') ? name.concat (extension) : name.concat (".").concat (extension);
    return folder.getCheckedChildFile (fileName);
}

} // namespace Vantor::juce_ext
