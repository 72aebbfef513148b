// The power stage's bias, trims, pull drive factor and type turned on one thread while another runs the stage.

#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PentodePowerStageThreadsTestFile
{

namespace
{
using namespace VantorLib;

/** Loads a smooth made-up transfer curve (a plate falling from 463 V to 13 V around x0) into a stage: enough to
    exercise the stage without a sweep. */
void loadCurve (PushPullPentodeStage& stage, double x0)
{
    std::vector<double> x, plate, screen;
    for (int i = 0; i <= 2000; ++i)
    {
        const double v = (i - 1500) / 10.0;
        x.push_back (v);
        plate.push_back (463.0 - 450.0 / (1.0 + std::exp (-(v - x0) / 8.0)));
        screen.push_back (0.06 / (1.0 + std::exp (-(v - x0) / 8.0)));
    }
    const auto n = std::int32_t (x.size());
    stage.initScreenCurrentInterpolator (x.data(), screen.data(), n);
    stage.initPlateVoltageInterpolator (x.data(), plate.data(), n);
}

TEST (PentodePowerStageThreads, KnobsTurnWhileTheStageRuns)
{
    const PentodeStageComponents side{ 463, 460, 47000, 22, 2200, 1, 1e50, 1e50, 0, 0, 0 };
    ParametricPushPullPentodeCoupledStages stage ({ side, side }, PentodeType::GC6L6, -45.0, 48000.0);
    for (int k = 0; k < 3; ++k)
    {
        loadCurve (stage.getPair (k)->getPushStage(), -40.0 - k);
        loadCurve (stage.getPair (k)->getPullStage(), -38.0 - k);
    }
    stage.refreshIdleState();

    std::atomic<bool> done{ false };
    std::thread knobs (
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                const double v = (i % 101) / 100.0;
                stage.bias = 30.0 * v - 60.0;
                stage.pushTrim = 20.0 * v - 10.0;
                stage.pullTrim = 10.0 - 20.0 * v;
                stage.commonTrim = v;
                stage.pullDriveFactor = -1.06 + 0.01 * v;
                stage.selectedType = i % 4; // type 3 has no tables: silence
                std::this_thread::yield();
            }
        });

    bool finite = true;
    for (int block = 0; block < 400; ++block)
        for (int i = 0; i < 256; ++i)
            finite = finite && std::isfinite (stage.process (20.0 * std::sin (0.02 * (256 * block + i))));
    done = true;
    knobs.join();
    EXPECT_TRUE (finite);
}

} // namespace

} // namespace PentodePowerStageThreadsTestFile
