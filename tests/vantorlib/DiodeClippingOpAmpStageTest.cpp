// The diode-clipping op-amp stage's Newton solve: what it evaluates, when it stops and what it leaves alone. Its
// agreement with brentq is checked by tests/probe/check_clipper.py.

#include "VantorLib/stages/DiodeClippingOpAmpStage.h"
#include "VantorLib/devices/ShockleyAntiparallelDiodesCurrentModel.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace DiodeClippingOpAmpStageTestFile
{

namespace
{
using namespace VantorLib;

const double notANumber = std::numeric_limits<double>::quiet_NaN();

/** Wraps a diode pair and records the output voltage of every evaluation. */
class RecordingDiodes : public AntiparallelDiodesCurrentModel
{
public:
    /** slopeScale and slopeOffset falsify the derivative by Vo. */
    explicit RecordingDiodes (const AntiparallelDiodesCurrentModel& wrapped, double slopeScale = 1.0,
                              double slopeOffset = 0.0)
        : inner (wrapped), scale (slopeScale), offset (slopeOffset)
    {
        outputs.reserve (200);
    }

    const double* getParameters() const noexcept override { return inner.getParameters(); }

    void calculateSymmetricCurrentAndDerivatives (double vi, double vo, double& current, double& byVi,
                                                  double& byVo) const noexcept override
    {
        inputs.push_back (vi);
        outputs.push_back (vo);
        inner.calculateSymmetricCurrentAndDerivatives (vi, vo, current, byVi, byVo);
        byVo = byVo * scale + offset;
    }

    void calculateAsymmetricCurrentAndDerivatives (double, double, double& current, double& byVi,
                                                   double& byVo) const noexcept override
    {
        current = byVi = byVo = notANumber; // never asked for
    }

    mutable std::vector<double> inputs, outputs;

private:
    const AntiparallelDiodesCurrentModel& inner;
    double scale, offset;
};

// The boost's clipping network at gain 0 and 44.1 kHz, with its LED-like pair.
const ShockleyAntiparallelDiodesCurrentModel boostDiodes ({ 2.6562499999999995e-16, 16.099709607359866, 1.92e-7 });

DiodeClippingOpAmpStage makeStage (const AntiparallelDiodesCurrentModel& diodes)
{
    DiodeClippingOpAmpStage s;
    s.diodeModel = &diodes;
    s.gainResistance = 47000.0;
    s.gainConductance = 1.0 / 47000.0;
    s.groundResistance = 4700.0;
    s.groundConductance = 1.0 / 4700.0;
    s.groundCapacitance = 1e-7;
    s.feedbackCapacitance = 5.6e-11;
    s.sampleRate = 44100.0;
    s.groundLegResistance = 110.70806048899985;
    s.groundCompanionConductance = 0.00882;
    s.companionConductances[0] = 4.9392e-06;
    s.companionConductances[1] = 0.00882;
    s.previousInput = 0.1;
    s.previousOutput = 0.4;
    s.previousFeedbackCurrent = 2e-8;
    s.outputBeforePrevious = 0.3;
    return s;
}

double residual (const DiodeClippingOpAmpStage& s, double a, double b, double v)
{
    double current, byVi, byVo;
    boostDiodes.calculateSymmetricCurrentAndDerivatives (b, v, current, byVi, byVo);
    return current + (v - b) / s.gainResistance +
           2.0 * s.feedbackCapacitance * s.sampleRate * ((v - s.previousOutput) - (b - s.previousInput)) -
           s.previousFeedbackCurrent - (b - a) / s.groundResistance;
}
} // namespace

TEST (DiodeClippingOpAmpStage, SolvesTheNodeAndLeavesTheStageAlone)
{
    const RecordingDiodes diodes (boostDiodes);
    const DiodeClippingOpAmpStage stage = makeStage (diodes);
    EXPECT_EQ (stage.solver, &DiodeClippingOpAmpStage::solveSymmetric);

    const DiodeClippingOpAmpStage before = stage;
    double v = 0.45;
    (stage.*stage.solver) (-0.05, 0.3, v);
    EXPECT_EQ (std::memcmp (&before, &stage, sizeof (stage)), 0);
    EXPECT_NEAR (residual (stage, -0.05, 0.3, v), 0.0, 1e-15);
    EXPECT_GT (v - 0.3, 0.5); // the diodes conduct

    // The diode law sees (Vi = b, Vo = v) with v updated after every step, and the last step was small.
    ASSERT_GE (diodes.outputs.size(), 2u);
    EXPECT_EQ (diodes.outputs.front(), 0.45);
    for (const double vi : diodes.inputs)
        EXPECT_EQ (vi, 0.3);
    for (size_t i = 1; i < diodes.outputs.size(); ++i)
        EXPECT_NE (diodes.outputs[i], diodes.outputs[i - 1]);
    EXPECT_LE (std::abs (v - diodes.outputs.back()), 1e-6);
    EXPECT_LT (diodes.outputs.size(), 100u);
}

TEST (DiodeClippingOpAmpStage, StopsAtOnceOnANaNStep)
{
    for (const int which : { 0, 1, 2 })
    {
        const RecordingDiodes diodes (boostDiodes);
        const DiodeClippingOpAmpStage stage = makeStage (diodes);
        double a = 0.0, b = 0.2, v = 0.3;
        (which == 0 ? a : which == 1 ? b : v) = notANumber;
        stage.solveSymmetric (a, b, v);
        EXPECT_TRUE (std::isnan (v)) << which;
        EXPECT_EQ (diodes.outputs.size(), 1u) << which;
    }
}

TEST (DiodeClippingOpAmpStage, StopsAfterTheHundredthStep)
{
    // With half the true slope of the residual every step jumps across the root to its mirror point (the diodes
    // stay off, the residual is linear): the solve never meets its tolerance, gives up after 100 evaluations and
    // keeps its last iterate.
    const double networkSlope = 1.0 / 47000.0 + 2.0 * 5.6e-11 * 44100.0;
    const RecordingDiodes diodes (boostDiodes, 0.5, -0.5 * networkSlope);
    const DiodeClippingOpAmpStage stage = makeStage (diodes);
    double v = 0.5;
    stage.solveSymmetric (0.2, 0.2, v);
    EXPECT_EQ (diodes.outputs.size(), 100u);
    EXPECT_TRUE (std::isfinite (v));
    EXPECT_GT (std::abs (v - diodes.outputs.back()), 1e-6);
}

TEST (DiodeClippingOpAmpStage, DoesNotAllocate)
{
    const DiodeClippingOpAmpStage stage = makeStage (boostDiodes);
    double sink = 0.0;
    tessivar::test::AllocationScope scope;
    for (int i = 0; i < 2000; ++i)
    {
        const double u = 0.8 * std::sin (0.01 * i);
        double v = u;
        stage.solveSymmetric (0.0, u, v);
        sink += v;
    }
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

} // namespace DiodeClippingOpAmpStageTestFile
