#pragma once

#include "VantorLib/math/ComplexNumber.h"
#include "VantorLib/math/FixedOrderPolynomial.h"
#include "VantorLib/math/PolynomialRootFinder.h"

#include <cmath>
#include <cstdint>

namespace VantorLib
{

/** How the filter factorizer finds the zeros and poles of an analog transfer function of order N, orders them,
    pairs zeros with poles and groups them into the polynomials of first- and second-order sections.

    Roots are arrays of N values, the first d of them in use (d the true degree), the others 0 + 0i. A root is
    complex when its imaginary part is not zero (a NaN counts as not zero); the members of a conjugate pair stand in
    neighbouring entries as exact mirror images, as the root finder writes them and the sort keeps them.

    The pairing table holds, for each zero position, the index of the pole it goes with, -1 for none. Everything
    here works in fixed arrays of N entries and allocates nothing. */
template <typename T, int N>
class PoleZeroGrouping
{
public:
    PoleZeroGrouping() = delete;

    using Complex = ComplexNumber<T>;
    using Polynomial = FixedOrderPolynomial<T, N>;
    using SectionPolynomial = FixedOrderPolynomial<T, 2>;

    static bool isComplex (const Complex& c) noexcept { return !(c.im == 0); }

    static T magnitude (const Complex& c) noexcept { return std::sqrt (c.re * c.re + c.im * c.im); }

    //==================================================================================================================
    // Roots.

    /** The true degrees of the numerator and the denominator and their roots in the order found. The root finder
        works in the coefficient arrays: their lower coefficients may be overwritten, never the degree or the leading
        coefficient. Returns whether a factorization may go on: every root was delivered and the numerator's degree
        does not exceed the denominator's, unless the denominator is a constant (the function then needs no section:
        it becomes the ratio of the constant terms, any higher numerator terms dropped). */
    static bool findZerosAndPoles (Polynomial& numerator, Polynomial& denominator, Complex* zeros, Complex* poles,
                                   int& numeratorDegree, int& denominatorDegree) noexcept
    {
        numeratorDegree = numerator.degree();
        denominatorDegree = denominator.degree();
        const int zerosFound = findRoots (numerator, numeratorDegree, zeros);
        const int polesFound = findRoots (denominator, denominatorDegree, poles);
        return zerosFound == numeratorDegree && polesFound == denominatorDegree &&
               (numeratorDegree <= denominatorDegree || denominatorDegree == 0);
    }

    /** Sorts the first count roots by increasing (or decreasing) magnitude in bubble passes with strict
        comparisons: equal magnitudes are never exchanged, so conjugates stay together and in their order, and a
        magnitude that is not a number is never exchanged. */
    static void sortRoots (Complex* roots, int count, bool ascending) noexcept
    {
        for (bool exchanged = count >= 2; exchanged;)
        {
            exchanged = false;
            for (int k = 0; k + 1 < count; ++k)
            {
                const T here = magnitude (roots[k]);
                const T next = magnitude (roots[k + 1]);
                if (ascending ? here > next : next > here)
                {
                    const Complex kept = roots[k];
                    roots[k] = roots[k + 1];
                    roots[k + 1] = kept;
                    exchanged = true;
                }
            }
        }
    }

    /** Writes the magnitudes of the first count roots into magnitudes and returns the largest distance between a
        new magnitude and the one it replaces (a distance that is not a number does not count). */
    static T recordMagnitudes (const Complex* roots, int count, T* magnitudes) noexcept
    {
        T largest = 0;
        for (int k = 0; k < count; ++k)
        {
            const T m = magnitude (roots[k]);
            const T distance = std::abs (magnitudes[k] - m);
            magnitudes[k] = m;
            if (distance > largest)
                largest = distance;
        }
        return largest;
    }

    //==================================================================================================================
    // Pairing. Both rules first copy the table into previous and set the entries from the numerator's degree up to
    // -1; the entries below keep their old values until the pairing overwrites them. Both end with the leftover
    // step: each zero still free takes the lowest free pole of either kind, and a zero that finds none keeps its old
    // entry.

