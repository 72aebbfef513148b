// Cost of the triode stages per sample. Targets: the full-Newton stage on guitar-like input (sine sweeps 80 Hz to
// 5 kHz at 0.01 to 50 V) at 192 kHz at most 80 ns a sample (goal 40) with at most 4 iterations on average; a NaN
// block no dearer than a clean one; the table stages at most 10 ns a sample; a table stage built in at most 20 ms.
// "per_sample" is the time of one sample; "iterations" the mean Newton iterations a sample, "worst" the most any
// sample needed and "it_N" the share of samples that needed N. The parts of one iteration are timed alone: the two
// device-law calls and the 4x4 solve.

#include "VantorLib/stages/FullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/HDFullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/HalfBypassedCathodeTriodeStage.h"

#include "TriodeDeviceSets.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace VantorLib;
namespace triodes = tessivar::test::triodes;

constexpr double pi = 3.141592653589793;

/** Exponential sine sweeps from 80 Hz to 5 kHz, 0.1 s each, at amplitudes from 0.01 to 50 V. */
std::vector<double> guitarSweeps (double rate)
{
    std::vector<double> x;
    const int n = int (0.1 * rate);
    for (const double volts : { 0.01, 0.1, 0.5, 2.0, 8.0, 20.0, 50.0 })
    {
        double phase = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double hz = 80.0 * std::pow (5000.0 / 80.0, double (i) / n);
            phase += 2.0 * pi * hz / rate;
            x.push_back (volts * std::sin (phase));
        }
    }
    return x;
}

HDFullyBypassedCathodeTriodeStage peaveyFirst (double rate)
{
    const TriodeStageComponents& c = triodes::peavey5150IIStage1;
    return HDFullyBypassedCathodeTriodeStage (
        triodes::peavey5150IIHdModelNoCi, rate, c.supplyVoltage, c.gridResistance, c.plateResistance,
        c.cathodeResistance, c.plateLoadResistance, triodes::peavey5150IICk, triodes::peavey5150IICk,
        { -2.1610607560241108e-19, 169.52678119765918, 1.4774345629585617, -1.346950705048084e-09 });
}

