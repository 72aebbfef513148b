#pragma once

#include "VantorLib/core/String.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace VantorLib
{

namespace cascadeDetail
{
/** count zero-filled values from the C allocator, or null for a count below 1. Released with std::free. */
template <typename T>
T* allocateZeroed (int count) noexcept
{
    return count > 0 ? static_cast<T*> (std::calloc (static_cast<size_t> (count), sizeof (T))) : nullptr;
}

/** The variable of a text dump: z^-i for the digital polynomials, s^i for the analog ones. */
enum class Variable
{
    inverseZ,
    s
};

/** c[0] + c[1]*z^-1 + ... (or c[0] + c[1]*s + c[2]*s^2 + ...), each number as String::valueOf prints it. */
template <typename T>
std::string polynomialText (const T* c, int order, Variable variable)
{
    std::string text;
    for (int i = 0; i <= order; ++i)
    {
        if (i > 0)
            text += " + ";
        text += String::valueOf (static_cast<double> (c[i])).toUTF8();
        if (i == 0)
            continue;
        if (variable == Variable::inverseZ)
            text += std::string ("*z^-") + String::valueOf (i).toUTF8();
        else if (i == 1)
            text += "*s";
        else
            text += std::string ("*s^") + String::valueOf (i).toUTF8();
    }
    return text;
}

/** A fraction as three lines under an empty one: the numerator indented by the title's width, the title with a
    rule as long as the longer polynomial (and " Gain = " with the gain text when there is one), the denominator. */
inline String fractionText (const std::string& title, const std::string& top, const std::string& bottom,
                            const String& gainText)
{
    const std::string pad (title.size(), ' ');
    std::string text = "\n" + pad + top + "\n" + title + std::string (std::max (top.size(), bottom.size()), '-');
    if (gainText.length() > 0)
        text += std::string (" Gain = ") + gainText.toUTF8();
    text += "\n" + pad + bottom + "\n";
    return String (text.c_str());
}
} // namespace cascadeDetail

/** The coefficients of one section of a filter cascade: an analog transfer function of order `order` and its digital
    image, four arrays of order + 1 values in ascending powers (element k multiplies s^k, respectively z^-k),
    denominators first.

    The arrays are allocated zero-filled by the constructor, never reallocated, and released by the destructor; their
    owner reads and writes the elements directly. */
template <typename T>
class TFilterCoefficients
{
public:
    explicit TFilterCoefficients (int order)
        : order (order), analogDenominator (cascadeDetail::allocateZeroed<T> (order + 1)),
          analogNumerator (cascadeDetail::allocateZeroed<T> (order + 1)),
          digitalDenominator (cascadeDetail::allocateZeroed<T> (order + 1)),
          digitalNumerator (cascadeDetail::allocateZeroed<T> (order + 1))
    {
    }

    TFilterCoefficients (const TFilterCoefficients&) = delete;
    TFilterCoefficients& operator= (const TFilterCoefficients&) = delete;

    /** Writes 0 into all order + 1 entries of the four arrays. */
    virtual void resetCoefficients()
    {
        for (int i = 0; i <= order; ++i)
        {
            analogDenominator[i] = 0;
            analogNumerator[i] = 0;
            digitalDenominator[i] = 0;
            digitalNumerator[i] = 0;
        }
    }

    /** The digital transfer function as text: "Digital Filter TF = " with the numerator above the rule and the
        denominator below, in powers of z^-1. */
    virtual String toStringZeta() const
    {
        return cascadeDetail::fractionText (
            "Digital Filter TF = ",
            cascadeDetail::polynomialText (digitalNumerator, order, cascadeDetail::Variable::inverseZ),
            cascadeDetail::polynomialText (digitalDenominator, order, cascadeDetail::Variable::inverseZ),
            String::empty);
    }

    /** The analog transfer function as text, without a gain. */
    virtual String toStringLaplace() const { return toStringLaplace (String::empty); }

    virtual ~TFilterCoefficients()
    {
        std::free (analogDenominator);
        std::free (analogNumerator);
        std::free (digitalDenominator);
        std::free (digitalNumerator);
    }

    /** The analog transfer function as text: "Analog Filter TF = " with the numerator above the rule and the
        denominator below, in powers of s; a gain text that is not empty follows the rule after " Gain = ". */
    virtual String toStringLaplace (String gainText) const
    {
        return cascadeDetail::fractionText (
            "Analog Filter TF = ", cascadeDetail::polynomialText (analogNumerator, order, cascadeDetail::Variable::s),
            cascadeDetail::polynomialText (analogDenominator, order, cascadeDetail::Variable::s), gainText);
    }

    int order; // 0 for the gain section, 1 or 2 for the others
    T* analogDenominator;
    T* analogNumerator;
    T* digitalDenominator;
    T* digitalNumerator;
};

extern template class TFilterCoefficients<double>;

} // namespace VantorLib
