/*
 * Simulates a guitar amplifier sample by sample as one fixed chain in which filters alternate with
 * tube stages, ending in a push-pull power stage. The constructor builds the tube stages first,
 * because the filters between them are computed from their output impedances, and applies the
 * parameters only when the whole chain exists. Stages 1, 2 and 4 exist twice: a full-Newton stage
 * carries the signal, and a twin built from the same component row supplies the output impedance.
 * Rate changes and resets reach every unit, the twins included.
 */
#include "VantorLib/models/Peavey5150II/Peavey5150II.h"

#include "VantorLib/models/Peavey5150II/Peavey5150IICurves.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IITriodeModels.h"
#include "VantorLib/models/common/PentodeCurveLoading.h"
#include "VantorLib/models/common/StageFilterFactorizer.h"

#include <cassert>

namespace VantorLib
{

namespace
{
// A row's position is the index that onParameterValueChange() switches on, so inserting or moving
// a row means renumbering the cases there.
const AmpModelFrame::ParameterRow parameterTable[Peavey5150II::numParameters] = {
    { "Status", 1.0f },         { "Lead Gain", 0.5f },   { "Lead Bass", 0.5f },   { "Lead Mids", 0.5f },
    { "Lead Mid Shift", 0.5f }, { "Lead Treble", 0.5f }, { "Lead Volume", 0.5f }, { "Lead Presence", 0.5f },
    { "Lead Resonance", 0.5f }, { "Bias Main", 0.5f },   { "Bias Push", 0.5f },   { "Bias Pull", 0.5f },
    { "Pentodes Type", 0.5f },
};

// Large enough for the load current to vanish: 400 V across it would draw 0.4 nA.
constexpr double open = 1e12;              // ohms: no load
constexpr double bypassCapacitance = 1e-6; // farads: Ck of the bypassed stages, Cc of the full-Newton ones

/** The row of a triode stage: B+, Rg, Rp, Rk, plate load; no cathode load, no added capacitance, Cc 1 uF. */
TriodeStageComponents triodeRow (double supply, double rg, double rp, double rk, double plateLoad) noexcept
{
    return TriodeStageComponents{ supply, rg, rp, rk, plateLoad, open, 0.0, bypassCapacitance, 0.0 };
}

// Each of these rows feeds both a twin and its full-Newton stage. Changing a value here alters
// both, and also makes the matching entry of idleStates stale.
const TriodeStageComponents twin1Row = triodeRow (340.0, 83000.0, 210000.0, 1820.0, 500000.0);
const TriodeStageComponents twin2Row = triodeRow (340.0, 470000.0, 100000.0, 1820.0, 1470000.0);
const TriodeStageComponents twin4Row = triodeRow (380.0, 220000.0, 220000.0, 1820.0, 1100000.0);

/** One side of the power stage: B+ 480, Vss 485, grid stopper 2 k, screen 100, plate circuit 2.2 k, cathode 1,
    loads 1e50. */
constexpr PentodeStageComponents powerSide{ 480.0, 485.0, 2000.0, 100.0, 2200.0, 1.0, 1e50, 1e50, 0.0, 0.0, 0.0 };
// Needed only to construct the power stage; applyAllParameters() replaces it before the
// constructor ends.
constexpr double initialMainBias = -49.0; // volts, until "Bias Main" is applied

// Takes only the supply and the four resistances from the row; the cathode load and the
// capacitances stored there are not used. The bypass value is passed twice, once as Ck and once as
// Cc. The tube model is the one with 1 fF capacitances, unlike the twin's.
std::unique_ptr<HDFullyBypassedCathodeTriodeStage>
newtonStage (const TriodeStageComponents& row, double rate, const HDFullyBypassedCathodeTriodeStage::NodeVoltages& idle)
{
    return std::make_unique<HDFullyBypassedCathodeTriodeStage> (
        Peavey5150IITriodeModels::hdModelNoCi(), rate, row.supplyVoltage, row.gridResistance, row.plateResistance,
        row.cathodeResistance, row.plateLoadResistance, bypassCapacitance, bypassCapacitance, idle);
}
} // namespace

// Solved operating points of stages 1, 2 and 4, in that order, so the index is not the stage
// number. The second and third values are the plate and cathode voltages and must carry the same
// current: for stage 1, (340 - 169.527) / 210000 = 0.812 mA and 1.4774 / 1820 = 0.812 mA. If a
// supply or resistor in the rows changes, these must be solved again, or the stage starts with a
// transient.
const HDFullyBypassedCathodeTriodeStage::NodeVoltages Peavey5150II::idleStates[3] = {
    { -2.1610607560241108e-19, 169.52678119765918, 1.4774345629585617, -1.346950705048084e-09 },
    { -1.090700240413119e-16, 232.16450925606233, 1.9626059464411953, -1.2031559022236764e-05 },
    { -2.0288816369849723e-11, 186.04885178705325, 1.604504953898854, -3.025311410662059e-07 },
};

//======================================================================================================================
// Construction.

Peavey5150II::Peavey5150II (float initialSampleRate)
    : AmpModelFrame (initialSampleRate, numParameters, outputGainValue, 1)
{
    const double rate = initialSampleRate;
    const TriodeModel& composite = Peavey5150IITriodeModels::compositeModel();

    // Each full-Newton stage is built with its operating point as idle state, so it starts (and resets) there.
    twin1 = std::make_unique<FullyBypassedCathodeTriodeStage> (composite, twin1Row, rate, bypassCapacitance);
    stage1 = newtonStage (twin1Row, rate, idleStates[0]);
    twin2 = std::make_unique<FullyBypassedCathodeTriodeStage> (composite, twin2Row, rate, bypassCapacitance);
    stage2 = newtonStage (twin2Row, rate, idleStates[1]);
    // The grid resistance is the output impedance of twin2, which must therefore be built before
    // this stage.
    stage3 = std::make_unique<UnbypassedCathodeTriodeStage> (
        composite, triodeRow (340.0, twin2->getOutputImpedance(), 100000.0, 39000.0, 330000.0),
        UnbypassedCathodeTriodeStage::OutputNode::Plate, rate);
    twin4 = std::make_unique<FullyBypassedCathodeTriodeStage> (composite, twin4Row, rate, bypassCapacitance);
    stage4 = newtonStage (twin4Row, rate, idleStates[2]);
    // Depends on twin4 in the same way, so stage 4's twin has to come first.
    stage5 = std::make_unique<UnbypassedCathodeTriodeStage> (
        composite, triodeRow (380.0, twin4->getOutputImpedance(), 220000.0, 2200.0, 2000000.0),
        UnbypassedCathodeTriodeStage::OutputNode::Plate, rate);
    stage6 = std::make_unique<UnbypassedCathodeWithLoadToGridFeedbackTriodeStage> (
        composite,
        UnbypassedCathodeWithLoadToGridFeedbackTriodeStageComponents{ 380.0, 500000.0, 100000.0, 2200.0, 1e6, 500000.0,
                                                                      open, 0.0, bypassCapacitance, 0.0 },
        UnbypassedCathodeWithLoadToGridFeedbackTriodeStage::OutputNode::Plate, rate);
    stage7 = std::make_unique<CathodyneStage> (composite,
                                               CathodyneStageComponents{ 380.0, 10000.0, 1e6, 100.0, 1000.0, 100000.0,
                                                                         50000.0, open, open, 0.0, 0.0, 0.0, 0.0 },
                                               CathodyneStage::OutputNode::Cathode, rate);
    stage8 = std::make_unique<UnbypassedCathodeTriodeStage> (composite,
                                                             triodeRow (380.0, 1000.0, 68000.0, 3300.0, 2000000.0),
                                                             UnbypassedCathodeTriodeStage::OutputNode::Plate, rate);

    powerStage = std::make_unique<ParametricPushPullPentodeCoupledStages> (
        PushPullPentodeCoupledStagesComponents{ powerSide, powerSide }, PentodeType::GC6L6, initialMainBias, rate);
    loadCurveTables();

    // Reads the output impedances of twins 1, 2 and 4 and of stages 3, 5, 7 and 8 through their
    // pointers, so it cannot move above their construction.
    createInterstageFilters();
    tonestack = makeStageFilterFactorizer<TonestackFactorizer, TonestackBase> (
        new Peavey5150IITonestackLead (initialSampleRate, stage6->getOutputImpedance()));

    writeRecords (parameterTable, numParameters);
    // Dereferences interstage12, tonestack, powerAmp and powerStage by way of
    // onParameterValueChange(), so it needs the complete chain as well as the records written just
    // before.
    applyAllParameters();

    // The pairs start at the grid voltages of the default biases; KT88 idles 12 V lower.
    powerStage->getPair (PentodeType::EL34)->setIdleState (-45.0, -45.0);
    powerStage->getPair (PentodeType::GC6L6)->setIdleState (-45.0, -45.0);
    powerStage->getPair (PentodeType::KT88)->setIdleState (-57.0, -57.0);
}

Peavey5150II::~Peavey5150II() = default;

void Peavey5150II::loadCurveTables()
{
    namespace curves = Peavey5150IICurves;
    // Rows are the tube types, columns push and then pull. The array lives only for this call.
    const PentodeCurveSide sides[3][2] = {
        { VANTOR_PENTODE_CURVE_SIDE (curves, el34, push), VANTOR_PENTODE_CURVE_SIDE (curves, el34, pull) },
        { VANTOR_PENTODE_CURVE_SIDE (curves, gc6l6, push), VANTOR_PENTODE_CURVE_SIDE (curves, gc6l6, pull) },
        { VANTOR_PENTODE_CURVE_SIDE (curves, kt88, push), VANTOR_PENTODE_CURVE_SIDE (curves, kt88, pull) }
    };
    loadPentodeCurves (*powerStage, sides);
}

// Each filter gets the output impedance of the stage that drives it, fixed at construction. The
// first interstage network and the power amplifier are wrapped in factorizers because they have
// knobs, as the tone stack does; the other filters here take no parameter.
void Peavey5150II::createInterstageFilters()
{
    const float rate = getSampleRate();
    inputFilter = std::make_unique<Peavey5150IIInputFilter> (rate);
    interstage12 = makeStageFilterFactorizer<Interstage12Factorizer, Interstage12Base> (
        new Peavey5150IIInterstage12Lead (rate, twin1->getOutputImpedance()));
    interstage23 = std::make_unique<Peavey5150IIInterstage23Lead> (rate, twin2->getOutputImpedance());
    interstage34 = std::make_unique<Peavey5150IIInterstage34Lead> (rate, stage3->getOutputImpedance());
    interstage45 = std::make_unique<Peavey5150IIInterstage45Lead> (rate, twin4->getOutputImpedance());
    interstage56 = std::make_unique<Peavey5150IIInterstage56Lead> (rate, stage5->getOutputImpedance());
    // Stage 7 is tapped at its cathode, so the cathode impedance is the one that drives this
    // filter.
    fxLoop = std::make_unique<Peavey5150IIFXLoop> (rate, stage7->getCathodeOutputImpedance());
    powerAmp = makeStageFilterFactorizer<PowerAmpFactorizer, PowerAmpBase> (
        new Peavey5150IILinearizedPowerAmpLead (rate, stage8->getOutputImpedance()));
}

//======================================================================================================================
// Parameters.

void Peavey5150II::onParameterValueChange (int index, float value)
{
    // Turns a global parameter index into the knob index of the unit concerned: 1 becomes knob 0
    // of the first interstage network, 2 to 6 become tone stack knobs 0 to 4, and 7 and 8 become
    // power amplifier knobs 0 and 1. Index 5, for example, is tone stack knob 3. Unknown indices
    // are ignored.
    switch (index)
    {
    case 0:
        applyStatus (value);
        break;
    case 1:
        applyFactorizedKnob (*interstage12, 0, value);
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        applyFactorizedKnob (*tonestack, index - 2, value);
        break;
    case 7:
    case 8:
        applyFactorizedKnob (*powerAmp, index - 7, value);
        break;
    case 9:
        applyBiasMain (*powerStage, value);
        break;
    case 10:
        applyBiasPush (*powerStage, value);
        break;
    case 11:
        applyBiasPull (*powerStage, value);
        break;
    case 12:
        applyPentodeType (*powerStage, value);
        break;
    default:
        break;
    }
}

//======================================================================================================================
// Rate and reset.

void Peavey5150II::onSampleRateChange (float fs)
{
    // Returns before any unit is touched, so after a rejected rate the whole chain still runs at
    // one common rate.
    if (!isUsableRate (fs))
        return;
    const double rate = fs;
    // The filters take the rate as float, the tube stages as double. A unit added to the chain has
    // to be added here and in onMemoryReset() too.
    inputFilter->setSampleRate (fs);
    interstage12->setSampleRate (fs);
    interstage23->setSampleRate (fs);
    interstage34->setSampleRate (fs);
    interstage45->setSampleRate (fs);
    interstage56->setSampleRate (fs);
    fxLoop->setSampleRate (fs);
    tonestack->setSampleRate (fs);
    powerAmp->setSampleRate (fs);
    twin1->setSampleRate (rate);
    twin2->setSampleRate (rate);
    stage3->setSampleRate (rate);
    twin4->setSampleRate (rate);
    stage5->setSampleRate (rate);
    stage6->setSampleRate (rate);
    stage7->setSampleRate (rate);
    stage8->setSampleRate (rate);
    stage1->setSampleRate (rate);
    stage2->setSampleRate (rate);
    stage4->setSampleRate (rate);
    powerStage->setSampleRate (rate);
}

// Clears the state of every unit but leaves knobs and rate alone. The full-Newton stages return to
// their idle operating points, not to zero volts, so no supply turn-on transient follows a reset.
void Peavey5150II::onMemoryReset()
{
    inputFilter->resetMemory();
    interstage12->resetMemory();
    interstage23->resetMemory();
    interstage34->resetMemory();
    interstage45->resetMemory();
    interstage56->resetMemory();
    fxLoop->resetMemory();
    tonestack->resetMemory();
    powerAmp->resetMemory();
    twin1->resetMemory();
    twin2->resetMemory();
    stage3->resetMemory();
    twin4->resetMemory();
    stage5->resetMemory();
    stage6->resetMemory();
    stage7->resetMemory();
    stage8->resetMemory();
    stage1->resetMemory();
    stage2->resetMemory();
    stage4->resetMemory();
    powerStage->resetMemory();
}

//======================================================================================================================
// Processing.

HDFullyBypassedCathodeTriodeStage& Peavey5150II::getNewtonStage (int stageNumber) noexcept
{
    // Only these three stages have a full-Newton version. Where asserts are compiled out, any
    // number other than 1 or 2 returns stage 4.
    assert (stageNumber == 1 || stageNumber == 2 || stageNumber == 4);
    return stageNumber == 1 ? *stage1 : (stageNumber == 2 ? *stage2 : *stage4);
}

// Read-only access to the twins, which never see the signal; the same numbers are valid as for
// getNewtonStage().
const FullyBypassedCathodeTriodeStage& Peavey5150II::getTwin (int stageNumber) const noexcept
{
    assert (stageNumber == 1 || stageNumber == 2 || stageNumber == 4);
    return stageNumber == 1 ? *twin1 : (stageNumber == 2 ? *twin2 : *twin4);
}

// Each unit keeps memory from sample to sample, so this must run exactly once per sample and in
// this order. processStep() repeats the same eighteen steps by number, and the two must be changed
// together.
inline double Peavey5150II::processSample (double x) noexcept
{
    x = inputFilter->process (x);
    x = stage1->process (x);
    x = interstage12->process (x);
    x = stage2->process (x);
    x = interstage23->process (x);
    x = stage3->process (x);
    x = interstage34->process (x);
    x = stage4->process (x);
    x = interstage45->process (x);
    x = stage5->process (x);
    x = interstage56->process (x);
    x = stage6->process (x);
    x = tonestack->process (x);
    x = stage7->process (x);
    x = fxLoop->process (x);
    x = stage8->process (x);
    x = powerAmp->process (x);
    return powerStage->process (x);
}

double Peavey5150II::processStep (int step, double x) noexcept
{
    // A call advances the memory of the chosen unit, the same memory processSample() uses. To
    // reproduce the chain, call each step once per sample in ascending order, with the result of
    // one as the input of the next. Any number outside 0 to 16, negative ones included, runs the
    // power stage.
    switch (step)
    {
    case 0:
        return inputFilter->process (x);
    case 1:
        return stage1->process (x);
    case 2:
        return interstage12->process (x);
    case 3:
        return stage2->process (x);
    case 4:
        return interstage23->process (x);
    case 5:
        return stage3->process (x);
    case 6:
        return interstage34->process (x);
    case 7:
        return stage4->process (x);
    case 8:
        return interstage45->process (x);
    case 9:
        return stage5->process (x);
    case 10:
        return interstage56->process (x);
    case 11:
        return stage6->process (x);
    case 12:
        return tonestack->process (x);
    case 13:
        return stage7->process (x);
    case 14:
        return fxLoop->process (x);
    case 15:
        return stage8->process (x);
    case 16:
        return powerAmp->process (x);
    default:
        return powerStage->process (x);
    }
}

void Peavey5150II::processTraced (double x, double* steps) noexcept
{
    // x carries each result into the next step, so steps[k] is the signal after unit k. The array
    // needs room for numChainSteps values, and the last one is the model's output before the
    // output gain.
    for (int k = 0; k < numChainSteps; ++k)
        steps[k] = x = processStep (k, x);
}

void Peavey5150II::onProcessMono (double* in, double* out, int numSamples)
{
    // An empty block leaves the output buffer and all filter memories untouched.
    if (numSamples <= 0)
        return;
    // One chain only (the lead channel): the selector stays 1.
    for (int i = 0; i < numSamples; ++i)
        out[i] = processSample (in[i]);
    // in[i] is read before out[i] is written, so both may be the same buffer; the gain then works
    // on the finished block and never feeds back into the chain.
    applyOutputGain (out, numSamples);
}

} // namespace VantorLib
