#include "VantorLib/math/PolynomialRootFinder.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

namespace VantorLib
{
namespace
{
constexpr double initialTolerance = 5.960464477539062e-14;
constexpr double toleranceGrowth = 1.4142135; // this decimal value, not the square root of 2 to full precision
constexpr int stepsPerStart = 1000;
constexpr long long budgetPerDegree = 1000;
constexpr double restartRange = 2147483647.0;

// The restart generator starts from this seed in every call: the roots depend on the coefficients alone.
constexpr std::minstd_rand0::result_type generatorSeed = 1u;

thread_local long long callsOnThisThread = 0;

template <typename T>
using Complex = ComplexNumber<T>;

template <typename T>
inline Complex<T> operator+ (Complex<T> a, Complex<T> b) noexcept
{
    return { a.re + b.re, a.im + b.im };
}

template <typename T>
inline Complex<T> operator- (Complex<T> a, Complex<T> b) noexcept
{
    return { a.re - b.re, a.im - b.im };
}

template <typename T>
inline Complex<T> operator* (Complex<T> a, Complex<T> b) noexcept
{
    return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re };
}

template <typename T>
inline Complex<T> scaled (T factor, Complex<T> a) noexcept
{
    return { factor * a.re, factor * a.im };
}

template <typename T>
inline T squaredMagnitude (Complex<T> a) noexcept
{
    return a.re * a.re + a.im * a.im;
}

/** a / b by Smith's method, which forms no square of b's parts. */
template <typename T>
inline Complex<T> divided (Complex<T> a, Complex<T> b) noexcept
{
    if (std::abs (b.re) >= std::abs (b.im))
    {
        const T r = b.im / b.re;
        const T denominator = b.re + b.im * r;
        return { (a.re + a.im * r) / denominator, (a.im - a.re * r) / denominator };
    }
    const T r = b.re / b.im;
    const T denominator = b.re * r + b.im;
    return { (a.re * r + a.im) / denominator, (a.im * r - a.re) / denominator };
}

/** The principal square root: real part >= 0, imaginary part negative only when h's is; a negative zero imaginary
    part counts as non-negative, so a negative real h has the root +i sqrt(-h). */
template <typename T>
inline Complex<T> principalSquareRoot (Complex<T> h) noexcept
{
    if (h.im == 0)
    {
        if (h.re >= 0)
            return { std::sqrt (h.re), T (0) };
        return { T (0), std::sqrt (-h.re) };
    }
    const T t = std::sqrt (T (0.5) * std::abs (h.re) + T (0.5) * std::hypot (h.re, h.im));
    if (h.re >= 0)
        return { t, h.im / (t + t) };
    return { std::abs (h.im) / (t + t), std::copysign (t, h.im) };
}

/** The search's state across the roots of one call: the steps left and the restart generator. */
struct SearchBudget
{
    long long stepsLeft;
    std::minstd_rand0 generator{ generatorSeed };
};

/** One root of the polynomial c[s .. n] (element s its constant term, degree n - s >= 3) by Laguerre's method.
    Returns false when the budget ran out first; otherwise the root and the tolerance in force when it was accepted. */
template <typename T>
bool laguerreSearch (const T* c, int s, int n, SearchBudget& budget, Complex<T>& root, T& tolerance) noexcept
{
    const T degree = static_cast<T> (n - s);
    const T degreeLessOne = degree - T (1);
    const T bound = T (1) + std::abs (c[s]) / std::abs (c[n]);
    const T escapeBound = T (4) * bound * bound;

    Complex<T> z{};
    int steps = 0;
    T epsilon = T (initialTolerance);

    const auto restart = [&]
    {
        const T r = static_cast<T> (budget.generator());
        z = { T (2) * r / T (restartRange) - T (1), T (0) };
        steps = 0;
        epsilon = T (initialTolerance);
    };

    for (;;)
    {
        // One Horner pass: p (z), p' (z), p'' (z) / 2, and p at z moved along the real axis by the tolerance.
        const Complex<T> shifted{ z.re * (T (1) + epsilon), z.im };
        Complex<T> p{ c[n], T (0) };
        Complex<T> shiftedP{ c[n], T (0) };
        Complex<T> firstDerivative{};
        Complex<T> halfSecondDerivative{};
        for (int j = n - 1; j >= s; --j)
        {
            halfSecondDerivative = halfSecondDerivative * z + firstDerivative;
            firstDerivative = firstDerivative * z + p;
            p = p * z + Complex<T>{ c[j], T (0) };
            shiftedP = shiftedP * shifted + Complex<T>{ c[j], T (0) };
        }

        // Accepted when |p| is no larger than the change that a move by the tolerance makes (false for a NaN).
        if (squaredMagnitude (p) <= squaredMagnitude (shiftedP - p))
        {
            root = z;
            tolerance = epsilon;
            return true;
        }
        if (budget.stepsLeft <= 0)
            return false;
        if (steps >= stepsPerStart)
        {
            restart(); // costs no budget
            continue;
        }

        // Laguerre step: H = (m - 1) ((m - 1) p'^2 - m p p''), q = sqrt (H) on the side of p', z -= m p / (p' + q).
        const Complex<T> secondDerivative = halfSecondDerivative + halfSecondDerivative;
        const Complex<T> h = scaled (degreeLessOne, scaled (degreeLessOne, firstDerivative * firstDerivative) -
                                                        scaled (degree, p * secondDerivative));
        Complex<T> q = principalSquareRoot (h);
        if (firstDerivative.re * q.re + firstDerivative.im * q.im < 0)
            q = { -q.re, -q.im };
        const Complex<T> denominator = firstDerivative + q;

        if (squaredMagnitude (denominator) <= 0)
        {
            restart();
        }
        else
        {
            epsilon *= T (toleranceGrowth);
            z = z - divided (scaled (degree, p), denominator);
            if (squaredMagnitude (z) > escapeBound)
                restart();
            else
                ++steps;
        }
        --budget.stepsLeft;
    }
}
} // namespace

