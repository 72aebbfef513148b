/*
 * Checks the Rodivi4 cabinet processor against references: a second instance, a stand-alone core
 * or a response from the pack. The pack is loaded once, and the processors share its handler.
 * Parameter changes go to both inner cores, and a microphone move crossfades from one core to the
 * other. Most tests use the synchronous mode, where a fade does not depend on thread timing; the
 * worker tests wait for the render or pace their blocks. The block size is set before anything is
 * processed.
 */
#include "models/NamespacedVantorRodivi4.h"

#include "AllocationCounter.h"
#include "TestSupport.h"

#include "vantor_dsp/cabinet/Rodivi4CabinetHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace Rodivi4TestFile
{

using Vantor::Rodivi4;
using P = Rodivi4::Parameter;
using Buffer = std::vector<float>;

namespace
{
// Where a test leaves the mode out of the constructor, the processor works in worker mode.
constexpr auto synchronousMode = Rodivi4::RenderMode::synchronous;
constexpr int blockSize = 256;

// The generated pack, read once for the whole test program.
const Vantor::Rodivi4CabinetHandler& pack()
{
    // The function-local statics are set up once, on the first call. bytes is static too and comes
    // before the reader, because ZipFile is handed just a pointer and a length; the data thus
    // stays in place as long as the reader.
    static const auto bytes = []
    {
        std::ifstream file (std::string (TESSIVAR_SOURCE_DIR) + "/Source/core/resources/CabinetIRs.zip",
                            std::ios::binary);
        // A file that cannot be opened gives an empty vector here; the isReady check in
        // ParameterTable is where that shows.
        return std::vector<unsigned char> (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
    }();
    static const Vantor::Rodivi4CabinetHandler reader (Vantor::ZipFile (bytes.data(), bytes.size()));
    return reader;
}

const Rodivi4::IRHandler* handler()
{
    return pack().getHandler();
}

// The same length and seed give the same samples again, all between -0.5 and 0.5, so runs can be
// repeated with equal input.
Buffer noise (std::size_t n, unsigned seed)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    Buffer x (n);
    for (auto& v : x)
        v = dist (engine);
    return x;
}

// Serves both the whole processor and a single core, since both take the same constructor
// arguments.
template <typename Processor>
std::unique_ptr<Processor> make (float rate = 44100.0f, int block = blockSize)
{
    auto p = std::make_unique<Processor> (handler(), rate, synchronousMode);
    p->setBlockSize (block);
    return p;
}

// The input length must be a multiple of block, because the last call also handles a full block.
// The input is taken by value, which gives processMono a mutable pointer without touching the
// caller's buffer.
template <typename Processor>
Buffer runMono (Processor& p, Buffer input, int block = blockSize)
{
    Buffer out (input.size());
    for (std::size_t i = 0; i < input.size(); i += static_cast<std::size_t> (block))
        p.processMono (input.data() + i, out.data() + i, block);
    return out;
}

// Same rule for the length as in runMono: whole blocks only.
template <typename Processor>
std::pair<Buffer, Buffer> runStereo (Processor& p, Buffer input, int block = blockSize)
{
    Buffer left (input.size()), right (input.size());
    for (std::size_t i = 0; i < input.size(); i += static_cast<std::size_t> (block))
        p.processMonoToStereo (input.data() + i, left.data() + i, right.data() + i, block);
    return { left, right };
}

// b must be at least as long as a. scaleB is the gain expected between them, for instance 0.5 when
// a should be half of b. The difference is formed in double, so float rounding does not add to it.
double maxDifference (const Buffer& a, const Buffer& b, float scaleB = 1.0f)
{
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max (d, std::abs (static_cast<double> (a[i]) - static_cast<double> (b[i]) * scaleB));
    return d;
}

// Used to scale tolerances to the signal; an empty buffer gives 0.
double peak (const Buffer& a)
{
    double m = 0;
    for (float v : a)
        m = std::max (m, static_cast<double> (std::abs (v)));
    return m;
}
} // namespace

TEST (Rodivi4, ParameterTable)
{
    // Stops this test early when the pack could not be read, before a processor is built on its
    // handler.
    ASSERT_TRUE (pack().isReady());
    // normalised is the default from 0 to 1, value the same default mapped to the range.
    struct Row
    {
        const char* name;
        float minimum, maximum, normalised, value;
    };
    // The rows stand in index order, as the loop uses one index for the table and the parameters.
    // On the linear ranges the value is minimum + normalised * (maximum - minimum), so "Peak 1 Q"
    // gives 0.1 + 0.045 * 19.9 = 0.9955.
    const Row rows[] = {
        { "Status", 0, 1, 1, 1 },
        { "X", -1, 1, 0.5f, 0 },
        { "Y", -1, 1, 0.5f, 0 },
        { "Z", 0, 1, 0, 0 },
        { "W", 0, 1, 0, 0 },
        { "Resonance", 0, 1, 0, 0 },
        { "HPF", 10, 400, 0, 10 },
        { "Peak 1 Freq", 40, 4000, 0.5f, 2020 },
        { "Peak 1 Gain", -18, 18, 0.5f, 0 },
        { "Peak 1 Q", 0.1f, 20, 0.045f, 0.9955f },
        { "Peak 2 Freq", 1000, 10000, 0.5f, 5500 },
        { "Peak 2 Gain", -18, 18, 0.5f, 0 },
        { "Peak 2 Q", 0.1f, 20, 0.045f, 0.9955f },
        { "Peak 3 Freq", 4000, 22000, 0.5f, 13000 },
        { "Peak 3 Gain", -18, 18, 0.5f, 0 },
        { "Peak 3 Q", 0.1f, 20, 0.045f, 0.9955f },
        { "LPF", 6000, 22050, 1, 22050 },
        { "Delay", 0, 20, 0, 0 },
        { "Phase", 0, 1, 0, 0 },
        { "Level", -18, 18, 0.5f, 0 },
        { "Panning", 0, 1, 0.5f, 0.5f },
        { "Late Reflections", 0, 1, 0, 0 },
    };
    auto rodivi = make<Rodivi4>();
    auto& core = rodivi->getCore (0);
    EXPECT_EQ (rodivi->getName().toStdString(), "Rodivi4");
    EXPECT_EQ (core.getName().toStdString(), "Rodivi4 Core");
    ASSERT_EQ (rodivi->getNumParameters(), 22);
    ASSERT_EQ (core.getNumParameters(), 22);
    EXPECT_EQ (rodivi->getNumInputChannels(), 1);
    EXPECT_EQ (rodivi->getNumOutputChannels(), 2);
    for (int i = 0; i < 22; ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.name);
        // The processor and its core publish the same table. The casts give the list one common
        // pointer type.
        for (const Vantor::ProgrammableSpecializedAudioProcessor<float>* p :
             { static_cast<const Vantor::ProgrammableSpecializedAudioProcessor<float>*> (rodivi.get()),
               static_cast<const Vantor::ProgrammableSpecializedAudioProcessor<float>*> (&core) })
        {
            EXPECT_EQ (p->getParameterName (i).toStdString(), row.name);
            const auto& range = p->getParameterRange (i);
            EXPECT_EQ (range.minimum, row.minimum);
            EXPECT_EQ (range.maximum, row.maximum);
            // "Delay" is the one parameter with a bent scale. Its default sits at the lower end of
            // the range, so this table does not test the shape of the curve.
            EXPECT_EQ (range.scaleType, i == P::delay ? Vantor::bentScale : Vantor::linearScale);
            EXPECT_EQ (range.curveFactor, i == P::delay ? 9.0f : 0.0f);
            EXPECT_TRUE (range.minimumIncluded && range.maximumIncluded);
            EXPECT_EQ (p->getParameterDefaultValue (i), row.normalised);
            EXPECT_NEAR (p->getParameterValueInRange (i), row.value, 1e-3);
        }
    }
    // The state after construction.
    EXPECT_FALSE (core.arePeakFiltersActive());
    EXPECT_FALSE (core.areLateReflectionsOn());
    EXPECT_EQ (core.getCabinet().getCabinet().getHighPassSetting().frequency, 10.0f);
    EXPECT_EQ (core.getCabinet().getCabinet().getLowPassSetting().frequency, 22050.0f);
    // The level is kept as a linear gain, so the default of 0 dB reads as 1.
    EXPECT_EQ (core.getCabinet().getCabinet().getLevel(), 1.0f);
    EXPECT_NEAR (core.getPeak (0).q, 0.9955f, 1e-5f);
    // X and Y default to 0, the middle of their range from -1 to 1, which is position 200 on both
    // axes.
    EXPECT_FLOAT_EQ (core.getCabinet().getPositionX(), 200.0f);
    EXPECT_FLOAT_EQ (core.getCabinet().getPositionY(), 200.0f);
}

