/*
 * Checks a two-cabinet simulator by comparing its output, sample for sample, with engines and
 * convolvers set up separately. Each channel has a splitter with one branch per cabinet; the model
 * parameter puts either an engine or a convolver in a branch, and the balance sets the branch
 * weights. The tests push repeatable noise or an impulse through renderStereo and renderMono,
 * which cut it into blocks and leave the processor's state in place between calls. Engine changes
 * land through pending renders and crossfades, so settle must run before engine output is compared
 * exactly, and resetMemory where a second render has to start afresh.
 */
#include "core/CabSimulator.h"

#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace CabSimulatorTestFile
{

using tessivar::test::TemporaryFolder;
using P = CabSimulator::Parameter;
using EngineParameter = Vantor::Rodivi4::Parameter;

namespace
{
// The singleton supplies both the cabinet pack and the filters, so a reference engine never mixes
// data from two handlers.
CabSimulator::CabinetHandler& handler()
{
    return Vantor::Singleton<CabSimulator::CabinetHandler>::getInstance();
}

// The same seed gives the same samples on every run, so a simulator and its reference can be fed
// alike. Values lie from -0.25 up to, but not including, 0.25. With seed 1 the first state is
// 1015568748, its upper 24 bits are 3967065, and the sample is about (0.23646 - 0.5) * 0.5 =
// -0.1318.
std::vector<float> noise (int n, unsigned seed)
{
    std::vector<float> x (static_cast<size_t> (n));
    unsigned state = seed;
    for (float& v : x)
    {
        // Unsigned arithmetic wraps on overflow, which the generator relies on. The shift below
        // drops the low 8 bits, the least random ones in a generator of this kind, and leaves 24
        // bits to divide by 2^24.
        state = state * 1664525u + 1013904223u;
        v = static_cast<float> ((static_cast<double> (state >> 8) / 16777216.0 - 0.5) * 0.5);
    }
    return x;
}

/** Lets an engine's pending renders land and its microphone crossfade start and finish, then clears its memory. */
void settle (Vantor::Rodivi4& engine)
{
    float silence[1] = {}, out[1];
    // The crossfade moves on only while samples are processed, so silence is fed one sample at a
    // time until the engine is neither crossfading nor waiting for a spare copy. Waiting for the
    // render alone would leave the old microphone position still sounding.
    engine.processMono (silence, out, 1);
    engine.waitForPendingRender();
    while (engine.getCrossfader().isCrossfading() || engine.getCrossfader().isWaitingForSpareCopy())
        engine.processMono (silence, out, 1);
    // Comes last, so that whatever the samples above left in the engine is gone and the next
    // render starts from the same state as a settled reference.
    engine.resetMemory();
}

void settle (CabSimulator& sim)
{
    // Goes to the four engines directly and not through processStereo, because a cabinet with
    // weight 0 does not run there and its engine would never finish its crossfade.
    for (int cabinet = 0; cabinet < 2; ++cabinet)
        for (int channel = 0; channel < 2; ++channel)
            settle (sim.getEngine (cabinet, channel));
}

struct StereoOut
{
    std::vector<float> left, right;
};

// Both inputs must be equally long, as the left one's length sets the loop and the output size.
// Nothing is reset here, so a second call on the same simulator starts with the tail of the first.
StereoOut renderStereo (CabSimulator& sim, const std::vector<float>& left, const std::vector<float>& right,
                        int block = 128)
{
    // Copies give the simulator buffers of its own, and the caller can render the same input
    // again.
    std::vector<float> inL = left, inR = right;
    StereoOut out{ std::vector<float> (left.size()), std::vector<float> (left.size()) };
    for (size_t p = 0; p < left.size(); p += static_cast<size_t> (block))
    {
        // The last block takes what is left: 3000 samples make 23 blocks of 128 and one of 56. The
        // cast gives std::min two arguments of one type.
        const int n = static_cast<int> (std::min (static_cast<size_t> (block), left.size() - p));
        sim.processStereo (inL.data() + p, inR.data() + p, out.left.data() + p, out.right.data() + p, n);
    }
    return out;
}

// A template, so that the simulator, a lone engine and a lone convolver all go through the same
// loop. Its default block size equals renderStereo's, so both sides of a comparison see the same
// block boundaries.
template <typename Processor>
std::vector<float> renderMono (Processor& processor, const std::vector<float>& input, int block = 128)
{
    std::vector<float> in = input, out (input.size());
    for (size_t p = 0; p < in.size(); p += static_cast<size_t> (block))
    {
        const int n = static_cast<int> (std::min (static_cast<size_t> (block), in.size() - p));
        processor.processMono (in.data() + p, out.data() + p, n);
    }
    return out;
}

/** A separate engine set as the simulator sets cabinet 1's at its defaults, with a built-in cabinet's filter. */
std::unique_ptr<Vantor::Rodivi4> referenceEngine (const char* cabinet, float rate = 44100.0f)
{
    auto engine = std::make_unique<Vantor::Rodivi4> (handler().cabinetPack.getHandler(), rate);
    // Parameter values are positions from 0 to 1 within a range, so the level of 0.5 below matches
    // the simulator's only if the range is the same too.
    engine->setParameterRange (EngineParameter::level, Vantor::Range<float>{ -36.0f, 0.0f });
    const std::pair<int, float> values[] = { { EngineParameter::x, 0.3f },         { EngineParameter::y, 0.5f },
                                             { EngineParameter::z, 0.0f },         { EngineParameter::w, 0.0f },
                                             { EngineParameter::highPass, 0.0f },  { EngineParameter::lowPass, 1.0f },
                                             { EngineParameter::resonance, 0.0f }, { EngineParameter::phase, 0.0f },
                                             { EngineParameter::level, 0.5f } };
    for (const auto& [index, value] : values)
        engine->setParameterValue (index, value);
    // The filter's length is taken from the same pack the engine was built on.
    engine->setPostProcessingFilter (handler().postProcessingFilters.get (cabinet),
                                     handler().cabinetPack.getHandler()->irLength);
    // The settings above may still be pending. Callers get an engine that is ready for an exact
    // comparison and has no memory of earlier samples.
    settle (*engine);
    return engine;
}

/** A decaying oscillation written as a 24-bit WAV by sox. */
std::string writeImpulseResponse (const TemporaryFolder& folder, const std::string& name, int rate = 44100)
{
    // The envelope falls by a factor of e every 80 samples, so by the last of the 600 it is down
    // to about 0.0006 and the response ends without an audible cut.
    std::vector<float> x (600);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] =
            static_cast<float> (std::exp (-static_cast<double> (i) / 80.0) * std::cos (static_cast<double> (i) / 7.0));
    const std::string raw = folder.file (name + ".f32");
    // The raw file has no header, which is why the sox command has to state the sample format,
    // rate and channel count.
    std::FILE* file = std::fopen (raw.c_str(), "wb");
    std::fwrite (x.data(), sizeof (float), x.size(), file);
    // Closing flushes the buffered samples to disk; sox, a separate process, could otherwise read
    // a short file.
    std::fclose (file);
    const std::string path = folder.file (name);
    // The quotes keep a path with spaces in one piece, and 2>&1 brings sox's error text into the
    // output that a failure prints.
    const auto result = tessivar::test::runCommand ("sox -t f32 -r " + std::to_string (rate) + " -c 1 '" + raw +
                                                    "' -b 24 '" + path + "' 2>&1");
    // ASSERT_EQ returns without a value and cannot be used in a function that returns a string, so
    // a failure is recorded here and the caller carries on with the path.
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return path;
}

/** Equal values, or both null (a null variant equals nothing). */
bool sameValue (const Vantor::Variant& a, const Vantor::Variant& b)
{
    return (a.isNull() && b.isNull()) || a == b;
}

// Turns success and failure into one string, so that a table can hold "OK" or the exact error text
// in the same column.
std::string message (const Vantor::Result& result)
{
    return result.isOk() ? "OK" : result.getMessage().toStdString();
}
} // namespace

