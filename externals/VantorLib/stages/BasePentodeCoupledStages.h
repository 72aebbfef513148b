#pragma once

#include "VantorLib/stages/DCBlocker.h"
#include "VantorLib/stages/PentodeStageComponents.h"

namespace VantorLib
{

/** The common part of two coupled pentode stages: the rate, a copy of both stages' components with their
    reciprocals, and the output DC blocker (10 Hz; its state stays zero until the owner sets an idle state). */
class BasePentodeCoupledStages
{
public:
    BasePentodeCoupledStages (const PushPullPentodeCoupledStagesComponents& components, double sampleRate) noexcept;
    virtual ~BasePentodeCoupledStages() = default;

    BasePentodeCoupledStages (const BasePentodeCoupledStages&) = delete;
    BasePentodeCoupledStages& operator= (const BasePentodeCoupledStages&) = delete;

    /** Stores the rate and its reciprocal and recomputes the DC blocker's coefficient. A rate that is not finite
        and positive is ignored. */
    virtual void setSampleRate (double sampleRate) noexcept;
    /** DC blocker state <- its reset state, then onMemoryReset(). */
    virtual void resetMemory() noexcept;
    /** The DC blocker's present state becomes the one resetMemory restores. */
    virtual void setCurrentStateAsDefault() noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    double getSamplePeriod() const noexcept { return samplePeriod; }
    const DCBlocker& getDCBlocker() const noexcept { return dcBlocker; }
    const PushPullPentodeCoupledStagesComponents& getComponents() const noexcept { return components; }

protected:
    virtual void onMemoryReset() noexcept {}

    double sampleRate;
    double samplePeriod;
    PushPullPentodeCoupledStagesComponents components;
    PushPullPentodeCoupledStagesComponents reciprocals; // of each component value, as the record orders them

    DCBlocker dcBlocker;
};

} // namespace VantorLib