// The edge cases of the output stage: panning, level, phase, late reflections, peak switching and
// the coordinates that ignore their ranges.
TEST (Rodivi4, OutputStage)
{
    const auto input = noise (8 * blockSize, 1);
    auto reference = make<Rodivi4>();
    const auto mono = runMono (*reference, input);
    // A nearly silent reference would let the comparisons below pass without proving anything, so
    // its peak is checked before the tolerance is derived from it.
    ASSERT_GT (peak (mono), 1e-3);
    const double tolerance = 1e-6 * peak (mono);

    {
        SCOPED_TRACE ("default stereo is half the mono result on each side");
        auto r = make<Rodivi4>();
        const auto [left, right] = runStereo (*r, input);
        EXPECT_LT (maxDifference (left, mono, 0.5f), tolerance);
        EXPECT_LT (maxDifference (right, mono, 0.5f), tolerance);
    }
    for (float panning : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (panning);
        auto r = make<Rodivi4>();
        // At panning 0 the left side carries the full mono result, at 1 the right side does. The
        // opposite side must be exactly zero, not just within the tolerance.
        r->setParameterValue (P::panning, panning);
        const auto [left, right] = runStereo (*r, input);
        EXPECT_LT (maxDifference (panning == 0.0f ? left : right, mono), tolerance);
        EXPECT_EQ (peak (panning == 0.0f ? right : left), 0.0);
    }
    {
        SCOPED_TRACE ("level +18 dB");
        auto r = make<Rodivi4>();
        r->setParameterValue (P::level, 1.0f);
        // Normalised 1 is +18 dB, a gain of 10^(18 / 20) = 7.943282. The tolerance grows by about
        // the same factor, since the rounding errors are amplified with the signal.
        EXPECT_LT (maxDifference (runMono (*r, input), mono, 7.943282f), 8 * tolerance);
    }
    {
        SCOPED_TRACE ("late reflections change nothing");
        auto r = make<Rodivi4>();
        r->setParameterValue (P::lateReflections, 0.7f);
        // The setting is stored in both cores but does not affect the samples, hence the exact
        // comparison with 0.
        EXPECT_TRUE (r->getCore (0).areLateReflectionsOn() && r->getCore (1).areLateReflectionsOn());
        EXPECT_EQ (maxDifference (runMono (*r, input), mono), 0.0);
    }
    {
        SCOPED_TRACE ("phase on twice flips the sign once; off restores it");
        auto r = make<Rodivi4>();
        auto& cabinet = r->getCore (0).getCabinet().getCabinet();
        // The gain is read before the change, so the checks follow the sign and do not depend on
        // the value. 0.8 also counts as on, so the second call must not flip the sign back.
        const float gain = cabinet.getInputGain();
        r->setParameterValue (P::phase, 1.0f);
        r->setParameterValue (P::phase, 0.8f);
        EXPECT_EQ (cabinet.getInputGain(), -gain);
        // Both cores need the same sign: with opposite signs they would partly cancel each other
        // during a crossfade.
        EXPECT_EQ (r->getCore (1).getCabinet().getCabinet().getInputGain(), -gain);
        EXPECT_LT (maxDifference (runMono (*r, input), mono, -1.0f), tolerance);
        r->setParameterValue (P::phase, 0.0f);
        EXPECT_EQ (cabinet.getInputGain(), gain);
    }
    {
        SCOPED_TRACE ("a range on Z or W changes nothing");
        auto r = make<Rodivi4>();
        // If the ranges were applied, the value 0 would map to 0.5 for Z and to 0.2 for W and move
        // the microphone. The coordinate read at the end stays 0.
        r->setParameterRange (P::z, Vantor::Range<float>{ 0.5f, 0.9f });
        r->setParameterRange (P::w, Vantor::Range<float>{ 0.2f, 0.3f });
        r->setParameterValue (P::z, 0.0f);
        r->setParameterValue (P::w, 0.0f);
        EXPECT_EQ (maxDifference (runMono (*r, input), mono), 0.0);
        EXPECT_EQ (r->getCore (0).getCabinet().getCoordinate (Vantor::ZaridiVA4VIrurazaVazavevar::zCoordinate), 0.0f);
    }
    {
        SCOPED_TRACE ("peak filters switch in with any gain and out when all are 0 dB");
        auto r = make<Rodivi4>();
        r->setParameterValue (P::peak2Gain, 0.75f);
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_TRUE (r->getCore (c).arePeakFiltersActive());
            // Normalised 0.75 is -18 + 0.75 * 36 = 9 dB, a linear gain of about 2.82.
            EXPECT_NEAR (r->getCore (c).getPeak (1).gain, std::pow (10.0f, 9.0f / 20.0f), 1e-5f);
        }
        // A lower bound this time: the filters must change the sound, not merely report that they
        // are active.
        EXPECT_GT (maxDifference (runMono (*r, input), mono), 100 * tolerance);
        // Peak 1 goes to -9 dB before peak 2 returns to 0 dB, so one gain is still set and the
        // filters stay on. They switch off when the last gain is back at 0 dB.
        r->setParameterValue (P::peak1Gain, 0.25f);
        r->setParameterValue (P::peak2Gain, 0.5f);
        EXPECT_TRUE (r->getCore (0).arePeakFiltersActive());
        r->setParameterValue (P::peak1Gain, 0.5f);
        EXPECT_FALSE (r->getCore (0).arePeakFiltersActive());
        EXPECT_FALSE (r->getCore (1).arePeakFiltersActive());
    }
}

