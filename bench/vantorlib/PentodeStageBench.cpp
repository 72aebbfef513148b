// Cost of the push-pull power stage and of its curve tables. Targets: a pair at most 15 ns a sample; one side of
// curve tables generated in at most 20 ms (the whole set of the six models' request files in a few seconds). The
// memory benchmark reports what four SVT power stages with their tables loaded (each stage copies its tables) add
// to the heap and to the resident set.

#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"

#include "PentodeCurveSets.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using namespace VantorLib;
namespace pentodes = tessivar::test::pentodes;

/** A drive of sine sweeps at 0.5 to 40 V, the range a power stage sees. */
std::vector<double> drive (int n)
{
    // The signal is computed ahead of the timed loops, so the cost of the sines stays out of the
    // measurement.
    std::vector<double> x (static_cast<size_t> (n));
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // The phase is accumulated because the frequency changes at each sample; the sine then
        // stays continuous. With n = 4096, sample 2048 advances it by 2060 Hz at 96 kHz, the rate
        // the stages here are built with.
        phase += 2.0 * 3.141592653589793 * (60.0 + 4000.0 * i / n) / 96000.0;
        // The amplitude rises along with the frequency: halfway through it is 0.5 + 19.75 = 20.25
        // V.
        x[size_t (i)] = (0.5 + 39.5 * i / n) * std::sin (phase);
    }
    return x;
}

std::unique_ptr<ParametricPushPullPentodeCoupledStages> svtPowerStage()
{
    auto stage = std::make_unique<ParametricPushPullPentodeCoupledStages> (pentodes::svtPowerComponents(),
                                                                           PentodeType::GC6L6, -45.0, 96000.0);
    pentodes::loadSvtTables (*stage);
    // Comes after the table loading, so that the idle state is refreshed with the tables in place.
    stage->refreshIdleState();
    return stage;
}

void perSample (benchmark::State& state, std::size_t samplesPerIteration)
{
    // The inverted rate is elapsed time divided by samples, so the counter reads as seconds per
    // sample.
    state.counters["per_sample"] = benchmark::Counter (double (state.iterations()) * double (samplesPerIteration),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void pushPullPair (benchmark::State& state)
{
    auto stage = svtPowerStage();
    // The pair belongs to the stage, which therefore has to stay alive for the whole benchmark.
    PushPullPentodeCoupledStages& pair = *stage->getPair (PentodeType::GC6L6);
    const std::vector<double> x = drive (4096);
    for (auto _ : state)
    {
        double sum = 0.0;
        // The two sides swing in antiphase around the -45 V bias, the second 1.06 times as far: v
        // = 10 gives -35 V and -55.6 V.
        for (const double v : x)
            sum += pair.process (-45.0 + v, -45.0 - 1.06 * v);
        benchmark::DoNotOptimize (sum);
    }
    perSample (state, x.size());
}
BENCHMARK (pushPullPair);

void powerStageDrive (benchmark::State& state)
{
    auto stage = svtPowerStage();
    const std::vector<double> x = drive (4096);
    for (auto _ : state)
    {
        double sum = 0.0;
        // The drive goes in without the bias added, unlike in the pair benchmark. Nothing is reset
        // between passes.
        for (const double v : x)
            sum += stage->process (v);
        benchmark::DoNotOptimize (sum);
    }
    perSample (state, x.size());
}
BENCHMARK (powerStageDrive);

void generateOneSide (benchmark::State& state)
{
    // Requests are read outside the loop, so only the generation is timed.
    const auto entries = pentodes::readRequests (TESSIVAR_TEST_DATA_DIR, "AmpegSVT");
    // The benchmark argument indexes the entries unchecked; the list must hold at least five for
    // arguments 0 and 4.
    const PentodeCurveRequestEntry& e = entries[size_t (state.range (0))];
    for (auto _ : state)
        benchmark::DoNotOptimize (PentodeCurveGenerator::generate (e.request));
    state.SetLabel ("AmpegSVT " + e.typeName + " " + e.side + ", " + std::to_string (e.request.mainGrid.count) +
                    " points");
}
BENCHMARK (generateOneSide)->Arg (0)->Arg (4)->Unit (benchmark::kMillisecond);

void generateEveryRequest (benchmark::State& state)
{
    std::vector<PentodeCurveRequestEntry> all;
    for (const char* model : pentodes::requestModels)
        for (const auto& e : pentodes::readRequests (TESSIVAR_TEST_DATA_DIR, model))
            all.push_back (e);
    std::int64_t points = 0;
    for (auto _ : state)
    {
        // Restarted in each iteration, so the counter reports the points of one pass and not the
        // sum of three.
        points = 0;
        for (const auto& e : all)
            points += PentodeCurveGenerator::generate (e.request).points;
    }
    state.counters["sides"] = double (all.size());
    state.counters["points"] = double (points);
}
BENCHMARK (generateEveryRequest)->Unit (benchmark::kMillisecond)->Iterations (3);

// Resident set from the second field of statm, which counts pages; the factor 4096 assumes 4 KiB
// pages. An unreadable file gives 0.
long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return resident * 4096;
}

void fourSvtPowerStagesMemory (benchmark::State& state)
{
    pentodes::svtSides(); // generated before measuring
    for (auto _ : state)
    {
        const long rssBefore = residentBytes();
        // Large blocks may be mapped outside the malloc arenas, so the mapped bytes (hblkhd) are
        // added to the arena bytes in use (uordblks).
        const size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
        // Declared inside the loop so that all four stages are still alive when the counters are
        // read.
        std::vector<std::unique_ptr<ParametricPushPullPentodeCoupledStages>> stages;
        for (int i = 0; i < 4; ++i)
        {
            stages.push_back (std::make_unique<ParametricPushPullPentodeCoupledStages> (
                pentodes::svtPowerComponents(), PentodeType::GC6L6, -45.0, 96000.0));
            // The SVT loads types 0 .. 2.
            for (int k = 0; k < 3; ++k)
            {
                // Sides are stored in push, pull order per type: type 2 takes entries 4 and 5.
                pentodes::loadSide (stages.back()->getPair (k)->getPushStage(), pentodes::svtSides()[size_t (2 * k)]);
                pentodes::loadSide (stages.back()->getPair (k)->getPullStage(),
                                    pentodes::svtSides()[size_t (2 * k + 1)]);
            }
        }
        state.counters["heap_MB"] = double (mallinfo2().uordblks + mallinfo2().hblkhd - heapBefore) / 1e6;
        state.counters["rss_MB"] = double (residentBytes() - rssBefore) / 1e6;
    }
}
// A single iteration, since a second one could reuse pages the allocator kept and show a smaller
// resident growth.
BENCHMARK (fourSvtPowerStagesMemory)->Iterations (1)->Unit (benchmark::kMillisecond);

} // namespace
