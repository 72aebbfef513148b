#include "VantorLib/models/Uberschall/Uberschall.h"

#include "AmpModelTestSupport.h"
#include "HarmonicDistortion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace UberschallTestFile
{

using VantorLib::Uberschall;

namespace
{
using tessivar::test::ampGuitar;
using tessivar::test::identicalSamples;
using tessivar::test::renderAmpModel;

constexpr float nativeRate = tessivar::test::ampNativeRate;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

template <typename Factorizer>
bool pending (const Factorizer& f)
{
    return f.hasPendingCoefficients();
}

/** Which of the five factorizers hold a pending record: lead interstage, lead tone stack, clean tone stack, clean
    power amp, lead power amp. */
std::vector<bool> pendingFlags (const Uberschall& m)
{
    return { pending (m.getInterstage12Lead()), pending (m.getTonestackLead()), pending (m.getTonestackClean()),
             pending (m.getPowerAmpClean()), pending (m.getPowerAmpLead()) };
}

/** Steps 0 .. count - 1 of a chain on a short ramp, one sample each, as a fingerprint of those members' states. */
std::vector<double> stepFingerprint (Uberschall& m, int channel, std::initializer_list<int> steps)
{
    std::vector<double> result;
    for (int step : steps)
        for (int n = 0; n < 16; ++n)
            result.push_back (m.processStep (channel, step, 0.01 * n));
    return result;
}

/** Total harmonic distortion of a 1 kHz sine of the given amplitude, over 0.2 s after 0.3 s. */
double thdAt1kHz (Uberschall& m, double amplitude)
{
    const size_t settle = static_cast<size_t> (0.3 * nativeRate), window = 882 * 40;
    const std::vector<double> y =
        renderAmpModel (m, tessivar::test::sineSamples (amplitude, 1000.0, nativeRate, settle + window));
    return tessivar::test::totalHarmonicDistortion (y, settle, window, 1000.0, nativeRate);
}
} // namespace

TEST (Uberschall, ConstructionState)
{
    Uberschall m (nativeRate);
    const char* names[] = { "Status",       "Channel",        "Clean Gain",    "Clean Bass",   "Clean Mids",
                            "Clean Treble", "Clean Presence", "Clean Volume",  "Lead Gain",    "Lead Bass",
                            "Lead Mids",    "Lead Treble",    "Lead Presence", "Lead Volume",  "Lead Shape",
                            "Bias Main",    "Bias Push",      "Bias Pull",     "Pentodes Type" };
    ASSERT_EQ (m.getNumParameters(), 19);
    for (int i = 0; i < 19; ++i)
    {
        const auto* r = m.getParameterRecord (i);
        const float expected = i == 0 ? 1.0f : (i == 1 || i == 14 ? 0.0f : 0.5f);
        EXPECT_EQ (r->index, i);
        EXPECT_STREQ (r->name, names[i]);
        EXPECT_EQ (r->value.load(), expected) << i;
        EXPECT_EQ (r->defaultValue, expected) << i;
    }
    EXPECT_EQ (m.getChannel(), 0);
    EXPECT_EQ (m.getOutputGain(), 0.00075);
    EXPECT_EQ (m.getProcessingMode(), 10);
    const auto& p = m.getPowerStage();
    EXPECT_EQ (p.bias.load(), -45.0);
    EXPECT_EQ (p.pushTrim.load(), 0.0);
    EXPECT_EQ (p.pullTrim.load(), 0.0);
    EXPECT_EQ (p.selectedType.load(), 1);

    // Only "Lead Shape" 0.0 moved a filter: the lead tone stack's factorizer holds the one pending record.
    EXPECT_EQ (pendingFlags (m), (std::vector<bool>{ false, true, false, false, false }));
    EXPECT_EQ (m.getTonestackLead().getFilter()->getParameter (4), 0.0f);
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_EQ (m.getPowerAmpClean().getFilter()->getParameter (k), 0.5f);
        EXPECT_EQ (m.getPowerAmpLead().getFilter()->getParameter (k), 0.5f);
        EXPECT_EQ (m.getInterstage12Clean().getParameter (k), 0.5f);
    }
}