TEST (Rodivi4, ParameterRangeReachesBothCores)
{
    auto r = make<Rodivi4>();
    const Vantor::Range<float> range{ 20.0f, 200.0f };
    r->setParameterRange (P::highPass, range);
    for (const Vantor::ProgrammableComponent* p :
         { static_cast<const Vantor::ProgrammableComponent*> (r.get()),
           static_cast<const Vantor::ProgrammableComponent*> (&r->getCore (0)),
           static_cast<const Vantor::ProgrammableComponent*> (&r->getCore (1)) })
    {
        EXPECT_EQ (p->getParameterRange (P::highPass).minimum, 20.0f);
        EXPECT_EQ (p->getParameterRange (P::highPass).maximum, 200.0f);
    }
    // The new range applies to the value set after it: 20 + 0.5 * 180 = 110. With the default
    // range of 10 to 400 it would have been 205.
    r->setParameterValue (P::highPass, 0.5f);
    EXPECT_FLOAT_EQ (r->getCore (1).getCabinet().getCabinet().getHighPassSetting().frequency, 110.0f);
}

// A move of X, synchronous rendering: the output is the linear blend, over ceil (0.2 fs) samples
// extended to whole blocks, of a core left at the old position and a fresh core at the new one;
// other parameters reach both cores at once.
TEST (Rodivi4, MicrophoneMoveIsALinearBlendOfTwoCores)
{
    const float rate = 44100.0f;
    const int length = 8820;
    // Rounds up to whole blocks: 8820 samples fill 34.45 blocks of 256, so the fade takes 35
    // blocks, or 8960 samples.
    const int fadeBlocks = (length + blockSize - 1) / blockSize;
    const int before = 4, after = 6;
    const auto input = noise (static_cast<std::size_t> ((before + fadeBlocks + after) * blockSize), 7);

    auto r = make<Rodivi4> (rate);
    auto oldCore = make<Rodivi4::Core> (rate);
    auto newCore = make<Rodivi4::Core> (rate);
    for (auto* p : { static_cast<Vantor::ProgrammableComponent*> (r.get()),
                     static_cast<Vantor::ProgrammableComponent*> (oldCore.get()),
                     static_cast<Vantor::ProgrammableComponent*> (newCore.get()) })
        p->setParameterValue (P::level, 0.6f);
    // The new core is moved before it processes anything and then reset, so it starts at the new
    // position with nothing left of the default one.
    newCore->setParameterValue (P::x, 0.9f);
    newCore->resetMemory();
    EXPECT_EQ (r->getCrossfader().getLength(), length);

    Buffer actual (input.size()), expected (input.size()), oldOut (blockSize), newOut (blockSize);
    double largest = 0, moved = 0;
    // processMono takes a mutable pointer. The same input feeds three processors, so this relies
    // on their writing to the separate output buffers and leaving the input alone.
    auto* in = const_cast<float*> (input.data());
    for (int b = 0; b < before + fadeBlocks + after; ++b)
    {
        const int offset = b * blockSize;
        // The move comes just before block 4 is processed, so the blend starts at the first sample
        // of that block.
        if (b == before)
            r->setParameterValue (P::x, 0.9f);
        r->processMono (in + offset, actual.data() + offset, blockSize);
        oldCore->processMono (in + offset, oldOut.data(), blockSize);
        // The new core hears nothing before the move, like the incoming core inside the processor.
        // Fed from the start, it would add the tail of the first four blocks and the expected
        // blend would be wrong.
        if (b >= before)
            newCore->processMono (in + offset, newOut.data(), blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            // k counts samples since the move and is negative before it. The weight f is 0 at k =
            // 0, 0.5 at k = 4410 and 1 from k = 8820 on, so the last 140 samples of the fade's
            // final block come from the new core alone.
            const int k = offset + i - before * blockSize;
            const double f = b < before ? 0.0 : std::min (1.0, static_cast<double> (k) / length);
            expected[static_cast<std::size_t> (offset + i)] = static_cast<float> (
                (1 - f) * oldOut[static_cast<std::size_t> (i)] + f * newOut[static_cast<std::size_t> (i)]);
            // Records how far the two cores differ, so that the test can show afterwards that the
            // blend had something to blend.
            if (b >= before)
                moved = std::max (moved, static_cast<double> (std::abs (newOut[static_cast<std::size_t> (i)] -
                                                                        oldOut[static_cast<std::size_t> (i)])));
            largest =
                std::max (largest, static_cast<double> (std::abs (expected[static_cast<std::size_t> (offset + i)])));
        }
        // The state is read after the block was processed. The fade covers blocks 4 to 38, and
        // after block 38 it has already ended, hence the - 1.
        EXPECT_EQ (r->getCrossfader().isCrossfading(), b >= before && b < before + fadeBlocks - 1) << b;
    }
    EXPECT_GT (moved, 0.05 * largest); // the move is audible
    EXPECT_LT (maxDifference (actual, expected), 2e-5 * largest);
    // After the fade the core that was left behind has been moved as well, so either one can be
    // the starting point of the next move.
    EXPECT_EQ (r->getCore (0).getParameterValue (P::x), 0.9f);
    EXPECT_EQ (r->getCore (1).getParameterValue (P::x), 0.9f);

    // Another parameter reaches both cores at once, without a crossfade.
    r->setParameterValue (P::resonance, 0.4f);
    EXPECT_EQ (r->getCore (0).getCabinet().getCabinet().getResonanceAmount(), 0.4f);
    EXPECT_EQ (r->getCore (1).getCabinet().getCabinet().getResonanceAmount(), 0.4f);
    // A crossfade starts while a block is processed, so one more block is needed to show that the
    // resonance change did not request one.
    Buffer block (blockSize);
    r->processMono (in, block.data(), blockSize);
    EXPECT_FALSE (r->getCrossfader().isCrossfading());
}

