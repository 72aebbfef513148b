#pragma once

#include <cmath>

namespace Vantor
{

/** A complex value {re, im} with the arithmetic the filter analysis needs. A plain value type. */
template <typename T>
struct ComplexNumber
{
    T re = T (0);
    T im = T (0);

    /** The imaginary unit {0, 1}: one shared constant. */
    static const ComplexNumber& j() noexcept
    {
        static const ComplexNumber unit{ T (0), T (1) };
        return unit;
    }

    /** e^z = e^re (cos im + j sin im). */
    static ComplexNumber exp (const ComplexNumber& z) noexcept
    {
        const T magnitude = std::exp (z.re);
        return { magnitude * std::cos (z.im), magnitude * std::sin (z.im) };
    }

    T magnitude() const noexcept { return std::hypot (re, im); }

    /** The angle in radians, -pi .. pi. */
    T argument() const noexcept { return std::atan2 (im, re); }

    ComplexNumber operator+ (const ComplexNumber& other) const noexcept { return { re + other.re, im + other.im }; }
    ComplexNumber operator- (const ComplexNumber& other) const noexcept { return { re - other.re, im - other.im }; }

    ComplexNumber operator* (const ComplexNumber& other) const noexcept
    {
        return { re * other.re - im * other.im, re * other.im + im * other.re };
    }

    ComplexNumber operator* (T factor) const noexcept { return { re * factor, im * factor }; }

    ComplexNumber operator/ (const ComplexNumber& other) const noexcept
    {
        const T denominator = other.re * other.re + other.im * other.im;
        return { (re * other.re + im * other.im) / denominator, (im * other.re - re * other.im) / denominator };
    }

    bool operator== (const ComplexNumber& other) const noexcept = default;
};

} // namespace Vantor
