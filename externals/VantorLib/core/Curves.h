#pragma once

#include "VantorLib/core/ScaleType.h"

namespace VantorLib::Math
{

/** The scale curves of the parameter ranges: a normalised position 0 … 1 becomes a curved fraction of the span
    and back. A value in a range's own units is min + applyCurve (x) × (max − min); a value v inside the span goes
    back to a position through applyReverseCurve ((v − min) / (max − min)).

    Every function takes (x, type, f, b), f being the range's curve factor and b its break value, and computes in
    single precision with no state. Types 1 to 6 come in mutually inverse pairs; type 7 (steps) has no inverse. */
class Curves
{
public:
    Curves() = delete;

    /** The curve of the type applied to x; types other than 1 to 7 return x. */
    static float applyCurve (float x, ScaleType type, float f, float b) noexcept;

    /** The inverse of applyCurve for types 1 to 6; type 7 and every other type return x. */
    static float applyReverseCurve (float x, ScaleType type, float f, float b) noexcept;
};

} // namespace VantorLib::Math
