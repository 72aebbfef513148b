#pragma once

#include "vantor_core/containers/Array.h"
#include "vantor_core/files/File.h"
#include "vantor_core/misc/Result.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

namespace Vantor::juce_ext
{

/** The file work behind the bank-folder and program-folder scans of AudioApplication and the
    conversion from the one layout to the other: listing, extension matching, reading JSON
    documents and turning bank and program names into safe file names. */
class ProgramFolders
{
public:
    ProgramFolders() = delete;

    /** Whether the file's extension equals the wanted one exactly. The file's extension is taken
        with its dot only when the wanted extension starts with one, so "json" and ".json" both
        match "A.json". */
    static bool hasExtension (const File& file, const String& extension);

    /** The entries of a folder without "." and "..", folders first, then by name ignoring case
        (File::CaseInsensitiveTypeAndNameComparator). Empty when the folder cannot be listed. */
    static Array<File> listSorted (const File& folder);

    /** The whole file read as text and parsed. Fails for a file that is not a regular readable
        file, and for text that does not parse (the output then holds no usable document). */
    static Result readJSON (const File& file, Variant& output);

    /** A bank or program name made one safe file-name component: "Default" becomes the given
        replacement; any other name loses its control characters and the characters that are not
        legal in file names (juce::File::createLegalFileName), then its leading dots and blanks and
        its trailing blanks. A name with nothing left becomes the replacement as well, so the
        result is never empty, never hidden and never "." or "..". */
    static String toFileName (const String& name, const String& replacementForDefault);

    /** The wanted name when no taken name equals it ignoring case; otherwise the wanted name
        followed by " 2", " 3"... up to the first free one. The result is not added to the list. */
    static String makeUnique (const String& wanted, const Array<String>& taken);

    /** The file of that name and extension in the folder: name + "." + extension, or name +
        extension when the extension already starts with a dot. */
    static File childFile (const File& folder, const String& name, const String& extension);
};

} // namespace Vantor::juce_ext
