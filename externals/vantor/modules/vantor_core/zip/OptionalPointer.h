#pragma once

namespace Vantor
{

/** The null pointer that stands for a missing object of type T, as answered by lookups
    (ZipFile::getEntry by name, for instance). Callers compare against it. */
template <typename T>
struct OptionalPointer
{
    static constexpr T* empty = nullptr;
};

} // namespace Vantor
