#pragma once

#include "VantorLib/core/EncodingType.h"
#include "VantorLib/core/ReferenceCountedObject.h"

namespace VantorLib
{

template <EncodingType type>
class CharPointer;

/** The shared, reference-counted byte buffer behind a String: NUL-terminated UTF-8 on the C heap, owned.

    Character indices count characters as the UTF-8 walk defines them (see Encoding). */
template <>
class CharPointer<EncodingType::UTF8> : public ReferenceCountedObject<CharPointer<EncodingType::UTF8>>
{
public:
    /** Takes ownership of bytes allocated with the C allocator (null allowed). */
    explicit CharPointer (char* ownedBytes) noexcept : data (ownedBytes) {}

    ~CharPointer() override;

    /** Frees the bytes. */
    void onReferenceCountSetToZero() override;

    /** Pointer to the first byte of character i; i ≤ 0 gives the start, an index past the last character gives
        the terminator. */
    virtual const char* operator[] (long long index) const noexcept;
    virtual const char* operator[] (int index) const noexcept;

    /** Identity, not content: true only when both share the same byte block. */
    virtual bool operator== (const CharPointer& other) const noexcept;

    /** Character index of the last occurrence of the needle's text, or −1 (also for an empty receiver, an empty
        needle, or a needle longer than the receiver). */
    virtual long long lastIndexOf (const CharPointer& needle) const noexcept;

    /** Number of characters − 1 (−1 for an empty text). */
    virtual long long indexOfLastChar() const noexcept;

    /** Code point of character i (0 for an index past the last character or a lead byte 0xF8–0xFF). */
    virtual wchar_t charAt (long long index) const noexcept;

    /** Byte length without the NUL, plus 1 when withTerminator is true. */
    virtual long long size (bool withTerminator) const noexcept;

    /** Frees the bytes and sets the data to null. */
    virtual void clear() noexcept;

    /** Same byte length with terminator and the same bytes, terminator included. */
    virtual bool equals (const CharPointer& other) const noexcept;

    /** The bytes (null after clear). */
    const char* getData() const noexcept { return data; }

private:
    char* data;
};

using UTF8CharPointer = CharPointer<EncodingType::UTF8>;

} // namespace VantorLib
