/*
 * Checks how a transfer function becomes a cascade of first- and second-order sections, mostly
 * against numbers worked out by hand. The grouping tests call the sorting, pairing, counting and
 * section-building functions directly on lists of roots: pairWith gives a table, and sectionsOf
 * and countOf consume it. The loading and gain tests need a wrapper; they fill its inactive half
 * through Access and then normalize or exchange it. The construction tests build whole wrappers
 * and inspect the outcome, including the fallback to the gain section when no cascade can be
 * installed. Tests build their own wrappers and share no state apart from the destruction counter
 * in FixedFilter.
 */
#include "FilterFactorizerTestSupport.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FilterFactorizerWrapperTestFile
{

using namespace factorizer_test;

namespace
{
template <int N>
using Grouping = VantorLib::PoleZeroGrouping<double, N>;

/** The zeros or poles of a test, padded to N entries with 0 + 0i. */
template <int N>
std::vector<Complex> roots (std::initializer_list<Complex> values)
{
    std::vector<Complex> r (values);
    // The padding only fills the array. The number of real entries travels separately as nZ or nP,
    // so a padded 0 + 0i is not taken for a root at the origin.
    r.resize (N);
    return r;
}

template <typename Pool>
int memberIndex (const Pool& pool, const Section* section)
{
    // Members are recognized by address, not by content. A null pointer or a section of another
    // pool gives -1.
    for (size_t m = 0; m < std::size (pool); ++m)
        if (&pool[m] == section)
            return static_cast<int> (m);
    return -1;
}

/** Each entry of the inactive half as "F<member>" or "S<member>" (first- or second-order pool), "-" for null. */
template <int N>
std::vector<std::string> inactiveMembers (Wrapper<N>& w)
{
    std::vector<std::string> names;
    // The first N entries are the running half and the next N the inactive one; for N = 6 the loop
    // covers entries 6 to 11.
    for (int k = N; k < 2 * N; ++k)
    {
        const Section* s = Access::cascades (w)[k];
        const int first = memberIndex (Access::firstOrderSections (w), s);
        const int second = memberIndex (Access::secondOrderSections (w), s);
        // A section found in neither pool, such as the gain section, would show up as "S-1" and
        // fail the comparison with any expected list.
        names.push_back (s == nullptr ? "-"
                         : first >= 0 ? "F" + std::to_string (first)
                                      : "S" + std::to_string (second));
    }
    return names;
}

std::vector<std::string> names (std::initializer_list<const char*> given, int n)
{
    std::vector<std::string> v (given.begin(), given.end());
    // Unnamed entries become "-", so an expected list also demands that the rest of the half is
    // null.
    v.resize (static_cast<size_t> (n), "-");
    return v;
}
} // namespace

//======================================================================================================================
// Data model, destruction and memory reset, for every order in use.
template <typename Order>
class VantorLibFilterFactorizerOrders : public ::testing::Test
{
};
using Orders =
    ::testing::Types<std::integral_constant<int, 3>, std::integral_constant<int, 4>, std::integral_constant<int, 5>,
                     std::integral_constant<int, 6>, std::integral_constant<int, 7>, std::integral_constant<int, 8>,
                     std::integral_constant<int, 10>>;
// Typed tests are parameterized by types, so each order is wrapped in an integral_constant and
// read back as TypeParam::value.
TYPED_TEST_SUITE (VantorLibFilterFactorizerOrders, Orders);

TYPED_TEST (VantorLibFilterFactorizerOrders, PoolRecordsAndTablesAfterConstruction)
{
    constexpr int N = TypeParam::value;
    // Poles: conjugate pairs -k*300 +- k*900i with a real pole left over for odd N; zeros of degree N - 1.
    std::vector<std::complex<double>> poles, zeros;
    // For N = 5 this adds two pairs and stops, because 4 + 2 exceeds 5; the real pole below then
    // fills the fifth place. For even N the pairs fill every place.
    for (int k = 1; static_cast<int> (poles.size()) + 2 <= N; ++k)
        poles.insert (poles.end(), { { -300.0 * k, 900.0 * k }, { -300.0 * k, -900.0 * k } });
    if (poles.size() < N)
        poles.push_back (-5000.0);
    // One zero fewer than poles keeps one slot of the zero half unused, which the magnitude and
    // association checks at the end rely on.
    for (int k = 1; static_cast<int> (zeros.size()) < N - 1; ++k)
        zeros.push_back (-150.0 * k);
    const auto numerator = fromRoots (zeros, 3.0);
    const auto denominator = fromRoots (poles);
    auto w = makeWrapper<N> (numerator, denominator, 44100.0f);

    // The pool: 2N first-order and 2 floor (N / 2) second-order sections.
    EXPECT_EQ (std::size (Access::firstOrderSections (*w)), static_cast<size_t> (2 * N));
    EXPECT_EQ (std::size (Access::secondOrderSections (*w)), static_cast<size_t> (2 * (N / 2)));
    for (const auto& s : Access::firstOrderSections (*w))
        EXPECT_TRUE (s.order == 1 && s.memoryOrder == 2);
    for (const auto& s : Access::secondOrderSections (*w))
        EXPECT_TRUE (s.order == 2 && s.memoryOrder == 2);
    EXPECT_TRUE (Access::gainSection (*w).order == 0 && Access::gainSection (*w).memoryOrder == 0);
    EXPECT_EQ (Access::gainSection (*w).digitalNumerator[0], 1.0);

    // One second-order section per pole pair, one first-order section for the real pole; the other half is empty.
    EXPECT_EQ (w->getActiveCount(), (N + 1) / 2);
    EXPECT_EQ (Access::fadingCount (*w), 0);
    for (int k = 0; k < N; ++k)
    {
        // The inactive half must be null throughout, while the running half must be non-null
        // exactly up to the active count.
        EXPECT_EQ (Access::cascades (*w)[N + k], nullptr);
        EXPECT_EQ (w->getActiveSection (k) == nullptr, k >= w->getActiveCount());
    }
    EXPECT_FALSE (Access::crossfading (*w));
    EXPECT_EQ (Access::crossfadePosition (*w), 0.0);
    EXPECT_EQ (Access::changeThreshold (*w), 1000.0);
    EXPECT_FALSE (Access::reservedFlag (*w));
    EXPECT_EQ (w->getCrossfadeLength(), 441);
    EXPECT_EQ (w->getSampleRate(), 44100.0f);

    // Three records holding the filter's numerator, then its denominator; nothing pending.
    for (const auto& record : Access::coefficientRecords (*w))
    {
        // A record is one flat array of 2N + 2 values: the numerator in entries 0 to N, the
        // denominator in entries N + 1 to 2N + 1.
        EXPECT_EQ (std::vector<double> (record, record + N + 1),
                   coefficients (w->getFilter()->getAnalogNumerator(), N));
        EXPECT_EQ (std::vector<double> (record + N + 1, record + 2 * N + 2),
                   coefficients (w->getFilter()->getAnalogDenominator(), N));
    }
    // The three roles start on three different records: 0 in use, 1 in the pending slot, 2 spare.
    // The slot word also carries the fresh flag, which stays clear until something is published.
    EXPECT_EQ (Access::inUseRecord (*w), 0);
    EXPECT_EQ (Access::pendingSlot (*w).load(), 1u);
    EXPECT_EQ (Access::spareRecord (*w), 2);
    EXPECT_EQ (Access::pendingSlot (*w).load() & Access::freshFlag (*w), 0u);

    // Root magnitudes: the N - 1 zeros, then the N poles, each half ascending; the top zero entry is still 0.
    const auto& magnitudes = Access::rootMagnitudes (*w);
    // The bound stops before entry N - 1, because the unused slot holds 0 and would break the
    // ascending order.
    for (int k = 0; k + 1 < N - 1; ++k)
        EXPECT_LE (magnitudes[k], magnitudes[k + 1]);
    EXPECT_NEAR (magnitudes[0], 150.0, 1e-9);
    EXPECT_EQ (magnitudes[N - 1], 0.0);
    for (int k = N; k + 1 < 2 * N; ++k)
        EXPECT_LE (magnitudes[k], magnitudes[k + 1]);
    // The smallest pole magnitude is that of the first pair: |-300 +- 900i| = 300 * sqrt (1 + 9),
    // about 948.7.
    EXPECT_NEAR (magnitudes[N], std::sqrt (10.0) * 300.0, 1e-9);
    for (int k = 0; k < N; ++k)
    {
        // Nothing was paired before construction, so the earlier table is all -1. In the current
        // one, each of the N - 1 zeros has a pole and the unused slot has none.
        EXPECT_EQ (Access::previousRootAssociation (*w)[k], -1);
        EXPECT_EQ (w->getRootAssociation()[k] >= 0, k < N - 1) << k;
    }
}

TYPED_TEST (VantorLibFilterFactorizerOrders, DestructionDeletesTheFilterOnce)
{
    constexpr int N = TypeParam::value;
    // Wrappers of the same order in other tests raise this counter too, so it is cleared before
    // the filter under test exists.
    FixedFilter<N>::destroyed = 0;
    VantorLib::AutoPointer<Base<N>> holder (new FixedFilter<N> (48000.0f, { 1.0 }, fromRoots ({ -100.0, -200.0 })));
    // The address is noted before the handover, since holder is null once the wrapper has taken
    // the filter.
    Base<N>* filter = holder.get();
    {
        Wrapper<N> w (holder, Wrapper<N>::RootsAssociationPolicy::FirstFreeAssociation,
                      Wrapper<N>::RootsSortingPolicy::AscendingMagnitude,
                      Wrapper<N>::FilterMemoryResetPolicy::CopyMemory, Wrapper<N>::CrossfadePolicy::LinearCrossfade,
                      1000.0, false);
        EXPECT_EQ (holder.get(), nullptr);
        EXPECT_EQ (w.getFilter(), filter);
        EXPECT_EQ (FixedFilter<N>::destroyed, 0); // the argument's destruction deleted nothing
    }
    // Exactly 1 covers both mistakes: 0 would mean a leak and 2 a double delete.
    EXPECT_EQ (FixedFilter<N>::destroyed, 1);
}

TEST (VantorLibFilterFactorizer, ResetMemoryClearsTheRunningSectionsOnly)
{
    // Four poles give three sections, one pair and two real ones, so first- and second-order
    // members both run while most of the pool stays idle.
    auto w = makeWrapper<5> ({ 1.0 }, fromRoots ({ -100.0, { -300.0, 900.0 }, { -300.0, -900.0 }, -2000.0 }));
    ASSERT_EQ (w->getActiveCount(), 3);
    const auto fill = [] (Section& s, double v)
    {
        for (int i = 0; i <= s.memoryOrder; ++i)
            s.inputMemory[i] = s.outputMemory[i] = v;
    };
    // Every section, idle ones included, starts with ones in its memory, so clearing too much
    // shows as clearly as clearing too little.
    for (auto& s : Access::firstOrderSections (*w))
        fill (s, 1.0);
    for (auto& s : Access::secondOrderSections (*w))
        fill (s, 1.0);
    fill (Access::gainSection (*w), 1.0);

    w->resetMemory();
    int cleared = 0;
    const auto check = [&] (const Section& s)
    {
        bool running = false;
        // A section counts as running when its address is among the active entries, whatever its
        // index in the pool.
        for (int k = 0; k < w->getActiveCount(); ++k)
            running = running || w->getActiveSection (k) == &s;
        // The bool adds 1 per running section. Without the total of 3 at the end, the checks could
        // pass even if no running section had been found in the pools.
        cleared += running;
        for (int i = 0; i <= s.memoryOrder; ++i)
            EXPECT_TRUE (s.inputMemory[i] == (running ? 0.0 : 1.0) && s.outputMemory[i] == (running ? 0.0 : 1.0));
    };
    for (const auto& s : Access::firstOrderSections (*w))
        check (s);
    for (const auto& s : Access::secondOrderSections (*w))
        check (s);
    check (Access::gainSection (*w));
    EXPECT_EQ (cleared, 3);

    // No section: the gain section in entry 0 keeps its memory and its gain.
    auto gainOnly = makeWrapper<5> ({ 2.0 }, { 4.0 });
    ASSERT_EQ (gainOnly->getActiveCount(), 0);
    auto& gain = Access::gainSection (*gainOnly);
    gain.inputMemory[0] = gain.outputMemory[0] = 7.0;
    gainOnly->resetMemory();
    EXPECT_TRUE (gain.inputMemory[0] == 7.0 && gain.outputMemory[0] == 7.0 && gain.digitalNumerator[0] == 0.5);
}

//======================================================================================================================
// Sorting.
TEST (VantorLibFilterFactorizer, SortKeepsEqualMagnitudesAndStopsAtNaN)
{
    using G = Grouping<5>;
    const Complex mixed[] = { { -3, 0 }, { -1, 2 }, { -1, -2 } };
    struct Case
    {
        std::vector<Complex> given;
        bool ascending;
        std::vector<Complex> expected;
    };
    // The two rows with the same three roots, of magnitudes 3, sqrt 5 and sqrt 5, keep -1 + 2i
    // ahead of -1 - 2i in both directions, so descending order is not simply the ascending result
    // reversed. In the NaN row, 3, 1 and 2, 0.5 are ordered separately on each side of the NaN,
    // since any comparison with NaN is false.
    const Case cases[] = {
        { { mixed, mixed + 3 }, true, { { -1, 2 }, { -1, -2 }, { -3, 0 } } },
        { { mixed, mixed + 3 }, false, { { -3, 0 }, { -1, 2 }, { -1, -2 } } },
        { { { -1, -2 }, { 2, 1 }, { -1, 2 } }, true, { { -1, -2 }, { 2, 1 }, { -1, 2 } } }, // all |z| = sqrt 5
        { { { 3, 0 }, { 1, 0 }, { notANumber, 0 }, { 2, 0 }, { 0.5, 0 } },                  // NaN is a barrier
          true,
          { { 1, 0 }, { 3, 0 }, { notANumber, 0 }, { 0.5, 0 }, { 2, 0 } } },
    };
    for (const auto& c : cases)
    {
        auto r = c.given;
        G::sortRoots (r.data(), static_cast<int> (r.size()), c.ascending);
        // Values are compared exactly, as sorting only moves them. NaN needs its own test because
        // it does not equal itself.
        for (size_t k = 0; k < r.size(); ++k)
            EXPECT_TRUE ((r[k].re == c.expected[k].re || (std::isnan (r[k].re) && std::isnan (c.expected[k].re))) &&
                         r[k].im == c.expected[k].im)
                << k;
    }
}

TEST (VantorLibFilterFactorizer, SortingPolicyOrdersTheRecordedMagnitudes)
{
    // Zeros -3, -1 +- 2i. Poles -1, -2, -5 under a negative leading coefficient, which the root finder delivers as
    // -1, then -5 and -2 from the closed form: neither ascending nor descending.
    const auto numerator = fromRoots ({ -3.0, { -1.0, 2.0 }, { -1.0, -2.0 } });
    const auto denominator = fromRoots ({ -1.0, -2.0, -5.0 }, -1.0);
    using P = Wrapper<3>::RootsSortingPolicy;
    // Builds a fresh wrapper for each policy and copies the six magnitudes out, three zeros and
    // then three poles, because the wrapper is destroyed when the lambda returns.
    const auto magnitudes = [&] (P sorting)
    {
        auto w = makeWrapper<3> (numerator, denominator, 48000.0f, { .sorting = sorting });
        const auto& m = Access::rootMagnitudes (*w);
        return std::vector<double> (m, m + 6);
    };
    const auto near = [] (const std::vector<double>& actual, const std::vector<double>& expected)
    {
        // The tolerance is relative to the expected value. Written as a negated <=, the test also
        // rejects a NaN, which a plain > would let through.
        for (size_t k = 0; k < expected.size(); ++k)
            if (!(std::abs (actual[k] - expected[k]) <= 1e-12 * expected[k]))
                return false;
        return true;
    };
    const double r5 = std::sqrt (5.0);
    // Zeros and poles are sorted apart: sqrt 5 is about 2.236, so the complex pair stands before 3
    // in ascending order and after it in descending order.
    EXPECT_TRUE (near (magnitudes (P::AscendingMagnitude), { r5, r5, 3, 1, 2, 5 }));
    EXPECT_TRUE (near (magnitudes (P::DescendingMagnitude), { 3, r5, r5, 5, 2, 1 }));

    // Any other value keeps the order found.
    Grouping<3>::Polynomial top, bottom;
    for (int k = 0; k <= 3; ++k)
    {
        top[k] = numerator[k];
        bottom[k] = denominator[k];
    }
    Complex zeros[3], poles[3];
    int nZ = 0, nP = 0;
    // Runs the root finder on the same coefficients directly, to learn the order it delivers
    // before any sorting.
    ASSERT_TRUE (Grouping<3>::findZerosAndPoles (top, bottom, zeros, poles, nZ, nP));
    std::vector<double> found;
    for (const auto& r : zeros)
        found.push_back (Grouping<3>::magnitude (r));
    for (const auto& r : poles)
        found.push_back (Grouping<3>::magnitude (r));
    // The first three values are compared with themselves, so this line pins down only the poles:
    // 1, 5, 2, the unsorted order that the policy test depends on.
    EXPECT_TRUE (near (found, { found[0], found[1], found[2], 1, 5, 2 }));
    // This comparison is exact, not near: with no sorting, the wrapper has to hold the very values
    // the finder returned.
    EXPECT_EQ (magnitudes (static_cast<P> (7)), found);
}

//======================================================================================================================
// Pairing, counting and section polynomials.
namespace
{
constexpr int pairingOrder = 5;
using PairingGrouping = Grouping<pairingOrder>;
using Table = std::vector<std::int32_t>;

enum class Rule
{
    kindMatched,
    firstFree
};

// The table is taken by value: it goes in as the earlier pairing, is overwritten in place and
// comes back as the new one. By default there is no earlier pairing, all -1. What the pairing
// function saved of the earlier table is handed out through previous when that is given.
Table pairWith (Rule rule, const std::vector<Complex>& zeros, const std::vector<Complex>& poles, int nZ, int nP,
                Table table = Table (pairingOrder, -1), Table* previous = nullptr)
{
    Table kept (pairingOrder);
    if (rule == Rule::kindMatched)
        PairingGrouping::associateKindMatched (table.data(), kept.data(), zeros.data(), poles.data(), nZ, nP);
    else
        PairingGrouping::associateFirstFree (table.data(), kept.data(), zeros.data(), poles.data(), nZ, nP);
    if (previous != nullptr)
        *previous = kept;
    return table;
}

Table padded (std::initializer_list<std::int32_t> t)
{
    Table v (t);
    v.resize (pairingOrder, -1);
    return v;
}

struct Sections
{
    // The number of sections built, or -1 when the grouping is refused; then both lists below stay
    // empty.
    int written;
    std::vector<std::vector<double>> numerators, denominators;
};

Sections sectionsOf (const Table& table, const std::vector<Complex>& zeros, const std::vector<Complex>& poles, int nZ,
                     int nP)
{
    Quad top[pairingOrder], bottom[pairingOrder];
    Sections s;
    s.written =
        PairingGrouping::buildSectionPolynomials (table.data(), top, bottom, zeros.data(), poles.data(), nZ, nP);
    // Copies just the entries that were written; with -1 the loop does not run, so the unwritten
    // polynomials are not read.
    for (int i = 0; i < s.written; ++i)
    {
        s.numerators.push_back (coefficients (top[i]));
        s.denominators.push_back (coefficients (bottom[i]));
    }
    return s;
}

// Counts from the same table without building polynomials, so its result can be held against the
// number of sections written.
int countOf (const Table& table, const std::vector<Complex>& zeros, const std::vector<Complex>& poles, int nZ, int nP)
{
    return PairingGrouping::countSections (table.data(), zeros.data(), poles.data(), nZ, nP);
}

using Rows = std::vector<std::vector<double>>;
} // namespace

TEST (VantorLibFilterFactorizer, PairingEdgeCasesForBothRules)
{
    // a +- bi = -1 +- 2i, c +- di = -3 +- 4i, p = -5, q = -7, z1 = -2, z2 = -6.
    const Complex a{ -1, 2 }, aBar{ -1, -2 }, c{ -3, 4 }, cBar{ -3, -4 };
    const Complex p{ -5, 0 }, q{ -7, 0 }, z1{ -2, 0 }, z2{ -6, 0 };
    struct Case
    {
        const char* name;
        std::vector<Complex> zeros, poles;
        int nZ, nP;
        // Entry i is the index of the pole that zero i takes, or -1 for none.
        Table kindMatched, firstFree;
        // One row per section, in ascending powers of s; a first-order section has 0 as its third
        // value.
        Rows kindMatchedNumerators, kindMatchedDenominators, firstFreeNumerators, firstFreeDenominators;
    };
    // The second case shows where the rules part. Kind-matched gives the complex zeros the pole
    // pair at 1 and 2, so (s^2 + 2s + 5) stands over (s^2 + 6s + 25) and both real poles get
    // sections of their own, three in all. First-free starts at pole 0, which is real, and takes
    // the other real pole, 3, for the conjugate zero: (s + 5)(s + 7) gives { 35, 12, 1 }, and the
    // pole pair is left with numerator 1, two sections in all.
    const std::vector<Case> cases = {
        { "one real zero, two real poles",
          roots<pairingOrder> ({ { -1, 0 } }),
          roots<pairingOrder> ({ { -2, 0 }, { -3, 0 } }),
          1,
          2,
          padded ({ 0 }),
          padded ({ 0 }),
          { { 1, 1, 0 }, { 1, 0, 0 } },
          { { 2, 1, 0 }, { 3, 1, 0 } },
          { { 1, 1, 0 }, { 1, 0, 0 } },
          { { 2, 1, 0 }, { 3, 1, 0 } } },
        { "complex zeros, poles p, c +- di, q",
          roots<pairingOrder> ({ a, aBar }),
          roots<pairingOrder> ({ p, c, cBar, q }),
          2,
          4,
          padded ({ 1, 2 }),
          padded ({ 0, 3 }),
          { { 1, 0, 0 }, { 5, 2, 1 }, { 1, 0, 0 } },
          { { 5, 1, 0 }, { 25, 6, 1 }, { 7, 1, 0 } },
          { { 5, 2, 1 }, { 1, 0, 0 } },
          { { 35, 12, 1 }, { 25, 6, 1 } } },
        { "two real zeros, one pole pair",
          roots<pairingOrder> ({ z1, z2 }),
          roots<pairingOrder> ({ c, cBar }),
          2,
          2,
          padded ({ 0, 1 }),
          padded ({ 0, 1 }),
          { { 12, 8, 1 } },
          { { 25, 6, 1 } },
          { { 12, 8, 1 } },
          { { 25, 6, 1 } } },
        { "two real zeros, a real pole, then a pair (leftover step)",
          roots<pairingOrder> ({ z1, z2 }),
          roots<pairingOrder> ({ p, c, cBar }),
          2,
          3,
          padded ({ 0, 1 }),
          padded ({ 0, 1 }),
          { { 2, 1, 0 }, { 6, 1, 0 } },
          { { 5, 1, 0 }, { 25, 6, 1 } },
          { { 2, 1, 0 }, { 6, 1, 0 } },
          { { 5, 1, 0 }, { 25, 6, 1 } } },
        { "a repeated conjugate pair over four real poles",
          roots<pairingOrder> ({ a, aBar, a, aBar }),
          roots<pairingOrder> ({ p, q, { -9, 0 }, { -11, 0 } }),
          4,
          4,
          padded ({ 0, 1, 2, 3 }),
          padded ({ 0, 1, 2, 3 }),
          { { 5, 2, 1 }, { 5, 2, 1 } },
          { { 55, 16, 1 }, { 63, 16, 1 } },
          { { 5, 2, 1 }, { 5, 2, 1 } },
          { { 55, 16, 1 }, { 63, 16, 1 } } },
        { "first-free falls back to a complex pole pair",
          roots<pairingOrder> ({ a, aBar }),
          roots<pairingOrder> ({ p, c, cBar }),
          2,
          3,
          padded ({ 1, 2 }),
          padded ({ 1, 2 }),
          { { 1, 0, 0 }, { 5, 2, 1 } },
          { { 5, 1, 0 }, { 25, 6, 1 } },
          { { 1, 0, 0 }, { 5, 2, 1 } },
          { { 5, 1, 0 }, { 25, 6, 1 } } },
    };

    for (const auto& e : cases)
    {
        SCOPED_TRACE (e.name);
        for (const Rule rule : { Rule::kindMatched, Rule::firstFree })
        {
            const bool kindMatched = rule == Rule::kindMatched;
            const Table table = pairWith (rule, e.zeros, e.poles, e.nZ, e.nP);
            EXPECT_EQ (table, kindMatched ? e.kindMatched : e.firstFree);
            // In the repeated-pair case the partner of zero 0 is its last conjugate, zero 3, so
            // poles 0 and 3 share a section: (s + 5)(s + 11) gives { 55, 16, 1 }. Poles 1 and 2
            // remain, and (s + 7)(s + 9) gives { 63, 16, 1 }.
            const auto s = sectionsOf (table, e.zeros, e.poles, e.nZ, e.nP);
            // Exact equality is sound here because the roots are small integers and a double holds
            // every product and sum exactly.
            EXPECT_EQ (s.numerators, kindMatched ? e.kindMatchedNumerators : e.firstFreeNumerators);
            EXPECT_EQ (s.denominators, kindMatched ? e.kindMatchedDenominators : e.firstFreeDenominators);
            // Counting and building walk the same table separately and have to agree for every
            // accepted grouping.
            EXPECT_EQ (s.written, countOf (table, e.zeros, e.poles, e.nZ, e.nP));

            // Pairing the same roots again leaves the table as it was, and keeps the earlier one.
            Table previous;
            EXPECT_EQ (pairWith (rule, e.zeros, e.poles, e.nZ, e.nP, table, &previous), table);
            EXPECT_EQ (previous, table);
        }
    }
}

TEST (VantorLibFilterFactorizer, PairingKeepsOldEntriesItDoesNotWrite)
{
    const auto zeros = roots<pairingOrder> ({ { -1, 0 }, { -2, 0 }, { -3, 0 } });
    const auto poles = roots<pairingOrder> ({ { -4, 0 } });
    for (const Rule rule : { Rule::kindMatched, Rule::firstFree })
    {
        // More zeros than poles: zero 0 takes the pole, zeros 1 and 2 find none and keep their entries; the entries
        // from the numerator's degree up become -1.
        Table previous;
        // The old value 4 is one that this pairing cannot produce, as the only pole has index 0.
        // Each 4 in the result is therefore a kept entry.
        EXPECT_EQ (pairWith (rule, zeros, poles, 3, 1, Table (pairingOrder, 4), &previous), (Table{ 0, 4, 4, -1, -1 }));
        EXPECT_EQ (previous, Table (pairingOrder, 4));

        // nZ = N: every entry is written by the pairing.
        const auto five = roots<pairingOrder> ({ { -1, 0 }, { -2, 0 }, { -3, 0 }, { -4, 0 }, { -5, 0 } });
        // The old value 9 is not a valid index among five poles, so an entry left unwritten would
        // stand out.
        EXPECT_EQ (pairWith (rule, five, five, 5, 5, Table (pairingOrder, 9)), (Table{ 0, 1, 2, 3, 4 }));

        // No zeros: the whole table becomes -1 and every section has the numerator 1.
        const auto s = sectionsOf (pairWith (rule, zeros, five, 0, 5, Table (pairingOrder, 2)), zeros, five, 0, 5);
        EXPECT_EQ (s.written, 5);
        EXPECT_EQ (s.numerators, Rows (5, { 1, 0, 0 }));
    }
}

TEST (VantorLibFilterFactorizer, CountRequiredFilters)
{
    const auto none = roots<pairingOrder> ({});
    // The conjugate poles share one section and the two real poles take one each, so four poles
    // need three sections.
    EXPECT_EQ (countOf (Table (pairingOrder, -1), none,
                        roots<pairingOrder> ({ { -1, 0 }, { -2, 1 }, { -2, -1 }, { -5, 0 } }), 0, 4),
               3);
    const auto twoPoles = roots<pairingOrder> ({ { -1, 0 }, { -4, 0 } });
    // A complex zero pair needs a second-order numerator, which pulls two real poles into one
    // section. With a single real zero, on the next lines, the same poles stay apart and count as
    // 2.
    EXPECT_EQ (countOf (padded ({ 0, 1 }), roots<pairingOrder> ({ { -2, 1 }, { -2, -1 } }), twoPoles, 2, 2), 1);
    EXPECT_EQ (countOf (padded ({ 0 }), roots<pairingOrder> ({ { -3, 0 } }), twoPoles, 1, 2), 2);
    // Sections are counted by poles, so a zero without any pole asks for none.
    EXPECT_EQ (countOf (padded ({ 0 }), roots<pairingOrder> ({ { -3, 0 } }), none, 1, 0), 0);

    // A real pole with a complex zero marks the pole of the highest exact conjugate of that zero: with the lowest
    // one (zero 1) this would count 3.
    const auto repeated = roots<pairingOrder> ({ { -1, 2 }, { -1, -2 }, { -1, 2 }, { -1, -2 } });
    const auto fourPoles = roots<pairingOrder> ({ { -5, 0 }, { -7, 0 }, { -9, 0 }, { -11, 0 } });
    EXPECT_EQ (countOf (padded ({ 0, 2, 1, 3 }), repeated, fourPoles, 4, 4), 2);
}

TEST (VantorLibFilterFactorizer, UnsoundGroupingsAreRefused)
{
    const Complex a{ -1, 2 }, aBar{ -1, -2 }, c{ -3, 4 }, cBar{ -3, -4 };
    const Complex p{ -5, 0 }, q{ -7, 0 };
    const auto repeated = roots<pairingOrder> ({ a, aBar, a, aBar });

    // Repeated zeros over p, c +- di, q: the conjugate search takes the partner of the other occurrence, and poles
    // would land in two sections.
    {
        const auto poles = roots<pairingOrder> ({ p, c, cBar, q });
        const Table table = pairWith (Rule::firstFree, repeated, poles, 4, 4);
        EXPECT_EQ (table, padded ({ 0, 3, 1, 2 }));
        // Zeros 0 and 1 took the real poles 0 and 3. Looking for the conjugate of zero 0 ends at
        // zero 3 instead, whose pole 2 is complex, so the sections no longer match the pairing and
        // -1 comes back.
        EXPECT_EQ (sectionsOf (table, repeated, poles, 4, 4).written, -1);
    }
    // Repeated zeros over p, q, c +- di: each pole is used once, but a real pole would share a section with a
    // complex one.
    {
        const auto poles = roots<pairingOrder> ({ p, q, c, cBar });
        const Table table = pairWith (Rule::firstFree, repeated, poles, 4, 4);
        EXPECT_EQ (table, padded ({ 0, 1, 2, 3 }));
        // Zero 0 holds the real pole -5 and its last conjugate, zero 3, holds -3 - 4i. The product
        // of those two factors has complex coefficients, which a real section cannot store.
        EXPECT_EQ (sectionsOf (table, repeated, poles, 4, 4).written, -1);
    }
    // A complex zero whose mirror image cannot be found (a NaN imaginary part).
    {
        // NaN compares unequal to everything, itself included, so no entry can pass as the exact
        // conjugate of another.
        const auto zeros = roots<pairingOrder> ({ { -1, notANumber }, { -1, notANumber } });
        const auto poles = roots<pairingOrder> ({ p, q });
        const Table table = pairWith (Rule::firstFree, zeros, poles, 2, 2);
        EXPECT_EQ (sectionsOf (table, zeros, poles, 2, 2).written, -1);
    }
}

//======================================================================================================================
// Loading the inactive half.
namespace
{
// Both lists need the same length, because load takes the section count from zeros and reads that
// many entries of each.
struct Load
{
    std::vector<Quad> zeros, poles;
};

/** Sections of the given orders: numerator c (constant), denominator s + 1 or s^2 + s + 1. */
Load sectionsOfOrders (std::initializer_list<int> orders, double c = 2.0)
{
    Load l;
    for (const int o : orders)
    {
        l.zeros.push_back (quad (c, 0, 0));
        // The order is not passed on separately: a zero s^2 coefficient in the pole polynomial
        // sends the section to the first-order pool, another value to the second-order pool.
        l.poles.push_back (o == 2 ? quad (1, 1, 1) : quad (1, 1, 0));
    }
    return l;
}

template <int N>
void load (Wrapper<N>& w, const Load& l)
{
    Access::load (w, l.zeros.data(), l.poles.data(), static_cast<int> (l.zeros.size()));
}
} // namespace

TEST (VantorLibFilterFactorizer, LoadingChoosesFreeMembersOfTheMatchingPool)
{
    auto w = makeWrapper<6> ({ 1.0 }, { 1.0 }); // no section: the running cascade is empty
    ASSERT_EQ (w->getActiveCount(), 0);

    // Count 0: every entry null, no section touched.
    auto& f0 = Access::firstOrderSections (*w)[0];
    // Marker values in the first pool member, which is the one the next non-empty load picks. They
    // survive the load of count 0 and must be gone after the load of three.
    f0.analogNumerator[0] = 9.0;
    f0.inputMemory[1] = 9.0;
    load (*w, sectionsOfOrders ({}));
    EXPECT_EQ (inactiveMembers (*w), names ({}, 6));
    EXPECT_EQ (Access::fadingCount (*w), 0);
    EXPECT_TRUE (f0.analogNumerator[0] == 9.0 && f0.inputMemory[1] == 9.0);

    // Orders 1, 2, 1 from an empty running cascade; coefficients and memory cleared, the polynomials copied.
    f0.digitalNumerator[1] = 5.0;
    // F0 is the first choice for order 1, so the markers set above sit exactly where this load has
    // to clear them. Numbering runs separately per pool, which is why the second first-order
    // section is F1 although S0 stands between them.
    load (*w, sectionsOfOrders ({ 1, 2, 1 }, 3.0));
    EXPECT_EQ (inactiveMembers (*w), names ({ "F0", "S0", "F1" }, 6));
    EXPECT_EQ (Access::fadingCount (*w), 3);
    EXPECT_EQ (coefficients (f0.analogNumerator, 1), (std::vector<double>{ 3, 0 }));
    EXPECT_EQ (coefficients (f0.analogDenominator, 1), (std::vector<double>{ 1, 1 }));
    EXPECT_EQ (coefficients (f0.digitalNumerator, 1), (std::vector<double>{ 0, 0 }));
    EXPECT_EQ (f0.inputMemory[1], 0.0);
    const auto& s0 = Access::secondOrderSections (*w)[0];
    EXPECT_EQ (coefficients (s0.analogNumerator, 2), (std::vector<double>{ 3, 0, 0 }));
    EXPECT_EQ (coefficients (s0.analogDenominator, 2), (std::vector<double>{ 1, 1, 1 }));

    // Running cascade F0, F1, S0; new orders 2, 1, 1 take S1, F2, F3.
    load (*w, sectionsOfOrders ({ 1, 1, 2 }));
    // The load before this only filled the inactive half; exchanging makes F0, F1 and S0 the
    // running members that the next load must avoid.
    Access::exchange (*w);
    ASSERT_EQ (w->getActiveCount(), 3);
    // A free member always exists: either half uses at most N first-order and N / 2 second-order
    // sections, and the pools hold twice that.
    load (*w, sectionsOfOrders ({ 2, 1, 1 }));
    EXPECT_EQ (inactiveMembers (*w), names ({ "S1", "F2", "F3" }, 6));

    // Entries of the running half beyond the active count do not block a member.
    Access::activeCount (*w) = 1; // only F0 runs
    // Entries 1 and 2 of the running half still point at F1 and S0, yet with a count of 1 they are
    // free again and are the lowest free members.
    load (*w, sectionsOfOrders ({ 1, 2 }));
    EXPECT_EQ (inactiveMembers (*w), names ({ "F1", "S0" }, 6));

    // A pole polynomial whose c2 is not a number goes into the second-order pool, copied as it is.
    Load odd{ { quad (1, 0, 0) }, { quad (4, 5, notANumber) } };
    // Every comparison with NaN except != is false, so the s^2 coefficient does not pass for zero
    // and the section is treated as second-order.
    load (*w, odd);
    EXPECT_EQ (inactiveMembers (*w), names ({ "S0" }, 6));
    // Entry 6 is the first of the inactive half for N = 6.
    const auto* loaded = Access::cascades (*w)[6];
    EXPECT_TRUE (loaded->analogDenominator[0] == 4 && loaded->analogDenominator[1] == 5 &&
                 std::isnan (loaded->analogDenominator[2]));
}

TEST (VantorLibFilterFactorizer, RepeatedLoadsAlternateBetweenTwoMemberSets)
{
    auto w = makeWrapper<6> ({ 1.0 }, { 1.0 });
    const auto first = names ({ "F0", "S0", "F1" }, 6);
    const auto second = names ({ "F2", "S1", "F3" }, 6);
    // Each round loads and then exchanges, so the set just loaded is running when the next load
    // searches. The set from the round before is free by then and is chosen again, lowest members
    // first.
    for (const auto& expected : { first, second, first, second })
    {
        load (*w, sectionsOfOrders ({ 1, 2, 1 }));
        EXPECT_EQ (inactiveMembers (*w), expected);
        Access::exchange (*w);
        EXPECT_EQ (w->getActiveCount(), 3);
    }
}

//======================================================================================================================
// Gain normalization.
namespace
{
/** Loads two first-order sections, s + 1 and s + 2 (numerators given), into the inactive half and normalizes them. */
struct TwoSections
{
    Section* sections[2];
    // What normalization returned: false means that the overall gain G was not finite.
    bool finite;
};

TwoSections normalizeTwo (Wrapper<3>& w, const Quad& top0, const Quad& bottom0, const Quad& top1, const Quad& bottom1)
{
    const Quad tops[] = { top0, top1 }, bottoms[] = { bottom0, bottom1 };
    Access::load (w, tops, bottoms, 2);
    // For N = 3 the inactive half starts at entry 3, so these are the two sections just loaded.
    // Loading comes first because normalization rescales the numerators that loading has copied.
    TwoSections t{ { Access::cascades (w)[3], Access::cascades (w)[4] }, false };
    t.finite = Access::normalize (w, t.sections, 2);
    return t;
}

const double root3 = 1.7320508075688772;
} // namespace

TEST (VantorLibFilterFactorizer, GainNormalizationWorkedExamples)
{
    const std::vector<double> denominator{ 2, 3, 1, 0 }; // (s + 1)(s + 2)
    const Quad one = quad (1, 0, 0), poleAt1 = quad (1, 1, 0), poleAt2 = quad (2, 1, 0);

    // 6 / ((s + 1)(s + 2)): gains 1 and 0.5, G = 3, F = sqrt 3.
    {
        auto w = makeWrapper<3> ({ 6, 0, 0, 0 }, denominator);
        // G is the ratio of the filter's constant terms, 6 / 2 = 3, and F its square root because
        // there are two sections. Each numerator is divided by its section's own gain and
        // multiplied by F: 1 / 1 * sqrt 3 and 1 / 0.5 * sqrt 3. The product of the two is 6, the
        // wanted numerator.
        const auto t = normalizeTwo (*w, one, poleAt1, one, poleAt2);
        EXPECT_TRUE (t.finite);
        EXPECT_EQ (coefficients (t.sections[0]->analogNumerator, 1), (std::vector<double>{ root3, 0 }));
        EXPECT_EQ (coefficients (t.sections[1]->analogNumerator, 1), (std::vector<double>{ 2 * root3, 0 }));
        EXPECT_EQ (coefficients (t.sections[0]->analogDenominator, 1), (std::vector<double>{ 1, 1 }));
        for (const auto* s : t.sections)
            EXPECT_NEAR (s->digitalDenominator[0], 1.0, 1e-15);
    }
    // -6: G = -3 negates the first section only.
    {
        auto w = makeWrapper<3> ({ -6, 0, 0, 0 }, denominator);
        const auto t = normalizeTwo (*w, one, poleAt1, one, poleAt2);
        // -0.0 equals 0.0 in this comparison, so the second entry checks the value and not its
        // sign.
        EXPECT_EQ (coefficients (t.sections[0]->analogNumerator, 1), (std::vector<double>{ -root3, -0.0 }));
        EXPECT_EQ (coefficients (t.sections[1]->analogNumerator, 1), (std::vector<double>{ 2 * root3, 0 }));
    }
    // (s - 1) / ((s + 1)(s + 2)): the all-pass section's gain -1 turns its sign, G = -0.5 gives it back through the
    // first section, wherever the all-pass section stands.
    {
        auto w = makeWrapper<3> ({ -1, 1, 0, 0 }, denominator);
        const double f = std::sqrt (0.5);
        // Here G = -1 / 2, so F is sqrt 0.5. Dividing s - 1 by its gain of -1 gives 1 - s; F and
        // the negation for the negative G turn that into { -f, f }. The other section becomes 1 /
        // 0.5 * f = 2f, and the product -f * 2f * (1 - s) is s - 1 again.
        auto t = normalizeTwo (*w, quad (-1, 1, 0), poleAt1, one, poleAt2);
        EXPECT_EQ (coefficients (t.sections[0]->analogNumerator, 1), (std::vector<double>{ -f, f }));
        EXPECT_EQ (coefficients (t.sections[1]->analogNumerator, 1), (std::vector<double>{ 2 * f, 0 }));
        // With the sections swapped, the negation falls on the all-pole section, which becomes
        // -2f, and the all-pass one stays at f * (1 - s). The product is the same as before.
        t = normalizeTwo (*w, one, poleAt2, quad (-1, 1, 0), poleAt1);
        EXPECT_EQ (coefficients (t.sections[0]->analogNumerator, 1), (std::vector<double>{ -2 * f, -0.0 }));
        EXPECT_EQ (coefficients (t.sections[1]->analogNumerator, 1), (std::vector<double>{ f, -f }));
    }
    // G = -0.0 and G = NaN negate nothing; a G that is not finite is reported.
    for (const double constant : { -0.0, notANumber })
    {
        auto w = makeWrapper<3> ({ constant, 0, 0, 0 }, denominator);
        const auto t = normalizeTwo (*w, one, poleAt1, one, poleAt2);
        // Neither -0.0 < 0 nor NaN < 0 is true, so the first section must not be negated in either
        // case.
        EXPECT_FALSE (std::signbit (t.sections[0]->analogNumerator[0])) << constant;
        // -0.0 equals 0.0 and NaN does not, so the comparison doubles as the expected finite flag.
        EXPECT_EQ (t.finite, constant == 0.0);
    }
    // Count 0 writes no section.
    {
        auto w = makeWrapper<3> ({ 6, 0, 0, 0 }, denominator);
        auto t = normalizeTwo (*w, one, poleAt1, one, poleAt2);
        // The snapshot is taken after one normalization. A second one with count 0 must change
        // nothing and still return true, as G = 3 is finite.
        const auto before = coefficients (t.sections[0]->analogNumerator, 1);
        const auto digitalBefore = coefficients (t.sections[0]->digitalNumerator, 1);
        EXPECT_TRUE (Access::normalize (*w, t.sections, 0));
        EXPECT_EQ (coefficients (t.sections[0]->analogNumerator, 1), before);
        EXPECT_EQ (coefficients (t.sections[0]->digitalNumerator, 1), digitalBefore);
    }
}

TEST (VantorLibFilterFactorizer, LoadingAndGainAllocateNothing)
{
    // Six poles give a running cascade of four sections, so the load below has to search past
    // occupied members, the path a busy wrapper takes.
    auto w =
        makeWrapper<6> (fromRoots ({ { -40, 300 }, { -40, -300 }, -800.0 }),
                        fromRoots ({ { -100, 900 }, { -100, -900 }, -50.0, -7000.0, { -900, 400 }, { -900, -400 } }));
    const Quad tops[] = { quad (1, 2, 1), quad (3, 1, 0), quad (1, 0, 0) };
    const Quad bottoms[] = { quad (5, 2, 1), quad (4, 1, 0), quad (2, 3, 1) };

    // The scope opens after the wrapper and the polynomials exist, so their own allocations stay
    // out of the count.
    tessivar::test::AllocationScope scope;
    Access::load (*w, tops, bottoms, 3);
    // Adding 6 steps over the running half to the three sections that were just loaded.
    Access::normalize (*w, Access::cascades (*w) + 6, 3);
    w->resetMemory();
    EXPECT_EQ (scope.count(), 0u);
}

//======================================================================================================================
// Construction.
TEST (VantorLibFilterFactorizer, CrossfadeLengthIsTenMillisecondsRoundedUp)
{
    const std::vector<double> numerator{ 1 }, denominator = fromRoots ({ -100.0, -300.0 });
    struct Case
    {
        float rate;
        int length;
    };
    // At 22050 Hz ten milliseconds are 220.5 samples, hence 221. Zero, negative, NaN and infinite
    // rates all fall to the minimum of 1, while the largest finite rate is held at the greatest
    // 32-bit integer instead of overflowing.
    const Case cases[] = {
        { 44100.0f, 441 },
        { 48000.0f, 480 },
        { 96000.0f, 960 },
        { 22050.0f, 221 },
        { 0.0f, 1 },
        { -48000.0f, 1 },
        { std::numeric_limits<float>::quiet_NaN(), 1 },
        { std::numeric_limits<float>::infinity(), 1 },
        { std::numeric_limits<float>::max(), std::numeric_limits<std::int32_t>::max() },
    };
    for (const auto& c : cases)
    {
        auto w = makeWrapper<3> (numerator, denominator, c.rate);
        EXPECT_EQ (w->getCrossfadeLength(), c.length) << c.rate;
        // The rate is stored as given even when it is unusable. A NaN cannot equal itself, so that
        // case is let through by the second condition.
        EXPECT_TRUE (w->getSampleRate() == c.rate || std::isnan (c.rate));
    }
}

TEST (VantorLibFilterFactorizer, ConstructionWithoutPolesUsesTheGainSection)
{
    // {2, 0, ...} over {4, 0, ...}, and the improper {2, 5, 0, ...} over {4, 0, ...}: the s term is dropped.
    for (const auto& numerator : { std::vector<double>{ 2 }, std::vector<double>{ 2, 5 } })
    {
        auto w = makeWrapper<4> (numerator, { 4 });
        // A count of 0 does not mean an empty entry 0: the gain section stands there, so the
        // wrapper still has something to apply to the signal.
        EXPECT_EQ (w->getActiveCount(), 0);
        EXPECT_EQ (w->getActiveSection (0), &Access::gainSection (*w));
        // The gain is the ratio of the constant terms, 2 / 4.
        EXPECT_EQ (Access::gainSection (*w).digitalNumerator[0], 0.5);
        for (int k = 1; k < 8; ++k)
            EXPECT_EQ (Access::cascades (*w)[k], nullptr);
        EXPECT_EQ (Access::fadingCount (*w), 0);
    }
}

TEST (VantorLibFilterFactorizer, ConstructionWithFullDegreesRecordsTheInitialPairing)
{
    // Zeros -1 +- 2i, -3, -8; poles -3 +- 4i, -6, -10: sorted, the table is {0, 1, 2, 3} and the cascade is one
    // second-order and two first-order sections.
    auto w = makeWrapper<4> (fromRoots ({ { -1, 2 }, { -1, -2 }, -8.0, -3.0 }, 2.0),
                             fromRoots ({ -10.0, { -3, 4 }, -6.0, { -3, -4 } }));
    // The roots were passed in mixed order, so this regular table also shows that sorting ran
    // before pairing. The two complex zeros meet the pole pair, and -3 and -8 take -6 and -10.
    EXPECT_EQ (std::vector<std::int32_t> (w->getRootAssociation(), w->getRootAssociation() + 4),
               (std::vector<std::int32_t>{ 0, 1, 2, 3 }));
    const auto& m = Access::rootMagnitudes (*w);
    // The pole pair -3 +- 4i has magnitude 5, which puts it before 6 and 10.
    const double expected[] = { std::sqrt (5.0), std::sqrt (5.0), 3, 8, 5, 5, 6, 10 };
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR (m[k], expected[k], 1e-12 * expected[k]) << k;
    ASSERT_EQ (w->getActiveCount(), 3);
    EXPECT_EQ (w->getActiveSection (0)->order, 2);
    EXPECT_EQ (w->getActiveSection (1)->order, 1);
    EXPECT_EQ (w->getActiveSection (2)->order, 1);
    // With sections installed the gain section is not used and keeps its neutral gain.
    EXPECT_EQ (Access::gainSection (*w).digitalNumerator[0], 1.0);

    // The kind-matched rule gives the same table here.
    auto ec = makeWrapper<4> (fromRoots ({ { -1, 2 }, { -1, -2 }, -8.0, -3.0 }, 2.0),
                              fromRoots ({ -10.0, { -3, 4 }, -6.0, { -3, -4 } }), 48000.0f,
                              { .association = Wrapper<4>::RootsAssociationPolicy::KindMatchedAssociation });
    EXPECT_EQ (std::vector<std::int32_t> (ec->getRootAssociation(), ec->getRootAssociation() + 4),
               (std::vector<std::int32_t>{ 0, 1, 2, 3 }));
}

TEST (VantorLibFilterFactorizer, UnsoundFactorizationsInstallNoSection)
{
    const auto stable = fromRoots ({ -100.0, -300.0, { -50, 500 }, { -50, -500 } });
    struct Case
    {
        const char* name;
        std::vector<double> numerator, denominator;
        float rate;
        double gain; // of the gain section
    };
    // The gain is the ratio of the constant terms where that is finite and 0 otherwise: 3 / 2 =
    // 1.5 for the first case, 5 / 0 and NaN become 0. A NaN or infinity in a higher coefficient
    // prevents the factorization but leaves 5 / 1 usable.
    const std::vector<Case> cases = {
        { "numerator of higher degree", { 3, 1, 1, 1 }, { 2, 1 }, 48000.0f, 1.5 },
        { "pole at zero", { 5 }, fromRoots ({ 0.0, -1.0, -2.0 }), 48000.0f, 0.0 },
        { "NaN in the denominator", { 5 }, { 1, notANumber, 1 }, 48000.0f, 5.0 },
        { "infinite leading coefficient", { 5 }, { 1, 2, infinity }, 48000.0f, 5.0 },
        { "NaN constant term", { notANumber, 1 }, stable, 48000.0f, 0.0 },
        { "all-zero denominator", { 5 }, { 0, 0, 0, 0, 0 }, 48000.0f, 0.0 },
        { "nothing at all", {}, {}, 48000.0f, 0.0 },
        { "rate not a number", { 5 }, stable, std::numeric_limits<float>::quiet_NaN(), 5.0 / stable[0] },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto w = makeWrapper<4> (c.numerator, c.denominator, c.rate);
        EXPECT_EQ (w->getActiveCount(), 0);
        EXPECT_EQ (w->getActiveSection (0), &Access::gainSection (*w));
        EXPECT_EQ (Access::gainSection (*w).digitalNumerator[0], c.gain);
        // A refused factorization leaves no trace: tables stay at -1 and magnitudes at 0, so a
        // later reader cannot mistake half-finished results for a pairing.
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (w->getRootAssociation()[k], -1);
            EXPECT_EQ (Access::previousRootAssociation (*w)[k], -1);
        }
        for (const double m : Access::rootMagnitudes (*w))
            EXPECT_EQ (m, 0.0);
        for (int k = 1; k < 8; ++k)
            EXPECT_EQ (Access::cascades (*w)[k], nullptr);
    }
}