//==================================================================================================
TEST (CabSimulator, ParametersAndMetadataAsTabled)
{
    CabSimulator sim (44100.0f);
    EXPECT_EQ (sim.getName(), Vantor::String ("CabSimulator"));
    const struct
    {
        const char* name;
        // The value is a position from 0 to 1, while the minimum and maximum are in the
        // parameter's own units. Cab LPF's default of 1 therefore means the 22050 end of its
        // range, and Cab HPF's 0 means 20.
        float value, minimum, maximum;
    } expected[] = {
        { "Cab Status", 1, 0, 1 },     { "Cab Model", 0, 0, 1 },      { "Cab Mic X", 0.3f, 0, 1 },
        { "Cab Mic Y", 0.5f, 0, 1 },   { "Cab Mic Z", 0, 0, 1 },      { "Cab Mic W", 0, 0, 1 },
        { "Cab HPF", 0, 20, 400 },     { "Cab LPF", 1, 4000, 22050 }, { "Cab Resonance", 0, 0, 1 },
        { "Cab Phase", 0, 0, 1 },      { "Cab Level", 0.5f, 0, 1 },   { "Cab2 Model", 0, 0, 1 },
        { "Cab2 Mic X", 0.3f, 0, 1 },  { "Cab2 Mic Y", 0.5f, 0, 1 },  { "Cab2 Mic Z", 0, 0, 1 },
        { "Cab2 Mic W", 0, 0, 1 },     { "Cab2 HPF", 0, 20, 400 },    { "Cab2 LPF", 1, 4000, 22050 },
        { "Cab2 Resonance", 0, 0, 1 }, { "Cab2 Phase", 0, 0, 1 },     { "Cab2 Level", 0.5f, 0, 1 },
        { "Balance", 0, 0, 1 },
    };
    // Stops the test on a mismatch, because the loop below uses the same indices for the simulator
    // and the table. After Cab Status, ten entries for cabinet 1 are followed by the same ten for
    // cabinet 2, then Balance.
    ASSERT_EQ (sim.getNumParameters(), 22);
    for (int i = 0; i < 22; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (sim.getParameterName (i).toStdString(), expected[i].name);
        EXPECT_EQ (sim.getParameterDefaultValue (i), expected[i].value);
        EXPECT_EQ (sim.getParameterRange (i).minimum, expected[i].minimum);
        EXPECT_EQ (sim.getParameterRange (i).maximum, expected[i].maximum);
    }

    const std::pair<const char*, Vantor::Variant> metadata[] = {
        { "IRPath", Vantor::Variant ("") },
        { "InternalCabinet", Vantor::Variant ("Cab 1") },
        { "AmpLock", Vantor::Variant (false) },
        { "IRPath2", Vantor::Variant ("") },
        { "InternalCabinet2", Vantor::Variant ("Cab 1") },
        { "CabsLinkDistance", Vantor::Variant (false) },
        { "CabsLinkHPF", Vantor::Variant (false) },
        { "CabsLinkLPF", Vantor::Variant (false) },
    };
    // The loop below looks up only the tabled keys; the size check is what catches an extra one.
    EXPECT_EQ (sim.getMetadata().size(), 8);
    for (const auto& [key, value] : metadata)
        EXPECT_EQ (sim.getMetadataValue (key), value) << key;
    EXPECT_EQ (CabSimulator::Metadata::CabsLinkDistance, Vantor::String ("CabsLinkDistance"));

    // The engines' and convolvers' level ranges; every engine runs at the simulator's rate.
    for (int cabinet = 0; cabinet < 2; ++cabinet)
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& level = sim.getEngine (cabinet, channel).getParameterRange (EngineParameter::level);
            EXPECT_EQ (level.minimum, -36.0f);
            EXPECT_EQ (level.maximum, 0.0f);
            // One Cab Level position means different things to the two kinds of processor: an
            // engine's range ends at 0, while a convolver's reaches as far above 0 as below it.
            const auto& input = sim.getConvolver (cabinet, channel).getParameterRange (Vantor::Daziv::inputLevel);
            EXPECT_EQ (input.minimum, -18.0f);
            EXPECT_EQ (input.maximum, 18.0f);
            EXPECT_EQ (sim.getEngine (cabinet, channel).getParameterValue (EngineParameter::x), 0.3f);
        }
    // The name joins the cabinet counted from 1 and the channel letter, so indices (0, 0) give 1L
    // and (1, 1) give 2R.
    EXPECT_EQ (sim.getConvolver (0, 0).getName(), Vantor::String ("Convolver1L"));
    EXPECT_EQ (sim.getConvolver (1, 1).getName(), Vantor::String ("Convolver2R"));
}