template <typename T>
int PolynomialRootFinder::findroot (T* c, T* roots, int degree) noexcept
{
    ++callsOnThisThread;
    const int n = trueDegree (c, degree);
    int written = 0;
    const auto write = [&] (T re, T im)
    {
        roots[2 * written] = re;
        roots[2 * written + 1] = im;
        ++written;
    };

    // Roots at zero are written first and not divided out: the polynomial left to solve is c[s .. n].
    int s = 0;
    if (n >= 1 && c[0] == 0)
    {
        while (s < n && c[s] == 0)
            ++s;
        for (int i = 0; i < s; ++i)
            write (T (0), T (0));
    }
    int m = n - s;

    SearchBudget budget{ budgetPerDegree * degree };
    while (m >= 3)
    {
        Complex<T> z{};
        T epsilon = 0;
        if (!laguerreSearch (c, s, n, budget, z, epsilon))
            return written;

        if (z.im * z.im <= std::pow (epsilon, T (1.5)) * (z.re * z.re))
        {
            // A real root: divide by (x - r) from the top; the quotient stands in c[s + 1 .. n].
            write (z.re, T (0));
            for (int k = n; k >= 1; --k)
                c[k - 1] += z.re * c[k];
            s += 1;
            m -= 1;
        }
        else
        {
            // A conjugate pair: divide by x^2 - 2 Re z x + |z|^2; the quotient stands in c[s + 2 .. n].
            write (z.re, z.im);
            write (z.re, -z.im);
            const T sum = z.re + z.re;
            const T product = z.re * z.re + z.im * z.im;
            for (int k = n; k >= 2; --k)
            {
                c[k - 1] += sum * c[k];
                c[k - 2] -= product * c[k];
            }
            s += 2;
            m -= 2;
        }
    }

    if (m == 2)
    {
        const T discriminant = c[n - 1] * c[n - 1] - T (4) * c[n] * c[n - 2];
        const T h = T (-0.5) / c[n];
        if (discriminant >= 0)
        {
            const T root = std::sqrt (discriminant);
            write ((c[n - 1] - root) * h, T (0));
            write ((root + c[n - 1]) * h, T (0));
        }
        else
        {
            const T re = c[n - 1] * h;
            const T im = h * std::sqrt (-discriminant);
            write (re, im);
            write (re, -im);
        }
    }
    else if (m == 1)
    {
        write (-c[n - 1] / c[n], T (0));
    }
    return written;
}

long long PolynomialRootFinder::callCount() noexcept
{
    return callsOnThisThread;
}

template <typename T>
ComplexNumber<T>* PolynomialRootFinder::findRoots (T* coefficients, int degree)
{
    if (degree <= 0)
        return nullptr;

    T* work = static_cast<T*> (std::malloc (sizeof (T) * 2 * static_cast<size_t> (degree)));
    if (work == nullptr)
        return nullptr;

    const int count = findroot (coefficients, work, trueDegree (coefficients, degree));

    auto* result = new (std::nothrow) ComplexNumber<T>[static_cast<size_t> (degree)]();
    if (result != nullptr)
        for (int i = 0; i < count; ++i)
            result[i] = { work[2 * i], work[2 * i + 1] };
    std::free (work);
    return result;
}

template int PolynomialRootFinder::findroot<double> (double*, double*, int) noexcept;
template ComplexNumber<double>* PolynomialRootFinder::findRoots<double> (double*, int);

} // namespace VantorLib
