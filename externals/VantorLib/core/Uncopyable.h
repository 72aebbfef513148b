#pragma once

namespace VantorLib
{

/** An empty base that forbids copy construction and copy assignment.

    Heap blocks, reference-counted objects and the owning containers derive from it. */
class Uncopyable
{
protected:
    Uncopyable() = default;
    ~Uncopyable() = default;

public:
    Uncopyable (const Uncopyable&) = delete;
    Uncopyable& operator= (const Uncopyable&) = delete;
};

} // namespace VantorLib