    /** Pairs each zero with a group of poles of a fitting kind anywhere in the pole order: a complex zero and its
        conjugate with the lowest two neighbouring free poles of one kind, a real zero with the lowest free real pole
        (or, together with the next zero when that is real, with a free complex pole pair). */
    static void associateKindMatched (std::int32_t* table, std::int32_t* previous, const Complex* zeros,
                                      const Complex* poles, int numeratorDegree, int denominatorDegree) noexcept
    {
        const int nZ = numeratorDegree;
        const int nP = denominatorDegree;
        Pairing pairing (table, previous, nZ);

        for (int i = 0; i < nZ;)
        {
            if (isComplex (zeros[i]))
            {
                int k = 0;
                while (k < nP - 1 && !(pairing.poleIsFree (k) && pairing.poleIsFree (k + 1) &&
                                       isComplex (poles[k]) == isComplex (poles[k + 1])))
                    ++k;
                if (k < nP - 1 && i + 1 < nZ)
                {
                    pairing.pair (i, k);
                    pairing.pair (i + 1, k + 1);
                    i += 2;
                }
                else
                {
                    i += 1; // the conjugate repeats the search
                }
            }
            else if (i < nZ - 1)
            {
                int next = i + 1;
                for (int k = 0; k < nP; ++k)
                {
                    if (!pairing.poleIsFree (k))
                        continue;
                    if (!isComplex (poles[k]))
                    {
                        pairing.pair (i, k);
                        break;
                    }
                    if (!isComplex (zeros[i + 1]) && pairing.zeroIsFree (i + 1) && k + 1 < nP)
                    {
                        pairing.pair (i, k);
                        pairing.pair (i + 1, k + 1);
                        next = i + 2;
                        break;
                    }
                }
                i = next;
            }
            else
            {
                if (const int k = pairing.lowestFreePole (poles, nP, Kind::real, -1); k >= 0)
                    pairing.pair (i, k);
                i += 1;
            }
        }
        pairing.pairLeftovers (poles, nZ, nP);
    }

    /** Pairs each free zero, in order, with the lowest free pole and bends the zeros to that pole's kind: a real
        zero at a complex pole brings a second real zero for the conjugate; a complex zero at a real pole takes a
        second real pole for its conjugate, or else the lowest free complex pole pair. */
    static void associateFirstFree (std::int32_t* table, std::int32_t* previous, const Complex* zeros,
                                    const Complex* poles, int numeratorDegree, int denominatorDegree) noexcept
    {
        const int nZ = numeratorDegree;
        const int nP = denominatorDegree;
        Pairing pairing (table, previous, nZ);

        for (int u = 0; u < nZ; ++u)
        {
            if (!pairing.zeroIsFree (u))
                continue;
            const int d = pairing.lowestFreePole (poles, nP, Kind::any, -1);
            if (d < 0)
                continue;

            if (!isComplex (zeros[u]))
            {
                if (!isComplex (poles[d]))
                {
                    pairing.pair (u, d);
                }
                else if (const int k = pairing.lowestFreeRealZero (zeros, nZ, u); k >= 0 && d + 1 < nP)
                {
                    pairing.pair (u, d);
                    pairing.pair (k, d + 1);
                }
            }
            else if (u + 1 < nZ)
            {
                if (isComplex (poles[d]))
                {
                    if (d + 1 < nP)
                    {
                        pairing.pair (u, d);
                        pairing.pair (u + 1, d + 1);
                    }
                }
                else if (const int k = pairing.lowestFreePole (poles, nP, Kind::real, d); k >= 0)
                {
                    pairing.pair (u, d);
                    pairing.pair (u + 1, k);
                }
                else if (const int r = pairing.lowestFreePole (poles, nP, Kind::complex, -1); r >= 0 && r + 1 < nP)
                {
                    pairing.pair (u, r);
                    pairing.pair (u + 1, r + 1);
                }
            }
        }
        pairing.pairLeftovers (poles, nZ, nP);
    }

    //==================================================================================================================
    // Sections.

