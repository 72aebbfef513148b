/*
 * Builds a two-channel amplifier chain, routes its 23 parameters and runs audio through it sample
 * by sample. The triode stages and the follower are built first, because the filters behind them
 * take their output impedance; the parameters are applied once the parts exist. Channel knobs land
 * in that channel's own filters, while rate changes and resets reach the filters of both. A block
 * picks its channel once, and processSample then feeds each stage with the output of the one
 * before. processStep spells out the same chain step by step, so the two must change together.
 */
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrown.h"

#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownCurves.h"
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownTriodeModels.h"
#include "VantorLib/models/common/AmpModelBuilding.h"

#include <cassert>

namespace VantorLib
{

namespace
{
/** Records 0 .. 17; record 18 (the drive) keeps its unnamed initial state. */
const AmpModelFrame::ParameterRow mesaChannelParameterTable[18] = {
    { "Status", 1.0f },
    { "Channel", 0.0f },
    { "Orange Gain", 0.5f },
    { "Orange Bright", 1.0f },
    { "Orange Bass", 0.5f },
    { "Orange Mids", 0.5f },
    { "Orange Treble", 0.5f },
    { "Orange Presence", 0.5f },
    { "Orange Presence Status", 0.0f },
    { "Orange Volume", 0.5f },
    { "Red Gain", 0.5f },
    { "Red Bright", 1.0f },
    { "Red Bass", 0.5f },
    { "Red Mids", 0.5f },
    { "Red Treble", 0.5f },
    { "Red Presence", 0.5f },
    { "Red Presence Status", 0.0f },
    { "Red Volume", 0.5f },
};
/** Records 19 .. 22. */
const AmpModelFrame::ParameterRow mesaPowerParameterTable[4] = {
    { "Bias Main", 0.5f },
    { "Bias Push", 0.5f },
    { "Bias Pull", 0.5f },
    { "Pentodes Type", 0.5f },
};

// Large enough to stand for an absent load: 400 V across it draws 0.4 nA.
constexpr double mesaNoLoad = 1e12;            // ohms
constexpr double mesaBypassCapacitance = 1e-6; // farads: Ck of the bypassed stages, Cc of the full-Newton ones
constexpr double mesaDriveScale = 0.02;        // the power-amp filter's output times the drive times this

/** The row of a triode stage: B+, Rg, Rp, Rk, plate load; no cathode load, no added capacitance, Cc 1 uF. */
TriodeStageComponents mesaTriodeRow (double supply, double rg, double rp, double rk, double plateLoad) noexcept
{
    // Filled by position, so the order must follow the fields of TriodeStageComponents; the
    // arguments are all doubles, and a swapped pair would still compile.
    return TriodeStageComponents{ supply, rg, rp, rk, plateLoad, mesaNoLoad, 0.0, mesaBypassCapacitance, 0.0 };
}

// Each of these two rows feeds both a twin and its full-Newton stage, which keeps the impedance
// given to the next filter in step with the stage that really drives it.
const TriodeStageComponents mesaTwin1Row = mesaTriodeRow (413.0, 5000.0, 220000.0, 1800.0, 1000000.0);
const TriodeStageComponents mesaTwin2Row = mesaTriodeRow (394.0, 475000.0, 100000.0, 1800.0, 1470000.0);

/** The gain triode (Ck1 1 uF) and the follower (Rk2 100 kOhm, 60 kOhm AC load), both on 435 V. */
constexpr CoupledStagesComponents mesaFollowerRow{ 435.0,      220000.0, 220000.0, 1800.0,   1e7,
                                                   mesaNoLoad, 0.0,      0.0,      0.0,      1e-6,
                                                   435.0,      220000.0, 0.0,      100000.0, mesaNoLoad,
                                                   60000.0,    0.0,      0.0,      0.0,      0.0 };

/** One side of the power stage: B+ 475, Vss 471, grid stopper 1.5 k, screen 1 k, plate circuit 2.2 k, cathode 1,
    loads 1e50. */
constexpr PentodeStageComponents mesaPowerSide{ 475.0, 471.0, 1500.0, 1000.0, 2200.0, 1.0, 1e50, 1e50, 0.0, 0.0, 0.0 };
constexpr double mesaInitialMainBias = -45.0; // volts, until "Bias Main" is applied

/** A full-Newton stage on the twin's values, starting (and resetting) at its idle state, its output unscaled. */
std::unique_ptr<HDFullyBypassedCathodeTriodeStage>
mesaNewtonStage (const TriodeStageComponents& row, double rate,
                 const HDFullyBypassedCathodeTriodeStage::NodeVoltages& idle)
{
    // The row's two no-load fields and its added capacitance are not handed over; Ck and Cc are
    // the same 1 uF, hence the repeated argument.
    auto stage = std::make_unique<HDFullyBypassedCathodeTriodeStage> (
        MesaTripleCrownTriodeModels::hdModelNoCi(), rate, row.supplyVoltage, row.gridResistance, row.plateResistance,
        row.cathodeResistance, row.plateLoadResistance, mesaBypassCapacitance, mesaBypassCapacitance, idle);
    stage->setOutputScale (1.0);
    return stage;
}
} // namespace

// These volts belong to the twin rows and must be recomputed when a row or the triode model
// changes. Check for stage 1: the plate resistor carries (413 - 202.25) / 220000 = 0.958 mA, and
// the cathode resistor 1.7243 / 1800 = 0.958 mA as well. Stage 2 balances at 1.248 mA in the same
// way.
const HDFullyBypassedCathodeTriodeStage::NodeVoltages MesaTripleCrown::idleStates[2] = {
    { -1.879022196156773e-19, 202.25185183897662, 1.7243030304034868, 2.693793006397567e-09 },
    { -1.4508350109163957e-16, 269.1983150437986, 2.2464303292018886, 7.951708459871331e-09 },
};

//======================================================================================================================
// Construction.

MesaTripleCrown::MesaTripleCrown (float initialSampleRate)
    : AmpModelFrame (initialSampleRate, numParameters, outputGainValue, orange)
{
    const double rate = initialSampleRate;
    const TriodeModel& composite = MesaTripleCrownTriodeModels::compositeModel();

    // The twins pass no audio in processSample; the constructor asks them for the output impedance
    // that the filters after stages 1 and 2 need.
    twin1 = std::make_unique<FullyBypassedCathodeTriodeStage> (composite, mesaTwin1Row, rate, mesaBypassCapacitance);
    stage1 = mesaNewtonStage (mesaTwin1Row, rate, idleStates[0]);
    twin2 = std::make_unique<FullyBypassedCathodeTriodeStage> (composite, mesaTwin2Row, rate, mesaBypassCapacitance);
    stage2 = mesaNewtonStage (mesaTwin2Row, rate, idleStates[1]);
    // Stage 3 has no twin: it runs in the chain and also supplies the impedance for interstage34
    // itself.
    stage3 =
        std::make_unique<UnbypassedCathodeTriodeStage> (MesaTripleCrownTriodeModels::compositeModelVantor(),
                                                        mesaTriodeRow (394.0, 300000.0, 100000.0, 39000.0, 330000.0),
                                                        UnbypassedCathodeTriodeStage::OutputNode::Plate, rate);
    follower = std::make_unique<CathodeFollowerBypassedCathodeInputStage> (composite, mesaFollowerRow, rate);

    powerStage = std::make_unique<ParametricPushPullPentodeCoupledStages> (
        PushPullPentodeCoupledStagesComponents{ mesaPowerSide, mesaPowerSide }, PentodeType::GC6L6, mesaInitialMainBias,
        rate);
    loadCurveTables();

    const float filterRate = initialSampleRate;
    // The source impedances are read once, here. A later rate change does not pass them again, so
    // new component values mean building new filters.
    interstage12[orange] = makeAmpFactorizer<Interstage12Factorizer, Interstage12Base> (
        new MesaTripleCrownInterstage12Orange (filterRate, twin1->getOutputImpedance()));
    interstage12[red] = makeAmpFactorizer<Interstage12Factorizer, Interstage12Base> (
        new MesaTripleCrownInterstage12Red (filterRate, twin1->getOutputImpedance()));
    interstage23 = std::make_unique<MesaTripleCrownInterstage23OrangeRed> (filterRate, twin2->getOutputImpedance());
    interstage34 = std::make_unique<MesaTripleCrownInterstage34OrangeRed> (filterRate, stage3->getOutputImpedance());
    for (int channel : { orange, red })
        powerAmp[channel] =
            makeAmpFactorizer<PowerAmpFactorizer, PowerAmpBase> (new MesaTripleCrownLinearizedPowerAmp (filterRate));
    tonestack[orange] = makeAmpFactorizer<TonestackFactorizer, TonestackBase> (
        new MesaTripleCrownTonestackOrange (filterRate, follower->getOutputImpedance()));
    tonestack[red] = makeAmpFactorizer<TonestackFactorizer, TonestackBase> (
        new MesaTripleCrownTonestackRed (filterRate, follower->getOutputImpedance()));

    writeRecords (mesaChannelParameterTable, 18);
    // Steps over the drive's record: driveIndex + 1 + i runs from 19 to 22.
    for (int i = 0; i < 4; ++i)
        setParameterRecord (driveIndex + 1 + i, mesaPowerParameterTable[i].name,
                            mesaPowerParameterTable[i].defaultValue, mesaPowerParameterTable[i].defaultValue);
    // The parameter handlers dereference the filters and the power stage without a null check, so
    // this has to wait until all of them exist. In this constructor body virtual calls already
    // resolve to this class's overrides, which they would not do from the base constructor.
    applyAllParameters();

    // The pairs start at the grid voltages of the default biases.
    setDefaultPowerIdleStates (*powerStage);
}

MesaTripleCrown::~MesaTripleCrown() = default;

void MesaTripleCrown::loadCurveTables()
{
    namespace curves = MesaTripleCrownCurves;
    // Read by position: the rows are EL34, 6L6, KT88, and push comes before pull in each.
    const PentodeCurveSide sides[3][2] = {
        { VANTOR_PENTODE_CURVE_SIDE (curves, el34, push), VANTOR_PENTODE_CURVE_SIDE (curves, el34, pull) },
        { VANTOR_PENTODE_CURVE_SIDE (curves, gc6l6, push), VANTOR_PENTODE_CURVE_SIDE (curves, gc6l6, pull) },
        { VANTOR_PENTODE_CURVE_SIDE (curves, kt88, push), VANTOR_PENTODE_CURVE_SIDE (curves, kt88, pull) }
    };
    loadPentodeCurveTables (*powerStage, sides);
}

//======================================================================================================================
// Parameters.

void MesaTripleCrown::applyChannelKnob (int channel, int knob, float value)
{
    switch (knob)
    {
    case 0: // Gain: first interstage, then tone stack; each hands over on its own change
        applyFactorizedKnob (*interstage12[channel], MesaTripleCrownInterstage12::gain, value);
        applyFactorizedKnob (*tonestack[channel], MesaTripleCrownTonestack::gain, value);
        break;
    case 1: // Bright
        applyFactorizedKnob (*interstage12[channel], MesaTripleCrownInterstage12::bright, value);
        break;
    case 2: // Bass
    case 3: // Mids
    case 4: // Treble
        // The tone stack numbers these three knobs one lower: Bass 2 becomes 1, Mids 3 becomes 2,
        // Treble 4 becomes 3. Its parameter order must keep them adjacent.
        applyFactorizedKnob (*tonestack[channel], knob - 1, value);
        break;
    case 5: // Presence: tone stack, then power amp
        applyFactorizedKnob (*tonestack[channel], MesaTripleCrownTonestack::presence, value);
        applyFactorizedKnob (*powerAmp[channel], MesaTripleCrownLinearizedPowerAmp::presence, value);
        break;
    case 6: // Presence Status: the tone stack's switch with v, the power amp's with 1 - v
        applyFactorizedKnob (*tonestack[channel], MesaTripleCrownTonestack::presenceStatus, value);
        // The two switches thus sit in opposite positions: the default 0.0 gives the tone stack 0
        // and the power amp 1.
        applyFactorizedKnob (*powerAmp[channel], MesaTripleCrownLinearizedPowerAmp::presenceSwitch, 1.0f - value);
        break;
    default: // Volume
        applyFactorizedKnob (*tonestack[channel], MesaTripleCrownTonestack::volume, value);
        break;
    }
}

// Indices 2 .. 17 split into two runs of eight knobs: index 9 gives channel 7 / 8 = 0 and knob 7
// (Orange Volume), index 10 gives channel 8 / 8 = 1 and knob 0 (Red Gain). An index outside 0 ..
// 22 changes nothing. The drive is a lone scalar that publishes no other data, so a relaxed store
// is enough.
void MesaTripleCrown::onParameterValueChange (int index, float value)
{
    if (index == 0)
        applyStatus (value);
    else if (index == 1)
        applyChannel (value);
    else if (index >= 2 && index <= 17)
        applyChannelKnob ((index - 2) / 8, (index - 2) % 8, value);
    else if (index == driveIndex)
        drive.store (static_cast<double> (value), std::memory_order_relaxed);
    else if (index == 19)
        applyBiasMain (*powerStage, value);
    else if (index == 20)
        applyBiasPush (*powerStage, value);
    else if (index == 21)
        applyBiasPull (*powerStage, value);
    else if (index == 22)
        applyPentodeType (*powerStage, value);
}

//======================================================================================================================
// Rate and reset.

void MesaTripleCrown::onSampleRateChange (float fs)
{
    // Leaving before the first setter keeps all parts at their common former rate.
    if (!isUsableRate (fs))
        return;
    const double rate = fs;
    // The channel that is not running is updated too, so a later switch finds its filters at the
    // current rate.
    interstage12[orange]->setSampleRate (fs);
    interstage12[red]->setSampleRate (fs);
    interstage23->setSampleRate (fs);
    interstage34->setSampleRate (fs);
    tonestack[orange]->setSampleRate (fs);
    tonestack[red]->setSampleRate (fs);
    twin1->setSampleRate (rate);
    twin2->setSampleRate (rate);
    stage3->setSampleRate (rate);
    follower->setSampleRate (rate);
    stage1->setSampleRate (rate);
    stage2->setSampleRate (rate);
    powerAmp[orange]->setSampleRate (fs);
    powerAmp[red]->setSampleRate (fs);
    powerStage->setSampleRate (rate);
}

// Clears signal state only; knob settings and the drive stay. Both channels are cleared, or the
// silent one would bring back the tail of an old signal when it is next selected.
void MesaTripleCrown::onMemoryReset()
{
    interstage12[orange]->resetMemory();
    interstage12[red]->resetMemory();
    interstage23->resetMemory();
    interstage34->resetMemory();
    tonestack[orange]->resetMemory();
    tonestack[red]->resetMemory();
    twin1->resetMemory();
    twin2->resetMemory();
    stage3->resetMemory();
    follower->resetMemory();
    stage1->resetMemory();
    stage2->resetMemory();
    powerAmp[orange]->resetMemory();
    powerAmp[red]->resetMemory();
    powerStage->resetMemory();
}

//======================================================================================================================
// Processing.

HDFullyBypassedCathodeTriodeStage& MesaTripleCrown::getNewtonStage (int stageNumber) noexcept
{
    // With asserts compiled out, a number other than 1 yields stage 2.
    assert (stageNumber == 1 || stageNumber == 2);
    return stageNumber == 1 ? *stage1 : *stage2;
}

const FullyBypassedCathodeTriodeStage& MesaTripleCrown::getTwin (int stageNumber) const noexcept
{
    assert (stageNumber == 1 || stageNumber == 2);
    return stageNumber == 1 ? *twin1 : *twin2;
}

// The channel is a template argument, so the filter indices are compile-time constants and the
// sample loop needs no channel test.
template <int channel>
inline double MesaTripleCrown::processSample (double x) noexcept
{
    x = stage1->process (x);
    x = interstage12[channel]->process (x);
    x = stage2->process (x);
    x = interstage23->process (x);
    x = stage3->process (x);
    x = interstage34->process (x);
    x = follower->process (x);
    x = tonestack[channel]->process (x);
    const double y = powerAmp[channel]->process (x);
    // The drive is loaded per sample, so a change can take effect within a block. Example: y = 10
    // with drive 0.5 sends 10 * 0.5 * 0.02 = 0.1 to the power stage.
    return powerStage->process ((y * drive.load (std::memory_order_relaxed)) * mesaDriveScale);
}

// Runs on the live stages, so a call advances the same filter and stage memory that audio
// processing uses. The mask keeps the array index at 0 or 1 (2 maps to 0, 3 to 1), and a step
// outside 0 .. 9 goes to the power stage.
double MesaTripleCrown::processStep (int channel, int step, double x) noexcept
{
    channel &= 1;
    switch (step)
    {
    case 0:
        return stage1->process (x);
    case 1:
        return interstage12[channel]->process (x);
    case 2:
        return stage2->process (x);
    case 3:
        return interstage23->process (x);
    case 4:
        return stage3->process (x);
    case 5:
        return interstage34->process (x);
    case 6:
        return follower->process (x);
    case 7:
        return tonestack[channel]->process (x);
    case 8:
        return powerAmp[channel]->process (x);
    case 9:
        // Same grouping as in processSample, so both round alike.
        return (x * drive.load (std::memory_order_relaxed)) * mesaDriveScale;
    default:
        return powerStage->process (x);
    }
}

void MesaTripleCrown::processTraced (int channel, double x, double* steps) noexcept
{
    // Each output becomes the next step's input; the caller's array must hold numChainSteps
    // values.
    for (int k = 0; k < numChainSteps; ++k)
        steps[k] = x = processStep (channel, k, x);
}

void MesaTripleCrown::onProcessMono (double* in, double* out, int numSamples)
{
    if (numSamples <= 0)
        return;
    // Asked once per block, so the channel cannot change between two samples of it. Each input is
    // read before its output is written, which lets in and out be the same buffer.
    if (chainForBlock() == orange)
        for (int i = 0; i < numSamples; ++i)
            out[i] = processSample<orange> (in[i]);
    else
        for (int i = 0; i < numSamples; ++i)
            out[i] = processSample<red> (in[i]);
    // Works on the finished block, outside the chain: a power-stage output of 50 becomes 50 *
    // -0.02 = -1.
    applyOutputGain (out, numSamples);
}

} // namespace VantorLib
