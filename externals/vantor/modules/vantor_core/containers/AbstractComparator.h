#pragma once

namespace Vantor
{

/** The ordering interface used by Array::sort.

    Concrete comparators derive from it and from a Singleton of themselves, so that one shared
    instance is handed to sort. compare() must be a consistent ordering: an element compares
    equal to a copy of itself. */
template <typename T>
class AbstractComparator
{
public:
    virtual ~AbstractComparator() = default;

    /** Negative when the first element sorts before the second, 0 when they are equal,
        positive when it sorts after. */
    virtual int compare (const T& first, const T& second) const = 0;

    /** True when the two elements are equal in this ordering. */
    virtual bool equals (const T& first, const T& second) const { return compare (first, second) == 0; }
};

} // namespace Vantor
