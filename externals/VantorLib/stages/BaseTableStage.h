#pragma once

#include "VantorLib/devices/TriodeModel.h"
#include "VantorLib/stages/DCBlocker.h"

namespace VantorLib
{

/** What the cathodyne and cathode-follower stages share: the sample rate with its period, the device set (by
    reference, not owned) and the output DC blocker. The blocker starts at its 1 Hz corner; the stages set 10 Hz. */
class BaseTableStage
{
public:
    BaseTableStage (const BaseTableStage&) = delete;
    BaseTableStage& operator= (const BaseTableStage&) = delete;

    /** Stores the rate and its reciprocal and recomputes the DC blocker's coefficient for its corner. A rate that
        is not finite and positive is ignored. */
    void setSampleRate (double sampleRate) noexcept;

    const TriodeModel& getModel() const noexcept { return model; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getSamplePeriod() const noexcept { return samplePeriod; }
    const DCBlocker& getDCBlocker() const noexcept { return dcBlocker; }

    /** The amplification factor: the plate law's first parameter. */
    double getMu() const noexcept { return model.plateCurrentModel->getParameters()[0]; }

protected:
    BaseTableStage (const TriodeModel& model, double sampleRate) noexcept;
    ~BaseTableStage() = default;

    double sampleRate = 44100.0;
    double samplePeriod = 1.0 / 44100.0;
    const TriodeModel& model;
    DCBlocker dcBlocker;
};

} // namespace VantorLib