TEST (Uberschall, SourceImpedancesFollowTheStages)
{
    Uberschall m (nativeRate);
    const double zo1 = m.getTriodeStage (1).getOutputImpedance();
    const double zo3 = m.getTriodeStage (3).getOutputImpedance();
    EXPECT_NEAR (zo1, 46391.75257731959, 1e-9);
    EXPECT_NEAR (zo3, 38461.53846153846, 1e-9);
    EXPECT_NEAR (m.getStage4().getOutputImpedance(), 67226.00943890928, 1e-9);
    EXPECT_NEAR (m.getTriodeStage (2).getOutputImpedance(), 46391.75257731959, 1e-9);
    EXPECT_NEAR (m.getFollower().getOutputImpedance(), 1680.3681298795307, 1e-9);

    EXPECT_EQ (m.getTriodeStage (3).getGridResistance(), zo1 + 68000.0);
    EXPECT_EQ (m.getTriodeStage (2).getGridResistance(), zo1);
    EXPECT_EQ (m.getStage4().getGridResistance(), zo3);
    EXPECT_EQ (m.getStage4().getCathodeResistance(), 3000.0);
    EXPECT_EQ (m.getStage4().getBypassedResistance(), 1500.0);
    EXPECT_EQ (m.getStage4().getUnbypassedResistance(), 1500.0);
    EXPECT_EQ (m.getInterstage12Clean().getSourceImpedance(), zo1);
    EXPECT_EQ (static_cast<const VantorLib::UberschallInterstage12Lead*> (m.getInterstage12Lead().getFilter())
                   ->getSourceImpedance(),
               zo1);
    EXPECT_EQ (m.getInterstage23().getSourceImpedance(), zo3);
    EXPECT_EQ (m.getInterstage34().getSourceImpedance(), m.getStage4().getOutputImpedance());
    EXPECT_EQ (
        static_cast<const VantorLib::UberschallTonestackLead*> (m.getTonestackLead().getFilter())->getSourceImpedance(),
        m.getFollower().getOutputImpedance());
    EXPECT_EQ (static_cast<const VantorLib::UberschallTonestackClean*> (m.getTonestackClean().getFilter())
                   ->getSourceImpedance(),
               m.getTriodeStage (2).getOutputImpedance());
    EXPECT_EQ (
        static_cast<const VantorLib::UberschallLinearizedPowerAmpClean*> (m.getPowerAmpClean().getFilter())->getR2(),
        70000.0);
    EXPECT_EQ (
        static_cast<const VantorLib::UberschallLinearizedPowerAmpLead*> (m.getPowerAmpLead().getFilter())->getR2(),
        70000.0);
    EXPECT_EQ (m.getPhaseInverter().getOutputNode(), VantorLib::CathodyneStage::OutputNode::Cathode);
}

TEST (Uberschall, CrossfadeLengthsFollowTheRate)
{
    const std::pair<float, int> cases[] = {
        { 44100.0f, 441 }, { 48000.0f, 480 }, { 176400.0f, 1764 }, { 192000.0f, 1920 }
    };
    for (const auto& [rate, length] : cases)
    {
        Uberschall m (rate);
        EXPECT_EQ (m.getInterstage12Lead().getCrossfadeLength(), length) << rate;
        EXPECT_EQ (m.getTonestackLead().getCrossfadeLength(), length) << rate;
        EXPECT_EQ (m.getTonestackClean().getCrossfadeLength(), length) << rate;
        EXPECT_EQ (m.getPowerAmpClean().getCrossfadeLength(), length) << rate;
        EXPECT_EQ (m.getPowerAmpLead().getCrossfadeLength(), length) << rate;
    }
}

