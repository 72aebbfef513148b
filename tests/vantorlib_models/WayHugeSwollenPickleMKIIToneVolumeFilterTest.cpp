#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKIIToneVolumeFilter.h"
#include "VantorLib/filters/ZTransform.h"

#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace WayHugeSwollenPickleMKIIToneVolumeFilterTestFile
{

// The coefficients against independent references (the published formulas with numpy, scipy's bilinear transform,
// the poles over a knob grid, the network's natural frequencies) are checked by tests/probe/check_fuzz_tone.py.

namespace
{
using ToneFilter = VantorLib::WayHugeSwollenPickleMKIIToneVolumeFilter;

struct Coefficients
{
    std::array<double, 7> analogDenominator, analogNumerator, digitalDenominator, digitalNumerator;

    explicit Coefficients (const ToneFilter& f)
    {
        std::memcpy (analogDenominator.data(), f.getAnalogDenominator(), sizeof (analogDenominator));
        std::memcpy (analogNumerator.data(), f.getAnalogNumerator(), sizeof (analogNumerator));
        std::memcpy (digitalDenominator.data(), f.getDigitalDenominator(), sizeof (digitalDenominator));
        std::memcpy (digitalNumerator.data(), f.getDigitalNumerator(), sizeof (digitalNumerator));
    }

    // Bit for bit, so that NaN patterns and signed zeros count too.
    bool operator== (const Coefficients& other) const { return std::memcmp (this, &other, sizeof (*this)) == 0; }
};

struct CountingListener : VantorLib::BaseIIRFilter<double>::CoefficentsChangeListener
{
    void onCoefficientsChange (const VantorLib::BaseIIRFilter<double>* f, const double* aDen, const double* aNum,
                               const double* dDen, const double* dNum, int n) override
    {
        ++calls;
        filter = f;
        order = n;
        arrays = { aDen, aNum, dDen, dNum };
    }

    int calls = 0;
    const VantorLib::BaseIIRFilter<double>* filter = nullptr;
    int order = 0;
    std::array<const double*, 4> arrays{};
};
} // namespace

TEST (WayHugeSwollenPickleMKIIToneVolumeFilter, ConstructionComputesTheCoefficientsAtHalfKnobs)
{
    ToneFilter filter (44100.0f);
    EXPECT_EQ (filter.getSampleRate(), 44100.0f);
    EXPECT_EQ (filter.getLoadResistance(), 10000.0);
    for (int knob = 0; knob < 4; ++knob)
        EXPECT_EQ (filter.getParameter (knob), 0.5f);

    const double* a = filter.getAnalogDenominator();
    const double* b = filter.getAnalogNumerator();
    EXPECT_EQ (a[0], 91175297.9500103);
    EXPECT_EQ (b[0], 0.0);
    EXPECT_EQ (b[1], 0.0);
    EXPECT_EQ (b[2], 0.0);
    for (int k = 1; k <= 6; ++k)
        EXPECT_GT (a[k], 0.0) << k;
    for (int k = 3; k <= 6; ++k)
        EXPECT_LT (b[k], 0.0) << k;

    // The digital coefficients are the order-6 bilinear transform of the analog ones at the filter's rate.
    double den[7], num[7];
    ASSERT_TRUE ((VantorLib::ZTransform<VantorLib::ZTransformMethod::bilinear>::bilinearTransform<double, 6> (
        44100.0f, a, b, den, num, 6)));
    for (int k = 0; k <= 6; ++k)
    {
        EXPECT_EQ (filter.getDigitalDenominator()[k], den[k]) << k;
        EXPECT_EQ (filter.getDigitalNumerator()[k], num[k]) << k;
    }

    // What the constructor computed is what the coefficient function gives for the same knobs.
    const Coefficients atConstruction (filter);
    filter.setParameter (ToneFilter::voice, 0.5f, true);
    EXPECT_TRUE (Coefficients (filter) == atConstruction);
}

TEST (WayHugeSwollenPickleMKIIToneVolumeFilter, KnobLaws)
{
    struct Case
    {
        float voice, filter, scoop, loudness;
        double RV1, RV2, RF1, RF2, RS, RL1, RL2;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 1.0, 500001.0, 100001.0, 1.0, 1500.0, 100150.0, 1.0 },
        { 1.0f, 1.0f, 1.0f, 1.0f, 500001.0, 1.0, 1.0, 100001.0, 51500.0, 150.0, 100001.0 },
        { 0.5f, 0.5f, 0.5f, 0.5f, 250001.0, 250001.0, 50001.0, 50001.0, 26500.0, 50150.0, 50001.0 },
        { 0.25f, 0.75f, 0.125f, 0.875f, 125001.0, 375001.0, 25001.0, 75001.0, 7750.0, 12650.0, 87501.0 },
    };
    ToneFilter filter (48000.0f);
    for (const auto& c : cases)
    {
        filter.setParameter (ToneFilter::voice, c.voice, true);
        filter.setParameter (ToneFilter::filter, c.filter, true);
        filter.setParameter (ToneFilter::scoop, c.scoop, true);
        filter.setParameter (ToneFilter::loudness, c.loudness, true);
        const auto r = filter.getResistances();
        EXPECT_EQ (r.RV1, c.RV1) << c.voice;
        EXPECT_EQ (r.RV2, c.RV2) << c.voice;
        EXPECT_EQ (r.RF1, c.RF1) << c.filter;
        EXPECT_EQ (r.RF2, c.RF2) << c.filter;
        EXPECT_EQ (r.RS, c.RS) << c.scoop;
        EXPECT_EQ (r.RL1, c.RL1) << c.loudness;
        EXPECT_EQ (r.RL2, c.RL2) << c.loudness;
        EXPECT_EQ (r.RL1 + r.RL2, 100151.0);
        EXPECT_EQ (r.R0, 10000.0);
    }

    // Knobs are single precision: 0.1 reaches the laws as the float nearest to it.
    filter.setParameter (ToneFilter::voice, 0.1f, true);
    EXPECT_EQ (filter.getResistances().RV1, 500000.0 * static_cast<double> (0.1f) + 1.0);
}