    /** The number of sections for these roots and this table, driven by the poles alone: a conjugate pole pair
        makes one second-order section, a real pole with a real zero or with none a first-order one, and a real pole
        that goes with a complex zero one second-order section together with the pole position after it. */
    static int countSections (const std::int32_t* table, const Complex* zeros, const Complex* poles,
                              int numeratorDegree, int denominatorDegree) noexcept
    {
        if (denominatorDegree <= 0)
            return 0;

        const auto step = [&] (int i) { return isComplex (poles[i]) ? 2 : 1; };
        int count = 0;
        if (numeratorDegree <= 0)
        {
            for (int i = 0; i < denominatorDegree; i += step (i))
                ++count;
            return count;
        }

        bool marked[N] = {};
        for (int i = 0; i < denominatorDegree;)
        {
            ++count;
            const int j = lowestZeroPairedWith (table, i, numeratorDegree);
            if (j < 0 || marked[i])
            {
                i += step (i);
            }
            else if (isComplex (poles[i]))
            {
                marked[i] = true;
                if (i + 1 < denominatorDegree)
                    marked[i + 1] = true;
                i += 2;
            }
            else if (!isComplex (zeros[j]))
            {
                marked[i] = true;
                i += 1;
            }
            else
            {
                marked[i] = true;
                const int f = highestConjugateOf (zeros, numeratorDegree, j);
                const int partner = f >= 0 ? table[f] : -1;
                if (partner >= 0 && partner < N)
                    marked[partner] = true;
                i += 2;
            }
        }
        return count;
    }

    /** Writes each section's numerator (from its zeros) and denominator (from its poles) as monic polynomials of
        degree at most 2, in pole order; a section without a zero has the numerator 1. A real pole that goes with a
        complex zero shares its section with the pole of the highest zero that is the exact conjugate of that zero.

        Returns the number of sections written, or -1 when the roots cannot be grouped soundly: a partner the
        grouping needs is missing, a pole would go into two sections or into none, or a second-order factor would
        be built from a complex root and anything but its exact mirror image (repeated complex zeros can bring this
        about). */
    static int buildSectionPolynomials (const std::int32_t* table, SectionPolynomial* zeroPolynomials,
                                        SectionPolynomial* polePolynomials, const Complex* zeros, const Complex* poles,
                                        int numeratorDegree, int denominatorDegree) noexcept
    {
        const int nP = denominatorDegree;
        bool flagged[N] = {};
        const auto take = [&] (int p)
        {
            if (p < 0 || p >= nP || flagged[p])
                return false;
            flagged[p] = true;
            return true;
        };
        const auto takePair = [&] (SectionPolynomial& bottom, int j)
        { return j + 1 < nP && setQuad (bottom, poles[j], poles[j + 1]) && take (j) && take (j + 1); };

        int s = 0;
        for (int j = 0; j < nP; ++j)
        {
            if (flagged[j])
                continue;
            const int k = lowestZeroPairedWith (table, j, numeratorDegree);
            SectionPolynomial& top = zeroPolynomials[s];
            SectionPolynomial& bottom = polePolynomials[s];
            bool sound;

            if (k < 0)
            {
                setConstant (top);
                sound = isComplex (poles[j]) ? takePair (bottom, j) : setLin (bottom, poles[j]) && take (j);
            }
            else if (isComplex (poles[j]))
            {
                const int k2 = lowestZeroPairedWith (table, j + 1, numeratorDegree);
                sound = (k2 >= 0 ? setQuad (top, zeros[k], zeros[k2]) : setLin (top, zeros[k])) && takePair (bottom, j);
            }
            else if (isComplex (zeros[k]))
            {
                const int r = highestConjugateOf (zeros, numeratorDegree, k);
                const int p = r >= 0 ? table[r] : -1;
                sound = p >= 0 && p < nP && setQuad (top, zeros[k], zeros[r]) && setQuad (bottom, poles[j], poles[p]) &&
                        take (j) && take (p);
            }
            else
            {
                sound = setLin (top, zeros[k]) && setLin (bottom, poles[j]) && take (j);
            }

            if (!sound)
                return -1;
            ++s;
        }

        for (int j = 0; j < nP; ++j)
            if (!flagged[j])
                return -1;
        return s;
    }

private:
    enum class Kind
    {
        any,
        real,
        complex
    };

    /** The table being written and the roots taken during one pairing. */
    class Pairing
    {
    public:
        Pairing (std::int32_t* tableToWrite, std::int32_t* previous, int numeratorDegree) noexcept
            : table (tableToWrite)
        {
            for (int k = 0; k < N; ++k)
                previous[k] = table[k];
            for (int k = numeratorDegree < 0 ? 0 : numeratorDegree; k < N; ++k)
                table[k] = -1;
        }

