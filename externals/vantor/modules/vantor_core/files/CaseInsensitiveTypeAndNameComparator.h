#pragma once

#include "vantor_core/containers/AbstractComparator.h"
#include "vantor_core/files/File.h"
#include "vantor_core/memory/Singleton.h"

namespace Vantor
{

/** Orders directory listings: existing folders before existing files, and otherwise by file
    name (with extension) without regard to case. Paths that do not exist are ordered by name
    only. Handed to Array<File>::sort as its shared instance:

        entries.sort (File::CaseInsensitiveTypeAndNameComparator::getInstance(), 0, n - 1, true); */
class File::CaseInsensitiveTypeAndNameComparator : public AbstractComparator<File>,
                                                   public Singleton<File::CaseInsensitiveTypeAndNameComparator>
{
public:
    ~CaseInsensitiveTypeAndNameComparator() override = default;

    /** +1 for a file against a folder, -1 for a folder against a file, else the names compared
        ignoring case (-1, 0 or +1). */
    int compare (const File& first, const File& second) const override;

    /** False for a file against a folder (either way), else whether the names are equal
        ignoring case. */
    bool equals (const File& first, const File& second) const override;

private:
    friend class Singleton<CaseInsensitiveTypeAndNameComparator>;
    CaseInsensitiveTypeAndNameComparator() = default;
};

} // namespace Vantor