// In worker mode the same move ends on the kernels of the synchronous mode.
TEST (Rodivi4, WorkerMoveEndsOnTheSynchronousKernels)
{
    auto synchronous = make<Rodivi4>();
    // The mode is left out here, which selects worker mode.
    auto worker = std::make_unique<Rodivi4> (handler(), 44100.0f);
    worker->setBlockSize (blockSize);
    const auto input = noise (static_cast<std::size_t> (40 * blockSize), 3);
    // All three coordinates are set before the first block, on both processors alike, so both are
    // asked for the same final position.
    for (auto* r : { synchronous.get(), worker.get() })
    {
        r->setParameterValue (P::x, 0.2f);
        r->setParameterValue (P::y, 0.8f);
        r->setParameterValue (P::z, 0.5f);
    }
    Buffer out (blockSize);
    auto* in = const_cast<float*> (input.data());
    worker->processMono (in, out.data(), blockSize); // the crossfade starts, the render is posted
    // Waiting here makes the incoming kernel ready before the next block. The 39 blocks that
    // follow are enough for the fade of 35 blocks; without the wait, their number would depend on
    // the timing of the render thread.
    worker->waitForPendingRender();
    for (int b = 1; b < 40; ++b)
        worker->processMono (in + b * blockSize, out.data(), blockSize);
    synchronous->processMono (in, out.data(), blockSize);
    for (int b = 1; b < 40; ++b)
        synchronous->processMono (in + b * blockSize, out.data(), blockSize);
    // The kernels can be compared only after the fade has ended, so the test stops here otherwise.
    ASSERT_FALSE (worker->getCrossfader().isCrossfading());
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        // The core that was left behind may still be rendering its kernel after the fade, so both
        // are waited for.
        worker->getCore (c).getCabinet().waitForPendingRender();
        const auto& a = worker->getCore (c).getCabinet().getCabinet().getCurrentConvolver();
        const auto& b = synchronous->getCore (c).getCabinet().getCabinet().getCurrentConvolver();
        // The lengths must agree before the kernels are compared, because std::equal reads as many
        // samples from the second kernel as the first one has.
        ASSERT_EQ (a.getKernelLength(), b.getKernelLength());
        EXPECT_TRUE (std::equal (a.getKernel(), a.getKernel() + a.getKernelLength(), b.getKernel()));
    }
}

