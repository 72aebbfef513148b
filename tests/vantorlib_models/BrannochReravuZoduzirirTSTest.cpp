// The BrannochReravuZoduzirir head's TS boost: the LED pair, construction, the four parameters, processing (the
// non-finite cases, resets, partitions), rate changes and the real-time rule. The per-sample processing against an
// independent port (scipy) is tests/probe/check_brannoch_boost.py.

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTS.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTSDiodeModels.h"

#include "AllocationCounter.h"
#include "SyntheticGuitarDI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace BrannochReravuZoduzirirTSTestFile
{

namespace
{
using namespace VantorLib;
using Boost = BrannochReravuZoduzirirTS;

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
constexpr double pi = 3.14159265358979323846;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_UNDEFINED__)
// Instrumented builds run much slower, so the long renders shrink to 2 s. At 176400 Hz the full 60
// s are 10584000 samples, and the test renders them twice for each setting.
constexpr double hotSeconds = 2.0;
constexpr double mixSeconds = 2.0;
#else
constexpr double hotSeconds = 60.0;
constexpr double mixSeconds = 10.0;
#endif

/** A boost that exposes its hooks and counts its mode callbacks. */
class TestBoost : public Boost
{
public:
    using Boost::onParameterValueChange;
    int aboutToChange = 0, changed = 0;

protected:
    void onProcessingModeAboutToChange (ProcessingMode::Value mode) override
    {
        ++aboutToChange;
        Boost::onProcessingModeAboutToChange (mode);
    }
    void onProcessingModeChange (ProcessingMode::Value mode) override
    {
        ++changed;
        Boost::onProcessingModeChange (mode);
    }
};

/** The LED pair, counting how often the solver evaluates it (one evaluation per Newton step); optionally not a
    number for inputs beyond a bound, to make a solution fail. */
class CountingLeds : public AntiparallelDiodesCurrentModel
{
public:
    // Mutable because the model's functions are const. Only the symmetric function counts, which
    // is enough while the stage solves with solveSymmetric.
    mutable long long evaluations = 0;
    // The default of infinity switches the bound off, since no magnitude is greater than infinity.
    double failAbove = infinity;

    const double* getParameters() const noexcept override { return leds().getParameters(); }
    void calculateSymmetricCurrentAndDerivatives (double vi, double vo, double& current, double& byVi,
                                                  double& byVo) const noexcept override
    {
        ++evaluations;
        leds().calculateSymmetricCurrentAndDerivatives (vi, vo, current, byVi, byVo);
        // Comes after the real evaluation, so the derivatives keep the LED pair's values and only
        // the current is spoiled. A NaN vi fails the comparison and passes through unchanged.
        if (std::abs (vi) > failAbove)
            current = notANumber;
    }
    void calculateAsymmetricCurrentAndDerivatives (double vi, double vo, double& current, double& byVi,
                                                   double& byVo) const noexcept override
    {
        leds().calculateAsymmetricCurrentAndDerivatives (vi, vo, current, byVi, byVo);
    }

private:
    static const ShockleyAntiparallelDiodesCurrentModel& leds()
    {
        return BrannochReravuZoduzirirTSDiodeModels::shockleyModelLed();
    }
};

std::vector<double> sine (double amplitude, double hz, double rate, int n)
{
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = amplitude * std::sin (2.0 * pi * hz * i / rate);
    return x;
}

std::vector<double> guitar (double rate, double seconds, std::uint64_t seed, double peak)
{
    tessivar::test::SyntheticGuitarDISettings settings;
    settings.sampleRate = rate;
    settings.seconds = seconds;
    settings.seed = seed;
    settings.peak = peak;
    return tessivar::test::syntheticGuitarDI (settings);
}

/** The boost over x in blocks of the given size (0: random sizes 1 .. 4096 from the seed). */
std::vector<double> render (Boost& boost, const std::vector<double>& x, int blockSize, unsigned seed = 1)
{
    std::vector<double> out (x.size());
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> sizes (1, 4096);
    size_t at = 0;
    while (at < x.size())
    {
        // The last block is cut to what remains. Random sizes come from a seeded generator, so a
        // partition can be repeated with the same seed.
        const int n = static_cast<int> (std::min<size_t> (
            blockSize > 0 ? static_cast<size_t> (blockSize) : static_cast<size_t> (sizes (rng)), x.size() - at));
        boost.processMono (const_cast<double*> (x.data() + at), out.data() + at, n);
        at += static_cast<size_t> (n);
    }
    return out;
}

void setAll (Boost& boost, float gain, float tone, float level)
{
    // The gain reaches the clipping stage only with the next block, while tone and level publish
    // new filter coefficients at once. Status is left as it is.
    boost.setParameterValue (Boost::gain, gain);
    boost.setParameterValue (Boost::tone, tone);
    boost.setParameterValue (Boost::level, level);
}

bool sameBits (const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
}

// Six values the stage carries from one sample to the next. The reset and failure tests expect
// them to be 0.0.
std::vector<double> stageStates (const DiodeClippingOpAmpStage& s)
{
    return { s.groundCapacitorVoltage,  s.previousInput,         s.previousOutput,
             s.previousFeedbackCurrent, s.previousGroundCurrent, s.outputBeforePrevious };
}

// Sixteen zero samples, in place: enough to make the boost take up pending parameter changes
// without feeding it a signal.
void processOneBlock (Boost& boost)
{
    std::vector<double> x (16, 0.0);
    boost.processMono (x.data(), x.data(), 16);
}

//======================================================================================================================

TEST (BrannochReravuZoduzirirTS, LedPairTableAndOneSharedObject)
{
    const auto& leds = BrannochReravuZoduzirirTSDiodeModels::shockleyModelLed();
    const double* p = leds.getParameters();
    EXPECT_EQ (p[0], 2.6562499999999995e-16);
    EXPECT_EQ (p[1], 16.099709607359866);
    EXPECT_EQ (p[2], 1.92e-07);
    const double* a = leds.getAsymmetric().getParameters();
    EXPECT_EQ (a[0], 2.6562499999999995e-16);
    EXPECT_EQ (a[1], 16.099709607359866);
    EXPECT_EQ (a[2], 1.92e-07);
    // The reverse k is half the forward one and the leakage conductance 1.5 times the third
    // parameter. The two products further down check that these relations hold exactly in double,
    // so the literals here are not merely close.
    EXPECT_EQ (leds.getAsymmetric().getReverseK(), 8.049854803679933);
    EXPECT_EQ (leds.getAsymmetric().getLeakageConductance(), 2.88e-07);
    EXPECT_EQ (16.099709607359866 * 0.5, 8.049854803679933);
    EXPECT_EQ (1.92e-07 * 1.5, 2.88e-07);

    Boost one, two;
    // Compares addresses, not values: separate boosts have to point at the same model object, so a
    // change made to that object would reach both.
    EXPECT_EQ (one.getClippingStage().diodeModel, &leds);
    EXPECT_EQ (two.getClippingStage().diodeModel, one.getClippingStage().diodeModel);
}

TEST (BrannochReravuZoduzirirTS, Construction)
{
    Boost boost;
    EXPECT_STREQ (boost.getName().toUTF8(), "Brannoch Purple Nightmare TS");
    EXPECT_STREQ (boost.getProgram().getName().toUTF8(), "Default");
    EXPECT_STREQ (boost.getPrototypeProgram().getName().toUTF8(), "Default");
    ASSERT_EQ (boost.getNumParameters(), 4);
    const char* names[] = { "Status", "Gain", "Tone", "Level" };
    const float values[] = { 1.0f, 0.0f, 0.5f, 0.5f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ (boost.getParameterName (i).toUTF8(), names[i]);
        EXPECT_EQ (boost.getParameterValue (i), values[i]);
        EXPECT_EQ (boost.getParameterRange (i).min, 0.0f);
        EXPECT_EQ (boost.getParameterRange (i).max, 1.0f);
    }
    EXPECT_EQ (boost.getProcessingMode(), AudioProcessor::ProcessingMode::Normal);
    EXPECT_EQ (boost.getSampleRate(), 44100.0f);

    const auto& s = boost.getClippingStage();
    EXPECT_EQ (s.solver, &DiodeClippingOpAmpStage::solveSymmetric);
    EXPECT_EQ (s.gainResistance, 47000.0);
    EXPECT_EQ (s.gainConductance, 1.0 / 47000.0);
    EXPECT_EQ (s.groundResistance, 4700.0);
    EXPECT_EQ (s.groundConductance, 1.0 / 4700.0);
    EXPECT_EQ (s.groundCapacitance, 1e-7);
    EXPECT_EQ (s.feedbackCapacitance, 5.6e-11);
    EXPECT_EQ (s.sampleRate, 44100.0);
    for (const double state : stageStates (s))
        EXPECT_EQ (state, 0.0);
    // The companion conductances are 2 * rate * C: 2 * 44100 * 1e-7 = 0.00882 and 2 * 44100 *
    // 5.6e-11 = 4.9392e-06. The ground leg is 1 / (1/4700 + 0.00882), about 110.708.
    EXPECT_NEAR (s.groundLegResistance, 110.70806048899985, 1e-14 * 110.70806048899985);
    EXPECT_EQ (s.groundCompanionConductance, 0.00882);
    EXPECT_EQ (s.companionConductances[0], 4.9392e-06);
    EXPECT_EQ (s.companionConductances[1], 0.00882);

    // The level filter's directly written arrays equal its formula bit for bit.
    auto& level = *static_cast<BrannochReravuZoduzirirTSLevelFilter*> (boost.getLevelFilter().getFilter());
    const std::vector<double> written (level.getAnalogDenominator(), level.getAnalogDenominator() + 4);
    EXPECT_EQ (written, std::vector<double> ({ 1.0, 2.1520002099999997, 1.25570124122, 0.10365357172101 }));
    EXPECT_EQ (level.getAnalogNumerator()[3], 0.0500000055);
    const std::vector<double> digital (level.getDigitalNumerator(), level.getDigitalNumerator() + 4);
    // Runs the formula on the untouched default knob. The arrays are copied beforehand, since this
    // call writes them again and a comparison through the pointers would compare them with
    // themselves.
    level.onParameterValueChange();
    EXPECT_TRUE (
        sameBits (written, std::vector<double> (level.getAnalogDenominator(), level.getAnalogDenominator() + 4)));
    EXPECT_EQ (level.getAnalogNumerator()[3], 0.0500000055);
    EXPECT_TRUE (
        sameBits (digital, std::vector<double> (level.getDigitalNumerator(), level.getDigitalNumerator() + 4)));

    const auto& c = boost.getSoftClipper();
    // The object is compared as 16 doubles in a row, so the test also fixes the order of its
    // fields and allows no padding. Several values follow from the knee 0.95 and the scale 6.25:
    // 0.95 squared is 0.9025, 1 - 2 * 0.95 is -0.9 with rounding, 1 / 6.25 is 0.16 and 0.95 * 6.25
    // is 5.9375.
    const double clipper[16] = {
        0.95, 0.95,  0.0,    1.0,     6.25, -6.25, 0.9025, -0.8999999999999999, 0.9025, -0.8999999999999999,
        0.16, -0.16, 5.9375, -5.9375, 1.0,  1.0
    };
    EXPECT_EQ (std::memcmp (&c, clipper, sizeof clipper), 0);

    EXPECT_FALSE (boost.getToneFilter().hasPendingCoefficients());
    EXPECT_FALSE (boost.getLevelFilter().hasPendingCoefficients());
    // The crossfade lasts a hundredth of a second, 44100 / 100 = 441 samples, and follows the rate
    // in the RateChange test.
    EXPECT_EQ (boost.getToneFilter().getCrossfadeLength(), 441);
}

TEST (BrannochReravuZoduzirirTS, GainSetsTheStageAfterTheNextBlock)
{
    struct Case
    {
        float gain;
        double r, c1, c2;
    };
    // The resistance is 47000 plus a tapered share of 1e6, which is a tenth at half travel. The
    // capacitances move in straight lines: at 0.5 they are 1e-7 - 1e-8 = 9e-8 and 5.6e-11 +
    // 3.5e-11 = 9.1e-11.
    for (const Case c : { Case{ 0.0f, 47000.0, 1e-7, 5.6e-11 }, Case{ 0.5f, 147000.0, 9e-8, 9.1e-11 },
                          Case{ 1.0f, 1047000.0, 8e-8, 1.26e-10 } })
    {
        Boost boost;
        boost.setSampleRate (96000.0f);
        boost.setParameterValue (Boost::gain, c.gain);
        // At gain 0 the old and new resistance are both 47000, so only the other cases can show
        // that the change waits for a block.
        if (c.gain != 0.0f)
        {
            EXPECT_EQ (boost.getClippingStage().gainResistance, 47000.0) << "applied before the block";
        }
        processOneBlock (boost);
        const auto& s = boost.getClippingStage();
        EXPECT_NEAR (s.gainResistance, c.r, c.gain == 0.5f ? 0.01 : 1e-9) << c.gain;
        EXPECT_EQ (s.gainConductance, 1.0 / s.gainResistance);
        EXPECT_NEAR (s.groundCapacitance, c.c1, 1e-22);
        EXPECT_NEAR (s.feedbackCapacitance, c.c2, 1e-24);
        // The derived conductances have to follow from the new capacitances and the rate set
        // earlier, so a stage that updated the parts but not these would fail. At gain 0 the value
        // is 2 * 96000 * 1e-7 = 0.0192.
        EXPECT_EQ (s.groundCompanionConductance, 2.0 * 96000.0 * s.groundCapacitance);
        EXPECT_EQ (s.groundLegResistance, 1.0 / (1.0 / 4700.0 + 2.0 * 96000.0 * s.groundCapacitance));
        EXPECT_EQ (s.companionConductances[0], 2.0 * 96000.0 * s.feedbackCapacitance);
    }
}

TEST (BrannochReravuZoduzirirTS, StatusAndIndicesOutsideTheRange)
{
    TestBoost boost;
    boost.setParameterValue (Boost::status, 0.4999f);
    EXPECT_EQ (boost.getProcessingMode(), AudioProcessor::ProcessingMode::Bypass);
    EXPECT_EQ (boost.changed, 1);
    EXPECT_EQ (boost.aboutToChange, 1);
    // Still below 0.5, so the mode stays Bypass and no callback comes. Only crossing the
    // threshold, which counts 0.5 as on, calls the hooks.
    boost.setParameterValue (Boost::status, 0.2f);
    EXPECT_EQ (boost.changed, 1);
    boost.setParameterValue (Boost::status, 0.5f);
    EXPECT_EQ (boost.getProcessingMode(), AudioProcessor::ProcessingMode::Normal);
    EXPECT_EQ (boost.changed, 2);
    boost.setParameterValue (Boost::status, 1.0f);
    EXPECT_EQ (boost.changed, 2);

    const double r = boost.getClippingStage().gainResistance;
    for (const int index : { 4, -1 })
    {
        // 4 is one past the last parameter and -1 lies before the first. The hook is called
        // directly, and a block follows because a gain change would otherwise stay hidden.
        boost.onParameterValueChange (index, 0.9f);
        processOneBlock (boost);
        EXPECT_EQ (boost.getClippingStage().gainResistance, r);
        EXPECT_FALSE (boost.getToneFilter().hasPendingCoefficients());
        EXPECT_FALSE (boost.getLevelFilter().hasPendingCoefficients());
        EXPECT_EQ (boost.getProcessingMode(), AudioProcessor::ProcessingMode::Normal);
    }
}

TEST (BrannochReravuZoduzirirTS, ToneAndLevelShapes)
{
    using Tone = BrannochReravuZoduzirirTSToneFilter;
    // The taper is an S through 0, 0.5 and 1, with slope 1/6 at the ends and 6 in the middle,
    // measured here by differences over small steps. Out-of-range knobs are limited and NaN counts
    // as 1.
    EXPECT_EQ (Tone::taper (0.0f), 0.0f);
    EXPECT_EQ (Tone::taper (1.0f), 1.0f);
    EXPECT_EQ (Tone::taper (0.5f), 0.5f);
    const float h = 1e-4f;
    EXPECT_NEAR ((Tone::taper (h) - Tone::taper (0.0f)) / h, 1.0 / 6.0, 1e-3);
    EXPECT_NEAR ((Tone::taper (1.0f) - Tone::taper (1.0f - h)) / h, 1.0 / 6.0, 1e-3);
    EXPECT_NEAR ((Tone::taper (0.5f + h) - Tone::taper (0.5f - h)) / (2 * h), 6.0, 0.01);
    EXPECT_EQ (Tone::taper (std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ (Tone::taper (-2.0f), 0.0f);
    EXPECT_EQ (Tone::taper (3.0f), 1.0f);

    for (const float x : { 0.0f, 0.5f, 1.0f, 0.3f })
    {
        Tone tone (44100.0f);
        tone.setParameter (0, x, true);
        // The ratio of the constant terms is the gain at zero frequency, about 0.909, and must not
        // depend on the knob. A zero cubic numerator term makes the response fall toward zero at
        // high frequencies.
        EXPECT_NEAR (tone.getAnalogNumerator()[0] / tone.getAnalogDenominator()[0], 10000.01 / 11000.01, 1e-15) << x;
        EXPECT_EQ (tone.getAnalogNumerator()[3], 0.0);
    }

    struct LevelCase
    {
        float knob;
        // Half a unit in the last digit given for passBand, for example 5e-6 for 0.48238, so the
        // tolerance is exactly the rounding of the literal.
        double passBand, halfDigit;
    };
    for (const LevelCase c :
         { LevelCase{ 0.0f, 0.0049431, 5e-8 }, LevelCase{ 0.5f, 0.48238, 5e-6 }, LevelCase{ 1.0f, 0.98271, 5e-6 } })
    {
        BrannochReravuZoduzirirTSLevelFilter level (44100.0f);
        level.setParameter (0, c.knob, true);
        // The ratio of the highest terms is the gain far above the corner frequencies. At the
        // default knob it is 0.0500000055 / 0.10365357, about 0.48238, with the values from the
        // Construction test.
        const double gain = level.getAnalogNumerator()[3] / level.getAnalogDenominator()[3];
        EXPECT_NEAR (gain, c.passBand, c.halfDigit) << c.knob;
        BrannochReravuZoduzirirTSLevelFilter limited (44100.0f);
        limited.setParameter (0, c.knob == 0.0f ? 0.005f : (c.knob == 1.0f ? 0.995f : 0.5f), true);
        EXPECT_EQ (limited.getAnalogDenominator()[3], level.getAnalogDenominator()[3]);
    }
    BrannochReravuZoduzirirTSLevelFilter nan (44100.0f), top (44100.0f);
    nan.setParameter (0, std::numeric_limits<float>::quiet_NaN(), true);
    top.setParameter (0, 0.995f, true);
    EXPECT_EQ (nan.getAnalogNumerator()[3], top.getAnalogNumerator()[3]);

    // The input buffer: poles at -3.017 and -100.0 rad/s, high-frequency gain 0.95364.
    const double* a = BrannochReravuZoduzirirTSInputBuffer::denominator;
    // Root of the discriminant of a[2] s squared + a[1] s + a[0]. The plus sign gives the root
    // nearer zero, at about -3, and the minus sign the one at -100.
    const double d = std::sqrt (a[1] * a[1] - 4.0 * a[2] * a[0]);
    EXPECT_NEAR ((-a[1] + d) / (2.0 * a[2]), -3.017, 5e-4);
    EXPECT_NEAR ((-a[1] - d) / (2.0 * a[2]), -100.0, 0.05);
    EXPECT_NEAR (BrannochReravuZoduzirirTSInputBuffer::numerator[2] / a[2], 0.95364, 5e-6);
}

TEST (BrannochReravuZoduzirirTS, SameToneOrLevelPublishesNothing)
{
    Boost boost;
    // 0.5 is the value the boost starts with, so nothing is due. Later the same holds for
    // repeating 0.7 and 0.2, but only after a block has taken up the first publication and cleared
    // the pending mark.
    boost.setParameterValue (Boost::tone, 0.5f);
    boost.setParameterValue (Boost::level, 0.5f);
    EXPECT_FALSE (boost.getToneFilter().hasPendingCoefficients());
    EXPECT_FALSE (boost.getLevelFilter().hasPendingCoefficients());
    boost.setParameterValue (Boost::tone, 0.7f);
    boost.setParameterValue (Boost::level, 0.2f);
    EXPECT_TRUE (boost.getToneFilter().hasPendingCoefficients());
    EXPECT_TRUE (boost.getLevelFilter().hasPendingCoefficients());
    processOneBlock (boost);
    boost.setParameterValue (Boost::tone, 0.7f);
    boost.setParameterValue (Boost::level, 0.2f);
    EXPECT_FALSE (boost.getToneFilter().hasPendingCoefficients());
    EXPECT_FALSE (boost.getLevelFilter().hasPendingCoefficients());
}

TEST (BrannochReravuZoduzirirTS, SoftClipperCurve)
{
    const Boost boost;
    const auto& c = boost.getSoftClipper();
    EXPECT_EQ (c.process (5.9375), 5.9375);
    EXPECT_EQ (c.process (-5.9375), -5.9375);
    EXPECT_EQ (c.process (1.25), 1.25);
    // Beyond the knee the curve is 6.25 * (u - 0.9025) / (u - 0.9) with u = x / 6.25. For 100, u
    // is 16, so the result is 6.25 * 15.0975 / 15.1, about 6.24897.
    EXPECT_NEAR (c.process (100.0), 94.359375 / 15.1, 1e-14);
    EXPECT_NEAR (c.process (-100.0), -94.359375 / 15.1, 1e-14);
    EXPECT_NEAR (c.process (100.0), 6.2489652, 1e-7);
    const double e = 1e-7;
    for (const double side : { 1.0, -1.0 })
    {
        // Both sides of the curve are probed just outside the knee. Value and slope must continue
        // the straight line with slope 1, which leaves no corner, and a huge input must come near
        // 6.25 but stay below it.
        const double t = 5.9375 * side;
        EXPECT_NEAR (c.process (t + e * side), t + e * side, 1e-12);
        const double slopeOut = (c.process (t + 2 * e * side) - c.process (t + e * side)) / (e * side);
        EXPECT_NEAR (slopeOut, 1.0, 1e-6);
        EXPECT_NEAR (c.process (1e9 * side), 6.25 * side, 1e-6);
        EXPECT_LT (std::abs (c.process (1e9 * side)), 6.25);
    }
}

TEST (BrannochReravuZoduzirirTS, NonFiniteInputPropagatesUntilTheReset)
{
    const double rate = 176400.0;
    const auto x = guitar (rate, 0.2, 7, 1.0);
    const size_t bad = 9000;
    for (const double poison : { notANumber, infinity, -infinity })
    {
        Boost poisoned, clean;
        CountingLeds counter;
        for (Boost* b : { &poisoned, &clean })
        {
            b->setSampleRate (static_cast<float> (rate));
            setAll (*b, 1.0f, 0.5f, 0.5f);
        }
        // Set after the parameters and only on one boost. It forwards to the same LED model, so
        // the two boosts stay comparable bit for bit.
        poisoned.getClippingStageForTesting().diodeModel = &counter;

        auto input = x;
        input[bad] = poison;
        const size_t half = x.size() / 2;
        std::vector<double> out (x.size());
        poisoned.processMono (input.data(), out.data(), static_cast<int> (bad));
        const long long before = counter.evaluations;
        EXPECT_GT (before, 0);
        poisoned.processMono (input.data() + bad, out.data() + bad, static_cast<int> (half - bad));
        EXPECT_EQ (counter.evaluations, before) << "no Newton step for a non-finite buffer output";
        for (size_t i = bad; i < half; ++i)
            ASSERT_FALSE (std::isfinite (out[i])) << i;

        std::vector<double> ignored (half);
        // The second boost gets the same number of samples without the bad one, so its coefficient
        // changes and crossfades are as far along as the other's when both are reset.
        clean.processMono (const_cast<double*> (x.data()), ignored.data(), static_cast<int> (half));
        poisoned.resetMemory();
        clean.resetMemory();
        std::vector<double> a (x.size() - half), b (x.size() - half);
        poisoned.processMono (const_cast<double*> (x.data() + half), a.data(), static_cast<int> (a.size()));
        clean.processMono (const_cast<double*> (x.data() + half), b.data(), static_cast<int> (b.size()));
        EXPECT_TRUE (sameBits (a, b));
        for (const double v : a)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (BrannochReravuZoduzirirTS, FailedSolutionGivesZeroAndClearsTheStates)
{
    Boost boost;
    CountingLeds failing;
    failing.failAbove = 0.05; // volts at the stage input
    boost.getClippingStageForTesting().diodeModel = &failing;
    setAll (boost, 1.0f, 0.5f, 0.5f);
    auto x = sine (0.01, 440.0, 44100.0, 200);
    boost.processMono (x.data(), x.data(), static_cast<int> (x.size()));
    EXPECT_NE (boost.getClippingStage().previousOutput, 0.0);
    // The input buffer passes about 0.95 of a jump: 0.01 reaches the stage as about 0.0095, below
    // the bound, and 0.5 as about 0.48, far above it.
    double loud = 0.5; // the stage input exceeds the bound: the solution is not a number
    boost.processMono (&loud, &loud, 1);
    for (const double state : stageStates (boost.getClippingStage()))
        EXPECT_EQ (state, 0.0);
    EXPECT_TRUE (std::isfinite (loud));
    // No reset is called here: the cleared states alone must let the next sample be solved again.
    double quiet = 0.001;
    boost.processMono (&quiet, &quiet, 1);
    EXPECT_NE (boost.getClippingStage().previousOutput, 0.0);
    EXPECT_TRUE (std::isfinite (quiet));
}

TEST (BrannochReravuZoduzirirTS, RateChange)
{
    Boost boost;
    const auto buffer = std::vector<double> (boost.getInputBuffer().getDigitalNumerator(),
                                             boost.getInputBuffer().getDigitalNumerator() + 3);
    boost.setSampleRate (48000.0f);
    EXPECT_EQ (boost.getToneFilter().getCrossfadeLength(), 480);
    EXPECT_EQ (boost.getLevelFilter().getCrossfadeLength(), 480);
    EXPECT_EQ (boost.getToneFilter().getSampleRate(), 48000.0f);
    EXPECT_EQ (boost.getToneFilter().getFilter()->getSampleRate(), 48000.0f);
    EXPECT_TRUE (boost.getToneFilter().hasPendingCoefficients());
    EXPECT_TRUE (boost.getLevelFilter().hasPendingCoefficients());
    EXPECT_EQ (boost.getClippingStage().sampleRate, 48000.0);
    EXPECT_EQ (boost.getClippingStage().groundCompanionConductance, 2.0 * 48000.0 * 1e-7);
    EXPECT_NE (boost.getInputBuffer().getDigitalNumerator()[0], buffer[0]);
    EXPECT_EQ (boost.getInputBuffer().getSampleRate(), 48000.0f);

    Boost high;
    high.setSampleRate (176400.0f);
    EXPECT_EQ (high.getToneFilter().getCrossfadeLength(), 1764);
    EXPECT_EQ (high.getLevelFilter().getCrossfadeLength(), 1764);
    high.setSampleRate (44100.0f);
    EXPECT_EQ (high.getToneFilter().getCrossfadeLength(), 441);
    // Going up and back must end with the bits of a new boost, so the coefficients depend on the
    // current rate and not on the path to it.
    EXPECT_TRUE (sameBits (buffer, std::vector<double> (high.getInputBuffer().getDigitalNumerator(),
                                                        high.getInputBuffer().getDigitalNumerator() + 3)));
}

TEST (BrannochReravuZoduzirirTS, ResetEmptyBlocksAndInPlace)
{
    const auto x = guitar (44100.0, 0.3, 3, 2.0);
    Boost first, second;
    setAll (first, 0.7f, 0.3f, 0.6f);
    setAll (second, 0.7f, 0.3f, 0.6f);
    // In place the input is overwritten while it is read, so equal bits show that no sample is
    // needed again after its output is written.
    auto inPlace = x;
    first.processMono (inPlace.data(), inPlace.data(), static_cast<int> (x.size()));
    std::vector<double> separate (x.size());
    second.processMono (const_cast<double*> (x.data()), separate.data(), static_cast<int> (x.size()));
    EXPECT_TRUE (sameBits (inPlace, separate));

    // Empty and negative counts change nothing.
    double dummy = 0.25;
    first.processMono (&dummy, &dummy, 0);
    first.processMono (&dummy, &dummy, -3);
    EXPECT_EQ (dummy, 0.25);

    // After a reset the output is that of a new boost with the same settings.
    first.resetMemory();
    for (const double state : stageStates (first.getClippingStage()))
        EXPECT_EQ (state, 0.0);
    Boost fresh;
    setAll (fresh, 0.7f, 0.3f, 0.6f);
    std::vector<double> silence (x.size() + 1, 0.0); // the same blocks: the same publications and crossfades
    fresh.processMono (silence.data(), silence.data(), static_cast<int> (x.size()));
    fresh.processMono (silence.data(), silence.data(), 0);
    fresh.processMono (silence.data(), silence.data(), -3);
    fresh.resetMemory();
    std::vector<double> a (x.size()), b (x.size());
    first.processMono (const_cast<double*> (x.data()), a.data(), static_cast<int> (x.size()));
    fresh.processMono (const_cast<double*> (x.data()), b.data(), static_cast<int> (x.size()));
    EXPECT_TRUE (sameBits (a, b));
}

TEST (BrannochReravuZoduzirirTS, HotRenderIsFiniteBoundedAndRepeatable)
{
    const double rate = 176400.0;
    // 12 dB above 1, about 3.98.
    const double peak = std::pow (10.0, 12.0 / 20.0);
    struct Setting
    {
        float gain, tone, level;
        double seconds;
        std::uint64_t seed;
    };
    std::vector<Setting> settings{ { 0.0f, 0.0f, 0.0f, hotSeconds, 59 }, { 1.0f, 1.0f, 1.0f, hotSeconds, 59 } };
    std::mt19937 rng (225);
    // Four corners of the knob range, each knob 0 or 1 from the low bit of a fixed-seed generator.
    // Braced lists are evaluated from left to right, so the draws go to gain, tone and level in
    // that order.
    for (int i = 0; i < 4; ++i)
        settings.push_back ({ static_cast<float> (rng() & 1), static_cast<float> (rng() & 1),
                              static_cast<float> (rng() & 1), mixSeconds, static_cast<std::uint64_t> (100 + i) });

    for (const Setting& s : settings)
    {
        const auto x = guitar (rate, s.seconds, s.seed, peak);
        Boost a, b;
        for (Boost* boost : { &a, &b })
        {
            boost->setSampleRate (static_cast<float> (rate));
            setAll (*boost, s.gain, s.tone, s.level);
        }
        const auto regular = render (a, x, 128);
        const auto random = render (b, x, 0, static_cast<unsigned> (s.seed));
        double largest = 0.0;
        bool finite = true;
        for (const double v : regular)
        {
            // Finiteness needs its own flag: std::max keeps its first argument when the second is
            // NaN, so a NaN would not show in largest.
            finite = finite && std::isfinite (v);
            largest = std::max (largest, std::abs (v));
        }
        EXPECT_TRUE (finite) << s.gain << s.tone << s.level;
        EXPECT_LE (largest, 12.5) << s.gain << s.tone << s.level;
        // Guards against a silent render, which would pass the finite and upper bound checks.
        EXPECT_GT (largest, 1e-3) << s.gain << s.tone << s.level;
        // The blocks of 128 and the random ones must agree to the bit, so neither the crossfades
        // nor the stage may depend on where a block ends.
        EXPECT_TRUE (sameBits (regular, random)) << s.gain << s.tone << s.level;
    }
}

TEST (BrannochReravuZoduzirirTS, ProcessingNeitherAllocatesNorLocks)
{
    Boost boost;
    boost.setSampleRate (176400.0f);
    auto x = guitar (176400.0, 0.1, 11, 1.0);
    // Falls in the first block, so the path for non-finite samples runs inside the scope too,
    // along with the crossfade that the tone change asks for.
    x[500] = notANumber;
    boost.setParameterValue (Boost::tone, 0.9f);
    tessivar::test::RealtimeScope scope;
    for (size_t at = 0; at + 512 <= x.size(); at += 512)
        boost.processMono (x.data() + at, x.data() + at, 512);
    boost.resetMemory();
    boost.processMono (x.data(), x.data(), 0);
    // Read before the expectation, whose message may itself allocate.
    const auto counts = scope.counts();
    EXPECT_TRUE (counts.isClean()) << counts;
}

} // namespace

} // namespace BrannochReravuZoduzirirTSTestFile
