#pragma once

#include "VantorLib/stages/BaseUnbypassedCathodePentodeStage.h"

namespace VantorLib
{

/** One tube of a push-pull power stage: an unbypassed-cathode pentode stage with its output at the plate. */
class PushPullPentodeStage : public BaseUnbypassedCathodePentodeStage
{
public:
    PushPullPentodeStage (const PentodeModel& model, PentodeStageComponents components, double sampleRate) noexcept
        : BaseUnbypassedCathodePentodeStage (model, components, sampleRate, 0)
    {
    }
};

} // namespace VantorLib