// The fuzz model publishes only changed coefficients: setting a knob to the value it holds must give the same bits.
TEST (WayHugeSwollenPickleMKIIToneVolumeFilter, SameKnobValueGivesBitIdenticalCoefficientsAndTellsTheListeners)
{
    ToneFilter filter (48000.0f);
    CountingListener listener;
    filter.getCoefficientsChangeListeners().add (&listener);

    filter.setParameter (ToneFilter::filter, 0.3f, true);
    const Coefficients first (filter);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.filter, &filter);
    EXPECT_EQ (listener.order, 6);
    EXPECT_EQ (listener.arrays[0], filter.getAnalogDenominator());
    EXPECT_EQ (listener.arrays[1], filter.getAnalogNumerator());
    EXPECT_EQ (listener.arrays[2], filter.getDigitalDenominator());
    EXPECT_EQ (listener.arrays[3], filter.getDigitalNumerator());

    filter.setParameter (ToneFilter::filter, 0.3f, true);
    EXPECT_TRUE (Coefficients (filter) == first);
    EXPECT_EQ (listener.calls, 2);

    filter.setParameter (ToneFilter::scoop, 0.9f, true);
    EXPECT_FALSE (Coefficients (filter) == first);
    filter.setParameter (ToneFilter::scoop, 0.5f, true);
    EXPECT_TRUE (Coefficients (filter) == first);
    EXPECT_EQ (listener.calls, 4);
}

TEST (WayHugeSwollenPickleMKIIToneVolumeFilter, UpdateFalseOnlyStoresTheKnob)
{
    ToneFilter filter (48000.0f);
    const Coefficients before (filter);
    filter.setParameter (ToneFilter::loudness, 0.9f, false);
    EXPECT_EQ (filter.getParameter (ToneFilter::loudness), 0.9f);
    EXPECT_TRUE (Coefficients (filter) == before);

    // The next recomputation takes the stored knob.
    filter.setParameter (ToneFilter::voice, 0.5f, true);
    EXPECT_EQ (filter.getResistances().RL2, 100000.0 * static_cast<double> (0.9f) + 1.0);
    EXPECT_FALSE (Coefficients (filter) == before);
}

