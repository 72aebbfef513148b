/*
 * Holds what two coupled pentode stages share and does no per-sample work itself. The constructor
 * copies the component record, fills a matching record of reciprocals and then readies the output
 * blocker. A memory reset restores the blocker's stored reset state before the derived hook runs.
 */
#include "VantorLib/stages/BasePentodeCoupledStages.h"

#include "VantorLib/stages/StageConstants.h"

#include <cmath>

namespace VantorLib
{

namespace
{
using StageConstants::dcBlockerCorner;
// Valid only while the record holds doubles and nothing else, because the constructor walks both
// records as flat arrays of this length.
constexpr int componentCount = int (sizeof (PushPullPentodeCoupledStagesComponents) / sizeof (double));
} // namespace

BasePentodeCoupledStages::BasePentodeCoupledStages (const PushPullPentodeCoupledStagesComponents& c,
                                                    double rate) noexcept
    : sampleRate (44100.0), samplePeriod (1.0 / 44100.0), components (c)
{
    const double* values = &components.push.plateSupplyVoltage;
    double* inverses = &reciprocals.push.plateSupplyVoltage;
    for (int i = 0; i < componentCount; ++i)
        inverses[i] = 1.0 / values[i];

    // 1 Hz first, as every stage's blocker starts; then the rate, then the working corner.
    setSampleRate (rate);
    dcBlocker.setCornerFrequency (dcBlockerCorner);
}

void BasePentodeCoupledStages::setSampleRate (double rate) noexcept
{
    if (!(std::isfinite (rate) && rate > 0.0))
        return;
    sampleRate = rate;
    samplePeriod = 1.0 / rate;
    dcBlocker.setSampleRate (rate);
}

void BasePentodeCoupledStages::resetMemory() noexcept
{
    dcBlocker.reset();
    onMemoryReset();
}

void BasePentodeCoupledStages::setCurrentStateAsDefault() noexcept
{
    dcBlocker.resetPreviousInput = dcBlocker.previousInput;
    dcBlocker.resetPreviousOutput = dcBlocker.previousOutput;
}

} // namespace VantorLib