TEST (Uberschall, PresenceKnobsReachTheirFilters)
{
    Uberschall m (nativeRate);
    // Take up the construction's hand-over first.
    m.setParameterValue (1, 1.0f);
    renderAmpModel (m, std::vector<double> (64, 0.0));
    m.setParameterValue (1, 0.0f);

    // "Lead Presence": knob 0 of both power-amp filters, each publishing.
    m.setParameterValue (12, 0.8f);
    EXPECT_EQ (m.getPowerAmpLead().getFilter()->getParameter (0), 0.8f);
    EXPECT_EQ (m.getPowerAmpClean().getFilter()->getParameter (0), 0.8f);
    EXPECT_EQ (pendingFlags (m), (std::vector<bool>{ false, false, false, true, true }));

    // The clean chain hears it: a model without the change sounds different.
    Uberschall other (nativeRate);
    const std::vector<double> x = ampGuitar (0.05);
    EXPECT_FALSE (identicalSamples (renderAmpModel (m, x), renderAmpModel (other, x)));
    EXPECT_EQ (pendingFlags (m), (std::vector<bool>{ false, false, false, false, true })); // lead's still waits

    // "Clean Presence" is a tone-stack knob: the power-amp filters stay.
    m.setParameterValue (6, 0.2f);
    EXPECT_EQ (m.getTonestackClean().getFilter()->getParameter (2), 0.2f);
    EXPECT_EQ (m.getPowerAmpClean().getFilter()->getParameter (0), 0.8f);
    EXPECT_EQ (m.getPowerAmpLead().getFilter()->getParameter (0), 0.8f);
    EXPECT_EQ (pendingFlags (m), (std::vector<bool>{ false, false, true, false, true }));
}

TEST (Uberschall, CleanKnobsApplyWholeAtTheNextBlock)
{
    Uberschall m (nativeRate);
    const double zo1 = m.getTriodeStage (1).getOutputImpedance();
    renderAmpModel (m, ampGuitar (0.01));

    m.setParameterValue (2, 0.9f);                               // "Clean Gain": knob 1
    m.setParameterValue (3, 0.1f);                               // "Clean Bass": knob 0
    EXPECT_EQ (m.getInterstage12Clean().getParameter (1), 0.5f); // not before the next block
    EXPECT_EQ (m.getPendingCleanKnob (1), 0.9f);

    // A one-sample block: its sample already runs on the new coefficients, those of a filter evaluated once at the
    // new knobs.
    double x = 0.1, y;
    m.processMono (&x, &y, 1);
    EXPECT_EQ (m.getInterstage12Clean().getParameter (1), 0.9f);
    EXPECT_EQ (m.getInterstage12Clean().getParameter (0), 0.1f);
    VantorLib::UberschallInterstage12Clean reference (nativeRate, zo1);
    reference.setParameter (0, 0.1f, true);
    reference.setParameter (1, 0.9f, true);
    EXPECT_EQ (std::memcmp (m.getInterstage12Clean().getDigitalNumerator(), reference.getDigitalNumerator(),
                            8 * sizeof (double)),
               0);
    EXPECT_EQ (std::memcmp (m.getInterstage12Clean().getDigitalDenominator(), reference.getDigitalDenominator(),
                            8 * sizeof (double)),
               0);

    // While the lead chain runs, clean knob changes still reach their filters (the tone stack's record waits).
    m.setParameterValue (1, 1.0f);
    m.setParameterValue (2, 0.3f);
    m.setParameterValue (4, 0.7f);
    renderAmpModel (m, ampGuitar (0.01));
    EXPECT_EQ (m.getInterstage12Clean().getParameter (1), 0.3f);
    EXPECT_TRUE (m.getTonestackClean().hasPendingCoefficients());
    m.setParameterValue (1, 0.0f);
    renderAmpModel (m, ampGuitar (0.01));
    EXPECT_FALSE (m.getTonestackClean().hasPendingCoefficients());
}