void perSample (benchmark::State& state, std::size_t samplesPerIteration)
{
    state.counters["per_sample"] = benchmark::Counter (double (state.iterations()) * double (samplesPerIteration),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The input through the stage, reset before each pass, timed per sample. */
template <typename Stage>
void timePasses (benchmark::State& state, Stage& stage, const std::vector<double>& input)
{
    double sink = 0.0;
    for (auto _ : state)
    {
        stage.resetMemory();
        for (const double x : input)
            sink += stage.process (x);
    }
    benchmark::DoNotOptimize (sink);
    perSample (state, input.size());
}

void fullNewtonOnSweeps (benchmark::State& state)
{
    const double rate = 192000.0;
    const std::vector<double> input = guitarSweeps (rate);
    auto stage = peaveyFirst (rate);
    timePasses (state, stage, input);

    // The iteration statistics of one pass, sample by sample (not timed).
    stage.resetMemory();
    stage.takeIterationCount();
    std::vector<long> histogram (101, 0);
    long total = 0;
    for (const double x : input)
    {
        stage.process (x);
        const NewtonIterationCounter count = stage.takeIterationCount();
        ++histogram[std::size_t (count.iterations)];
        total += long (count.iterations);
    }
    state.counters["iterations"] = double (total) / double (input.size());
    int worst = 0;
    for (int i = 0; i <= 100; ++i)
        if (histogram[std::size_t (i)] > 0)
        {
            worst = i;
            state.counters["it_" + std::to_string (i)] = double (histogram[std::size_t (i)]) / double (input.size());
        }
    state.counters["worst"] = worst;
}
BENCHMARK (fullNewtonOnSweeps)->Unit (benchmark::kMillisecond);

/** One block of 512 samples, clean (a sweep at 2 V) or all NaN, the state reset before each block. */
void fullNewtonBlock (benchmark::State& state)
{
    const bool nan = state.range (0) != 0;
    const double rate = 192000.0;
    std::vector<double> block (512);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] =
            nan ? std::numeric_limits<double>::quiet_NaN() : 2.0 * std::sin (2.0 * pi * 440.0 * double (i) / rate);
    auto stage = peaveyFirst (rate);
    timePasses (state, stage, block);
    state.SetLabel (nan ? "NaN block" : "clean block");
}
BENCHMARK (fullNewtonBlock)->Arg (0)->Arg (1);

/** The table stages on the same sweeps at 48 kHz. */
template <typename Stage>
void tableStage (benchmark::State& state, Stage& stage)
{
    timePasses (state, stage, guitarSweeps (48000.0));
}

/** Uberschall stage 1 (Zoelzer grid) or the 5150 II's twin of stage 1 (quadratic-to-linear grid). */
void fullyBypassedStage (benchmark::State& state)
{
    const bool zoelzer = state.range (0) == 0;
    FullyBypassedCathodeTriodeStage stage (zoelzer ? triodes::uberschallCompositeModel
                                                   : triodes::peavey5150IICompositeModel,
                                           zoelzer ? triodes::uberschallStage1 : triodes::peavey5150IIStage1, 48000,
                                           zoelzer ? triodes::uberschallStage1Ck : triodes::peavey5150IICk);
    tableStage (state, stage);
    state.SetLabel (zoelzer ? "Uberschall stage 1" : "5150 II twin of stage 1");
}
BENCHMARK (fullyBypassedStage)->Arg (0)->Arg (1);

void halfBypassedStage (benchmark::State& state)
{
    const TriodeStageComponents stage4{ 309, 38461.538461538461, 100000, 3000, 470000, 1e12, 0, 2.2e-8, 0 };
    HalfBypassedCathodeTriodeStage stage (triodes::uberschallCompositeModel, stage4, 48000, 2.2e-6, 1500, 1500);
    tableStage (state, stage);
}
BENCHMARK (halfBypassedStage);

/** Building a table stage: operating points, both sweeps and the tables. */
void buildTableStage (benchmark::State& state)
{
    const TriodeModel& model =
        state.range (0) == 0 ? triodes::uberschallCompositeModel : triodes::peavey5150IICompositeModel;
    const TriodeStageComponents& c = state.range (0) == 0 ? triodes::uberschallStage1 : triodes::peavey5150IIStage1;
    for (auto _ : state)
    {
        FullyBypassedCathodeTriodeStage stage (model, c, 48000, 1e-6);
        benchmark::DoNotOptimize (stage.getGain());
    }
    state.SetLabel (state.range (0) == 0 ? "Uberschall stage 1" : "5150 II twin of stage 1");
}
BENCHMARK (buildTableStage)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

/** The parts of one full-Newton iteration: both device-law calls at conducting points, and the 4x4 solve. */
void lawCallsOfOneIteration (benchmark::State& state)
{
    std::mt19937_64 rng (3);
    std::uniform_real_distribution<double> grid (-3.0, 2.0), plate (60.0, 300.0);
    std::vector<double> vg (256), vp (256);
    for (std::size_t i = 0; i < vg.size(); ++i)
    {
        vg[i] = grid (rng) + 1.5;
        vp[i] = plate (rng);
    }
    const TriodeModel* model = &triodes::peavey5150IIHdModelNoCi;
    benchmark::DoNotOptimize (model);
    double sink = 0.0;
    for (auto _ : state)
        for (std::size_t i = 0; i < vg.size(); ++i)
        {
            double a, b, c, d, e, f, g, h;
            model->plateCurrentModel->calculatePlateCurrentAndDerivatives (vg[i], 1.5, vp[i], a, b, c, d);
            model->gridCurrentModel->calculateGridCurrentAndDerivatives (vg[i], 1.5, vp[i], e, f, g, h);
            sink += a + b + c + d + e + f + g + h;
        }
    benchmark::DoNotOptimize (sink);
    state.counters["per_call"] = benchmark::Counter (double (state.iterations()) * 256.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (lawCallsOfOneIteration);

void solveOfOneIteration (benchmark::State& state)
{
    std::mt19937_64 rng (4);
    std::uniform_real_distribution<double> value (-1.0, 1.0);
    struct System
    {
        double a[4][4], b[4];
    };
    std::vector<System> systems (256);
    for (auto& s : systems)
        for (int i = 0; i < 4; ++i)
        {
            s.b[i] = value (rng);
            for (int j = 0; j < 4; ++j)
                s.a[i][j] = value (rng) * (i == j ? 4.0 : 1e-3);
        }
    double sink = 0.0;
    for (auto _ : state)
        for (const auto& s : systems)
        {
            System copy = s;
            solveLinearSystem (copy.a, copy.b);
            sink += copy.b[0] + copy.b[3];
        }
    benchmark::DoNotOptimize (sink);
    state.counters["per_call"] = benchmark::Counter (double (state.iterations()) * 256.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (solveOfOneIteration);
} // namespace
