/*
 * Checks how six knobs and a speaker network become the tenth-order coefficients of a power amp
 * filter with two output taps. mapKnobs turns the knobs into a symbol table and a trim, the tap's
 * evaluation turns the symbols into analog polynomials, the trim scales the numerator, and a
 * transform gives the digital arrays. A knob set with its update flag or a call of
 * onParameterValueChange after writing the load starts that chain, while a new sample rate needs
 * only the transform. Most tests copy the arrays, make one change and compare bit for bit.
 */
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirPowerAmpReactive.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirPowerAmpTaps.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace BrannochReravuZoduzirirPowerAmpReactiveTestFile
{

namespace
{
using namespace VantorLib;
using Reactive = BrannochReravuZoduzirirPowerAmpReactive;
using Tap = Reactive::OutputTap;
namespace Sym = BrannochReravuZoduzirirPowerAmpTaps;

// NaN fails ordinary comparisons, so where it lands depends on how each limit is written. The
// tables below expect the upper limit for Master and Sharp, the lowest Rumble resistance, the last
// SharpCap value, and Master 1 for Master Select.
constexpr float nanKnob = std::numeric_limits<float>::quiet_NaN();
constexpr float infKnob = std::numeric_limits<float>::infinity();

// Eleven denominator coefficients, k = 0 to 10, then eleven numerator ones. A copy is needed
// because the getters point at the filter's own arrays, which a later update may rewrite.
std::vector<double> analog (const Reactive& f)
{
    std::vector<double> all (f.getAnalogDenominator(), f.getAnalogDenominator() + 11);
    all.insert (all.end(), f.getAnalogNumerator(), f.getAnalogNumerator() + 11);
    return all;
}

std::vector<double> digital (const Reactive& f)
{
    std::vector<double> all (f.getDigitalDenominator(), f.getDigitalDenominator() + 11);
    all.insert (all.end(), f.getDigitalNumerator(), f.getDigitalNumerator() + 11);
    return all;
}

// Stricter than comparing numbers: 0.0 and -0.0 count as different, while two NaNs with the same
// bits count as equal.
bool sameBits (const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
}

Reactive::Mapping mapped (std::initializer_list<std::pair<int, float>> changes)
{
    float knobs[6] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    for (const auto& [index, value] : changes)
        knobs[index] = value;
    return Reactive::mapKnobs (knobs, BrannochReravuZoduzirirLoad::reactiveDefault, 1.0);
}

std::complex<double> response (const Reactive& f, double hz)
{
    const std::complex<double> s (0.0, 2.0 * M_PI * hz);
    std::complex<double> num = 0.0, den = 0.0;
    // Horner's scheme from the highest power down. It avoids forming s to the tenth power, which
    // is near 1e48 at 10 kHz.
    for (int k = 10; k >= 0; --k)
    {
        num = num * s + f.getAnalogNumerator()[k];
        den = den * s + f.getAnalogDenominator()[k];
    }
    return num / den;
}

void installLoad (Reactive& f, const SpeakerReactiveLoad& load)
{
    // The load is a plain field, so storing it recomputes nothing by itself. The call has to come
    // second, or the coefficients would still be those of the old load.
    f.speakerLoad = load;
    f.onParameterValueChange();
}

//======================================================================================================================
// The knob mapping, symbol by symbol, with the values single-precision arithmetic gives.

TEST (BrannochReravuZoduzirirPowerAmpReactive, MasterTaperAndLimits)
{
    struct Case
    {
        float knob;
        float m;
    };
    // The taper is two straight lines that meet at knob 0.5, limited to 0.005 and 0.995. Knob 0.25
    // gives 0.2 * 0.25 = 0.05, and knob 0.75 gives 0.1 + 1.8 * 0.25 = 0.55. The upper limit is
    // reached at about 0.99722, since 0.1 + 1.8 * 0.49722 = 0.995, and the entries on either side
    // of it differ only in the last float digits.
    const Case cases[] = {
        { 0.0f, 0.005f },        { -1.0f, 0.005f },    { 0.0249999f, 0.005f }, { 0.25f, 0.05f },
        { 0.5f, 0.1f },          { 0.75f, 0.55f },     { 0.9f, 0.81999993f },  { 0.99722218513f, 0.99499994f },
        { 0.99722224f, 0.995f }, { 1.0f, 0.995f },     { 7.0f, 0.995f },       { nanKnob, 0.995f },
        { infKnob, 0.995f },     { -infKnob, 0.005f },
    };
    for (const Case& c : cases)
    {
        // Master 1 in force (select 0) and Master 2 in force (select 1).
        for (const auto& [select, knob] : { std::pair{ 0.0f, 1 }, std::pair{ 1.0f, 2 } })
        {
            // The other master stays at 0.5, which would give 0.1, so reading the wrong knob shows
            // in the rows that expect another value.
            const Reactive::Mapping mapping = mapped ({ { 0, select }, { knob, c.knob } });
            EXPECT_EQ (mapping.master, c.m) << "knob " << c.knob << " select " << select;
            EXPECT_EQ (mapping.symbols[Sym::Rml], static_cast<double> (c.m) * 1e6);
            // The two legs split a total of 1e6. m is widened to double before the arithmetic, so
            // the expected values carry the float's rounding and can be compared exactly.
            EXPECT_EQ (mapping.symbols[Sym::Rmu], (1.0 - static_cast<double> (c.m)) * 1e6);
        }
    }
    // 0.025 already gives a value just above the lower limit.
    EXPECT_GT (mapped ({ { 0, 0.0f }, { 1, 0.025f } }).master, 0.005f);
    // The defaults: m = 0.1f, so the legs are not round.
    const Reactive::Mapping defaults = mapped ({});
    // 0.1f is about 0.10000000149, which times 1e6 gives 100000.0015; the other leg gets the rest.
    EXPECT_NEAR (defaults.symbols[Sym::Rml], 100000.0015, 5e-5);
    EXPECT_NEAR (defaults.symbols[Sym::Rmu], 899999.9985, 5e-5);
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, MasterSelect)
{
    // Selection is a threshold that includes 0.5 itself. NaN does not compare as greater or equal,
    // so it takes Master 1.
    const struct
    {
        float select;
        bool master2;
    } cases[] = { { 0.5f, true }, { 1.0f, true }, { 0.4999999f, false }, { 0.0f, false }, { nanKnob, false } };
    for (const auto& c : cases)
    {
        // Master 1 at 0 (m 0.005), Master 2 at 1 (m 0.995).
        const Reactive::Mapping mapping = mapped ({ { 0, c.select }, { 1, 0.0f }, { 2, 1.0f } });
        EXPECT_EQ (mapping.master, c.master2 ? 0.995f : 0.005f) << c.select;
    }
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, SharpRumbleAndTrim)
{
    // s is the knob limited to 0.005 and 0.995, and Rsh is (1 - s) * 5000, so 0.5 gives 2500 and
    // 1.0 gives about 25. The trim stays 1 up to 0.9 and is 1.9 - s above it: the upper limit
    // gives 0.905. The long decimals come from doing this in double on the float s.
    const struct
    {
        float knob;
        float s;
        double rsh, trim;
    } sharp[] = {
        { 0.5f, 0.5f, 2500.0, 1.0 },
        { 0.9f, 0.9f, (1.0 - static_cast<double> (0.9f)) * 5000.0, 1.0 },
        { 0.95f, 0.95f, (1.0 - static_cast<double> (0.95f)) * 5000.0, 0.950000011920929 },
        { 1.0f, 0.995f, 24.99997615814209, 0.9049999952316284 },
        { nanKnob, 0.995f, 24.99997615814209, 0.9049999952316284 },
        { -3.0f, 0.005f, (1.0 - static_cast<double> (0.005f)) * 5000.0, 1.0 },
    };
    for (const auto& c : sharp)
    {
        const Reactive::Mapping mapping = mapped ({ { 3, c.knob } });
        EXPECT_EQ (mapping.sharp, c.s) << c.knob;
        EXPECT_DOUBLE_EQ (mapping.symbols[Sym::Rsh], c.rsh) << c.knob;
        EXPECT_NEAR (mapping.trim, c.trim, 1e-15) << c.knob;
    }
    // Rru is (1 - r) * 1000 with the knob r limited to 0.1 and 0.9, so the ends of the travel give
    // 900 and 100 rather than 1000 and 0.
    const struct
    {
        float knob;
        double rru;
    } rumble[] = { { 0.0f, 900.0 }, { -1.0f, 900.0 }, { 0.5f, 500.0 }, { 1.0f, 100.0 }, { nanKnob, 100.0 } };
    for (const auto& c : rumble)
        EXPECT_NEAR (mapped ({ { 4, c.knob } }).symbols[Sym::Rru], c.rru, 1e-4) << c.knob;
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, SharpCapPositions)
{
    // The values fit three times the knob, cut toward zero: 0 selects 1e-8, 1 selects 1e-12 and
    // other results 2.2e-8. So -0.2 (-0.6, cut to 0) still gives the first position, while -0.4
    // (-1.2, cut to -1) gives the last. Infinite, NaN and huge knobs must end at the last value
    // too.
    const struct
    {
        float knob;
        double csh;
    } cases[] = {
        { 0.0f, 1e-8 },      { 0.3333333f, 1e-8 },  { -0.2f, 1e-8 },         { 1.0f / 3.0f, 1e-12 },
        { 0.5f, 1e-12 },     { 0.6666666f, 1e-12 }, { 2.0f / 3.0f, 2.2e-8 }, { 1.0f, 2.2e-8 },
        { 1.2f, 2.2e-8 },    { 1.5f, 2.2e-8 },      { -0.4f, 2.2e-8 },       { nanKnob, 2.2e-8 },
        { infKnob, 2.2e-8 }, { -infKnob, 2.2e-8 },  { 3e9f, 2.2e-8 },        { -3e9f, 2.2e-8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mapped ({ { 5, c.knob } }).symbols[Sym::Csh], c.csh) << c.knob;
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, NetworkValuesByPosition)
{
    SpeakerReactiveLoad load{};
    // Each position gets its own number, so an exchanged pair would be seen. Value i + 1 must
    // reach symbol X0 + i, and X10 comes from the load factor argument, here 7.
    for (int i = 0; i < SpeakerReactiveLoad::numValues; ++i)
        load.values[i] = 100.0 + i;
    const float knobs[6] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    const Reactive::Mapping mapping = Reactive::mapKnobs (knobs, load, 7.0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (mapping.symbols[Sym::X0 + i], 101.0 + i);
    EXPECT_EQ (mapping.symbols[Sym::X10], 7.0);

    const Reactive filter (48000.0f, Tap::beforePushPull);
    const double expected[11] = {
        32.0, 0.9425, 63.685, 8.84, 3.75, 14382.0, 0.0105, 0.00044, 0.0004875, 0.00275, 0.003
    };
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (filter.speakerLoad.values[i], expected[i]) << i;
    EXPECT_EQ (filter.loadFactor, 1.0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (filter.getParameter (i), 0.5f);
}

//======================================================================================================================
// The pipeline.

TEST (BrannochReravuZoduzirirPowerAmpReactive, DefaultCoefficients)
{
    // The constructor's record at the default knobs, and the amplifier's near-resistive record.
    const struct
    {
        // Only the constant and the highest coefficient of each polynomial are compared. Their
        // sizes run from about 1e-40 to 1e49, so the tolerances below are relative to the expected
        // value.
        Tap::Value tap;
        bool inUse;
        double den0, den10, num0, num10;
    } cases[] = {
        { Tap::beforePushPull, false, 9.00354028294e44, 326.664244757, 6.98363971297e44, 4.38969147549 },
        { Tap::afterPushPull, false, 1.56114185094e49, 3.95073066181e6, 3.7100424544e48, 1.78154583078e7 },
        { Tap::beforePushPull, true, 1.30430169814e33, 6.58228866708e-39, 3.7311507594e32, 8.27950579467e-41 },
        { Tap::afterPushPull, true, 8.34077855363e36, 7.45157093392e-35, 7.45824809539e36, 6.66541746646e-35 },
    };
    for (const auto& c : cases)
    {
        Reactive f (176400.0f, c.tap);
        if (c.inUse)
            installLoad (f, BrannochReravuZoduzirirLoad::nearResistive);
        EXPECT_NEAR (f.getAnalogDenominator()[0], c.den0, 6e-12 * c.den0);
        EXPECT_NEAR (f.getAnalogDenominator()[10], c.den10, 6e-12 * c.den10);
        EXPECT_NEAR (f.getAnalogNumerator()[0], c.num0, 6e-11 * c.num0);
        EXPECT_NEAR (f.getAnalogNumerator()[10], c.num10, 6e-12 * c.num10);
        EXPECT_NEAR (f.getDigitalDenominator()[0], 1.0, 1e-15);
    }
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, SymbolNeutralChangesAreBitIdentical)
{
    struct Move
    {
        int index;
        float from, to;
        float select; // Master Select during the move
    };
    const Move moves[] = {
        { 1, 0.5f, 0.9f, 0.5f },                              // Master 1 while Master 2 is in force
        { 2, 0.5f, 0.1f, 0.0f },                              // Master 2 while Master 1 is in force
        { 0, 0.5f, 1.0f, 0.5f },                              // Master Select on the same side of 0.5
        { 0, 0.0f, 0.4f, 0.0f },   { 3, 1.0f, 0.995f, 0.5f }, // Sharp above its upper limit
        { 3, 0.0f, 0.005f, 0.5f }, { 4, 0.9f, 1.0f, 0.5f },   // Rumble beyond its limits
        { 4, 0.1f, -2.0f, 0.5f },  { 5, 0.34f, 0.6f, 0.5f },  // SharpCap within one position
        { 5, 0.7f, 1.0f, 0.5f },   { 3, 0.3f, 0.3f, 0.5f },   // a repeated value
    };
    for (const Tap::Value tap : { Tap::beforePushPull, Tap::afterPushPull })
    {
        for (const Move& move : moves)
        {
            Reactive f (44100.0f, tap);
            f.setParameter (0, move.select, true);
            // Set after Master Select, so in the rows that move knob 0 itself this starting value
            // replaces the select column. The copy is taken once the start position is in force.
            f.setParameter (move.index, move.from, true);
            const std::vector<double> before = analog (f);
            f.setParameter (move.index, move.to, true);
            EXPECT_TRUE (sameBits (before, analog (f))) << "tap " << tap << " knob " << move.index << " " << move.to;
        }
    }
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, RepeatableAcrossInstancesRatesAndUnusedLoadValue)
{
    for (const Tap::Value tap : { Tap::beforePushPull, Tap::afterPushPull })
    {
        Reactive a (44100.0f, tap), b (44100.0f, tap);
        for (Reactive* f : { &a, &b })
        {
            f->setParameter (3, 0.93f, true);
            f->setParameter (5, 0.9f, true);
        }
        EXPECT_TRUE (sameBits (analog (a), analog (b)));
        EXPECT_TRUE (sameBits (digital (a), digital (b)));

        // A rate change transforms again and leaves the analog arrays alone.
        const std::vector<double> analogBefore = analog (a);
        const std::vector<double> digitalBefore = digital (a);
        a.setSampleRate (192000.0f);
        EXPECT_TRUE (sameBits (analogBefore, analog (a)));
        EXPECT_FALSE (sameBits (digitalBefore, digital (a)));
        // Coming back to the first rate must restore the same bits, so the transform may not build
        // on the previous digital arrays.
        a.setSampleRate (44100.0f);
        EXPECT_TRUE (sameBits (digitalBefore, digital (a)));

        // Load value 0 belongs to no element.
        a.speakerLoad.values[BrannochReravuZoduzirirLoad::unused] = 12345.0;
        a.onParameterValueChange();
        EXPECT_TRUE (sameBits (analogBefore, analog (a)));
    }
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, TransconductanceAndSourceResistance)
{
    Reactive tap0 (44100.0f, Tap::beforePushPull), tap2 (44100.0f, Tap::afterPushPull);
    const std::vector<double> num0 (tap0.getAnalogNumerator(), tap0.getAnalogNumerator() + 11);
    const std::vector<double> den2 (tap2.getAnalogDenominator(), tap2.getAnalogDenominator() + 11);
    const double hz[] = { 20.0, 150.0, 1000.0, 10000.0 };
    std::complex<double> before[2][4];
    for (int i = 0; i < 4; ++i)
    {
        before[0][i] = response (tap0, hz[i]);
        before[1][i] = response (tap2, hz[i]);
    }
    for (Reactive* f : { &tap0, &tap2 })
    {
        f->speakerLoad.values[BrannochReravuZoduzirirLoad::transconductance] = 0.021;
        f->onParameterValueChange();
    }
    EXPECT_TRUE (sameBits (num0, std::vector<double> (tap0.getAnalogNumerator(), tap0.getAnalogNumerator() + 11)));
    EXPECT_TRUE (sameBits (den2, std::vector<double> (tap2.getAnalogDenominator(), tap2.getAnalogDenominator() + 11)));

    for (Reactive* f : { &tap0, &tap2 })
    {
        // Put back to the default 0.0105 before the load factor is doubled, so that the ratios
        // below show the source resistance alone.
        f->speakerLoad.values[BrannochReravuZoduzirirLoad::transconductance] = 0.0105;
        f->loadFactor = 2.0;
        f->onParameterValueChange();
    }
    // Doubling the source resistance moves both taps by about 2e-6 (tap 0 through W_D = 1e6 + 2 X10), never more
    // than that figure rounded to one digit.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_LT (std::abs (response (tap0, hz[i]) / before[0][i] - 1.0), 2.5e-6) << hz[i];
        EXPECT_LT (std::abs (response (tap2, hz[i]) / before[1][i] - 1.0), 2.5e-6) << hz[i];
    }
}

// The two channel instances of an amp chain take a knob one after the other: the second filter of each tap reuses the
// first one's evaluation, with the very coefficients a fresh evaluation gives; other knobs or the other tap evaluate.
TEST (BrannochReravuZoduzirirPowerAmpReactive, ASecondFilterOfATapReusesTheEvaluation)
{
    Reactive left0 (44100.0f, Tap::beforePushPull), right0 (44100.0f, Tap::beforePushPull);
    Reactive left2 (44100.0f, Tap::afterPushPull), right2 (44100.0f, Tap::afterPushPull);
    // The third round returns to 0.2 and still expects two evaluations, so a tap's result is
    // reused only from its latest settings, not from an earlier round.
    for (float master : { 0.2f, 0.7f, 0.2f })
    {
        const int before = Reactive::getTapEvaluationsOnThisThread();
        // Tap 2 is evaluated between left0 and right0, so the taps must not push out each other's
        // result. Four updates then cost two evaluations, one for each tap.
        for (Reactive* f : { &left0, &left2, &right0, &right2 })
            f->setParameter (2, master, true); // "Master 2", the one "Master Select" 0.5 uses
        EXPECT_EQ (Reactive::getTapEvaluationsOnThisThread() - before, 2) << master;
        EXPECT_TRUE (sameBits (analog (left0), analog (right0)));
        EXPECT_TRUE (sameBits (analog (left2), analog (right2)));

        const Reactive::Mapping m = left0.currentMapping();
        double den[11], num[11];
        // Calls the evaluation directly, past the reuse, and then trims the finished numerator by
        // hand, the same two steps the filter has to take for equal bits.
        Sym::evaluateTap0 (m.symbols, den, num);
        for (double& x : num)
            x *= m.trim;
        EXPECT_TRUE (sameBits (analog (left0),
                               [&]
                               {
                                   std::vector<double> all (den, den + 11);
                                   all.insert (all.end(), num, num + 11);
                                   return all;
                               }()));
    }
    const int before = Reactive::getTapEvaluationsOnThisThread();
    // Rumble 0.3 raises Rru from 500 to 700, so the symbols differ from those of left0 and a new
    // evaluation is due.
    right0.setParameter (4, 0.3f, true);
    EXPECT_EQ (Reactive::getTapEvaluationsOnThisThread() - before, 1);
    EXPECT_FALSE (sameBits (analog (left0), analog (right0)));
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, StoreWithoutUpdate)
{
    Reactive f (44100.0f, Tap::beforePushPull);
    const std::vector<double> before = analog (f);
    f.setParameter (3, 1.0f, false);
    EXPECT_EQ (f.getParameter (3), 1.0f);
    EXPECT_TRUE (sameBits (before, analog (f)));

    // The next run, here a new load, uses it: Sharp 1 trims the numerator by 0.905.
    Reactive reference (44100.0f, Tap::beforePushPull);
    reference.setParameter (3, 1.0f, true);
    // Reinstalls the load the filter already has, only to start a run. That run reads the stored
    // Sharp value.
    installLoad (f, f.speakerLoad);
    EXPECT_TRUE (sameBits (analog (reference), analog (f)));
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, TrimScalesTheNumeratorOnly)
{
    for (const Tap::Value tap : { Tap::beforePushPull, Tap::afterPushPull })
    {
        Reactive f (44100.0f, tap);
        f.setParameter (3, 1.0f, true);
        // The same symbols, untrimmed, straight from the evaluation.
        double den[11], num[11];
        const Reactive::Mapping mapping = f.currentMapping();
        (tap == Tap::beforePushPull ? Sym::evaluateTap0 : Sym::evaluateTap2) (mapping.symbols, den, num);
        for (int k = 0; k <= 10; ++k)
        {
            EXPECT_EQ (f.getAnalogDenominator()[k], den[k]);
            // Exact equality holds because the trim is a single multiplication after the
            // evaluation. The factor is 1.9 minus the limited Sharp of 0.995.
            EXPECT_EQ (f.getAnalogNumerator()[k], num[k] * 0.9049999952316284);
        }
    }
}

// Writes its id into a log shared by the listeners, so the order of the calls can be read back.
// The log must outlive the listener.
class RecordingListener final : public Reactive::CoefficentsChangeListener
{
public:
    RecordingListener (std::vector<int>& log, int id) : log (log), id (id) {}

    void onCoefficientsChange (const BaseIIRFilter<double>* f, const double* aDen, const double* aNum,
                               const double* dDen, const double* dNum, int order) override
    {
        log.push_back (id);
        const auto* reactive = static_cast<const Reactive*> (f);
        ok = ok && aDen == reactive->getAnalogDenominator() && aNum == reactive->getAnalogNumerator() &&
             dDen == reactive->getDigitalDenominator() && dNum == reactive->getDigitalNumerator() && order == 10;
        lastFilter = f;
    }

    std::vector<int>& log;
    int id;
    bool ok = true;
    const BaseIIRFilter<double>* lastFilter = nullptr;
};

TEST (BrannochReravuZoduzirirPowerAmpReactive, ListenersAreToldInOrder)
{
    Reactive f (44100.0f, Tap::afterPushPull);
    std::vector<int> log;
    RecordingListener first (log, 1), second (log, 2);
    f.getCoefficientsChangeListeners().add (&first);
    f.getCoefficientsChangeListeners().add (&second);
    // Master 1 is not in force with Master Select at 0.5, so the coefficients keep their values,
    // yet the listeners are still told. The next line stores without an update and must stay
    // silent.
    f.setParameter (1, 0.3f, true);
    f.setParameter (2, 0.3f, false);
    installLoad (f, BrannochReravuZoduzirirLoad::nearResistive);
    f.setSampleRate (96000.0f);
    EXPECT_EQ (log, (std::vector<int>{ 1, 2, 1, 2, 1, 2 }));
    EXPECT_TRUE (first.ok && second.ok);
    EXPECT_EQ (first.lastFilter, &f);
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, RealtimeSafe)
{
    // Built before the scope opens, so that only knob, load and rate changes are counted, not
    // construction.
    Reactive tap0 (44100.0f, Tap::beforePushPull), tap2 (44100.0f, Tap::afterPushPull);
    tessivar::test::RealtimeScope scope;
    for (Reactive* f : { &tap0, &tap2 })
    {
        for (int i = 0; i < 6; ++i)
            f->setParameter (i, 0.1f * static_cast<float> (i), true);
        f->speakerLoad = BrannochReravuZoduzirirLoad::nearResistive;
        f->onParameterValueChange();
        f->setSampleRate (176400.0f);
    }
    const tessivar::test::RealtimeCounts counts = scope.counts();
    EXPECT_TRUE (counts.isClean()) << counts;
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, OutOfRangeKnobsGiveFiniteCoefficients)
{
    const float values[] = { nanKnob, infKnob, -infKnob, -1.0f, 2.0f, 1e30f };
    for (const Tap::Value tap : { Tap::beforePushPull, Tap::afterPushPull })
    {
        for (const float v : values)
        {
            // The knobs change one at a time with an update, so mixtures of default and extreme
            // knobs are evaluated on the way, though only the last state is examined.
            Reactive f (44100.0f, tap);
            for (int i = 0; i < 6; ++i)
                f.setParameter (i, v, true);
            for (const double c : analog (f))
                EXPECT_TRUE (std::isfinite (c)) << "tap " << tap << " knobs " << v;
            for (const double c : digital (f))
                EXPECT_TRUE (std::isfinite (c)) << "tap " << tap << " knobs " << v;
        }
    }
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, DegenerateNetworkValues)
{
    namespace Load = BrannochReravuZoduzirirLoad;
    // A zero block resistance puts a pole at s = 0; a zero plate resistance silences tap 2.
    for (const int position : { Load::block1Resistance, Load::block2Resistance, Load::block3Resistance })
    {
        // The constant denominator coefficient is the polynomial's value at s = 0, so a pole there
        // makes it exactly zero.
        Reactive f (44100.0f, Tap::beforePushPull);
        f.speakerLoad.values[position] = 0.0;
        f.onParameterValueChange();
        EXPECT_EQ (f.getAnalogDenominator()[0], 0.0) << position;
    }
    {
        Reactive f (44100.0f, Tap::afterPushPull);
        // The plate resistance has to be a factor of the whole numerator of tap 2, so zero clears
        // each of the eleven coefficients exactly.
        f.speakerLoad.values[Load::plateResistance] = 0.0;
        f.onParameterValueChange();
        for (int k = 0; k <= 10; ++k)
            EXPECT_EQ (f.getAnalogNumerator()[k], 0.0) << k;
    }
    // A NaN network value gives non-finite coefficients, which the transform refuses: the digital arrays stay.
    {
        Reactive f (44100.0f, Tap::beforePushPull);
        // Taken while the coefficients are still finite. After the NaN load the analog arrays are
        // spoiled, and the digital ones still describe the earlier network.
        const std::vector<double> before = digital (f);
        f.speakerLoad.values[Load::seriesResistance] = std::numeric_limits<double>::quiet_NaN();
        f.onParameterValueChange();
        EXPECT_TRUE (std::isnan (f.getAnalogDenominator()[0]));
        EXPECT_TRUE (sameBits (before, digital (f)));
    }
}

TEST (BrannochReravuZoduzirirPowerAmpReactive, BadRatesChangeNothingDigital)
{
    for (const float rate : { 0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        Reactive f (44100.0f, Tap::afterPushPull);
        const std::vector<double> analogBefore = analog (f);
        f.setSampleRate (rate);
        EXPECT_TRUE (sameBits (analogBefore, analog (f))) << rate;
        for (const double c : digital (f))
            EXPECT_TRUE (std::isfinite (c)) << rate;
    }
}

// The suite name ends in DeathTest, which makes googletest run it ahead of the other suites. The
// constructor dies in a child process, so the test program itself goes on.
TEST (BrannochReravuZoduzirirPowerAmpReactiveDeathTest, OnlyTheTwoTapsExist)
{
    EXPECT_DEATH (Reactive (44100.0f, static_cast<Tap::Value> (1)), "");
}

} // namespace

} // namespace BrannochReravuZoduzirirPowerAmpReactiveTestFile