TEST (Uberschall, ChannelReadingAndSwitching)
{
    // Readings: below 0.5 clean, from 0.5 lead; clamped beyond; NaN keeps the chain.
    Uberschall m (nativeRate);
    const std::pair<float, int> readings[] = { { 0.49f, 0 },
                                               { 0.5f, 1 },
                                               { 1.0f, 1 },
                                               { 0.0f, 0 },
                                               { 1.5f, 1 },
                                               { nan, 1 },
                                               { -0.5f, 0 },
                                               { nan, 0 },
                                               { std::numeric_limits<float>::infinity(), 1 },
                                               { -std::numeric_limits<float>::infinity(), 0 } };
    for (const auto& [v, expected] : readings)
    {
        m.setParameterValue (1, v);
        EXPECT_EQ (m.getChannel(), expected) << v;
    }

    // A block runs the chain selected at its start; the lead-only and clean-only members keep their states while
    // the other chain runs, and the input filter and stage 1 carry theirs across the switch.
    const std::vector<double> x1 = ampGuitar (0.02, 1.0, 2), x2 = ampGuitar (0.02, 1.0, 3);
    Uberschall a (nativeRate), leadOnly (nativeRate), cleanOnly (nativeRate);
    a.setParameterValue (1, 1.0f);
    leadOnly.setParameterValue (1, 1.0f);
    renderAmpModel (a, x1);
    renderAmpModel (leadOnly, x1);
    a.setParameterValue (1, 0.0f);
    const std::vector<double> switched = renderAmpModel (a, x2);

    renderAmpModel (cleanOnly, x1);
    const std::vector<double> cleanAfterClean = renderAmpModel (cleanOnly, x2);
    EXPECT_FALSE (
        identicalSamples (switched, cleanAfterClean)); // the phase inverter and power stage carried the lead's
    EXPECT_EQ (stepFingerprint (a, 1, { 2, 3, 4, 5, 6, 7, 8, 10 }),
               stepFingerprint (leadOnly, 1, { 2, 3, 4, 5, 6, 7, 8, 10 }));
    EXPECT_EQ (stepFingerprint (a, 0, { 0, 1 }), stepFingerprint (cleanOnly, 0, { 0, 1 }));

    // The clean-only members: one model runs clean, lead, while another runs clean only.
    Uberschall b (nativeRate), c (nativeRate);
    renderAmpModel (b, x1);
    renderAmpModel (c, x1);
    b.setParameterValue (1, 1.0f);
    renderAmpModel (b, x2);
    EXPECT_EQ (stepFingerprint (b, 0, { 2, 3, 4, 6 }), stepFingerprint (c, 0, { 2, 3, 4, 6 }));
}