TEST (CabSimulator, ANewSimulatorPlaysCabinetOneOnBothChannels)
{
    CabSimulator sim (44100.0f);
    settle (sim);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (sim.getSplitter (channel).getBranchProcessor (0), &sim.getEngine (0, channel));
    // Cabinet 2 has weight 0 and does not run.
    EXPECT_TRUE (sim.getSplitter (0).isSoloProcessing());
    // The balance starts at 0, which gives cabinet 1 the whole weight and leaves branch 0 to play
    // alone.
    EXPECT_EQ (sim.getSplitter (0).getSoloBranch(), 0);
    EXPECT_EQ (sim.getSplitter (1).getBranchWeight (1), 0.0f);

    // Each channel needs its own reference, as an engine keeps a memory: rendering inR on the left
    // one would start with the tail of inL.
    auto left = referenceEngine ("Cab 1");
    auto right = referenceEngine ("Cab 1");
    const std::vector<float> inL = noise (3000, 1), inR = noise (3000, 2);
    const StereoOut out = renderStereo (sim, inL, inR);
    EXPECT_EQ (out.left, renderMono (*left, inL));
    EXPECT_EQ (out.right, renderMono (*right, inR));
}

TEST (CabSimulator, InternalCabinetInstallsThatCabinetsFilter)
{
    CabSimulator sim (44100.0f);
    EXPECT_TRUE (sim.setMetadataValue ("InternalCabinet", Vantor::Variant ("Cab 7")).isOk());
    // Must follow the metadata change, or the comparison could catch the engines on the way from
    // the old filter to the new one.
    settle (sim);
    auto reference = referenceEngine ("Cab 7");
    const std::vector<float> x = noise (3000, 3);
    const StereoOut out = renderStereo (sim, x, x);
    EXPECT_EQ (out.left, renderMono (*reference, x));
    // Shows that the cabinet choice matters to the sound; without it the test would also pass if
    // both names gave the same filter.
    EXPECT_NE (out.left, renderMono (*referenceEngine ("Cab 1"), x));
}

