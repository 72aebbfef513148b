#pragma once

#include "vantor_core/misc/ReferenceCountedObject.h"
#include "vantor_core/text/EncodingType.h"

namespace Vantor
{

/** A shared text buffer. Only the UTF-8 form exists. */
template <EncodingType Type>
class CharPointer;

/** The shared, reference-counted buffer behind Strings: a terminated UTF-8 block on the C heap,
    owned by this object and freed when the last holder lets go.

    Indices are character (code-point) indices found by walking from lead byte to lead byte;
    no walk ever steps past the terminator. */
template <>
class CharPointer<EncodingType::UTF8> : public ReferenceCountedObject<CharPointer<EncodingType::UTF8>>
{
public:
    /** Takes over a terminated block allocated with std::malloc or std::calloc. */
    explicit CharPointer (char* ownedBytes) noexcept : bytes (ownedBytes) {}

    /** A buffer over static bytes with a permanent holder: it is never released, freed or deleted. */
    constexpr CharPointer (char* staticBytes, int permanentCount) noexcept
        : ReferenceCountedObject (permanentCount), bytes (staticBytes)
    {
    }

    ~CharPointer() override;

    /** Frees the bytes. */
    void onReferenceCountSetToZero() override;

    /** The first byte of the character at the index; 0 or less gives the start, an index past the
        end gives the terminator. */
    virtual const char* operator[] (long long index) const noexcept;
    virtual const char* operator[] (int index) const noexcept;

    /** Identity: true when both are the same byte block. */
    virtual bool operator== (const CharPointer& other) const noexcept;

    /** The last occurrence of the needle, or -1. */
    virtual long long lastIndexOf (const CharPointer& needle) const;

    /** The number of characters minus 1 (-1 for the empty text). */
    virtual long long indexOfLastChar() const;

    /** The code point at the index. A stray byte 0x80-0xBF comes back sign-extended (negative), a
        lead byte 0xF8-0xFF as 0, and the index of the terminator as 0. */
    virtual wchar_t charAt (long long index) const;

    /** The length in bytes, plus 1 with the terminator. */
    virtual long long size (bool withTerminator) const;

    /** Frees the bytes and forgets them. */
    virtual void clear();

    /** Same byte length and identical bytes. */
    virtual bool equals (const CharPointer& other) const;

    /** The first occurrence of the needle at or after character from (0 or more), or -1. The
        empty needle is never found. */
    long long indexOf (const CharPointer& needle, long long from) const;

    /** The last occurrence of the needle lying wholly within characters 0 ... from, or -1. */
    long long lastIndexOf (const CharPointer& needle, long long from) const;

    /** Replaces the occurrence of target that starts at character index by the replacement,
        resizing the block on the C heap. False, with nothing changed, when target is not there. */
    bool replace (const CharPointer& target, const CharPointer& replacement, long long index);

    /** A new buffer (count 0) with every code point lower-cased by CharCaseMapper. */
    CharPointer* cloneToLowerCase() const;

    /** The terminated bytes. */
    const char* getData() const noexcept { return bytes; }

private:
    char* bytes;
};

using UTF8CharPointer = CharPointer<EncodingType::UTF8>;

} // namespace Vantor
