/*
 * Builds a push and a pull stage from their own halves of the components and passes idle state,
 * sample rate and memory resets on to them.
 */
#include "VantorLib/stages/PushPullPentodeCoupledStages.h"

namespace VantorLib
{

PushPullPentodeCoupledStages::PushPullPentodeCoupledStages (const PushPullPentodeCoupledStagesComponents& c,
                                                            const PentodeModel& push, const PentodeModel& pull,
                                                            double rate)
    : BasePentodeCoupledStages (c, rate), pushStage (new PushPullPentodeStage (push, c.push, rate)),
      pullStage (new PushPullPentodeStage (pull, c.pull, rate))
{
}

void PushPullPentodeCoupledStages::setIdleState (double pushIdle, double pullIdle) noexcept
{
    if (!hasPlateVoltageTables())
        return;
    // Takes the same push minus pull difference as process, so at the idle voltages the input
    // equals the stored one and d - x1 + y1 is 0.
    dcBlocker.setState (pushStage->lookUpPlateVoltage (pushIdle) - pullStage->lookUpPlateVoltage (pullIdle), 0.0);
}

void PushPullPentodeCoupledStages::setSampleRate (double rate) noexcept
{
    BasePentodeCoupledStages::setSampleRate (rate);
    pushStage->setSampleRate (rate);
    pullStage->setSampleRate (rate);
}

void PushPullPentodeCoupledStages::onMemoryReset() noexcept
{
    pushStage->resetMemory();
    pullStage->resetMemory();
}

} // namespace VantorLib
