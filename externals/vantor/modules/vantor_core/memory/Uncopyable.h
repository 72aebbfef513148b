#pragma once

namespace Vantor
{

/** An empty base that forbids copy construction and copy assignment.

    Heap blocks, owning containers, singletons, reference-counted objects, the string builder,
    the file streams and several processors derive from it. */
class Uncopyable
{
protected:
    Uncopyable() = default;
    ~Uncopyable() = default;

public:
    Uncopyable (const Uncopyable&) = delete;
    Uncopyable& operator= (const Uncopyable&) = delete;
};

} // namespace Vantor
