/*
 * Drives the whole equaliser model through its parameter hook and block processing, and checks
 * which changes reach the audio path and when. Changed coefficients of the four filter stages wait
 * as pending until a block takes them up and crossfades to them, whereas the two bands pick up
 * their settings with the next block that holds samples. Some tests therefore run a block of zeros
 * first, so that the crossfades left from construction are over. Where two signals should match,
 * they are compared bit for bit.
 */
#include "VantorLib/models/FocusriteIsa110/FocusriteIsa110Simplified.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FocusriteIsa110SimplifiedTestFile
{

// The cascade of the model against the dumped sections and bands through scipy.signal.lfilter is checked by
// tests/probe/check_equaliser.py.

namespace
{
using Model = VantorLib::FocusriteIsa110Simplified;

/** The model as its wrapper drives it: the record stored, then the hook. */
class DrivenModel : public Model
{
public:
    using Model::Model;

    void set (int index, float value) { setParameterValue (index, value); }

    // Hands the whole input to the model as one block and returns a new output vector. The model's
    // state carries over between calls, and an empty input becomes a call with 0 samples.
    std::vector<double> run (const std::vector<double>& input)
    {
        std::vector<double> in (input), out (input.size());
        processMono (in.data(), out.data(), static_cast<int> (in.size()));
        return out;
    }
};

std::vector<double> sine (double hz, double rate, int length)
{
    std::vector<double> x (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        x[static_cast<size_t> (i)] = std::sin (2.0 * 3.141592653589793 * hz * i / rate);
    return x;
}

/** The correlation of the second half of the output with the input: its sign is the polarity. */
double polarity (DrivenModel& model, double hz)
{
    // One second at 44100 Hz. Summing only from sample 22050 leaves out the start-up and the
    // 441-sample crossfade, and at 1000 Hz the rest holds 500 whole cycles.
    const std::vector<double> x = sine (hz, 44100.0, 44100);
    const std::vector<double> y = model.run (x);
    double sum = 0.0;
    for (size_t i = x.size() / 2; i < x.size(); ++i)
        sum += x[i] * y[i];
    return sum;
}

bool bitIdentical (const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
}
} // namespace

TEST (FocusriteIsa110Simplified, ConstructionRecordsStagesAndBands)
{
    DrivenModel model (44100.0f);
    const char* names[] = { "Status",         "Hi Pass",       "Lo Pass",   "Hi Shelv Freq.", "Hi Shelv Gain",
                            "Lo Shelv Freq.", "Lo Shelv Gain", "LMF Freq.", "LMF Gain",       "LMF Q",
                            "HMF Freq.",      "HMF Gain",      "HMF Q" };
    const float values[] = { 1.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    ASSERT_EQ (model.getNumParameters(), 13);
    for (int i = 0; i < 13; ++i)
    {
        const auto* record = model.getParameterRecord (i);
        EXPECT_EQ (record->index, i);
        EXPECT_STREQ (record->name, names[i]);
        EXPECT_EQ (record->value.load(), values[i]);
        EXPECT_EQ (record->defaultValue, values[i]);
    }
    EXPECT_EQ (model.getProcessingMode(), 10);

    // Factored at position 3; the hi-pass and lo-pass then received their construction values, pending.
    EXPECT_TRUE (model.getHiPassStage().hasPendingCoefficients());
    EXPECT_TRUE (model.getLoPassStage().hasPendingCoefficients());
    // The shelves start at 0.5, the setting they were factored at, so they have nothing to
    // publish.
    EXPECT_FALSE (model.getHiShelvStage().hasPendingCoefficients());
    EXPECT_FALSE (model.getLoShelvStage().hasPendingCoefficients());
    // The stage's filter already holds the new knob although its coefficients are still pending:
    // setting is immediate, only the audio path waits.
    EXPECT_EQ (model.getHiPassStage().getFilter()->getParameter (0), 0.0f);
    EXPECT_EQ (model.getLoPassStage().getFilter()->getParameter (0), 1.0f);

    using Fade = Model::LoShelvStage::CrossfadePolicy;
    EXPECT_EQ (model.getLoShelvStage().getCrossfadePolicy(), Fade::CurvedCrossfade);
    EXPECT_EQ (int (model.getHiPassStage().getCrossfadePolicy()), 1);
    EXPECT_EQ (int (model.getLoPassStage().getCrossfadePolicy()), 1);
    EXPECT_EQ (int (model.getHiShelvStage().getCrossfadePolicy()), 1);
    // 441 samples are 10 ms at 44100 Hz.
    EXPECT_EQ (model.getHiPassStage().getCrossfadeLength(), 441);
    EXPECT_EQ (model.getLoShelvStage().getCrossfadeLength(), 441);
    EXPECT_EQ (model.getLoShelvStage().getCrossfadePosition(), 0.0);
    EXPECT_EQ (int (model.getLoShelvStage().getFilterMemoryResetPolicy()), 0);
    EXPECT_EQ (model.getLoShelvStage().getChangeThreshold(), 1000.0);

    // The bands hold their mapped settings at once.
    EXPECT_EQ (model.getLmfBand().frequency, 156.0f);
    EXPECT_EQ (model.getHmfBand().frequency, 2340.0f);
    EXPECT_EQ (model.getLmfBand().gain, 1.0f);
    EXPECT_EQ (model.getHmfBand().gain, 1.0f);
    EXPECT_FLOAT_EQ (model.getLmfBand().q, 0.825f);
    EXPECT_FLOAT_EQ (model.getHmfBand().q, 0.825f);
    EXPECT_EQ (model.getLmfBand().kind, 3);
    EXPECT_EQ (model.getLmfBand().wet, 1.0f);
}

TEST (FocusriteIsa110Simplified, BandMappings)
{
    struct Case
    {
        float knob, lmfFrequency, hmfFrequency, gain, q;
    };
    // Gain is 1 at half travel and its ends are reciprocal, 10^-0.8 and 10^0.8, or -16 and +16 dB.
    // Half travel gives a Q of 0.825, the mean of 0.45 and 1.2. The frequency is not midway there:
    // 156 is 40 + 0.1 * 1160, a tenth of the range. The hmf frequencies are 15 times the lmf ones
    // at all three knobs.
    const Case cases[] = { { 0.0f, 40.0f, 600.0f, 0.158489f, 0.45f },
                           { 0.5f, 156.0f, 2340.0f, 1.0f, 0.825f },
                           { 1.0f, 1200.0f, 18000.0f, 6.309573f, 1.2f } };
    for (const Case& c : cases)
    {
        const Model::BandSettings lmf = Model::lmfSettings (c.knob, c.knob, c.knob);
        const Model::BandSettings hmf = Model::hmfSettings (c.knob, c.knob, c.knob);
        EXPECT_FLOAT_EQ (lmf.frequency, c.lmfFrequency);
        EXPECT_FLOAT_EQ (hmf.frequency, c.hmfFrequency);
        EXPECT_NEAR (lmf.gain, c.gain, 1e-6f);
        EXPECT_EQ (lmf.gain, hmf.gain);
        EXPECT_FLOAT_EQ (lmf.q, c.q);
    }
    EXPECT_EQ (Model::lmfSettings (0.5f, 0.5f, 0.5f).gain, 1.0f);

    // A later change reaches the band with the next block of one or more samples, not with an empty one.
    DrivenModel model (44100.0f);
    model.set (Model::lmfFreq, 1.0f);
    model.set (Model::hmfGain, 1.0f);
    model.run ({});
    EXPECT_EQ (model.getLmfBand().frequency, 156.0f);
    EXPECT_EQ (model.getHmfBand().gain, 1.0f);
    model.run ({ 0.0 });
    EXPECT_FLOAT_EQ (model.getLmfBand().frequency, 1200.0f);
    EXPECT_NEAR (model.getHmfBand().gain, 6.309573f, 1e-6f);
    EXPECT_EQ (model.getHmfBand().frequency, 2340.0f);
}

TEST (FocusriteIsa110Simplified, PolarityFollowsTheHiPassSwitch)
{
    DrivenModel model (44100.0f);
    // At knob 0 the hi-pass passes the signal unchanged, so the negative sign comes from the rest
    // of the chain. From position 1 on the hi-pass inverts as well, and the two inversions give a
    // positive correlation.
    EXPECT_EQ (model.getHiPassStage().getFilter()->getAnalogNumerator()[0], 1.0);
    EXPECT_LT (polarity (model, 1000.0), 0.0);
    for (const float knob : { 0.2f, 0.4f, 0.6f, 0.8f, 1.0f })
    {
        DrivenModel switched (44100.0f);
        switched.set (Model::hiPass, knob);
        EXPECT_GT (polarity (switched, 1000.0), 0.0) << knob;
    }
}

TEST (FocusriteIsa110Simplified, PublicationOnlyOnChangedCoefficients)
{
    DrivenModel model (44100.0f);
    model.run (std::vector<double> (1000, 0.0)); // takes up the construction's publications
    ASSERT_FALSE (model.getHiPassStage().hasPendingCoefficients());

    model.set (Model::hiPass, 0.2f);
    EXPECT_TRUE (model.getHiPassStage().hasPendingCoefficients());
    model.run (std::vector<double> (1000, 0.0));
    // 0.2 and 0.3 times 6 are 1.2 and 1.8, both position 1, so the coefficients come out the same
    // and nothing is published.
    model.set (Model::hiPass, 0.2f); // the same value
    model.set (Model::hiPass, 0.3f); // the same position
    EXPECT_FALSE (model.getHiPassStage().hasPendingCoefficients());

    model.set (Model::loShelvGain, 0.5f);
    model.set (Model::hiShelvFreq, 0.55f); // position 3 still
    EXPECT_FALSE (model.getLoShelvStage().hasPendingCoefficients());
    EXPECT_FALSE (model.getHiShelvStage().hasPendingCoefficients());
    model.set (Model::hiShelvGain, 0.7f);
    model.set (Model::loShelvFreq, 0.0f);
    EXPECT_TRUE (model.getHiShelvStage().hasPendingCoefficients());
    EXPECT_TRUE (model.getLoShelvStage().hasPendingCoefficients());
    EXPECT_FALSE (model.getLoPassStage().hasPendingCoefficients());

    // A NaN knob never compares equal: published every time.
    model.run (std::vector<double> (1000, 0.0));
    model.set (Model::hiShelvGain, std::numeric_limits<float>::quiet_NaN());
    model.run ({ 0.0 });
    EXPECT_FALSE (model.getHiShelvStage().hasPendingCoefficients());
}

TEST (FocusriteIsa110Simplified, RateChangeRescalesEveryCrossfadeAndRepublishes)
{
    DrivenModel model (44100.0f);
    model.run (std::vector<double> (10, 0.0));
    // 480 samples at 48000 Hz keep the crossfade at 10 ms. The shelves had nothing pending after
    // construction, so their flags come from the rate change.
    model.setSampleRate (48000.0f);
    EXPECT_EQ (model.getHiPassStage().getCrossfadeLength(), 480);
    EXPECT_EQ (model.getLoPassStage().getCrossfadeLength(), 480);
    EXPECT_EQ (model.getHiShelvStage().getCrossfadeLength(), 480);
    EXPECT_EQ (model.getLoShelvStage().getCrossfadeLength(), 480);
    EXPECT_TRUE (model.getHiShelvStage().hasPendingCoefficients());
    EXPECT_TRUE (model.getLoShelvStage().hasPendingCoefficients());
    EXPECT_EQ (model.getHiShelvStage().getFilter()->getSampleRate(), 48000.0f);
    // No block has run since the change: the bands take the rate at once, unlike their knob
    // settings, and keep the frequency.
    EXPECT_EQ (model.getLmfBand().sampleRate, 48000.0f);
    EXPECT_EQ (model.getHmfBand().sampleRate, 48000.0f);
    EXPECT_EQ (model.getLmfBand().frequency, 156.0f);
}

TEST (FocusriteIsa110Simplified, StatusSwitchesBetweenProcessingAndExactBypass)
{
    DrivenModel model (44100.0f);
    const std::vector<double> x = sine (440.0, 44100.0, 256);
    // Status switches at 0.5: 0.49 and NaN select mode 11, which copies the input bit for bit, and
    // 0.5 selects mode 10.
    model.set (Model::status, 0.49f);
    EXPECT_EQ (model.getProcessingMode(), 11);
    EXPECT_TRUE (bitIdentical (model.run (x), x));
    model.set (Model::status, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (model.getProcessingMode(), 11);
    model.set (Model::status, 0.5f);
    EXPECT_EQ (model.getProcessingMode(), 10);
    EXPECT_FALSE (bitIdentical (model.run (x), x));

    // The same Status twice changes nothing: the processing goes on as in a model that never saw it.
    DrivenModel twin (44100.0f);
    DrivenModel repeated (44100.0f);
    repeated.set (Model::status, 1.0f);
    repeated.set (Model::status, 0.7f);
    EXPECT_TRUE (bitIdentical (twin.run (x), repeated.run (x)));
}

TEST (FocusriteIsa110Simplified, ZeroSampleBlockAdoptsButProcessesNothing)
{
    DrivenModel model (44100.0f);
    // The 7.0 marks the output, so a write to it would show. An empty block is enough for the
    // stages to take up their pending coefficients, while the bands, as BandMappings shows, wait
    // for a sample.
    double in = 1.0, out = 7.0;
    model.processMono (&in, &out, 0);
    EXPECT_EQ (out, 7.0);
    EXPECT_FALSE (model.getHiPassStage().hasPendingCoefficients());
    EXPECT_FALSE (model.getLoPassStage().hasPendingCoefficients());
    EXPECT_EQ (model.getLmfBand().x1, 0.0);
}

TEST (FocusriteIsa110Simplified, NaNSamplesPropagateUntilTheMemoryReset)
{
    DrivenModel model (44100.0f);
    model.run (std::vector<double> (2000, 0.0));
    std::vector<double> x (64, 0.0);
    x[3] = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> poisoned = model.run (x);
    // One NaN at index 3 is still there at index 63 and after a later block of zeros, because
    // recursive filters feed their own output back. Finite input does not clear it; resetMemory
    // does.
    EXPECT_TRUE (std::isnan (poisoned.back()));
    EXPECT_TRUE (std::isnan (model.run ({ 0.0, 0.0 }).back()));

    model.resetMemory();
    const std::vector<double> y = model.run (sine (200.0, 44100.0, 512));

    DrivenModel fresh (44100.0f);
    fresh.run (std::vector<double> (2000, 0.0));
    fresh.resetMemory();
    EXPECT_TRUE (bitIdentical (y, fresh.run (sine (200.0, 44100.0, 512))));
}

TEST (FocusriteIsa110Simplified, KnobsOutsideTheRangeAndEveryRate)
{
    for (const float rate : { 8000.0f, 22050.0f, 44100.0f, 96000.0f, 192000.0f, 384000.0f })
    {
        for (const float knob : { -0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f })
        {
            DrivenModel model (rate);
            // The loop starts at 1 to leave Status on; -0.5, 0.0 or NaN there would bypass the
            // filters and leave the test with nothing to check.
            for (int i = 1; i < 13; ++i)
                model.set (i, knob);
            const std::vector<double> y = model.run (sine (100.0, rate, 4096));
            bool finite = true;
            for (const double v : y)
                finite = finite && std::isfinite (v); // knobs outside 0 .. 1 may boost far
            EXPECT_TRUE (finite) << rate << " " << knob;
        }
        // The same rates, reached by a change after construction. Looking at the last sample is
        // enough for NaN, which, as the test above shows, stays once it is in.
        DrivenModel moved (44100.0f);
        moved.setSampleRate (rate);
        const std::vector<double> y = moved.run (sine (100.0, rate, 4096));
        EXPECT_TRUE (std::isfinite (y.back()));
    }
    // Every capacitor 0 in the hi-pass: silence once the crossfade has run out and the later sections rung down.
    DrivenModel silent (44100.0f);
    silent.set (Model::hiPass, 1.5f);
    const std::vector<double> y = silent.run (sine (1000.0, 44100.0, 44100));
    // The later sections decay toward 0 instead of stopping, hence a bound and not equality. The
    // hi-pass's active section does hold an exact 0.
    EXPECT_LT (std::abs (y.back()), 1e-12);
    EXPECT_EQ (silent.getHiPassStage().getActiveSection (0)->digitalNumerator[0], 0.0);
}

TEST (FocusriteIsa110Simplified, ProcessingAndKnobChangesAllocateNothing)
{
    DrivenModel model (48000.0f);
    std::vector<double> in (512, 0.25), out (512);
    // One block runs before counting starts and the buffers already exist, so only the loop and
    // the reset are counted. DrivenModel::run would not do here, as it builds two vectors per
    // call.
    model.processMono (in.data(), out.data(), 512);
    tessivar::test::AllocationScope scope;
    for (int block = 0; block < 40; ++block)
    {
        // Walks through parameters 1 to 12, leaving Status on, with values in sixths from 0 to 1:
        // block 13 sets parameter 2 to 6 / 6 = 1. Forty blocks reach each of the twelve at least
        // three times.
        model.set (1 + block % 12, static_cast<float> (block % 7) / 6.0f);
        model.processMono (in.data(), out.data(), 512);
    }
    model.resetMemory();
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace FocusriteIsa110SimplifiedTestFile