// In worker mode a move renders the incoming core's kernel on the render thread, and the crossfade waits for it: the
// output of a sine fades from the old kernel's to the new kernel's without a step (no sample-to-sample change larger
// than those of the two kernels' own outputs, with a margin for the fade's slope), and ends on the new kernel's.
TEST (Rodivi4, WorkerMoveFadesWithoutAStep)
{
    const float rate = 48000.0f;
    const int block = 128;
    // At 48000 Hz the fade takes 9600 samples, or 75 blocks of 128. The 200 blocks after the move
    // leave room for the wait before it and for the steady part after it.
    const int before = 40, total = 240;
    Buffer input (static_cast<std::size_t> (total * block));
    // A sine of 150 Hz has 320 samples per period and changes by less than 0.01 per sample, so a
    // jump in the fade would stand out clearly.
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f * static_cast<float> (std::sin (2.0 * 3.141592653589793 * 150.0 * static_cast<double> (i) /
                                                        static_cast<double> (rate)));

    // The moved cabinet's blocks are paced like a device's while the crossfade waits (a block of 128 frames lasts
    // 2.7 ms), so that the rendering ends within the run.
    const auto render = [&] (Vantor::ProgrammableSpecializedAudioProcessor<float>& r, Rodivi4* move)
    {
        // The processor comes in by its base class, so the single cores and the whole cabinet
        // share this loop. move is the same object as r when a move is wanted, and null for the
        // cores that stay in place.
        Buffer out (input.size());
        for (int b = 0; b < total; ++b)
        {
            if (move != nullptr && b == before)
                move->setParameterValue (P::x, 1.0f);
            const auto offset = static_cast<std::size_t> (b * block);
            r.processMono (input.data() + offset, out.data() + offset, block);
            if (move != nullptr && move->getCrossfader().isWaitingForSpareCopy())
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return out;
    };
    // Both reference cores render synchronously and hold their kernel from the first block, one at
    // the default position and one at the final one.
    auto oldKernel = make<Rodivi4::Core> (rate, block);
    auto newKernel = make<Rodivi4::Core> (rate, block);
    newKernel->setParameterValue (P::x, 1.0f);
    newKernel->resetMemory();
    auto moved = std::make_unique<Rodivi4> (handler(), rate);
    moved->setBlockSize (block);
    // The first kernel must be finished before the run, so that the blocks ahead of the move are
    // played with the old kernel.
    moved->waitForPendingRender();
    const Buffer oldOut = render (*oldKernel, nullptr);
    const Buffer newOut = render (*newKernel, nullptr);
    const Buffer out = render (*moved, moved.get());

    const auto largestStep = [&] (const Buffer& x)
    {
        // Starts at the block of the move, which skips the onset of the sine and guarantees that
        // sample i - 1 exists.
        double step = 0.0;
        for (std::size_t i = static_cast<std::size_t> (before * block); i < x.size(); ++i)
            step = std::max (step, static_cast<double> (std::abs (x[i] - x[i - 1])));
        return step;
    };
    // The larger step of the two pure outputs is the limit for the fade: a blend of two smooth
    // signals adds just a small slope of its own, covered by the factor 1.2.
    const double kernelsStep = std::max (largestStep (oldOut), largestStep (newOut));
    EXPECT_GT (maxDifference (oldOut, newOut), 10.0 * kernelsStep); // the move is audible
    EXPECT_LE (largestStep (out), 1.2 * kernelsStep);

    // Past the fade both cores play the new kernel: the output is the new kernel's.
    const std::size_t tail = static_cast<std::size_t> ((total - 8) * block);
    double tailDifference = 0.0, tailLargest = 0.0;
    for (std::size_t i = tail; i < out.size(); ++i)
    {
        tailDifference = std::max (tailDifference, static_cast<double> (std::abs (out[i] - newOut[i])));
        tailLargest = std::max (tailLargest, static_cast<double> (std::abs (newOut[i])));
    }
    // Makes sure that the fade ended within the run; if it were still going on, the tail would not
    // stand for the new kernel.
    EXPECT_FALSE (moved->getCrossfader().isCrossfading());
    EXPECT_LT (tailDifference, 1e-4 * tailLargest);
}

// Processing allocates nothing, idle and during a fade, at any rate; in worker mode neither does
// the move itself.
TEST (Rodivi4, ProcessingAndMovesAllocateNothing)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (rate);
        auto r = std::make_unique<Rodivi4> (handler(), rate);
        r->setBlockSize (128);
        // +10.8 dB on peak 1 switches the peak filters in, so their code runs under the allocation
        // counter as well.
        r->setParameterValue (P::peak1Gain, 0.8f);
        const auto input = noise (128, 5);
        Buffer left (128), right (128);
        auto* in = const_cast<float*> (input.data());
        // One block is processed before counting starts, so work done on the first call alone is
        // not measured.
        r->processMonoToStereo (in, left.data(), right.data(), 128);
        tessivar::test::AllocationScope scope;
        for (int b = 0; b < 200; ++b)
        {
            // Moves come at blocks 1, 41, 81, 121 and 161. Even at 44100 Hz a fade needs 69 blocks
            // of 128, so later moves arrive while an earlier one is still under way, and that case
            // is counted too.
            if (b % 40 == 1)
                r->setParameterValue (P::x, static_cast<float> (b) / 200.0f);
            r->processMonoToStereo (in, left.data(), right.data(), 128);
        }
        EXPECT_EQ (scope.count(), 0u);
    }
}

