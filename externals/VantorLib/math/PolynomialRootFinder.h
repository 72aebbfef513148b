#pragma once

#include "VantorLib/math/ComplexNumber.h"

namespace VantorLib
{

/** All roots, real and complex, of a polynomial with real coefficients.

    Coefficient arrays hold ascending powers: element k multiplies x^k. The true degree of a polynomial is the highest
    index from the given degree down to 1 whose coefficient is not zero (a NaN counts as not zero), 0 when there is
    none; zero top coefficients are dropped and their roots are not written.

    The search is Laguerre's method from z = 0 with an acceptance tolerance that grows with every step, random real
    restarts, one step budget per call (1000 x the degree argument) and deflation in place; the last one or two roots
    come from the closed forms. Roots at zero come first, then the roots in the order found, each complex root followed
    directly by its conjugate, then those of the closed form.

    Restart values come from a generator that lives in the call and starts from a fixed seed: the roots are a function
    of the input alone, whatever else runs in the process, on any thread. */
class PolynomialRootFinder
{
public:
    PolynomialRootFinder() = delete;

    /** Finds the roots of the polynomial held in coefficients[0 .. degree] and writes them to roots as pairs (real
        part, imaginary part); roots needs room for 2 x degree values.

        The coefficient array is the search's work space: roots at zero are not divided out, but every root found by
        the search is divided out in place, running down to element 0; the elements above the true degree are never
        written, and neither is the leading coefficient.

        Returns the number of roots written: the true degree, or fewer when the step budget ran out (NaN or infinite
        coefficients), in which case the entries after the last written one are left untouched. Allocates nothing;
        a degree of 0 or less writes nothing and returns 0. */
    template <typename T>
    static int findroot (T* coefficients, T* roots, int degree) noexcept;

    /** The roots of coefficients[0 .. degree] in a new array of `degree` values (release it with delete[]), in the
        order findroot writes them; entries that are not written (zero top coefficients, a budget that ran out) are
        0 + 0i. The coefficient array is overwritten as findroot describes. Returns null for a degree of 0 or less,
        and when the work buffer cannot be allocated. */
    template <typename T>
    static ComplexNumber<T>* findRoots (T* coefficients, int degree);

    /** How many times findroot has run on the calling thread; a diagnostic for tests and benchmarks. */
    static long long callCount() noexcept;

    /** The true degree of coefficients[0 .. degree] (0 for a degree of 0 or less). */
    template <typename T>
    static int trueDegree (const T* coefficients, int degree) noexcept
    {
        for (int k = degree; k >= 1; --k)
            if (!(coefficients[k] == 0))
                return k;
        return 0;
    }
};

extern template int PolynomialRootFinder::findroot<double> (double*, double*, int) noexcept;
extern template ComplexNumber<double>* PolynomialRootFinder::findRoots<double> (double*, int);

} // namespace VantorLib