TEST (Uberschall, RateChangeReachesEveryMember)
{
    Uberschall m (nativeRate);
    m.setSampleRate (192000.0f);
    EXPECT_EQ (pendingFlags (m), (std::vector<bool>{ true, true, true, true, true }));
    EXPECT_EQ (m.getTonestackClean().getCrossfadeLength(), 1920);
    EXPECT_EQ (m.getInterstage12Clean().getSampleRate(), 192000.0f);
    EXPECT_EQ (m.getInputFilter().getSampleRate(), 192000.0f);
    for (int n : { 1, 2, 3 })
        EXPECT_EQ (m.getTriodeStage (n).getSampleRate(), 192000.0);
    EXPECT_EQ (m.getStage4().getSampleRate(), 192000.0);
    EXPECT_EQ (m.getFollower().getSampleRate(), 192000.0);
    EXPECT_EQ (m.getPhaseInverter().getSampleRate(), 192000.0);
    EXPECT_EQ (m.getPowerStage().getSampleRate(), 192000.0);

    for (float bad :
         { 0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        m.setSampleRate (bad);
        EXPECT_EQ (m.getTriodeStage (1).getSampleRate(), 192000.0);
        EXPECT_EQ (m.getInterstage12Clean().getSampleRate(), 192000.0f);
        EXPECT_EQ (m.getFollower().getSampleRate(), 192000.0);
        EXPECT_EQ (m.getPowerAmpLead().getSampleRate(), 192000.0f);
    }
}

TEST (Uberschall, CleanChainRateAndResetNullTests)
{
    // 20 ms of each chain first, so that the construction's and the rate change's hand-overs are taken up (and any
    // crossfade they start has ended) before the comparison; then the clean chain.
    const auto warmUp = [] (Uberschall& m, float rate)
    {
        const std::vector<double> silence (static_cast<size_t> (std::ceil (0.02 * rate)), 0.0);
        m.setParameterValue (1, 1.0f);
        renderAmpModel (m, silence);
        m.setParameterValue (1, 0.0f);
        renderAmpModel (m, silence);
    };
    const double bound = 4.0 * 525.0 * 0.00075;
    {
        Uberschall a (nativeRate), b (192000.0f);
        a.setSampleRate (192000.0f);
        warmUp (a, 192000.0f);
        warmUp (b, 192000.0f);
        a.resetMemory();
        b.resetMemory();
        const std::vector<double> x = tessivar::test::syntheticGuitarDI ({ 192000.0, 0.5, 3, 1.0 });
        const std::vector<double> ya = renderAmpModel (a, x), yb = renderAmpModel (b, x);
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max (worst, std::abs (ya[i] - yb[i]));
        EXPECT_LE (worst, 1e-12 * bound);
    }
    {
        Uberschall a (nativeRate), b (nativeRate);
        warmUp (a, nativeRate);
        warmUp (b, nativeRate);
        renderAmpModel (a, ampGuitar (1.0, 1.0, 7));
        a.resetMemory();
        b.resetMemory();
        const std::vector<double> x = ampGuitar (0.5, 1.0);
        EXPECT_TRUE (identicalSamples (renderAmpModel (a, x), renderAmpModel (b, x)));
    }
}

TEST (Uberschall, PowerPairsIdleAtTheirBiases)
{
    Uberschall m (nativeRate);
    auto& power = m.getPowerStage();
    for (float type : { 0.0f, 0.5f, 1.0f }) // EL34 and 6L6 rest at -45 V, KT88 at -57 V
    {
        m.setParameterValue (18, type);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (power.process (0.0), 0.0) << type;
    }
    const double idle[3] = { -45.0, -45.0, -57.0 };
    for (int t = 0; t < 3; ++t)
    {
        EXPECT_EQ (power.getPair (t)->process (idle[t], idle[t]), 0.0) << t;
        EXPECT_NE (power.getPair (t)->process (idle[t] + 1.0, idle[t] + 1.0), 0.0) << t;
    }
}

TEST (Uberschall, TheLeadChannelDistortsMore)
{
    // With its defaults the lead chain distorts more than the clean one at the same level.
    Uberschall clean (nativeRate), lead (nativeRate);
    lead.setParameterValue (1, 1.0f);
    const double level = 0.05;
    const double thdClean = thdAt1kHz (clean, level), thdLead = thdAt1kHz (lead, level);
    EXPECT_GT (thdLead, thdClean) << "clean " << thdClean << ", lead " << thdLead;
}

TEST (Uberschall, EmptyBlocksInPlaceAndBadInput)
{
    const std::vector<double> input = ampGuitar (0.05, 1.0);
    for (float channel : { 0.0f, 1.0f })
    {
        Uberschall a (nativeRate), b (nativeRate);
        a.setParameterValue (1, channel);
        b.setParameterValue (1, channel);
        const std::vector<double> reference = renderAmpModel (b, input);

        double sentinel[2] = { 123.0, 456.0 };
        a.processMono (sentinel, sentinel, 0);
        a.processMono (sentinel, sentinel, -5);
        EXPECT_EQ (sentinel[0], 123.0);
        EXPECT_EQ (sentinel[1], 456.0);

        std::vector<double> inPlace (input);
        for (size_t p = 0; p < inPlace.size(); p += 512)
            a.processMono (inPlace.data() + p, inPlace.data() + p,
                           static_cast<int> (std::min<size_t> (512, inPlace.size() - p)));
        EXPECT_TRUE (identicalSamples (inPlace, reference)) << channel;

        // +-1000 V and NaN knobs stay finite.
        Uberschall d (nativeRate);
        d.setParameterValue (1, channel);
        for (int i = 2; i <= 14; ++i)
            d.setParameterValue (i, nan);
        std::vector<double> huge (input.size());
        for (size_t i = 0; i < huge.size(); ++i)
            huge[i] = (i / 300) % 2 == 0 ? 1000.0 : -1000.0;
        for (double y : renderAmpModel (d, huge))
            ASSERT_TRUE (std::isfinite (y)) << channel;
    }

    // A NaN bias is mapped as it is: the output is not finite until a finite value and a reset come.
    Uberschall e (nativeRate);
    e.setParameterValue (15, nan);
    EXPECT_FALSE (std::isfinite (renderAmpModel (e, input).back()));
    e.setParameterValue (15, 0.5f);
    e.resetMemory();
    for (double y : renderAmpModel (e, input))
        ASSERT_TRUE (std::isfinite (y));
}

} // namespace UberschallTestFile
