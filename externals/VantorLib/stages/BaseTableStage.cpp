/*
 * Keeps the rate, its period and the DC blocker in step; a rejected constructor rate leaves the
 * 44100 Hz defaults.
 */
#include "VantorLib/stages/BaseTableStage.h"

#include <cmath>

namespace VantorLib
{

BaseTableStage::BaseTableStage (const TriodeModel& triode, double rate) noexcept : model (triode)
{
    setSampleRate (rate);
}

void BaseTableStage::setSampleRate (double rate) noexcept
{
    if (!(std::isfinite (rate) && rate > 0.0))
        return;
    sampleRate = rate;
    samplePeriod = 1.0 / rate;
    dcBlocker.setSampleRate (rate);
}

} // namespace VantorLib
