#pragma once

#include "VantorLib/core/String.h"

namespace VantorLib
{

/** A path value: a shared path text, "/" separated. */
class File
{
public:
    /** The null File (no path). */
    File() noexcept = default;
    explicit File (const String& fullPath) : path (fullPath) {}

    const String& getFullPathName() const noexcept { return path; }

    /** "/" */
    static const String separatorString;
    /** No path. */
    static const File null;

private:
    String path;
};

} // namespace VantorLib