// The matching filter designed at (0.3, 0.5, 0, 0) for another response of the pack, installed,
// makes the cabinet there sound like that response in 1/3-octave bands (80 Hz to 8 kHz).
TEST (Rodivi4, MatchingFilterMakesTheCabinetSoundLikeTheTarget)
{
    // plain gets the same position but no filter. It shows how far the cabinet is from the target
    // without the correction.
    auto r = make<Rodivi4>();
    auto plain = make<Rodivi4>();
    const auto& h = *handler();
    const float* target = h.grid[static_cast<std::size_t> (h.slotOf (4, 0, 2, 1))];
    Buffer filter (static_cast<std::size_t> (h.irLength));
    // The call writes irLength samples into filter, so the buffer has that size beforehand. The
    // position must be the one played later: X is set to 0.3 below, while Y, Z and W already
    // default to 0.5, 0 and 0.
    r->getPostProcessingFilterToMatchKernelAtNormalizedPosition (filter.data(), target, h.irLength, 0.3f, 0.5f, 0, 0);
    r->setPostProcessingFilter (filter.data(), h.irLength);
    r->setParameterValue (P::x, 0.3f);
    plain->setParameterValue (P::x, 0.3f);
    Buffer block (blockSize), impulse (static_cast<std::size_t> (16 * blockSize), 0.0f), response;
    impulse[0] = 1.0f;
    Buffer silence (blockSize, 0.0f);
    for (auto* p : { r.get(), plain.get() })
    {
        // 40 blocks are 10240 samples, more than the fade of 8820. The reset afterwards empties
        // the memories, so the impulse meets a core at rest.
        for (int b = 0; b < 40; ++b) // let the fade finish
            p->processMono (silence.data(), block.data(), blockSize);
        p->resetMemory();
    }
    // The input is a single 1 followed by zeros, so the output is the impulse response itself,
    // 4096 samples long.
    response = runMono (*r, impulse);
    const auto plainResponse = runMono (*plain, impulse);

    tessivar::test::TemporaryFolder folder;
    const auto write = [&folder] (const std::string& name, const float* x, std::size_t n)
    {
        // Writes the raw floats in the byte order of the machine; the script reads them as
        // little-endian 32-bit floats. The file is closed when the lambda returns, before the
        // script runs.
        std::ofstream file (folder.file (name), std::ios::binary);
        file.write (reinterpret_cast<const char*> (x), static_cast<std::streamsize> (n * sizeof (float)));
    };
    write ("target.f32", target, static_cast<std::size_t> (h.irLength));
    write ("response.f32", response.data(), response.size());
    write ("plain.f32", plainResponse.data(), plainResponse.size());
    // The script sums the power in each 1/3-octave band and returns the largest difference in dB.
    // The centres are 1000 * 2^(k / 3), from about 99 Hz at k = -10 to 8000 Hz at k = 9. The
    // levels are not normalised, so an overall gain error counts as well.
    const std::string script = "import numpy as np, sys\n"
                               "def worst(t, r):\n"
                               "    n = 1 << 15; f = np.fft.rfftfreq(n, 1 / 44100)\n"
                               "    T = np.abs(np.fft.rfft(t, n)) ** 2; R = np.abs(np.fft.rfft(r, n)) ** 2\n"
                               "    w = 0\n"
                               "    for k in range(-10, 10):\n"
                               "        c = 1000 * 2 ** (k / 3)\n"
                               "        if c < 80 or c > 8000: continue\n"
                               "        m = (f >= c * 2 ** (-1 / 6)) & (f < c * 2 ** (1 / 6))\n"
                               "        w = max(w, abs(10 * np.log10(R[m].sum() / T[m].sum())))\n"
                               "    return w\n"
                               "t, r, p = (np.fromfile(a, '<f4') for a in sys.argv[1:4])\n"
                               "print(worst(t, r), worst(t, p))\n";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python starts.
    std::ofstream (folder.file ("bands.py")) << script;
    const auto result = tessivar::test::runCommand (
        tessivar::test::pythonExecutable() + " '" + folder.file ("bands.py") + "' '" + folder.file ("target.f32") +
        "' '" + folder.file ("response.f32") + "' '" + folder.file ("plain.f32") + "'");
    // A script that cannot run, for instance without numpy, ends the test here and its output is
    // not read as numbers.
    ASSERT_EQ (result.exitCode, 0);
    std::istringstream values (result.output);
    // The starting values fail both checks below, so empty output cannot pass as a good match.
    double matched = 99, unmatched = 0;
    values >> matched >> unmatched;
    EXPECT_LT (matched, 1.0) << result.output;
    EXPECT_GT (unmatched, 3.0) << result.output; // the target is another response, unlike the raw one
}

} // namespace Rodivi4TestFile
