#pragma once

#include "VantorLib/core/ScopedPointer.h"
#include "VantorLib/stages/BasePentodeCoupledStages.h"
#include "VantorLib/stages/PushPullPentodeStage.h"

namespace VantorLib
{

/** A push-pull pair of pentodes: per sample the difference of the two plate voltages, each looked up in its
    stage's plate-voltage table at that stage's grid voltage, through the output DC blocker.

    The owner loads the stages' tables after construction (off the audio thread) and then sets the idle state.
    A pair whose push or pull stage lacks its plate-voltage table is silent: process gives 0 and changes nothing,
    setIdleState does nothing. process allocates nothing. */
class PushPullPentodeCoupledStages : public BasePentodeCoupledStages
{
public:
    /** The push stage from the first eleven components and the push tube, the pull stage from the last eleven and
        the pull tube, both at the rate. The tubes' records must outlive the pair. */
    PushPullPentodeCoupledStages (const PushPullPentodeCoupledStagesComponents& components, const PentodeModel& push,
                                  const PentodeModel& pull, double sampleRate);

    /** The output for the push and pull grid voltages: d = Vp_push (push) - Vp_pull (pull), y = c (d - x1 + y1). */
    double process (double push, double pull) noexcept
    {
        if (!hasPlateVoltageTables())
            return 0.0;
        return dcBlocker.process (pushStage->lookUpPlateVoltage (push) - pullStage->lookUpPlateVoltage (pull));
    }

    /** The DC blocker's state and reset state become {d0, 0}, d0 the plate-voltage difference at the idle grid
        voltages, so that the pair fed with them outputs 0. */
    void setIdleState (double pushIdle, double pullIdle) noexcept;

    /** The pair's own DC blocker first, then both stages'. */
    void setSampleRate (double sampleRate) noexcept override;

    bool hasPlateVoltageTables() const noexcept
    {
        return pushStage->getPlateVoltageTable() != nullptr && pullStage->getPlateVoltageTable() != nullptr;
    }

    PushPullPentodeStage& getPushStage() noexcept { return *pushStage; }
    PushPullPentodeStage& getPullStage() noexcept { return *pullStage; }
    const PushPullPentodeStage& getPushStage() const noexcept { return *pushStage; }
    const PushPullPentodeStage& getPullStage() const noexcept { return *pullStage; }

protected:
    /** Resets both stages. */
    void onMemoryReset() noexcept override;

    ScopedPointer<PushPullPentodeStage> pushStage;
    ScopedPointer<PushPullPentodeStage> pullStage;
};

} // namespace VantorLib