TEST (VantorLibFilterFactorizer, AwkwardButSoundFunctionsGiveFiniteCascades)
{
    struct Case
    {
        const char* name;
        std::vector<double> numerator, denominator;
        int sections; // -1: whatever the root finder makes of it
    };
    // The second case has degree 2 despite its five coefficients, so it needs two sections.
    // Rounding can split a repeated root into nearby real roots or complex pairs, so the number of
    // sections is left open for the last two cases.
    const std::vector<Case> cases = {
        { "all-zero numerator: a silent cascade", { 0, 0, 0 }, fromRoots ({ -100.0, -300.0, -900.0 }), 3 },
        { "zero leading coefficients", { 1, 0.5 }, { 2, 3, 1, 0, 0 }, 2 },
        { "repeated real roots", fromRoots ({ -3.0, -3.0, -3.0 }), fromRoots ({ -500.0, -500.0, -500.0, -500.0 }), -1 },
        { "repeated complex roots", fromRoots ({ { -5, 9 }, { -5, -9 }, { -5, 9 }, { -5, -9 } }),
          fromRoots ({ { -50, 90 }, { -50, -90 }, { -50, 90 }, { -50, -90 } }), -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto w = makeWrapper<4> (c.numerator, c.denominator);
        if (c.sections >= 0)
        {
            EXPECT_EQ (w->getActiveCount(), c.sections);
        }
        // Without sections, entry 0 still holds the gain section, so one entry is checked instead
        // of none.
        const int entries = w->getActiveCount() == 0 ? 1 : w->getActiveCount();
        for (int k = 0; k < entries; ++k)
        {
            const Section* s = w->getActiveSection (k);
            for (int i = 0; i <= s->order; ++i)
                EXPECT_TRUE (std::isfinite (s->digitalNumerator[i]) && std::isfinite (s->digitalDenominator[i]));
        }
    }
    // The silent cascade: every section's numerator is zero.
    auto silent = makeWrapper<4> ({ 0 }, fromRoots ({ -100.0, -300.0, -900.0 }));
    // Exact zero is expected, since scaling a zero numerator leaves nothing to round. The first
    // case above already requires three sections for this function, so the loop is not empty.
    for (int k = 0; k < silent->getActiveCount(); ++k)
        for (int i = 0; i <= silent->getActiveSection (k)->order; ++i)
            EXPECT_EQ (silent->getActiveSection (k)->digitalNumerator[i], 0.0);
}

} // namespace FilterFactorizerWrapperTestFile
