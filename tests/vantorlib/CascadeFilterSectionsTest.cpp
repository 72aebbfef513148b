/*
 * Checks three filter sections of order 0, 1 and 2 through their shared base type, along with the
 * coefficient holder on its own. Tests write the coefficient and memory arrays directly through
 * small helpers, run samples or gain queries, and compare outputs, memories and text dumps, often
 * bit for bit. Expected values come from hand-worked cases or from running the same section one
 * sample at a time. Sections keep state between calls, so a comparison run has to start from reset
 * memory.
 */
#include "VantorLib/filters/TBilinearFilterExtended.h"
#include "VantorLib/filters/TBiquadraticFilter.h"
#include "VantorLib/filters/TZeroOrderFilter.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace CascadeFilterSectionsTestFile
{

namespace
{
using Zero = VantorLib::TZeroOrderFilter<double>;
using First = VantorLib::TBilinearFilterExtended<double>;
using Biquad = VantorLib::TBiquadraticFilter<double>;
using Section = VantorLib::TBaseFilter<double>;
using VantorLib::PolynomialRootFinder;
using VantorLib::String;

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Copies the list to consecutive elements and checks no length, so the list must fit the target
// array. Elements beyond the list keep their old values.
void set (double* target, std::initializer_list<double> values)
{
    for (const double v : values)
        *target++ = v;
}

// Index i holds the coefficient of s^i: { 2, 0.5 } stands for 2 + 0.5*s.
void setAnalog (Section& s, std::initializer_list<double> numerator, std::initializer_list<double> denominator)
{
    set (s.analogNumerator, numerator);
    set (s.analogDenominator, denominator);
}

// Index i holds the coefficient of z^-i, so the first denominator entry is a0. The feedback
// entries are stored with the sign they have in the denominator, and the recursion subtracts them.
void setDigital (Section& s, std::initializer_list<double> numerator, std::initializer_list<double> denominator)
{
    set (s.digitalNumerator, numerator);
    set (s.digitalDenominator, denominator);
}

// Takes the highest index, not the length: memoryOrder 2 copies three elements, including index 0.
std::vector<double> memoryOf (const double* memory, int memoryOrder)
{
    return std::vector<double> (memory, memory + memoryOrder + 1);
}

// The seed is fixed, so a failing run repeats with the same samples. The exact sequence may differ
// between standard libraries, so expectations must be computed from the data rather than written
// down as numbers.
std::vector<double> noise (size_t n, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    std::vector<double> x (n);
    for (auto& v : x)
        v = uniform (generator);
    return x;
}

std::string text (const String& s)
{
    return s.toUTF8();
}
} // namespace

TEST (VantorLibCascadeSections, ConstructionSizesAndZeroFill)
{
    Zero zero;
    First first;
    Biquad biquad;
    struct Expected
    {
        Section* section;
        int order, memoryOrder;
    };
    // The first-order section has order 1 but memory order 2, the same memory size as the biquad.
    // The exchange of memories between the two further down relies on this.
    for (const auto& e : { Expected{ &zero, 0, 0 }, Expected{ &first, 1, 2 }, Expected{ &biquad, 2, 2 } })
    {
        EXPECT_EQ (e.section->order, e.order);
        EXPECT_EQ (e.section->memoryOrder, e.memoryOrder);
        for (int i = 0; i <= e.order; ++i)
            EXPECT_TRUE (e.section->analogNumerator[i] == 0 && e.section->analogDenominator[i] == 0 &&
                         e.section->digitalNumerator[i] == 0 && e.section->digitalDenominator[i] == 0);
        EXPECT_EQ (memoryOf (e.section->inputMemory, e.memoryOrder), std::vector<double> (e.memoryOrder + 1, 0.0));
        EXPECT_EQ (memoryOf (e.section->outputMemory, e.memoryOrder), std::vector<double> (e.memoryOrder + 1, 0.0));
    }
}

TEST (VantorLibCascadeSections, ResetsClearTheirOwnArraysOnly)
{
    Biquad b;
    setAnalog (b, { 1, 2, 3 }, { 4, 5, 6 });
    setDigital (b, { 0.5, 0.25, 0.125 }, { 1, -0.5, 0.25 });
    std::vector<double> x{ 1, -2, 3 };
    b.process (x.data(), x.data(), 3);

    b.resetMemory();
    EXPECT_EQ (memoryOf (b.inputMemory, 2), std::vector<double> (3, 0.0));
    EXPECT_EQ (memoryOf (b.outputMemory, 2), std::vector<double> (3, 0.0));
    EXPECT_EQ (b.digitalNumerator[2], 0.125);

    b.process (x.data(), x.data(), 3);
    b.resetCoefficients();
    for (int i = 0; i <= 2; ++i)
        EXPECT_TRUE (b.analogNumerator[i] == 0 && b.analogDenominator[i] == 0 && b.digitalNumerator[i] == 0 &&
                     b.digitalDenominator[i] == 0);
    // The second pass filters the first pass's outputs 0.5, -0.5, 0.75 and ends on 0.25, which the
    // coefficient reset must leave in place. Index 1 is checked because the output before it, at
    // index 2, is 0 for these numbers.
    EXPECT_NE (b.outputMemory[1], 0.0);
}

TEST (VantorLibCascadeSections, ZeroOrderSectionScales)
{
    Zero zero;
    zero.digitalNumerator[0] = 0.5;
    EXPECT_EQ (zero.getGain(), 0.5);
    EXPECT_EQ (zero.process (3.0), 1.5);
    std::vector<double> in{ 2, -4, 8 }, out (3);
    zero.process (in.data(), out.data(), 3);
    EXPECT_EQ (out, (std::vector<double>{ 1, -2, 4 }));
    // The frequency query gives 0 for this section in both modes, even though its gain is 0.5.
    EXPECT_EQ (zero.getGainAtFrequency (0.3, false), 0.0);
    EXPECT_EQ (zero.getGainAtFrequency (0.3, true), 0.0);
}

TEST (VantorLibCascadeSections, FirstOrderGainIsTheLargerEndGain)
{
    struct Case
    {
        std::initializer_list<double> n, d;
        double expected;
    };
    // Candidates are n[i] / d[i] in index order, and one replaces the current value when its
    // magnitude is strictly larger. That explains the tie and the NaN row: -1 then 1 keeps -1, and
    // a comparison with NaN is false. The braced lists here live as long as this array, so they
    // must not be copied out to something that outlives it.
    const Case cases[] = {
        { { 2, 0.5 }, { 1, 1 }, 2.0 },            // DC gain wins
        { { 0.5, -3 }, { 1, 1 }, -3.0 },          // high-frequency gain wins, sign kept
        { { -1, 1 }, { 1, 1 }, -1.0 },            // all-pass: a tie goes to the lower index
        { { notANumber, 0.25 }, { 1, 1 }, 0.25 }, // a NaN ratio is never taken
        { { 0, 0 }, { 1, 1 }, 0.0 },              // nothing larger than the start value 0
        { { 1, 1 }, { 0, 1 }, infinity },         // IEEE division
    };
    for (const auto& c : cases)
    {
        First first;
        setAnalog (first, c.n, c.d);
        // The comparison is exact, sign included, and also holds for infinity. The numerator is
        // printed to show which row failed.
        EXPECT_EQ (first.getGain(), c.expected) << *c.n.begin() << ", " << *(c.n.begin() + 1);
    }
}

TEST (VantorLibCascadeSections, BiquadGainPairsRootsInTheOrderFound)
{
    struct Case
    {
        std::initializer_list<double> n, d;
        double expected;
        // Root searches one gain query must make: none when N[1] and N[2] are both 0, otherwise
        // two, even when N[2] alone is 0.
        long long rootSearches;
    };
    // With N[1] = N[2] = 0 the result is N[0] / D[0], such as 3 / 2 = 1.5. Otherwise each zero is
    // paired with a pole and contributes max (1, |zero / pole|). In the row { 1, 2, 2 } over {
    // 400, 40, 1 } the zeros have magnitude about 0.71 and both poles are -20, so both factors
    // become 1 and N[2] = 2 remains.
    const Case cases[] = {
        { { 3, 0, 0 }, { 2, 1, 1 }, 1.5, 0 },
        // The roots of the constant case are never looked at: a search over these would give NaN.
        { { 3, 0, 0 }, { 2, notANumber, 1 }, 1.5, 0 },
        // Zeros 10, 1 and poles -3, -4 in the order found: 10/3 * max (1, 1/4) * N[2]. Pairing by magnitude
        // (10 with -4) would give 2.5.
        { { 10, -11, 1 }, { 12, 7, 1 }, 10.0 / 3.0, 2 },
        // N[2] = 0: one zero (-2) against the first pole (-1, double), and no leading factor.
        { { 4, 2, 0 }, { 1, 2, 1 }, 2.0, 2 },
        // Both factors are at least 1, times N[2].
        { { 1, 2, 2 }, { 400, 40, 1 }, 2.0, 2 },
        // A NaN ratio passes through max (1, .): std::max (1.0, NaN) would give 1.
        { { 2, 1, 0 }, { 1, notANumber, 1 }, notANumber, 2 },
        // N[1] = N[2] = 0 over D[0] = 0: IEEE division.
        { { 1, 0, 0 }, { 0, 1, 1 }, infinity, 0 },
        { { -1, 0, 0 }, { 0, 1, 1 }, -infinity, 0 },
        { { 0, 0, 0 }, { 0, 1, 1 }, notANumber, 0 },
    };
    for (const auto& c : cases)
    {
        Biquad b;
        setAnalog (b, c.n, c.d);
        // The counter keeps running across queries, so the difference is what counts.
        const long long before = PolynomialRootFinder::callCount();
        const double gain = b.getGain();
        EXPECT_EQ (PolynomialRootFinder::callCount() - before, c.rootSearches);
        // NaN compares unequal to everything, itself included, so these rows need their own check.
        if (std::isnan (c.expected))
            EXPECT_TRUE (std::isnan (gain)) << gain;
        else
            EXPECT_DOUBLE_EQ (gain, c.expected);
        EXPECT_EQ (b.analogNumerator[1], *(c.n.begin() + 1)) << "the query works on copies";
    }
}

TEST (VantorLibCascadeSections, GainAtFrequencyAnchors)
{
    Biquad b;
    setDigital (b, { 1, 2, 1 }, { 1, 0, 0 });
    // At frequency 0 every z^-i is 1, so the magnitude is 1 + 2 + 1 = 4. The flag selects
    // decibels, here 10 * log10 (4^2), about 12.04.
    EXPECT_NEAR (b.getGainAtFrequency (0.0, true), 10.0 * std::log10 (16.0), 1e-12);
    EXPECT_NEAR (b.getGainAtFrequency (0.0, false), 4.0, 1e-14);

    // Every coefficient is divided by a0 first.
    setDigital (b, { 2, 4, 2 }, { 2, 0, 0 });
    EXPECT_NEAR (b.getGainAtFrequency (0.0, false), 4.0, 1e-14);

    First first;
    setDigital (first, { 3, 3 }, { 3, 0 });
    EXPECT_NEAR (first.getGainAtFrequency (0.0, false), 2.0, 1e-15);
    EXPECT_NEAR (first.getGainAtFrequency (0.0, true), 20.0 * std::log10 (2.0), 1e-14);
    // Frequency is in radians per sample: at pi / 2, e^-jw is -j, and |1 - j| is sqrt (2).
    EXPECT_NEAR (first.getGainAtFrequency (std::numbers::pi / 2, false), std::sqrt (2.0), 1e-15); // |1 + e^-jw|
}

TEST (VantorLibCascadeSections, BlockProcessingEqualsPerSampleForAnySplit)
{
    const std::vector<double> x = noise (1000, 3);
    const auto configure = [] (Section& s)
    {
        if (s.order == 1)
            setDigital (s, { 0.3, -0.2 }, { 1, -0.7 });
        else
            setDigital (s, { 0.2, 0.3, -0.1 }, { 1, -1.2, 0.5 });
    };

    First first;
    Biquad biquad;
    // One body serves both sections, because their memories have the same three elements.
    for (Section* s : { static_cast<Section*> (&first), static_cast<Section*> (&biquad) })
    {
        configure (*s);
        s->resetMemory();
        std::vector<double> expected;
        for (const double v : x)
            expected.push_back (s->process (v));
        // Taken right after the per-sample run. The block runs below must end in the same state as
        // well as give the same output, or the next block would start wrongly.
        const std::vector<double> expectedInput = memoryOf (s->inputMemory, 2);
        const std::vector<double> expectedOutput = memoryOf (s->outputMemory, 2);

        // Block sizes repeat in a cycle. For { 17, 5, 64, 3 }, eleven rounds of 89 cover 979
        // samples, then come 17 and a final block cut from 5 to 4.
        for (const auto& blocks : { std::vector<int>{ 1 }, std::vector<int>{ 17, 5, 64, 3 }, std::vector<int>{ 1000 } })
        {
            for (const bool inPlace : { false, true })
            {
                s->resetMemory();
                // Copied afresh for every run, since the in-place run overwrites its input.
                std::vector<double> in = x, out (x.size(), 0.0);
                std::vector<double>& target = inPlace ? in : out;
                size_t position = 0, block = 0;
                while (position < x.size())
                {
                    const size_t size =
                        std::min<size_t> (static_cast<size_t> (blocks[block++ % blocks.size()]), x.size() - position);
                    s->process (in.data() + position, target.data() + position, static_cast<int> (size));
                    position += size;
                }
                // Exact equality: the block loop has to do the same arithmetic in the same order
                // as the single-sample call.
                EXPECT_EQ (target, expected) << "order " << s->order << ", in place " << inPlace;
                EXPECT_EQ (memoryOf (s->inputMemory, 2), expectedInput);
                EXPECT_EQ (memoryOf (s->outputMemory, 2), expectedOutput);
            }
        }

        // An empty (or negative) block leaves the output and the memories as they are.
        std::vector<double> out (4, 7.0);
        // The cast drops const from x, which is a const object, so output must go to a separate
        // buffer. The 7.0 filling shows whether anything was written.
        s->process (const_cast<double*> (x.data()), out.data(), 0);
        s->process (const_cast<double*> (x.data()), out.data(), -5);
        EXPECT_EQ (out, std::vector<double> (4, 7.0));
        EXPECT_EQ (memoryOf (s->inputMemory, 2), expectedInput);
        EXPECT_EQ (memoryOf (s->outputMemory, 2), expectedOutput);
    }
}

TEST (VantorLibCascadeSections, RecursionsSumInTheirOrder)
{
    // Terms chosen so that a different summation order gives different bits.
    // b1 x1 + b0 x - a1 y1 = (2^53 + 1) - 2^53 = 0, where (b0 x - a1 y1) + b1 x1 would give 1.
    const double big = 9007199254740992.0;
    First first;
    // Doubles are 2 apart from 2^53 upwards, so 2^53 + 1 is a tie that rounds back to 2^53. The
    // small term is lost when it is added before the subtraction.
    setDigital (first, { 1.0, big }, { 1, 1.0 });
    first.inputMemory[1] = 1.0;
    first.outputMemory[1] = big;
    EXPECT_EQ (first.process (1.0), 0.0);

    Biquad biquad;
    setDigital (biquad, { 1.0, 1e16, -1e16 }, { 1, 1.0, 1.0 });
    biquad.inputMemory[1] = 1.0;
    biquad.inputMemory[2] = 1.0;
    biquad.outputMemory[1] = 1.0;
    biquad.outputMemory[2] = 1.0;
    // Left to right, 1 + 1e16 rounds to 1e16, the next term cancels it to 0, and the two feedback
    // terms give -2. Cancelling the large terms first would keep the 1 and give -1.
    const double expected = 1.0 * 1.0 + 1e16 * 1.0 + -1e16 * 1.0 - 1.0 * 1.0 - 1.0 * 1.0;
    EXPECT_EQ (biquad.process (1.0), expected);
    // Index 1 holds the newest sample and index 2 the one before it, while index 0 stays 0.
    EXPECT_EQ (memoryOf (biquad.inputMemory, 2), (std::vector<double>{ 0, 1.0, 1.0 }));
    EXPECT_EQ (memoryOf (biquad.outputMemory, 2), (std::vector<double>{ 0, expected, 1.0 }));

    // a0 is never read by the recursions.
    biquad.resetMemory();
    biquad.digitalDenominator[0] = 123.0;
    // With cleared memory the output is b0 * x = 2. Dividing by a0 would give about 0.016.
    EXPECT_EQ (biquad.process (2.0), 2.0);
}

TEST (VantorLibCascadeSections, MemoryCarriesOverBetweenFirstAndSecondOrder)
{
    Biquad biquad;
    setDigital (biquad, { 0.2, 0.3, -0.1 }, { 1, -1.2, 0.5 });
    const std::vector<double> x{ 0.5, -1.0, 0.25, 2.0 };
    for (const double v : x)
        biquad.process (v);

    First first;
    setDigital (first, { 0.5, 0.5 }, { 1, -0.5 });
    first.copyMemoryFrom (biquad);
    EXPECT_EQ (memoryOf (first.inputMemory, 2), memoryOf (biquad.inputMemory, 2));
    EXPECT_EQ (memoryOf (first.outputMemory, 2), memoryOf (biquad.outputMemory, 2));
    EXPECT_EQ (first.inputMemory[1], 2.0);
    EXPECT_EQ (first.inputMemory[2], 0.25);

    // The first-order section goes on from the biquad's latest values, and hands its own back.
    const double y1 = biquad.outputMemory[1];
    const double y = first.process (1.0);
    // The expected sum is written in the recursion's own order, b1 x1 + b0 x - a1 y1, because the
    // comparison is exact.
    EXPECT_EQ (y, 0.5 * 2.0 + 0.5 * 1.0 - -0.5 * y1);
    // Cleared first, so that the values checked below can come only from the copy.
    biquad.resetMemory();
    biquad.copyMemoryFrom (first);
    // The first-order recursion does not use index 2 but still shifts the older sample into it.
    // Without that shift a biquad taking over would continue from a stale second sample.
    EXPECT_EQ (memoryOf (biquad.inputMemory, 2), (std::vector<double>{ 0, 1.0, 2.0 }));
    EXPECT_EQ (memoryOf (biquad.outputMemory, 2), (std::vector<double>{ 0, y, y1 }));
}

TEST (VantorLibCascadeSections, TextDumps)
{
    // The pads match the lengths of "Digital Filter TF = " (20) and "Analog Filter TF = " (19),
    // which lines the polynomials up with the rule.
    const std::string pad20 (20, ' '), pad19 (19, ' ');

    Biquad b;
    setDigital (b, { 0.5, 1, 0.5 }, { 1, -0.2, 0.1 });
    // The rule has 41 dashes because the denominator, with its minus sign, is one character longer
    // than the numerator.
    EXPECT_EQ (text (b.toStringZeta()), "\n" + pad20 + "0.500000 + 1.000000*z^-1 + 0.500000*z^-2\n" +
                                            "Digital Filter TF = " + std::string (41, '-') + "\n" + pad20 +
                                            "1.000000 + -0.200000*z^-1 + 0.100000*z^-2\n");

    First first;
    setAnalog (first, { 2, 0.5 }, { 1, 1 });
    // Without an argument the section's own gain is printed, here the larger of 2 / 1 and 0.5 / 1.
    EXPECT_EQ (text (first.toStringLaplace()), "\n" + pad19 + "2.000000 + 0.500000*s\n" +
                                                   "Analog Filter TF = " + std::string (21, '-') +
                                                   " Gain = 2.000000\n" + pad19 + "1.000000 + 1.000000*s\n");
    // A text passed in replaces the computed gain.
    EXPECT_EQ (text (first.toStringLaplace (String ("x"))), "\n" + pad19 + "2.000000 + 0.500000*s\n" +
                                                                "Analog Filter TF = " + std::string (21, '-') +
                                                                " Gain = x\n" + pad19 + "1.000000 + 1.000000*s\n");

    // The rule is as long as the longer line; a gain text that is empty adds nothing.
    setAnalog (b, { -1.25, 0, 1000 }, { 1, 1, 1 });
    // A zero coefficient prints as a bare 0, so the numerator takes 33 characters and the
    // denominator's 36 set the rule.
    EXPECT_EQ (text (b.toStringLaplace (String::empty)), "\n" + pad19 + "-1.250000 + 0*s + 1000.000000*s^2\n" +
                                                             "Analog Filter TF = " + std::string (36, '-') + "\n" +
                                                             pad19 + "1.000000 + 1.000000*s + 1.000000*s^2\n");

    // All zero: every term prints "0"; the biquad's own gain is 0/0, printed as the library prints that NaN.
    volatile double zeroValue = 0.0;
    // Reading a volatile forces the division to happen at run time. A NaN folded by the compiler
    // can carry a different sign bit, and so might print differently.
    const double zeroOverZero = zeroValue / zeroValue;
    Biquad zero;
    const std::string top = "0 + 0*s + 0*s^2";
    const std::string plain = "\n" + pad19 + top + "\nAnalog Filter TF = " + std::string (15, '-');
    EXPECT_EQ (text (zero.toStringLaplace (String::empty)), plain + "\n" + pad19 + top + "\n");
    EXPECT_EQ (text (zero.toStringLaplace()),
               plain + " Gain = " + text (String::valueOf (zeroOverZero)) + "\n" + pad19 + top + "\n");
    EXPECT_EQ (text (zero.toStringZeta()), "\n" + pad20 + "0 + 0*z^-1 + 0*z^-2\nDigital Filter TF = " +
                                               std::string (19, '-') + "\n" + pad20 + "0 + 0*z^-1 + 0*z^-2\n");

    // The coefficient holder alone passes no gain.
    VantorLib::TFilterCoefficients<double> holder (0);
    holder.analogNumerator[0] = 3;
    holder.analogDenominator[0] = 2;
    EXPECT_EQ (text (holder.toStringLaplace()),
               "\n" + pad19 + "3.000000\nAnalog Filter TF = --------\n" + pad19 + "2.000000\n");
    Zero gainSection;
    gainSection.digitalNumerator[0] = 0.25;
    // The gain comes from the digital numerator, while both polynomials show the analog
    // coefficients. Those are still 0, which leaves a rule of one dash.
    EXPECT_EQ (text (gainSection.toStringLaplace()),
               "\n" + pad19 + "0\nAnalog Filter TF = - Gain = 0.250000\n" + pad19 + "0\n");
}

TEST (VantorLibCascadeSections, ProcessAndGainQueriesAllocateNothing)
{
    Zero zero;
    First first;
    Biquad biquad;
    zero.digitalNumerator[0] = 0.5;
    setAnalog (first, { 2, 0.5 }, { 1, 1 });
    setDigital (first, { 0.3, -0.2 }, { 1, -0.7 });
    // A numerator that is not constant, so the gain query below includes the root searches in the
    // allocation count.
    setAnalog (biquad, { 10, -11, 1 }, { 12, 7, 1 });
    setDigital (biquad, { 0.2, 0.3, -0.1 }, { 1, -1.2, 0.5 });
    std::vector<double> buffer = noise (256, 5);

    // Opened after the buffer is built, so that the vector's own allocation is not counted.
    tessivar::test::AllocationScope scope;
    double sink = 0;
    for (Section* s :
         { static_cast<Section*> (&zero), static_cast<Section*> (&first), static_cast<Section*> (&biquad) })
    {
        s->process (buffer.data(), buffer.data(), 256);
        // The results are summed and checked at the end, so the calls have a used result and a NaN
        // or infinity from any of them would show.
        sink += s->process (0.5) + s->getGain() + s->getGainAtFrequency (0.1, true);
    }
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

} // namespace CascadeFilterSectionsTestFile