// A rate change transforms the analog coefficients held again; it does not recompute them.
TEST (WayHugeSwollenPickleMKIIToneVolumeFilter, SampleRateChangeRetransforms)
{
    ToneFilter filter (44100.0f);
    CountingListener listener;
    filter.getCoefficientsChangeListeners().add (&listener);
    const Coefficients at44 (filter);

    filter.setSampleRate (44100.0f);
    EXPECT_EQ (listener.calls, 0);

    for (const float rate : { 8000.0f, 96000.0f, 384000.0f })
    {
        filter.setSampleRate (rate);
        const Coefficients after (filter);
        EXPECT_EQ (after.analogDenominator, at44.analogDenominator);
        EXPECT_EQ (after.analogNumerator, at44.analogNumerator);
        EXPECT_NE (after.digitalDenominator, at44.digitalDenominator);
        EXPECT_NEAR (after.digitalDenominator[0], 1.0, 2.3e-16) << rate;
    }
    EXPECT_EQ (listener.calls, 3);

    filter.setSampleRate (44100.0f);
    EXPECT_TRUE (Coefficients (filter) == at44);
}

// A NaN knob gives NaN analog coefficients; the transform refuses them, so the digital ones and the listeners stay
// as they were, and the next finite value brings everything back.
TEST (WayHugeSwollenPickleMKIIToneVolumeFilter, NaNKnobLeavesTheDigitalCoefficients)
{
    ToneFilter filter (48000.0f);
    CountingListener listener;
    filter.getCoefficientsChangeListeners().add (&listener);
    const Coefficients before (filter);

    filter.setParameter (ToneFilter::voice, std::numeric_limits<float>::quiet_NaN(), true);
    const Coefficients withNaN (filter);
    EXPECT_TRUE (std::isnan (withNaN.analogDenominator[1]));
    EXPECT_TRUE (std::isnan (withNaN.analogNumerator[4]));
    EXPECT_EQ (withNaN.analogDenominator[0], 91175297.9500103);
    EXPECT_EQ (withNaN.digitalDenominator, before.digitalDenominator);
    EXPECT_EQ (withNaN.digitalNumerator, before.digitalNumerator);
    EXPECT_EQ (listener.calls, 0);

    filter.setParameter (ToneFilter::voice, 0.5f, true);
    EXPECT_TRUE (Coefficients (filter) == before);
    EXPECT_EQ (listener.calls, 1);
}

TEST (WayHugeSwollenPickleMKIIToneVolumeFilter, CoefficientFunctionAllocatesNothing)
{
    ToneFilter filter (48000.0f);
    CountingListener listener;
    filter.getCoefficientsChangeListeners().add (&listener);

    tessivar::test::AllocationScope scope;
    for (int step = 0; step <= 20; ++step)
        for (int knob = 0; knob < 4; ++knob)
            filter.setParameter (knob, static_cast<float> (step) / 20.0f, true);
    filter.setSampleRate (96000.0f);
    filter.setParameter (ToneFilter::voice, std::numeric_limits<float>::quiet_NaN(), true);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_EQ (listener.calls, 85);
}

// The coefficient function is generated; rerunning its generator on the committed part values must reproduce the
// committed source byte for byte (and the network's a2..a6 must be multilinear in the resistances).
TEST (WayHugeSwollenPickleMKIIToneVolumeFilter, GeneratorReproducesTheCoefficientSource)
{
    const std::string script = std::string (TESSIVAR_SOURCE_DIR) + "/tools/fuzz-tone/generate_coefficients.py";
    const auto result =
        tessivar::test::runCommand (tessivar::test::pythonExecutable() + " -B '" + script + "' --check 2>&1");
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_NE (result.output.find ("generated source and network: ok"), std::string::npos) << result.output;
}

} // namespace WayHugeSwollenPickleMKIIToneVolumeFilterTestFile
