#pragma once

namespace Vantor
{

/** The lower-casing table of the text type: 669 code points of the Basic Multilingual Plane
    (Latin, Greek, Cyrillic, Armenian, Georgian, enclosed and full-width letters). Every other
    value, U+1E9E and U+0400 for instance, comes back unchanged. */
class CharCaseMapper
{
public:
    static wchar_t toLowerCase (wchar_t codePoint) noexcept;
};

} // namespace Vantor
