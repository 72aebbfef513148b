/*
 * Models a two-channel amplifier as chains of filters and tube stages that process one sample at a
 * time. The constructor builds each driving stage before the parts that need its output impedance,
 * then loads the pentode curves, creates the filters and applies the parameter defaults. Parameter
 * changes are routed by index, and two clean knobs wait in cleanKnobs until a block starts. Each
 * block picks one chain, runs its samples through it and applies the output gain. Both chains
 * share the input filter, stage 1, the phase inverter and the power stage.
 */
#include "VantorLib/models/Uberschall/Uberschall.h"

#include "VantorLib/models/Uberschall/UberschallCurves.h"
#include "VantorLib/models/Uberschall/UberschallTriodeModels.h"
#include "VantorLib/models/common/AmpModelBuilding.h"

#include <cassert>

namespace VantorLib
{

namespace
{
// A row's position is its parameter index, the number onParameterValueChange switches on, so
// moving a row means changing the cases too. The array size is fixed by numParameters: a forgotten
// row would compile and leave an empty last entry.
const AmpModelFrame::ParameterRow uberschallParameterTable[Uberschall::numParameters] = {
    { "Status", 1.0f },        { "Channel", 0.0f },      { "Clean Gain", 0.5f },     { "Clean Bass", 0.5f },
    { "Clean Mids", 0.5f },    { "Clean Treble", 0.5f }, { "Clean Presence", 0.5f }, { "Clean Volume", 0.5f },
    { "Lead Gain", 0.5f },     { "Lead Bass", 0.5f },    { "Lead Mids", 0.5f },      { "Lead Treble", 0.5f },
    { "Lead Presence", 0.5f }, { "Lead Volume", 0.5f },  { "Lead Shape", 0.0f },     { "Bias Main", 0.5f },
    { "Bias Push", 0.5f },     { "Bias Pull", 0.5f },    { "Pentodes Type", 0.5f },
};

constexpr double uberschallOpen = 1e12; // ohms: no load

/** Stage 3's grid source: the output impedance of stage 1 in series with 68 kOhm. */
constexpr double stage3SeriesResistance = 68000.0;
/** R2 of both power-amp filters, ohms. */
constexpr double powerAmpR2 = 70000.0;

/** One side of the power stage: B+ 525, Vss 510, grid stopper 4.7 k, screen 1.5 k, plate circuit 2.2 k, cathode 1,
    loads 1e50. */
constexpr PentodeStageComponents uberschallPowerSide{ 525.0, 510.0, 4700.0, 1500.0, 2200.0, 1.0,
                                                      1e50,  1e50,  0.0,    0.0,    0.0 };
constexpr double uberschallInitialMainBias = -45.0; // volts, until "Bias Main" is applied
} // namespace

//======================================================================================================================
// Construction.

Uberschall::Uberschall (float initialSampleRate) : AmpModelFrame (initialSampleRate, numParameters, outputGainValue, 0)
{
    // The tube stages take the rate as double, while the filters take the original float.
    const double rate = initialSampleRate;
    const TriodeModel& composite = UberschallTriodeModels::compositeModel();

    // Stage 1 comes first because stage 2, stage 3 and both filters behind stage 1 read its output
    // impedance.
    stage1 = std::make_unique<FullyBypassedCathodeTriodeStage> (
        composite,
        TriodeStageComponents{ 309.0, 73000.0, 180000.0, 1800.0, 500000.0, uberschallOpen, 2.2e-11, 2.2e-8, 0.0 }, rate,
        4.7e-6);
    stage3 = std::make_unique<FullyBypassedCathodeTriodeStage> (
        composite,
        TriodeStageComponents{ 309.0, stage1->getOutputImpedance() + stage3SeriesResistance, 100000.0, 2400.0,
                               274513.2743362832, uberschallOpen, 0.0, 2.2e-8, 0.0 },
        rate, 4.7e-7);
    // Takes stage 3's output impedance as its grid source, so stage 3 has to exist by now.
    stage4 = std::make_unique<HalfBypassedCathodeTriodeStage> (
        composite,
        TriodeStageComponents{ 309.0, stage3->getOutputImpedance(), 100000.0, 3000.0, 470000.0, uberschallOpen, 0.0,
                               2.2e-8, 0.0 },
        rate, 2.2e-6, 1500.0, 1500.0);
    follower = std::make_unique<CathodeFollowerUnbypassedCathodeInputStage> (
        composite,
        CoupledStagesComponents{ 323.0, 470000.0, 100000.0, 820.0, 999999999.0, uberschallOpen, 0.0,     0.0, 0.0,
                                 0.0,   323.0,    100000.0, 0.0,   100000.0,    uberschallOpen, 45000.0, 0.0, 0.0,
                                 0.0,   0.0 },
        rate);
    phaseInverter = std::make_unique<CathodyneStage> (composite,
                                                      CathodyneStageComponents{ 383.0, 10000.0, 1e6, 22000.0, 470.0,
                                                                                22000.0, 100000.0, uberschallOpen,
                                                                                uberschallOpen, 0.0, 0.0, 0.0, 0.0 },
                                                      CathodyneStage::OutputNode::Cathode, rate);
    // The clean channel's second stage hangs on stage 1 just as stage 3 does, but without the
    // extra 68 kOhm.
    stage2 = std::make_unique<FullyBypassedCathodeTriodeStage> (
        composite,
        TriodeStageComponents{ 383.0, stage1->getOutputImpedance(), 180000.0, 1500.0, 112500.0, uberschallOpen, 0.0,
                               0.0, 0.0 },
        rate, 1e-5);

    // Push and pull start from identical components. The tube type and bias given here are
    // starting values that the bias and pentode type parameters act on later.
    powerStage = std::make_unique<ParametricPushPullPentodeCoupledStages> (
        PushPullPentodeCoupledStagesComponents{ uberschallPowerSide, uberschallPowerSide }, PentodeType::GC6L6,
        uberschallInitialMainBias, rate);
    // The curves are in place before the bias and type parameters are applied and before the idle
    // states are set.
    loadCurveTables();

    // Needs stages 1, 3 and 4, whose output impedances it reads.
    createInterstageFilters();
    // Each tone stack is matched to the stage in front of it: the follower on the lead channel,
    // stage 2 on the clean one.
    tonestackLead = makeAmpFactorizer<TonestackLeadFactorizer, TonestackLeadBase> (
        new UberschallTonestackLead (initialSampleRate, follower->getOutputImpedance()));
    tonestackClean = makeAmpFactorizer<TonestackCleanFactorizer, TonestackCleanBase> (
        new UberschallTonestackClean (initialSampleRate, stage2->getOutputImpedance()));

    // The channel selector starts at 0 (the frame's initial channel).
    writeRecords (uberschallParameterTable, numParameters);
    // Has to follow the creation of all filters and the power stage, because the parameter cases
    // dereference them without a null check.
    applyAllParameters();
    applyCleanKnobs(); // no block runs yet: the clean knobs go to their filter at once

    // The pairs start at the grid voltages of the default biases; KT88 idles 12 V lower.
    setDefaultPowerIdleStates (*powerStage);
}

Uberschall::~Uberschall() = default;

void Uberschall::loadCurveTables()
{
    // The first index is the tube type in the order EL34, 6L6, KT88, and the second is push, then
    // pull. The array is local, so the loader must not keep its address after the call.
    const PentodeCurveSide sides[3][2] = { { VANTOR_PENTODE_CURVE_SIDE (UberschallCurves, el34, push),
                                             VANTOR_PENTODE_CURVE_SIDE (UberschallCurves, el34, pull) },
                                           { VANTOR_PENTODE_CURVE_SIDE (UberschallCurves, gc6l6, push),
                                             VANTOR_PENTODE_CURVE_SIDE (UberschallCurves, gc6l6, pull) },
                                           { VANTOR_PENTODE_CURVE_SIDE (UberschallCurves, kt88, push),
                                             VANTOR_PENTODE_CURVE_SIDE (UberschallCurves, kt88, pull) } };
    loadPentodeCurveTables (*powerStage, sides);
}

void Uberschall::createInterstageFilters()
{
    const float rate = getSampleRate();
    // Stage 1 drives the clean and the lead version of this filter, so both get the same source
    // impedance.
    interstage12Clean = std::make_unique<UberschallInterstage12Clean> (rate, stage1->getOutputImpedance());
    interstage12Lead = makeAmpFactorizer<Interstage12LeadFactorizer, Interstage12LeadBase> (
        new UberschallInterstage12Lead (rate, stage1->getOutputImpedance()));
    // The filter names count positions in the lead chain, not stage members: interstage23 follows
    // stage3 and interstage34 follows stage4.
    interstage23 = std::make_unique<UberschallInterstage23Lead> (rate, stage3->getOutputImpedance());
    interstage34 = std::make_unique<UberschallInterstage34Lead> (rate, stage4->getOutputImpedance());
    inputFilter = std::make_unique<UberschallInputFilter> (rate);
    // Knob 1 of the power-amp filters has no parameter: it is set to 0.5 once, which it already holds, so nothing
    // is published.
    powerAmpClean =
        makeAmpFactorizer<PowerAmpFactorizer, PowerAmpBase> (new UberschallLinearizedPowerAmpClean (rate, powerAmpR2));
    applyFactorizedKnob (*powerAmpClean, 1, 0.5f);
    powerAmpLead =
        makeAmpFactorizer<PowerAmpFactorizer, PowerAmpBase> (new UberschallLinearizedPowerAmpLead (rate, powerAmpR2));
    applyFactorizedKnob (*powerAmpLead, 1, 0.5f);
}

//======================================================================================================================
// Parameters.

void Uberschall::onParameterValueChange (int index, float value)
{
    // Most cases pass the value straight on. Clean gain and clean bass are only parked in
    // cleanKnobs, and applyCleanKnobs later moves them into interstage12Clean.
    switch (index)
    {
    case 0:
        applyStatus (value);
        break;
    case 1:
        applyChannel (value);
        break;
    case 2: // "Clean Gain": knob 1, at the next block's start
        cleanKnobs[1].set (value);
        break;
    case 3: // "Clean Bass": knob 0
        cleanKnobs[0].set (value);
        break;
    // Parameters 4 to 7 map to knobs 0 to 3 of the clean tone stack, so "Clean Volume" is 7 - 4 =
    // knob 3.
    case 4:
    case 5:
    case 6:
    case 7:
        applyFactorizedKnob (*tonestackClean, index - 4, value);
        break;
    case 8:
        applyFactorizedKnob (*interstage12Lead, 0, value);
        break;
    // Lead bass, mids and treble become knobs 0 to 2.
    case 9:
    case 10:
    case 11:
        applyFactorizedKnob (*tonestackLead, index - 9, value);
        break;
    // One presence value drives the power-amp filters of both channels, so the clean chain follows
    // it as well. "Clean Presence" is a knob of the clean tone stack instead.
    case 12:
        applyFactorizedKnob (*powerAmpLead, 0, value);
        applyFactorizedKnob (*powerAmpClean, 0, value);
        break;
    // Index 12 went to the power amp, so the offset grows from 9 to 10: lead volume is 13 - 10 =
    // knob 3 and lead shape is knob 4.
    case 13:
    case 14:
        applyFactorizedKnob (*tonestackLead, index - 10, value);
        break;
    case 15:
        applyBiasMain (*powerStage, value);
        break;
    case 16:
        applyBiasPush (*powerStage, value);
        break;
    case 17:
        applyBiasPull (*powerStage, value);
        break;
    case 18:
        applyPentodeType (*powerStage, value);
        break;
    // An index outside the table is ignored.
    default:
        break;
    }
}

void Uberschall::applyCleanKnobs() noexcept
{
    // v has no initial value and may be read only after take has returned true. A knob with
    // nothing waiting leaves the filter untouched.
    float v;
    if (cleanKnobs[0].take (v))
        interstage12Clean->setParameter (UberschallInterstage12Clean::bass, v, true);
    if (cleanKnobs[1].take (v))
        interstage12Clean->setParameter (UberschallInterstage12Clean::gain, v, true);
}

//======================================================================================================================
// Rate and reset.

void Uberschall::onSampleRateChange (float fs)
{
    // Returning before the first setter leaves every part at its previous rate, so the chain never
    // runs with mixed rates after an unusable value.
    if (!isUsableRate (fs))
        return;
    const double rate = fs;
    applyCleanKnobs(); // no block runs during the rate hook
    // The parts of both channels follow the new rate, whichever channel is playing. A newly added
    // filter or stage needs a line here and in onMemoryReset, or it would go on at the old rate.
    interstage12Clean->setSampleRate (fs);
    interstage12Lead->setSampleRate (fs);
    interstage23->setSampleRate (fs);
    interstage34->setSampleRate (fs);
    inputFilter->setSampleRate (fs);
    tonestackLead->setSampleRate (fs);
    tonestackClean->setSampleRate (fs);
    stage2->setSampleRate (rate);
    stage1->setSampleRate (rate);
    stage3->setSampleRate (rate);
    stage4->setSampleRate (rate);
    follower->setSampleRate (rate);
    phaseInverter->setSampleRate (rate);
    powerAmpClean->setSampleRate (fs);
    powerAmpLead->setSampleRate (fs);
    powerStage->setSampleRate (rate);
}

void Uberschall::onMemoryReset()
{
    // The idle chain is cleared along with the active one, so old signal cannot sound when the
    // channel is switched. Waiting clean knob values are not touched and still reach their filter
    // at the next block.
    interstage12Clean->resetMemory();
    interstage12Lead->resetMemory();
    interstage23->resetMemory();
    interstage34->resetMemory();
    inputFilter->resetMemory();
    tonestackLead->resetMemory();
    tonestackClean->resetMemory();
    stage2->resetMemory();
    stage1->resetMemory();
    stage3->resetMemory();
    stage4->resetMemory();
    follower->resetMemory();
    phaseInverter->resetMemory();
    powerAmpClean->resetMemory();
    powerAmpLead->resetMemory();
    powerStage->resetMemory();
}

//======================================================================================================================
// Processing.

const FullyBypassedCathodeTriodeStage& Uberschall::getTriodeStage (int stageNumber) const noexcept
{
    // With assertions compiled out, any number other than 1 or 2 returns stage 3. Stage 4 is a
    // different class and cannot be returned through this type.
    assert (stageNumber >= 1 && stageNumber <= 3);
    return stageNumber == 1 ? *stage1 : (stageNumber == 2 ? *stage2 : *stage3);
}

inline double Uberschall::processClean (double x) noexcept
{
    // These eight calls have to match processStep for channel 0, step for step, or a trace would
    // no longer show what a block computes.
    x = inputFilter->process (x);
    x = stage1->process (x);
    x = interstage12Clean->process (x);
    x = stage2->process (x);
    x = tonestackClean->process (x);
    x = phaseInverter->process (x);
    x = powerAmpClean->process (x);
    return powerStage->process (x);
}

inline double Uberschall::processLead (double x) noexcept
{
    // The lead path skips stage 2 and runs stages 1, 3 and 4. Its twelve calls have to match the
    // second switch in processStep.
    x = inputFilter->process (x);
    x = stage1->process (x);
    x = interstage12Lead->process (x);
    x = stage3->process (x);
    x = interstage23->process (x);
    x = stage4->process (x);
    x = interstage34->process (x);
    x = follower->process (x);
    x = tonestackLead->process (x);
    x = phaseInverter->process (x);
    x = powerAmpLead->process (x);
    return powerStage->process (x);
}

double Uberschall::processStep (int channel, int step, double x) noexcept
{
    // Channel 0 is the clean chain and any other number the lead chain. A step advances the filter
    // or stage it runs, so for each sample the steps have to be called once each and in order.
    if (channel == 0)
    {
        switch (step)
        {
        case 0:
            return inputFilter->process (x);
        case 1:
            return stage1->process (x);
        case 2:
            return interstage12Clean->process (x);
        case 3:
            return stage2->process (x);
        case 4:
            return tonestackClean->process (x);
        case 5:
            return phaseInverter->process (x);
        case 6:
            return powerAmpClean->process (x);
        // Step 7 ends the clean chain; any number without a case also lands on the power stage.
        default:
            return powerStage->process (x);
        }
    }
    switch (step)
    {
    case 0:
        return inputFilter->process (x);
    case 1:
        return stage1->process (x);
    case 2:
        return interstage12Lead->process (x);
    case 3:
        return stage3->process (x);
    case 4:
        return interstage23->process (x);
    case 5:
        return stage4->process (x);
    case 6:
        return interstage34->process (x);
    case 7:
        return follower->process (x);
    case 8:
        return tonestackLead->process (x);
    case 9:
        return phaseInverter->process (x);
    case 10:
        return powerAmpLead->process (x);
    // Step 11 ends the lead chain, with the same catch-all for other numbers.
    default:
        return powerStage->process (x);
    }
}

void Uberschall::processTraced (int channel, double x, double* steps) noexcept
{
    // The assignment runs from right to left: the step's result becomes the next input and is also
    // stored. steps[0] is thus the input filter's output, not the raw sample. The caller provides
    // room for numChainSteps (channel) values. Tracing moves the same filter and stage memories as
    // normal processing, and applies neither the waiting clean knobs nor the output gain.
    for (int k = 0; k < numChainSteps (channel); ++k)
        steps[k] = x = processStep (channel, k, x);
}

void Uberschall::onProcessMono (double* in, double* out, int numSamples)
{
    // An empty block returns before the waiting clean knobs are taken, so they remain for the next
    // real block.
    if (numSamples <= 0)
        return;
    applyCleanKnobs(); // whichever chain runs: the clean chain hears them when it next runs
    // The chain is chosen once per block, so a channel change cannot fall between two samples of
    // the same block.
    if (chainForBlock() == 0)
    {
        // Each input sample is read before the output at the same index is written, so in and out
        // may be the same buffer.
        for (int i = 0; i < numSamples; ++i)
            out[i] = processClean (in[i]);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = processLead (in[i]);
    }
    // Works in place on the finished output, after whichever chain ran.
    applyOutputGain (out, numSamples);
}

} // namespace VantorLib