        bool zeroIsFree (int z) const noexcept { return !zeroTaken[z]; }
        bool poleIsFree (int p) const noexcept { return !poleTaken[p]; }

        void pair (int zero, int pole) noexcept
        {
            table[zero] = pole;
            zeroTaken[zero] = true;
            poleTaken[pole] = true;
        }

        /** The lowest free pole of the kind other than the excluded one; -1 when there is none. */
        int lowestFreePole (const Complex* poles, int denominatorDegree, Kind kind, int excluded) const noexcept
        {
            for (int k = 0; k < denominatorDegree; ++k)
                if (!poleTaken[k] && k != excluded &&
                    (kind == Kind::any || isComplex (poles[k]) == (kind == Kind::complex)))
                    return k;
            return -1;
        }

        /** The lowest free real zero other than the excluded one; -1 when there is none. */
        int lowestFreeRealZero (const Complex* zeros, int numeratorDegree, int excluded) const noexcept
        {
            for (int k = 0; k < numeratorDegree; ++k)
                if (!zeroTaken[k] && k != excluded && !isComplex (zeros[k]))
                    return k;
            return -1;
        }

        void pairLeftovers (const Complex* poles, int numeratorDegree, int denominatorDegree) noexcept
        {
            for (int c = 0; c < numeratorDegree; ++c)
                if (!zeroTaken[c])
                    if (const int p = lowestFreePole (poles, denominatorDegree, Kind::any, -1); p >= 0)
                        pair (c, p);
        }

    private:
        std::int32_t* table;
        bool zeroTaken[N] = {};
        bool poleTaken[N] = {};
    };

    /** The roots of the polynomial at its true degree into the first entries of roots (the others 0 + 0i); returns
        how many the root finder delivered. */
    static int findRoots (Polynomial& p, int degree, Complex* roots) noexcept
    {
        for (int k = 0; k < N; ++k)
            roots[k] = Complex{};
        if (degree < 1)
            return 0;
        T pairs[2 * N] = {};
        int found = PolynomialRootFinder::findroot (p.data(), pairs, degree);
        found = found < 0 ? 0 : (found > degree ? degree : found);
        for (int k = 0; k < found; ++k)
            roots[k] = Complex{ pairs[2 * k], pairs[2 * k + 1] };
        return found;
    }

    /** The lowest zero index below numeratorDegree whose table entry is the pole; -1 when there is none. */
    static int lowestZeroPairedWith (const std::int32_t* table, int pole, int numeratorDegree) noexcept
    {
        for (int z = 0; z < numeratorDegree; ++z)
            if (table[z] == pole)
                return z;
        return -1;
    }

    /** The highest zero index below numeratorDegree whose value is exactly the mirror image of zero k: a non-zero
        imaginary part equal to the negation of zero k's and an equal real part; -1 when there is none. */
    static int highestConjugateOf (const Complex* zeros, int numeratorDegree, int k) noexcept
    {
        for (int f = numeratorDegree - 1; f >= 0; --f)
            if (isComplex (zeros[f]) && zeros[f].re == zeros[k].re && zeros[f].im == -zeros[k].im)
                return f;
        return -1;
    }

    static void setConstant (SectionPolynomial& p) noexcept
    {
        p[0] = T (1);
        p[1] = T (0);
        p[2] = T (0);
    }

    /** s - a, for a real root; false, writing nothing, for a complex one. */
    static bool setLin (SectionPolynomial& p, const Complex& a) noexcept
    {
        if (isComplex (a))
            return false;
        p[0] = -a.re;
        p[1] = T (1);
        p[2] = T (0);
        return true;
    }

    /** (s - a)(s - b) = s^2 - (Re a + Re b) s + Re a Re b - Im a Im b, for two real roots or a root and its exact
        mirror image; false, writing nothing, otherwise (the coefficients would not be those of a real factor). */
    static bool setQuad (SectionPolynomial& p, const Complex& a, const Complex& b) noexcept
    {
        const bool realPair = !isComplex (a) && !isComplex (b);
        const bool mirrorPair = isComplex (a) && a.re == b.re && a.im == -b.im;
        if (!realPair && !mirrorPair)
            return false;
        p[0] = a.re * b.re - a.im * b.im;
        p[1] = -(a.re + b.re);
        p[2] = T (1);
        return true;
    }
};

} // namespace VantorLib
