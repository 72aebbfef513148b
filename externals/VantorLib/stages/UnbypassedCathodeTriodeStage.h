#pragma once

#include "VantorLib/stages/BaseUnbypassedCathodeTriodeStage.h"

namespace VantorLib
{

/** The component record of the unbypassed-cathode stage: the nine values of TriodeStageComponents. */
using UnbypassedCathodeTriodeStageComponents = TriodeStageComponents;

/** The plain unbypassed-cathode triode stage (see BaseUnbypassedCathodeTriodeStage). */
class UnbypassedCathodeTriodeStage : public BaseUnbypassedCathodeTriodeStage
{
public:
    /** Builds the stage: operating points, small-signal values, the input sweeps and the output table. Allocates:
        build it off the audio thread. */
    UnbypassedCathodeTriodeStage (const TriodeModel& model, const UnbypassedCathodeTriodeStageComponents& components,
                                  OutputNode outputNode, double sampleRate)
        : BaseUnbypassedCathodeTriodeStage (model, components, outputNode, sampleRate)
    {
    }

    /** One input sample (volts at the far end of Rg) to one output sample: the output table at the input (the end
        chords beyond the swept range), the DC blocker and the output scale. No allocation; NaN in gives NaN out
        until resetMemory. */
    double process (double input) noexcept { return processSample (input); }
};

} // namespace VantorLib
