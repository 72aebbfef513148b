/*
 * Compares two files by kind first and by name second, asking the file system for the kind on each
 * call.
 */
#include "vantor_core/files/CaseInsensitiveTypeAndNameComparator.h"

namespace Vantor
{

int File::CaseInsensitiveTypeAndNameComparator::compare (const File& first, const File& second) const
{
    if (first.isFile() && second.isDirectory())
        return 1;
    if (second.isFile() && first.isDirectory())
        return -1;
    // Also reached when a path is missing, since isFile() and isDirectory() are then both false
    // for it.
    return first.getFileName (true).compareToIgnoreCase (second.getFileName (true));
}

bool File::CaseInsensitiveTypeAndNameComparator::equals (const File& first, const File& second) const
{
    if ((first.isFile() && second.isDirectory()) || (second.isFile() && first.isDirectory()))
        return false;
    return first.getFileName (true).equalsIgnoreCase (second.getFileName (true));
}

} // namespace Vantor
