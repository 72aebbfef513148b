#pragma once

namespace Vantor
{

/** Static element functions over a raw element pointer. */
class Arrays
{
public:
    Arrays() = delete;

    /** Moves the element at one index to another by assignment: the elements in between shift
        one place towards the from index. Nothing happens when the indices are equal. */
    template <typename T, typename IndexType>
    static void moveElementByAssignment (T* elements, IndexType from, IndexType to)
    {
        if (from == to)
            return;

        const T moved (elements[from]);
        if (to < from)
        {
            for (IndexType k = from; k > to; --k)
                elements[k] = elements[k - 1];
        }
        else
        {
            for (IndexType k = from; k < to; ++k)
                elements[k] = elements[k + 1];
        }
        elements[to] = moved;
    }

    /** Exchanges two elements by assignment; the indices may be equal. */
    template <typename T, typename IndexType>
    static void swapElement (T* elements, IndexType first, IndexType second)
    {
        const T copy (elements[first]);
        elements[first] = elements[second];
        elements[second] = copy;
    }
};

} // namespace Vantor
