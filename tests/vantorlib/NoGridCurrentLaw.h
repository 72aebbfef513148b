// A triode grid law that never conducts, for stage tests that need a plate law alone.
#pragma once

#include "VantorLib/devices/TriodeGridCurrentModel.h"

namespace tessivar::test
{

// Gives a stage a complete grid law whose current and partial derivatives are zero at whatever
// voltages it is asked for, so the grid adds nothing to the stage's equations. getParameters
// returns null, so code using this law must not read grid parameters through it.
class NoGridCurrent : public VantorLib::TriodeGridCurrentModel
{
public:
    const double* getParameters() const noexcept override { return nullptr; }
    double calculateGridCurrent (double, double, double) const noexcept override { return 0.0; }
    double calculateGridCurrent1stDerivativeByVp (double, double, double) const noexcept override { return 0.0; }
    double calculateGridCurrent1stDerivativeByVg (double, double, double) const noexcept override { return 0.0; }
    double calculateGridCurrent1stDerivativeByVk (double, double, double) const noexcept override { return 0.0; }
    void calculateGridCurrentAndDerivatives (double, double, double, double& current, double& byVg, double& byVk,
                                             double& byVp) const noexcept override
    {
        current = byVg = byVk = byVp = 0.0;
    }
    // The reference argument is left exactly as the caller passed it.
    double calculateGridCurrentDirect (double&, double, double, double) const noexcept override { return 0.0; }
};

} // namespace tessivar::test
