/*
 * Solves the clipper's output voltage for one sample by Newton iteration on the current balance at
 * the inverting node, leaving the capacitor histories untouched.
 */
#include "VantorLib/stages/DiodeClippingOpAmpStage.h"

#include <cmath>

namespace VantorLib
{

void DiodeClippingOpAmpStage::solveSymmetric (double a, double b, double& v) const noexcept
{
    constexpr int maximumSteps = 100;
    constexpr double tolerance = 1e-6; // volts

    // Trapezoidal conductance of C2, constant throughout the solve.
    const double companion = 2.0 * feedbackCapacitance * sampleRate;
    for (int step = 0; step < maximumSteps; ++step)
    {
        double current = 0.0, byVi = 0.0, byVo = 0.0;
        diodeModel->calculateSymmetricCurrentAndDerivatives (b, v, current, byVi, byVo);

        const double residual = current + gainConductance * (v - b) +
                                companion * ((v - previousOutput) - (b - previousInput)) - previousFeedbackCurrent -
                                groundConductance * (b - a);
        // The input b is held fixed, so byVi plays no part in the slope.
        const double slope = byVo + gainConductance + companion;
        const double delta = residual / slope;
        v -= delta;

        // Tested after the update, so v already includes the last step.
        if (!(std::abs (delta) > tolerance)) // also stops on a NaN step
            return;
    }
}

} // namespace VantorLib
