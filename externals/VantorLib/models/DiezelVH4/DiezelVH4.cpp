/*
 * Runs mono samples through one of two amplifier chains built from triode stages, filters, tone
 * stacks and a push-pull power stage. The chains share the input filter, the first triode, both
 * cathode-follower pairs, the power amp filter and the power stage; each has its own interstage
 * filters, second triode and tone stack. Parameter changes go straight to the tone stacks, the
 * power amp filter and the power stage, while the two gains and the bright control wait in
 * glideTargets until takeGlideTargets hands them on. The constructor builds the triodes before the
 * filters that read their output impedance, and applies parameters only once each target exists.
 */
#include "VantorLib/models/DiezelVH4/DiezelVH4.h"

#include "VantorLib/models/DiezelVH4/DiezelVH4Curves.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4TriodeModels.h"
#include "VantorLib/models/common/AmpModelBuilding.h"

#include <cassert>
#include <iterator>

namespace VantorLib
{

namespace
{
// The row number is the parameter index that onParameterValueChange switches on, so a row that
// moves needs its case label moved with it.
const AmpModelFrame::ParameterRow diezelVH4ParameterTable[DiezelVH4::numParameters] = {
    { "Status", 1.0f },     { "Channel", 0.0f },       { "Ch2 Gain", 0.5f },   { "Ch2 Bright", 0.0f },
    { "Ch2 Bass", 0.5f },   { "Ch2 Mids", 0.5f },      { "Ch2 Treble", 0.5f }, { "Ch2 Volume", 0.5f },
    { "Ch3 Gain", 0.5f },   { "Ch3 Bass", 0.5f },      { "Ch3 Mids", 0.5f },   { "Ch3 Treble", 0.5f },
    { "Ch3 Volume", 0.5f }, { "Master Volume", 0.5f }, { "Presence", 0.5f },   { "Deep", 0.5f },
    { "Bias Main", 0.5f },  { "Bias Push", 0.5f },     { "Bias Pull", 0.5f },  { "Pentodes Type", 0.5f },
};

// The full-Newton stages: B+ 367 V and a 120 k plate resistor each, a 1 uF coupling capacitor.
constexpr double vh4Supply = 367.0;
constexpr double vh4PlateResistor = 120000.0;
constexpr double vh4CouplingCapacitor = 1e-6;

/** The two cathode-follower pairs, gain triode then follower (CoupledStagesComponents order). */
constexpr CoupledStagesComponents bypassedPairRow{ 367.0, 470000.0, 120000.0, 680.0, 1e7,      1e12, 0.0,
                                                   0.0,   0.0,      2.2e-6,   367.0, 120000.0, 0.0,  120000.0,
                                                   1e12,  45000.0,  0.0,      0.0,   0.0,      0.0 };
// Differs from the bypassed row in four values: the second is 680 k instead of 470 k, the fourth
// 640 instead of 680, the tenth 0 instead of 2.2e-6 and the sixteenth 104700 instead of 45000.
constexpr CoupledStagesComponents unbypassedPairRow{ 367.0, 680000.0, 120000.0, 640.0, 1e7,      1e12, 0.0,
                                                     0.0,   0.0,      0.0,      367.0, 120000.0, 0.0,  120000.0,
                                                     1e12,  104700.0, 0.0,      0.0,   0.0,      0.0 };

/** One side of the power stage: B+ 463, Vss 460, grid stopper 10 k, screen 1 k, plate circuit 2.2 k, cathode 1,
    loads 1e50; the unread tenth value 0. */
constexpr PentodeStageComponents vh4PowerSide{ 463.0, 460.0, 10000.0, 1000.0, 2200.0, 1.0, 1e50, 1e50, 0.0, 0.0, 0.0 };
constexpr double vh4InitialMainBias = -45.0; // volts

/** "Pentodes Type": the four-position reading; 0 EL34, 1 6L6, 2 KT88, 3 KT77; any other reading (NaN, infinity,
    a value at or below -0.25 or at or above 1.25) leaves the type as it was. */
void applyVH4PentodeType (ParametricPushPullPentodeCoupledStages& power, float v) noexcept
{
    // The range test keeps the stored index within the four curve pairs that loadCurveTables has
    // loaded, so a change of type is a single index store. The relaxed order makes that store
    // atomic but orders no other data around it.
    const std::optional<int> n = readPosition (v, 4);
    if (n.has_value() && *n >= 0 && *n <= 3)
        power.selectedType.store (*n, std::memory_order_relaxed);
}
} // namespace

// Operating points for the first triode, then the second triode of channel 2 and of channel 3. The
// second and third values are the plate and cathode voltages and must agree with the resistors
// given in the constructor: in row 0, 2.18925 V over 2200 ohms is 0.995 mA, the same current as
// through the plate resistor. A changed supply or resistor needs new rows, or the stage starts
// away from rest.
const HDFullyBypassedCathodeTriodeStage::NodeVoltages DiezelVH4::idleStates[3] = {
    { 1.6622646690795115e-16, 247.58633038814844, 2.1892506095403297, 1.3369711797555963e-09 },
    { 1.914665237343585e-18, 178.71171125371495, 1.066966969564122, -2.6050243597770498e-09 },
    { -1.3565123879434628e-16, 178.7117112535641, 1.0669669695632455, -8.99444322263384e-11 },
};

//======================================================================================================================
// Construction.

DiezelVH4::DiezelVH4 (float initialSampleRate) : AmpModelFrame (initialSampleRate, numParameters, outputGainValue, 0)
{
    // The triode, follower and power stages take the rate as double, the filters as float.
    const double rate = initialSampleRate;
    const float filterRate = initialSampleRate;

    // The full-Newton stages start from their operating points (also their reset state).
    triodeStage1 = std::make_unique<HDFullyBypassedCathodeTriodeStage> (
        DiezelVH4TriodeModels::hdModel(), rate, vh4Supply, 5000.0, vh4PlateResistor, 2200.0, 500000.0, 4.7e-5,
        vh4CouplingCapacitor, idleStates[0]);
    // Both second triodes have the same plate and cathode resistors, hence nearly equal rows in
    // idleStates; they differ in the 970 k against 500 k argument.
    triodeStage2Channel2 = std::make_unique<HDFullyBypassedCathodeTriodeStage> (
        DiezelVH4TriodeModels::hdModelNoCi(), rate, vh4Supply, 100000.0, vh4PlateResistor, 680.0, 970000.0, 1e-6,
        vh4CouplingCapacitor, idleStates[1]);
    triodeStage2Channel3 = std::make_unique<HDFullyBypassedCathodeTriodeStage> (
        DiezelVH4TriodeModels::hdModelNoCi(), rate, vh4Supply, 100000.0, vh4PlateResistor, 680.0, 500000.0, 1e-6,
        vh4CouplingCapacitor, idleStates[2]);
    // In both chains this pair runs before the tone stack and the unbypassed pair after it.
    cathodeFollowerBypassed = std::make_unique<CathodeFollowerBypassedCathodeInputStage> (
        DiezelVH4TriodeModels::compositeModel(), bypassedPairRow, rate);
    cathodeFollowerUnbypassed = std::make_unique<CathodeFollowerUnbypassedCathodeInputStage> (
        DiezelVH4TriodeModels::compositeModel(), unbypassedPairRow, rate, false);

    // Push and pull get identical components; what sets them apart is their own curve tables and
    // the bias parameters.
    powerStage = std::make_unique<ParametricPushPullPentodeCoupledStages> (
        PushPullPentodeCoupledStagesComponents{ vh4PowerSide, vh4PowerSide }, PentodeType::GC6L6, vh4InitialMainBias,
        rate);
    // Needs powerStage, which it dereferences to fill the curve tables.
    loadCurveTables();

    inputFilter = std::make_unique<DiezelVH4InputFilter> (filterRate);
    // The filter takes the output impedance of the triode that drives it, here and in the filters
    // and tone stacks below, so the triodes must exist by now. The value is read once, at
    // construction.
    interstage12Channel2 = std::make_unique<Interstage12Channel2Glide> (
        AutoPointer<DiezelVH4Interstage12Channel2> (
            new DiezelVH4Interstage12Channel2 (filterRate, triodeStage1->getOutputImpedance())),
        0.001f, 0.01f);
    interstage23Channel2 = std::make_unique<Interstage23Channel2Glide> (
        AutoPointer<DiezelVH4Interstage23Channel2> (
            new DiezelVH4Interstage23Channel2 (filterRate, triodeStage2Channel2->getOutputImpedance())),
        0.001f, 0.01f);
    interstage12Channel3 = std::make_unique<Interstage12Channel3Glide> (
        AutoPointer<DiezelVH4Interstage12Channel3> (
            new DiezelVH4Interstage12Channel3 (filterRate, triodeStage1->getOutputImpedance())),
        0.001f, 0.01f);
    // No parameter reaches this filter, so unlike the other three interstage filters it has no
    // glide around it and no entry in glideTargets.
    interstage23Channel3 =
        std::make_unique<DiezelVH4Interstage23Channel3> (filterRate, triodeStage2Channel3->getOutputImpedance());
    powerAmpFilter =
        makeAmpFactorizer<PowerAmpFactorizer, PowerAmpBase> (new DiezelVH4LinearizedPowerAmp (filterRate, 1000.0));
    tonestackChannel2 = makeAmpFactorizer<TonestackFactorizer, TonestackBase> (
        new DiezelVH4TonestackChannel2 (filterRate, triodeStage2Channel2->getOutputImpedance()));
    tonestackChannel3 = makeAmpFactorizer<TonestackFactorizer, TonestackBase> (
        new DiezelVH4TonestackChannel3 (filterRate, triodeStage2Channel3->getOutputImpedance()));

    writeRecords (diezelVH4ParameterTable, numParameters);
    // Comes after the members are built because the parameter handlers dereference the tone
    // stacks, the power amp filter and the power stage.
    applyAllParameters();
    // Hands the default gains and bright setting to their glides now, so that they do not wait for
    // the first block.
    takeGlideTargets();

    // The pairs start at the grid voltages of the default biases; KT77 starts from rest.
    setDefaultPowerIdleStates (*powerStage);
}

// Releases in an explicit order instead of the reverse declaration order the language would use.
// Each reset leaves its pointer empty, so the member destructors that follow have nothing left to
// delete.
DiezelVH4::~DiezelVH4()
{
    // The members' order of release.
    inputFilter.reset();
    interstage12Channel2.reset();
    interstage23Channel2.reset();
    interstage12Channel3.reset();
    interstage23Channel3.reset();
    tonestackChannel2.reset();
    tonestackChannel3.reset();
    triodeStage1.reset();
    triodeStage2Channel2.reset();
    triodeStage2Channel3.reset();
    cathodeFollowerBypassed.reset();
    cathodeFollowerUnbypassed.reset();
    powerAmpFilter.reset();
    powerStage.reset();
}

// The outer index is the pentode type stored by applyVH4PentodeType and the inner one is push,
// then pull. Reordering the pairs would make "Pentodes Type" select the wrong curves.
void DiezelVH4::loadCurveTables()
{
    // Pairs 0 .. 3: EL34, 6L6, KT88, KT77.
    const PentodeCurveSide sides[4][2] = { { VANTOR_PENTODE_CURVE_SIDE (DiezelVH4Curves, el34, push),
                                             VANTOR_PENTODE_CURVE_SIDE (DiezelVH4Curves, el34, pull) },
                                           { VANTOR_PENTODE_CURVE_SIDE (DiezelVH4Curves, gc6l6, push),
                                             VANTOR_PENTODE_CURVE_SIDE (DiezelVH4Curves, gc6l6, pull) },
                                           { VANTOR_PENTODE_CURVE_SIDE (DiezelVH4Curves, kt88, push),
                                             VANTOR_PENTODE_CURVE_SIDE (DiezelVH4Curves, kt88, pull) },
                                           { VANTOR_PENTODE_CURVE_SIDE (DiezelVH4Curves, kt77, push),
                                             VANTOR_PENTODE_CURVE_SIDE (DiezelVH4Curves, kt77, pull) } };
    loadPentodeCurveTables (*powerStage, sides);
}

//======================================================================================================================
// Parameters.

void DiezelVH4::onParameterValueChange (int index, float value)
{
    switch (index)
    {
    case 0:
        applyStatus (value);
        break;
    case 1:
        applyChannel (value);
        break;
    // The three gliding controls are only left as pending values here; the filters themselves are
    // touched later, in takeGlideTargets.
    case 2:
        glideTargets[0].set (value);
        break;
    case 3:
        glideTargets[1].set (value);
        break;
    case 8:
        glideTargets[2].set (value);
        break;
    // The tone stack counts its knobs from 0, so indices 4 to 7 become 0 to 3: bass, mids, treble,
    // volume. "Ch3 Bass", index 9, likewise becomes knob 0 of the other stack.
    case 4:
    case 5:
    case 6:
    case 7:
        applyFactorizedKnob (*tonestackChannel2, index - 4, value);
        break;
    case 9:
    case 10:
    case 11:
    case 12:
        applyFactorizedKnob (*tonestackChannel3, index - 9, value);
        break;
    case 13:
        applyFactorizedKnob (*powerAmpFilter, 0, value); // "Master Volume"
        break;
    // The filter's knob order is not the parameter order: "Presence" at 14 is knob 2 and "Deep" at
    // 15 is knob 1, so index - 13 would swap them.
    case 14:
        applyFactorizedKnob (*powerAmpFilter, 2, value); // "Presence"
        break;
    case 15:
        applyFactorizedKnob (*powerAmpFilter, 1, value); // "Deep"
        break;
    case 16:
        applyBiasMain (*powerStage, value);
        break;
    case 17:
        applyBiasPush (*powerStage, value);
        break;
    case 18:
        applyBiasPull (*powerStage, value);
        break;
    case 19:
        applyVH4PentodeType (*powerStage, value);
        break;
    default:
        break;
    }
}

// Looks at a target without taking it, so takeGlideTargets can still deliver it. Valid values are
// 0 for "Ch2 Gain", 1 for "Ch2 Bright" and 2 for "Ch3 Gain"; the assert is gone in builds with
// NDEBUG.
float DiezelVH4::getPendingGlideTarget (int which) const noexcept
{
    assert (which >= 0 && which < 3);
    return glideTargets[which].peek();
}

// Moves pending values into the glides. A slot whose take returns false leaves its glide's target
// as it was. The pairing of slots and filters must match cases 2, 3 and 8 of
// onParameterValueChange.
void DiezelVH4::takeGlideTargets() noexcept
{
    float target = 0.0f;
    if (glideTargets[0].take (target))
        interstage12Channel2->setTargetValue (0, target);
    if (glideTargets[1].take (target))
        interstage23Channel2->setTargetValue (0, target);
    if (glideTargets[2].take (target))
        interstage12Channel3->setTargetValue (0, target);
}

//======================================================================================================================
// Rate and reset.

void DiezelVH4::onSampleRateChange (float fs)
{
    // A rate that is not finite and positive reaches no member (the fixed filters would take it).
    if (!isUsableRate (fs))
        return;
    const double rate = fs;
    // Pending targets reach the glides before the new rate does. An unusable rate has returned
    // above, which leaves them pending.
    takeGlideTargets();
    inputFilter->setSampleRate (fs);
    // Both chains are updated, not just the selected one, so a later change of channel finds its
    // filters and stages at the right rate.
    interstage12Channel2->setSampleRate (fs);
    interstage23Channel2->setSampleRate (fs);
    interstage12Channel3->setSampleRate (fs);
    interstage23Channel3->setSampleRate (fs);
    tonestackChannel2->setSampleRate (fs);
    tonestackChannel3->setSampleRate (fs);
    triodeStage1->setSampleRate (rate);
    triodeStage2Channel2->setSampleRate (rate);
    triodeStage2Channel3->setSampleRate (rate);
    cathodeFollowerBypassed->setSampleRate (rate);
    cathodeFollowerUnbypassed->setSampleRate (rate);
    powerAmpFilter->setSampleRate (fs);
    powerStage->setSampleRate (rate);
}

// Clears the members of both chains, so the idle one holds no old signal when it is selected.
// Parameters and pending glide targets are left alone.
void DiezelVH4::onMemoryReset()
{
    inputFilter->resetMemory();
    interstage12Channel2->resetMemory();
    interstage23Channel2->resetMemory();
    interstage12Channel3->resetMemory();
    interstage23Channel3->resetMemory();
    tonestackChannel2->resetMemory();
    tonestackChannel3->resetMemory();
    triodeStage1->resetMemory();
    triodeStage2Channel2->resetMemory();
    triodeStage2Channel3->resetMemory();
    cathodeFollowerBypassed->resetMemory();
    cathodeFollowerUnbypassed->resetMemory();
    powerAmpFilter->resetMemory();
    powerStage->resetMemory();
}

//======================================================================================================================
// Processing.

HDFullyBypassedCathodeTriodeStage& DiezelVH4::getNewtonStage (int which) noexcept
{
    assert (which >= 0 && which < 3);
    // An index other than 0 or 1 ends at the channel 3 stage once the assert is compiled out.
    return which == 0 ? *triodeStage1 : (which == 1 ? *triodeStage2Channel2 : *triodeStage2Channel3);
}

const HDFullyBypassedCathodeTriodeStage& DiezelVH4::getNewtonStage (int which) const noexcept
{
    // Casting const away is harmless because the other overload only picks a reference and writes
    // nothing; the result becomes const again on return.
    return const_cast<DiezelVH4*> (this)->getNewtonStage (which);
}

// The order of the calls is the circuit, and each stage's output is the next one's input. The
// members that belong to channel 3 do not advance here. A change to the chain must be repeated in
// processStep.
inline double DiezelVH4::processChannel2 (double x) noexcept
{
    x = inputFilter->process (x);
    x = triodeStage1->process (x);
    x = interstage12Channel2->process (x);
    x = triodeStage2Channel2->process (x);
    x = interstage23Channel2->process (x);
    x = cathodeFollowerBypassed->process (x);
    x = tonestackChannel2->process (x);
    x = cathodeFollowerUnbypassed->process (x);
    x = powerAmpFilter->process (x);
    return powerStage->process (x * powerDriveScale);
}

inline double DiezelVH4::processChannel3 (double x) noexcept
{
    // Channel 3 doubles the input before the shared filter, so 0.1 enters as 0.2; processStep does
    // the same in its step 0.
    x = inputFilter->process (x + x);
    x = triodeStage1->process (x);
    x = interstage12Channel3->process (x);
    x = triodeStage2Channel3->process (x);
    x = interstage23Channel3->process (x);
    x = cathodeFollowerBypassed->process (x);
    x = tonestackChannel3->process (x);
    x = cathodeFollowerUnbypassed->process (x);
    x = powerAmpFilter->process (x);
    return powerStage->process (x * powerDriveScale);
}

// Runs one link of the chain by number, with channel 1 meaning channel 3 as in onProcessMono. It
// advances the state of the real members, so a sample needs its steps once each and in rising
// order.
double DiezelVH4::processStep (int channel, int step, double x) noexcept
{
    const bool three = channel == 1;
    switch (step)
    {
    case 0:
        return inputFilter->process (three ? x + x : x);
    case 1:
        return triodeStage1->process (x);
    case 2:
        return three ? interstage12Channel3->process (x) : interstage12Channel2->process (x);
    case 3:
        return three ? triodeStage2Channel3->process (x) : triodeStage2Channel2->process (x);
    case 4:
        return three ? interstage23Channel3->process (x) : interstage23Channel2->process (x);
    case 5:
        return cathodeFollowerBypassed->process (x);
    case 6:
        return three ? tonestackChannel3->process (x) : tonestackChannel2->process (x);
    case 7:
        return cathodeFollowerUnbypassed->process (x);
    case 8:
        return powerAmpFilter->process (x);
    // The drive scale is a step of its own, so a trace shows the signal both before and after it;
    // the power stage then takes x as it comes.
    case 9:
        return x * powerDriveScale;
    default:
        return powerStage->process (x);
    }
}

// Processes one sample and keeps the output of each step; steps must have room for numChainSteps
// values. Pending glide targets are not taken and the output gain is not applied.
void DiezelVH4::processTraced (int channel, double x, double* steps) noexcept
{
    // The assignment runs right to left: x takes the step's result, which is stored and is then
    // the input of the next step.
    for (int k = 0; k < numChainSteps; ++k)
        steps[k] = x = processStep (channel, k, x);
}

void DiezelVH4::onProcessMono (double* in, double* out, int numSamples)
{
    // An empty block returns before the glide targets are taken, so they stay pending for the next
    // one.
    if (numSamples <= 0)
        return;
    takeGlideTargets();
    // The chain is chosen once per block, so a change of channel takes effect at a block boundary.
    // Each input sample is read before its output is written, which lets in and out be the same
    // buffer.
    if (chainForBlock() == 1)
        for (int i = 0; i < numSamples; ++i)
            out[i] = processChannel3 (in[i]);
    else
        for (int i = 0; i < numSamples; ++i)
            out[i] = processChannel2 (in[i]);
    // The gain works on the finished block in place, after the power stage.
    applyOutputGain (out, numSamples);
}

} // namespace VantorLib