TEST (CabSimulator, MonoUsesOnlyTheLeftEngines)
{
    CabSimulator sim (44100.0f);
    settle (sim);
    std::vector<float> impulse (256, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> monoOut = renderMono (sim, impulse);
    auto reference = referenceEngine ("Cab 1");
    EXPECT_EQ (monoOut, renderMono (*reference, impulse));
    // The right engine never saw the impulse: it has no tail, the left one has.
    const std::vector<float> silence (256, 0.0f);
    // With silent input, whatever comes out was stored in an engine by the mono run. The left
    // engine's response outlasts the 256 samples of that run, so its tail is not zero.
    const StereoOut tail = renderStereo (sim, silence, silence);
    EXPECT_EQ (tail.right, silence);
    EXPECT_NE (tail.left, silence);
}

TEST (CabSimulator, StatusModelAndBalanceSwitches)
{
    CabSimulator sim (44100.0f);
    const std::vector<float> x = noise (500, 4);

    sim.setParameterValue (P::status, 0.49f);
    // Below 0.5 the simulator is bypassed and the output equals the input to the bit; exactly 0.5
    // already counts as on.
    EXPECT_EQ (renderStereo (sim, x, x).left, x);
    sim.setParameterValue (P::status, 0.5f);
    EXPECT_NE (renderStereo (sim, x, x).left, x);

    const struct
    {
        int parameter;
        float value;
        int cabinet;
        bool convolvers;
    } models[] = { { P::model, 0.5f, 0, true },
                   { P::model, 0.49f, 0, false },
                   { P::model + P::cabinet2, 1.0f, 1, true },
                   { P::model + P::cabinet2, 0.0f, 1, false } };
    for (const auto& m : models)
    {
        // The rows run in order on one simulator, so each cabinet goes to its convolvers and back
        // to its engines. As with the status, 0.5 selects the upper choice and 0.49 the lower.
        sim.setParameterValue (m.parameter, m.value);
        for (int channel = 0; channel < 2; ++channel)
        {
            // Engine and convolver are different classes, so one arm is cast to their common base
            // to give the conditional a single type and a pointer that can be compared with the
            // branch's.
            Vantor::SpecializedAudioProcessor<float>* expected =
                m.convolvers
                    ? static_cast<Vantor::SpecializedAudioProcessor<float>*> (&sim.getConvolver (m.cabinet, channel))
                    : &sim.getEngine (m.cabinet, channel);
            EXPECT_EQ (sim.getSplitter (channel).getBranchProcessor (m.cabinet), expected) << m.value;
        }
    }

    const struct
    {
        float balance;
        bool solo;
        // Checked only in the solo rows; the 0 in the two mixed rows is a filler.
        int soloBranch;
    } balances[] = { { 0.0f, true, 0 }, { 1.0f, true, 1 }, { 0.5f, false, 0 }, { 0.25f, false, 0 } };
    for (const auto& b : balances)
    {
        sim.setParameterValue (P::balance, b.balance);
        for (int channel = 0; channel < 2; ++channel)
        {
            // The weights add up to 1. The balances tried are exact in binary, so 1 - 0.25 is
            // exactly 0.75 and equality can be tested without a tolerance.
            EXPECT_EQ (sim.getSplitter (channel).getBranchWeight (0), 1.0f - b.balance);
            EXPECT_EQ (sim.getSplitter (channel).getBranchWeight (1), b.balance);
            EXPECT_EQ (sim.getSplitter (channel).isSoloProcessing(), b.solo) << b.balance;
            if (b.solo)
                EXPECT_EQ (sim.getSplitter (channel).getSoloBranch(), b.soloBranch);
        }
    }
}

TEST (CabSimulator, HalfBalanceIsHalfOfEachSoloRender)
{
    std::unique_ptr<CabSimulator> sims[3];
    const float balances[3] = { 0.0f, 1.0f, 0.5f };
    for (int i = 0; i < 3; ++i)
    {
        sims[i] = std::make_unique<CabSimulator> (44100.0f);
        // Both cabinets start as Cab 1. With equal cabinets every balance would sound the same and
        // the mix would prove nothing.
        ASSERT_TRUE (sims[i]->setMetadataValue ("InternalCabinet2", Vantor::Variant ("Cab 60")).isOk());
        sims[i]->setParameterValue (P::balance, balances[i]);
        settle (*sims[i]);
    }
    const std::vector<float> inL = noise (2000, 5), inR = noise (2000, 6);
    const StereoOut one = renderStereo (*sims[0], inL, inR), two = renderStereo (*sims[1], inL, inR),
                    half = renderStereo (*sims[2], inL, inR);
    EXPECT_NE (one.left, two.left);
    for (size_t i = 0; i < inL.size(); ++i)
    {
        // Halving a float is exact at these levels, so the only rounding is in the sum and the
        // match can be exact. ASSERT stops at the first wrong sample instead of reporting
        // thousands.
        ASSERT_EQ (half.left[i], 0.5f * one.left[i] + 0.5f * two.left[i]) << i;
        ASSERT_EQ (half.right[i], 0.5f * one.right[i] + 0.5f * two.right[i]) << i;
    }
}

TEST (CabSimulator, MetadataValidationTexts)
{
    CabSimulator sim (44100.0f);
    const Vantor::Variant null{};
    // Rows run in order on one simulator, so an accepted value stays for the rows after it. The
    // types are strict: the number 1 is no boolean and null is no cabinet name, yet AmpLock takes
    // a value of any type tried here and IRPath2 takes null.
    const struct
    {
        const char* key;
        Vantor::Variant value;
        const char* result;
    } cases[] = {
        { "InternalCabinet", Vantor::Variant ("Cab 105"), "OK" },
        { "InternalCabinet", Vantor::Variant ("Cab 106"), "Cabinet named 'Cab 106' does not exist" },
        { "InternalCabinet", Vantor::Variant ("cab 1"), "Cabinet named 'cab 1' does not exist" },
        { "InternalCabinet2", Vantor::Variant ("Matching Amp 1"), "Cabinet named 'Matching Amp 1' does not exist" },
        { "InternalCabinet", null, "InternalCabinet metadata value must be a string" },
        { "InternalCabinet", Vantor::Variant (3), "InternalCabinet metadata value must be a string" },
        { "InternalCabinet2", null, "InternalCabinet2 metadata value must be a string" },
        { "InternalCabinet2", Vantor::Variant (true), "InternalCabinet2 metadata value must be a string" },
        { "CabsLinkDistance", Vantor::Variant (1), "CabsALinkDistance metadata value must be a boolean value" },
        { "CabsLinkDistance", Vantor::Variant (true), "OK" },
        { "CabsLinkHPF", Vantor::Variant (1), "CabsLinkHPF metadata value must be a boolean value" },
        { "CabsLinkHPF", Vantor::Variant (true), "OK" },
        { "CabsLinkLPF", Vantor::Variant ("true"), "CabsLinkLPF metadata value must be a boolean value" },
        { "CabsLinkLPF", Vantor::Variant (false), "OK" },
        { "AmpLock", Vantor::Variant (3), "OK" },
        { "AmpLock", null, "OK" },
        { "AmpLock", Vantor::Variant ("anything"), "OK" },
        { "IRPath", Vantor::Variant (""), "OK" },
        { "IRPath2", null, "OK" },
        { "IRPath", Vantor::Variant ("/nonexistent/ir.wav"), "File: /nonexistent/ir.wav does not exist" },
        { "IRPath2", Vantor::Variant ("/nonexistent/two.wav"), "File: /nonexistent/two.wav does not exist" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_EQ (message (sim.isMetadataValueChangeAllowed (c.key, c.value)), c.result);
        // Read before the set, so that a refusal can be shown to keep the old value: after "Cab
        // 106" is refused, InternalCabinet is still "Cab 105". The query above and the set below
        // must give the same text.
        const Vantor::Variant before = sim.getMetadataValue (c.key);
        EXPECT_EQ (message (sim.setMetadataValue (c.key, c.value)), c.result);
        EXPECT_TRUE (sameValue (sim.getMetadataValue (c.key), std::string (c.result) == "OK" ? c.value : before));
    }
}

TEST (CabSimulator, RefusedOrIgnoredMetadataChangesNothingAudible)
{
    CabSimulator sim (44100.0f);
    settle (sim);
    const std::vector<float> x = noise (2000, 8);
    const StereoOut before = renderStereo (sim, x, x);
    EXPECT_FALSE (sim.setMetadataValue ("InternalCabinet", Vantor::Variant()).isOk());
    EXPECT_FALSE (sim.setMetadataValue ("InternalCabinet", Vantor::Variant (3)).isOk());
    EXPECT_TRUE (sim.setMetadataValue ("AmpLock", Vantor::Variant (true)).isOk());
    EXPECT_TRUE (sim.setMetadataValue ("CabsLinkHPF", Vantor::Variant (true)).isOk());
    // Clears the tail of the first render. Without it the second would differ even if no setting
    // had changed.
    sim.resetMemory();
    const StereoOut after = renderStereo (sim, x, x);
    EXPECT_EQ (after.left, before.left);
    EXPECT_EQ (after.right, before.right);
}

TEST (CabSimulator, UserImpulseResponseMatchesASeparateConvolver)
{
    if (!tessivar::test::hasProgram ("sox"))
        GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    const std::string path = writeImpulseResponse (folder, "ir.wav");

    CabSimulator sim (44100.0f);
    // A level other than the default 0.5 shows that Cab Level reaches the convolvers' input level,
    // which the separate convolver sets to the same 0.7.
    sim.setParameterValue (P::level, 0.7f);
    sim.setParameterValue (P::model, 1.0f);
    const std::vector<float> x = noise (3000, 9);

    // An empty path: an identity response on both convolvers of cabinet 1, as a separate convolver with none.
    Vantor::Daziv identity ("Identity", 44100.0f);
    identity.setParameterRange (Vantor::Daziv::inputLevel, Vantor::Range<float>{ -18.0f, 18.0f });
    const std::pair<int, float> values[] = { { Vantor::Daziv::hpfFrequency, 0.0f },
                                             { Vantor::Daziv::lpfFrequency, 1.0f },
                                             { Vantor::Daziv::resonance, 0.0f },
                                             { Vantor::Daziv::phase, 0.0f },
                                             { Vantor::Daziv::inputLevel, 0.7f } };
    for (const auto& [index, value] : values)
        identity.setParameterValue (index, value);
    // A lone convolver names its path IRPath0, while the simulator's key for cabinet 1 is IRPath.
    ASSERT_TRUE (identity.setMetadataValue ("IRPath0", Vantor::Variant ("")).isOk());
    ASSERT_TRUE (sim.setMetadataValue ("IRPath", Vantor::Variant ("")).isOk());
    const StereoOut empty = renderStereo (sim, x, x);
    const std::vector<float> identityOut = renderMono (identity, x);
    EXPECT_EQ (empty.left, identityOut);
    // Both channels get the same x, so one mono render serves as the reference for left and right.
    EXPECT_EQ (empty.right, identityOut);

    // The file: the same as a separate convolver given it.
    ASSERT_TRUE (sim.setMetadataValue ("IRPath", Vantor::Variant (path.c_str())).isOk());
    Vantor::Daziv reference ("Reference", 44100.0f);
    reference.setParameterRange (Vantor::Daziv::inputLevel, Vantor::Range<float>{ -18.0f, 18.0f });
    for (const auto& [index, value] : values)
        reference.setParameterValue (index, value);
    ASSERT_TRUE (reference.setMetadataValue ("IRPath0", Vantor::Variant (path.c_str())).isOk());
    // The simulator has already played x through the identity response, while the reference is
    // new; both must start without a tail.
    sim.resetMemory();
    const StereoOut loaded = renderStereo (sim, x, x);
    const std::vector<float> expected = renderMono (reference, x);
    EXPECT_EQ (loaded.left, expected);
    EXPECT_EQ (loaded.right, expected);
    // Rules out a load that reports success but leaves the identity response in place.
    EXPECT_NE (loaded.left, identityOut);

    // A missing file is refused and the response stays.
    const std::string missing = folder.file ("missing.wav");
    EXPECT_EQ (message (sim.setMetadataValue ("IRPath", Vantor::Variant (missing.c_str()))),
               "File: " + missing + " does not exist");
    // The refused path must not replace the stored one, or the metadata would name a file other
    // than the one being heard.
    EXPECT_EQ (sim.getMetadataValue ("IRPath"), Vantor::Variant (path.c_str()));
    sim.resetMemory();
    EXPECT_EQ (renderStereo (sim, x, x).left, expected);

    // Moving the microphone while the convolvers play changes nothing audible ...
    sim.setParameterValue (P::micX, 0.9f);
    sim.resetMemory();
    EXPECT_EQ (renderStereo (sim, x, x).left, expected);
    // ... until the engines play again, from the moved position.
    sim.setParameterValue (P::model, 0.0f);
    // The microphone moved while the engines were not playing, so its render and crossfade have to
    // finish before the output is taken.
    settle (sim);
    const std::vector<float> moved = renderStereo (sim, x, x).left;
    EXPECT_NE (moved, renderMono (*referenceEngine ("Cab 1"), x));
    EXPECT_EQ (sim.getEngine (0, 0).getParameterValue (EngineParameter::x), 0.9f);
}

TEST (CabSimulator, UnusableImpulseResponsePathsAreRefusedWithTheConvolversTexts)
{
    if (!tessivar::test::hasProgram ("sox"))
        GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    const std::string fifo = folder.file ("fifo.wav");
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. A loader that opened it like a plain file would hang the test.
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    // The name ends in .wav but the content is plain text, so the refusal has to come from the
    // content.
    const std::string text = folder.file ("notes.wav");
    {
        std::FILE* f = std::fopen (text.c_str(), "w");
        std::fputs ("not audio at all\n", f);
        std::fclose (f);
    }
    const std::string empty = folder.file ("empty.wav");
    // Trimming to zero length leaves a valid WAV header with no samples, which gets the "is empty"
    // text and not the format one.
    ASSERT_EQ (tessivar::test::runCommand ("sox -n -r 44100 -c 1 '" + empty + "' trim 0 0 2>&1").exitCode, 0);
    const std::string huge = folder.file ("huge.wav");
    // The file is only extended, so it reads as 2 GB of zeros without a header and normally takes
    // up next to no disk space.
    ASSERT_EQ (tessivar::test::runCommand ("truncate -s 2G '" + huge + "'").exitCode, 0);

    CabSimulator sim (44100.0f);
    const struct
    {
        std::string path;
        const char* ending;
    } cases[] = { { folder.path(), " is not a valid audio format" },
                  { fifo, " is not a valid audio format" },
                  { "/dev/null", " is not a valid audio format" },
                  { text, " is not a valid audio format" },
                  { empty, " is empty" },
                  { huge, " is not a valid audio format" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (message (sim.setMetadataValue ("IRPath2", Vantor::Variant (c.path.c_str()))),
                   "File: " + c.path + c.ending);
        // The simulator is shared by all the rows, so this also shows that no earlier refusal left
        // its path behind.
        EXPECT_EQ (sim.getMetadataValue ("IRPath2"), Vantor::Variant (""));
    }
}

TEST (CabSimulator, RateAndBlockSizeReachEveryEngineAndAVanishedFileKeepsItsResponse)
{
    if (!tessivar::test::hasProgram ("sox"))
        GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    const std::string path = writeImpulseResponse (folder, "vanishing.wav");
    CabSimulator sim (44100.0f);
    ASSERT_TRUE (sim.setMetadataValue ("IRPath", Vantor::Variant (path.c_str())).isOk());
    sim.setBlockSize (256);

    // Block size 0 changes nothing.
    sim.setBlockSize (0);
    EXPECT_EQ (sim.getSplitter (0).getBlockSize(), 256);
    EXPECT_EQ (sim.getSplitter (1).getBlockSize(), 256);

    // The file has to go after it was loaded and before the rate changes, so that the new rate can
    // only be served from what the convolvers already hold.
    ASSERT_EQ (std::remove (path.c_str()), 0);
    sim.setSampleRate (48000.0f);
    // The path stays in the metadata although the file is gone; a rate change does not check it
    // again.
    EXPECT_EQ (sim.getMetadataValue ("IRPath"), Vantor::Variant (path.c_str()));
    for (int cabinet = 0; cabinet < 2; ++cabinet)
        for (int channel = 0; channel < 2; ++channel)
        {
            // Playing or not, every engine is at the simulator's rate and block size.
            EXPECT_EQ (sim.getEngine (cabinet, channel).getSampleRate(), 48000.0f);
            EXPECT_EQ (sim.getConvolver (cabinet, channel).getSampleRate(), 48000.0f);
            // The block size was set before the rate, so this also shows that the rate change kept
            // it.
            EXPECT_EQ (sim.getEngine (cabinet, channel).getBlockSize(), 256);
            EXPECT_EQ (sim.getConvolver (cabinet, channel).getBlockSize(), 256);
        }

    // The convolvers kept the file's response: not the identity of a simulator without a file.
    CabSimulator plain (48000.0f);
    // Both simulators must play their convolvers, or the comparison would be between engines and
    // say nothing about the response.
    for (CabSimulator* s : { &sim, &plain })
        s->setParameterValue (P::model, 1.0f);
    const std::vector<float> x = noise (1000, 10);
    EXPECT_NE (renderStereo (sim, x, x).left, renderStereo (plain, x, x).left);

    // A model switch on the processing thread is a pointer store: nothing allocated, no file opened.
    for (float value : { 0.0f, 1.0f, 0.0f })
    {
        // A new scope for each pass, so a failure points to a single switch. The counts are copied
        // before EXPECT_TRUE, which keeps the test framework's own work out of them.
        tessivar::test::RealtimeScope scope;
        sim.setParameterValue (P::model, value);
        // Gets the opposite value, so each pass moves both cabinets, one to its convolvers and the
        // other to its engines. Cabinet 1 enters the loop on its convolvers, so the first 0.0 is a
        // real switch as well.
        sim.setParameterValue (P::model + P::cabinet2, 1.0f - value);
        const auto counts = scope.counts();
        EXPECT_TRUE (counts.isClean()) << counts;
    }
}

} // namespace CabSimulatorTestFile
