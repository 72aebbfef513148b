/*
 * Runs a two-channel amplifier: boost and input filter, then either the two clean cores or the
 * lead core with a tone stack, then a push-pull stage between two taps of a reactive network. Knob
 * changes arrive in onParameterValueChange(). Channel, lead mode and the component values of the
 * tube cores wait in pending slots until takePendingValues() moves them over, at the start of a
 * preamp block among other times, while tone stack and reactive knobs go directly to their
 * wrappers. The power section runs in a separate call and does not look at the channel.
 * processStep() runs one stage of the chain by itself.
 */
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirir.h"

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirCurves.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirKnobTapers.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTriodeModels.h"
#include "VantorLib/models/common/PositionReading.h"

#include <cmath>
#include <iterator>

namespace VantorLib
{

namespace
{
struct BrannochRecord
{
    int index;
    const char* name;
    float value;
};

/** The named records; record 18 stays blank (index -1, no name, 0.5). */
const BrannochRecord brannochRecords[] = {
    { 0, "Status", 1.0f },         { 1, "Channel", 1.0f },       { 2, "Boost Status", 0.0f },
    { 3, "Boost Gain", 0.5f },     { 4, "Boost Tone", 0.5f },    { 5, "Boost Volume", 0.5f },
    { 6, "Clean Mode", 0.0f },     { 7, "Clean Gain", 0.5f },    { 8, "Clean Bass", 0.5f },
    { 9, "Clean Mid", 0.5f },      { 10, "Clean Treble", 0.5f }, { 11, "Clean Volume", 0.5f },
    { 12, "Lead Mode", 1.0f },     { 13, "Lead Gain", 0.5f },    { 14, "Lead Bass", 0.5f },
    { 15, "Lead Mid", 0.5f },      { 16, "Lead Treble", 0.5f },  { 17, "Lead Volume", 0.5f },
    { 19, "Master Select", 0.0f }, { 20, "Master 1", 0.5f },     { 21, "Master 2", 0.5f },
    { 22, "Sharp", 0.5f },         { 23, "Rumble", 0.5f },       { 24, "SharpCap", 0.5f },
    { 25, "Circuit Mode", 0.0f },
};

/** Both sides of the power stage: B+ 504, Vss 502, grid stopper 3.3 k, screen 1 k, plate circuit 2.5 k, cathode 1,
    loads 1e50; the tenth value is not read. */
constexpr PentodeStageComponents brannochPowerSide{
    504.0, 502.0, 3300.0, 1000.0, 2500.0, 1.0, 1e50, 1e50, 0.0, 0.0, 0.0
};

/** The standard settings of the models' factorizers. */
template <typename Wrapper, typename Base>
std::unique_ptr<Wrapper> brannochFactorize (Base* filter)
{
    // The raw pointer goes straight into an AutoPointer, so callers pass a fresh new expression
    // and keep no copy of it.
    return std::make_unique<Wrapper> (
        AutoPointer<Base, ObjectAllocator> (filter), Wrapper::RootsAssociationPolicy::FirstFreeAssociation,
        Wrapper::RootsSortingPolicy::AscendingMagnitude, Wrapper::FilterMemoryResetPolicy::CopyMemory,
        Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false);
}

/** The reactive wrappers' settings: a 150 ms curved crossfade (length in single precision) without state transfer,
    and a fade at every take-up (threshold 0), so that a new cascade at zero state never replaces the running one
    at once. */
void configureReactive (BrannochReravuZoduzirir::ReactiveWrapper& wrapper, float fs) noexcept
{
    using Wrapper = BrannochReravuZoduzirir::ReactiveWrapper;
    wrapper.setCrossfadePosition (0.0);
    // At 44100 Hz this is 44100 * 150 / 1000 = 6615 samples; a fractional length is rounded up.
    wrapper.setCrossfadeLength (
        static_cast<int> (std::ceil (fs * BrannochReravuZoduzirir::reactiveCrossfadeMs / 1000.0f)), fs);
    wrapper.setFilterMemoryResetPolicy (Wrapper::FilterMemoryResetPolicy::KeepMemory);
    wrapper.setCrossfadePolicy (Wrapper::CrossfadePolicy::CurvedCrossfade);
    wrapper.setChangeThreshold (0.0);
}

// The blocker starts as if its input had long rested at idleInput with an output of 0, so a tube
// stage sitting at its idle voltage produces no step at the first sample. The coefficient holds
// for 44100 Hz until rateBlocker() sets another rate.
DcBlockerState idleBlocker (double idleInput) noexcept
{
    return DcBlockerState{ DcBlockerState::coefficientFor (BrannochReravuZoduzirir::dcBlockerCorner, 44100.0),
                           BrannochReravuZoduzirir::dcBlockerCorner,
                           44100.0,
                           idleInput,
                           0.0,
                           idleInput,
                           0.0 };
}

// Only the rate and the coefficient change; the last input and output stay, so the blocker carries
// on from where it was.
void rateBlocker (DcBlockerState& blocker, float fs) noexcept
{
    blocker.sampleRate = fs;
    blocker.coefficient = DcBlockerState::coefficientFor (blocker.cornerFrequency, fs);
}

// Returns to the idle pair and not to zero, because the input carries a standing DC level that
// would otherwise appear as a jump.
void resetBlocker (DcBlockerState& blocker) noexcept
{
    blocker.lastInput = blocker.idleInput;
    blocker.lastOutput = blocker.idleOutput;
}
} // namespace

// The time constant 1 / (2 pi f) times the rate gives a in samples, and a / (a + 1) is the
// feedback factor of a first-order high-pass. For a 10 Hz corner at 44100 Hz, a is about 701.9 and
// the result about 0.99858. Positive arguments keep it between 0 and 1; a higher rate moves it
// towards 1.
double DcBlockerState::coefficientFor (double cornerHz, double fs) noexcept
{
    const double a = (1.0 / (cornerHz * (2.0 * 3.14159265358979323846))) * fs;
    return a / (a + 1.0);
}

const SpeakerReactiveLoad BrannochReravuZoduzirir::installedLoad = BrannochReravuZoduzirirLoad::nearResistive;

//======================================================================================================================
// Construction.

BrannochReravuZoduzirir::BrannochReravuZoduzirir (float initialSampleRate)
    : AmpSimulatorProcessor<double> (initialSampleRate, numParameters),
      cleanCore1 (initialSampleRate, BrannochReravuZoduzirirTriodeModels::hdModel(),
                  BrannochReravuZoduzirirTriodeModels::hdModel()),
      cleanCore2 (initialSampleRate, BrannochReravuZoduzirirTriodeModels::hdModel(),
                  BrannochReravuZoduzirirTriodeModels::hdModel()),
      leadCore (initialSampleRate, BrannochReravuZoduzirirTriodeModels::vectorizedTriodeModelDualLeadA(),
                BrannochReravuZoduzirirTriodeModels::vectorizedTriodeModelDualLeadB()),
      cleanDcBlocker (idleBlocker (cleanIdleInput)), crunchDcBlocker (idleBlocker (leadIdleInput)),
      leadDcBlocker (idleBlocker (leadIdleInput))
{
    const float fs = initialSampleRate;

    // Both sides get the same component set; they differ only in the curve tables loaded next.
    powerStage = std::make_unique<ParametricPushPullPentodeCoupledStages> (
        PushPullPentodeCoupledStagesComponents{ brannochPowerSide, brannochPowerSide }, PentodeType::GC6L6, mainBias,
        static_cast<double> (fs));
    // The tables must be in place before refreshIdleState(), so that the idle state is refreshed
    // with these curves.
    loadCurveTables();
    powerStage->refreshIdleState();

    inputFilter = std::make_unique<BrannochReravuZoduzirirInputFilter> (fs);
    fxLoopFilter = std::make_unique<BrannochReravuZoduzirirFxLoopFilter> (fs);

    // Two instances of one filter class, told apart by their output tap: A runs ahead of the
    // push-pull stage and B behind it. Both must always hold the same load and knob values.
    powerAmpReactiveA = brannochFactorize<ReactiveWrapper, ReactiveBase> (new BrannochReravuZoduzirirPowerAmpReactive (
        fs, BrannochReravuZoduzirirPowerAmpReactive::OutputTap::beforePushPull));
    powerAmpReactiveB = brannochFactorize<ReactiveWrapper, ReactiveBase> (new BrannochReravuZoduzirirPowerAmpReactive (
        fs, BrannochReravuZoduzirirPowerAmpReactive::OutputTap::afterPushPull));
    configureReactive (*powerAmpReactiveA, fs);
    configureReactive (*powerAmpReactiveB, fs);

    leadTonestack =
        brannochFactorize<LeadTonestackWrapper, LeadTonestackBase> (new BrannochReravuZoduzirirLeadTonestack (fs));
    crunchTonestack = brannochFactorize<CrunchTonestackWrapper, CrunchTonestackBase> (
        new BrannochReravuZoduzirirCrunchTonestack (fs));
    cleanTonestack =
        brannochFactorize<CleanTonestackWrapper, CleanTonestackBase> (new BrannochReravuZoduzirirCleanTonestack (fs));

    // Each record's value is passed twice. The filters already exist here, which the parameter
    // handlers rely on, since they dereference the wrappers without a check.
    for (const BrannochRecord& r : brannochRecords)
        setParameterRecord (r.index, r.name, r.value, r.value);

    setSpeakerLoad (installedLoad);
    headOutputGain.store (headGain);
    preampOutputGain.store (preampGain);
    powerAmpOutputGain.store (powerAmpGain);
    setCircuitMode (getCircuitMode());

    // The handlers leave channel, lead mode and core components pending, so they are taken right
    // away; otherwise the cores would hold their own initial components until the first block.
    applyAllParameters();
    takePendingValues();
}

BrannochReravuZoduzirir::~BrannochReravuZoduzirir()
{
    // The owned members in their declaration order; the embedded ones and the bases follow.
    inputFilter.reset();
    fxLoopFilter.reset();
    cleanTonestack.reset();
    crunchTonestack.reset();
    leadTonestack.reset();
    powerAmpReactiveA.reset();
    powerAmpReactiveB.reset();
    powerStage.reset();
}

// Gives each side of the pair its own grid current, screen current and plate voltage curve. The
// type asked for must be the one the power stage was constructed with, as the returned pointer is
// dereferenced directly. The point count comes from the x array alone, so its y array must be just
// as long.
void BrannochReravuZoduzirir::loadCurveTables()
{
    namespace curves = BrannochReravuZoduzirirCurves;
    PushPullPentodeCoupledStages& pair = *powerStage->getPair (PentodeType::GC6L6);
    PushPullPentodeStage& push = pair.getPushStage();
    PushPullPentodeStage& pull = pair.getPullStage();
    // The compiled-in curves: the stages share the process-wide tables.
    const auto shared = [] (const auto& x, const auto& y)
    { return SplineTable::sharedFromStaticArrays (x, y, static_cast<std::int32_t> (std::size (x))); };
    push.setGridCurrentTable (shared (curves::gc6l6_grid_current_push_x, curves::gc6l6_grid_current_push_y));
    pull.setGridCurrentTable (shared (curves::gc6l6_grid_current_pull_x, curves::gc6l6_grid_current_pull_y));
    push.setScreenCurrentTable (shared (curves::gc6l6_screen_current_push_x, curves::gc6l6_screen_current_push_y));
    pull.setScreenCurrentTable (shared (curves::gc6l6_screen_current_pull_x, curves::gc6l6_screen_current_pull_y));
    push.setPlateVoltageTable (shared (curves::gc6l6_plate_voltage_push_x, curves::gc6l6_plate_voltage_push_y));
    pull.setPlateVoltageTable (shared (curves::gc6l6_plate_voltage_pull_x, curves::gc6l6_plate_voltage_pull_y));
}

// Needs both reactive wrappers to exist. The cast holds because the constructor fills them with
// BrannochReravuZoduzirirPowerAmpReactive and nothing else here replaces the filter.
void BrannochReravuZoduzirir::setSpeakerLoad (const SpeakerReactiveLoad& load)
{
    ReactiveWrapper* wrappers[2] = { powerAmpReactiveA.get(), powerAmpReactiveB.get() };
    for (ReactiveWrapper* w : wrappers)
    {
        auto* filter = static_cast<BrannochReravuZoduzirirPowerAmpReactive*> (w->getFilter());
        filter->speakerLoad = load;
        filter->onParameterValueChange();
    }
    // The wrappers get the new coefficients only after both filters have been recomputed for the
    // load.
    for (ReactiveWrapper* w : wrappers)
        w->setCoefficients (w->getFilter()->getAnalogNumerator(), w->getFilter()->getAnalogDenominator());
}

//======================================================================================================================
// Knob shapes.

float BrannochReravuZoduzirir::limited (float t) noexcept
{
    // The limits keep both legs of a pot above zero: at t = 0.995 the upper leg of a 1 MOhm pot is
    // still about 5 kOhm, so its conductance stays finite.
    t = t < 0.995f ? t : 0.995f; // NaN fails the comparison: 0.995
    return t > 0.005f ? t : 0.005f;
}

// Two straight lines that meet at x = 0.6, t = 0.05, so the first 60 percent of the travel covers
// only 5 percent of the pot. x = 0.3 gives 0.025, and x = 1 gives 0.4 * 2.375 + 0.05 = 1, which is
// then limited to 0.995.
float BrannochReravuZoduzirir::leadGainTaper (float x) noexcept
{
    return limited (x <= 0.6f ? (x / 0.6f) * 0.05f : (x - 0.6f) * 2.375f + 0.05f);
}

// At x = 0.5 this is 0.5 / 3.25, about 0.154; x = 1 gives 1, limited to 0.995. For x in 0 .. 1 the
// divisor runs from 5.5 down to 1 and cannot reach zero.
float BrannochReravuZoduzirir::reciprocalTaper (float x) noexcept
{
    return limited (x / (5.5f - 4.5f * x));
}

float BrannochReravuZoduzirir::twoSlopeTaper (float x) noexcept
{
    return limited (BrannochReravuZoduzirirKnobTapers::twoSlope (x));
}

// Above 100 MOhm the branch counts as open and is exactly 0. Zero ohms is not caught, so callers
// must pass limited legs; the smallest is the clean mid pot at t = 0.005, 50 ohms or 0.02 S.
double BrannochReravuZoduzirir::conductance (double ohms) noexcept
{
    return ohms > 1e8 ? 0.0 : 1.0 / ohms;
}

double BrannochReravuZoduzirir::upperLeg (float t, double ohms) noexcept
{
    return (1.0 - static_cast<double> (t)) * ohms;
}

// The product is formed in single precision and in kOhm, then widened: t = 0.5 of 250 kOhm is 125,
// then 125000. upperLeg() works in double, so the two legs need not add up to exactly the pot's
// value.
double BrannochReravuZoduzirir::lowerLeg (float t, float ohms) noexcept
{
    return static_cast<double> (t * (ohms / 1000.0f)) * 1000.0;
}

//======================================================================================================================
// Parameters.

void BrannochReravuZoduzirir::onParameterValueChange (int index, float x)
{
    // A negative index turns into a large unsigned value and ends in the default branch, like any
    // index above 25.
    switch (static_cast<unsigned> (index))
    {
    case 0:
        // A NaN fails the comparison and selects bypass.
        setProcessingMode (x >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
        break;
    case 1:
        // Applied (with the input filter's knob) by the audio thread at its next block.
        if (readPosition (x, 2).has_value())
            pendingChannel.set (x);
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        // Records 2 to 5 are the boost's own parameters 0 to 3.
        tsBoost.setParameterValue (index - 2, x);
        break;
    case 6:
        // Below 0.5 the capacitance is 0, which takes the bright capacitor out of the circuit.
        setSlot (cleanBright, x >= 0.5f ? brightCapacitance : 0.0);
        break;
    case 7:
    {
        // The circuit is solved in conductances, so a pot becomes two slots. At t = 0.5 both legs
        // are 500 kOhm, or 2e-6 S.
        const float t = twoSlopeTaper (x);
        setSlot (cleanGainUpper, conductance (upperLeg (t, 1e6)));
        setSlot (cleanGainLower, conductance (lowerLeg (t, 1e6f)));
        break;
    }
    case 8:
        // Bass and mid send only the lower leg, so these pots act as variable resistors and not as
        // dividers.
        setSlot (cleanBass, conductance (lowerLeg (twoSlopeTaper (x), 250e3f)));
        break;
    case 9:
        setSlot (cleanMid, conductance (lowerLeg (twoSlopeTaper (x), 10e3f)));
        break;
    case 10:
    {
        const float t = twoSlopeTaper (x);
        setSlot (cleanTrebleUpper, conductance (upperLeg (t, 250e3)));
        setSlot (cleanTrebleLower, conductance (lowerLeg (t, 250e3f)));
        break;
    }
    case 11:
    {
        // The lower leg is combined with a fixed 1 MOhm in parallel. At x = 0.5, d is 2/13: the
        // upper leg is about 846 kOhm, and the lower one, about 154 kOhm, becomes 133 kOhm with
        // the parallel resistor, or 7.5e-6 S.
        const double d = reciprocalTaper (x);
        setSlot (cleanVolumeUpper, conductance ((1.0 - d) * 1e6));
        setSlot (cleanVolumeLower, conductance ((d * 1e6) * 1e6 / (d * 1e6 + 1e6)));
        break;
    }
    case 12:
        // A value that cannot be read as a position is dropped, and the earlier mode stays in
        // force.
        if (const std::optional<int> k = readPosition (x, 2))
            pendingLeadMode.set (*k);
        break;
    case 13:
    {
        // At x = 0.5 the taper gives t of about 0.0417, so the upper leg is about 479 kOhm and the
        // lower about 21 kOhm.
        const float t = leadGainTaper (x);
        setSlot (leadGainUpper, conductance (upperLeg (t, 500e3)));
        setSlot (leadGainLower, conductance (lowerLeg (t, 500e3f)));
        break;
    }
    case 14:
    case 15:
    case 16:
    case 17:
        // The two stacks number their knobs differently: records 14 to 17 are 0 to 3 in the lead
        // stack but 1 to 4 in the crunch stack, whose index 0 belongs to record 18. Both are
        // updated whichever voicing is playing, so a switch finds the knobs in place.
        leadTonestack->setFilterParameter (index - 14, x);
        crunchTonestack->setFilterParameter (index - 13, x);
        break;
    case 18:
        leadTonestack->setFilterParameter (4, x);
        crunchTonestack->setFilterParameter (0, x);
        break;
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
        // Records 19 to 24 become knobs 0 to 5, sent to both wrappers because they are two taps of
        // the same network.
        powerAmpReactiveA->setFilterParameter (index - 19, x);
        powerAmpReactiveB->setFilterParameter (index - 19, x);
        break;
    case 25:
        selectCircuit (x);
        break;
    default:
        break;
    }
}

void BrannochReravuZoduzirir::applyChannel (float x) noexcept
{
    // The channel and the input filter's knob move together or not at all: an unreadable x leaves
    // both as they were. The filter receives x itself, not the position k.
    if (const std::optional<int> k = readPosition (x, 2))
    {
        channel = *k;
        inputFilter->setParameter (0, x, true);
    }
}

void BrannochReravuZoduzirir::takePendingValues() noexcept
{
    // Each take() reports whether a value was waiting, and the target is written only in that
    // case, so untouched controls cost no update.
    float channelValue = 0.0f;
    if (pendingChannel.take (channelValue))
        applyChannel (channelValue);
    std::int32_t voicing = 0;
    if (pendingLeadMode.take (voicing))
        leadMode = voicing;

    // The loop below uses k for both pendingSlots and this table. The entries must therefore
    // follow the slot order from cleanTrebleUpper to cleanGainLower, and that range must start at
    // 0 and have no gaps.
    static constexpr int cleanCore1Slots[] = {
        BrannochReravuZoduzirirCleanCircuit1::trebleUpperSlot,
        BrannochReravuZoduzirirCleanCircuit1::gainUpperSlot,
        BrannochReravuZoduzirirCleanCircuit1::trebleLowerSlot,
        BrannochReravuZoduzirirCleanCircuit1::brightCapacitorSlot,
        BrannochReravuZoduzirirCleanCircuit1::bassSlot,
        BrannochReravuZoduzirirCleanCircuit1::midSlot,
        BrannochReravuZoduzirirCleanCircuit1::gainLowerSlot,
    };
    double v = 0.0;
    for (int k = cleanTrebleUpper; k <= cleanGainLower; ++k)
        if (pendingSlots[k].take (v))
            cleanCore1.components[cleanCore1Slots[k]] = v;
    if (pendingSlots[cleanVolumeUpper].take (v))
        cleanCore2.components[BrannochReravuZoduzirirCleanCircuit2::volumeUpperSlot] = v;
    if (pendingSlots[cleanVolumeLower].take (v))
        cleanCore2.components[BrannochReravuZoduzirirCleanCircuit2::volumeLowerSlot] = v;

    // Both legs are set in one call, so each variable starts from the value the core holds now. If
    // only one leg is pending, the other is passed back unchanged.
    double upper = leadCore.components[LeadCore::upperLeadGainLegSlot].get (0);
    double lower = leadCore.components[LeadCore::lowerLeadGainLegSlot].get (0);
    const bool upperMoved = pendingSlots[leadGainUpper].take (upper);
    const bool lowerMoved = pendingSlots[leadGainLower].take (lower);
    if (upperMoved || lowerMoved)
        leadCore.setLeadGainLegs (upper, lower);
}

//======================================================================================================================
// Rate and reset.

void BrannochReravuZoduzirir::onSampleRateChange (float fs)
{
    // A NaN, infinite, zero or negative rate is ignored, and every stage keeps its present rate.
    if (!(std::isfinite (fs) && fs > 0.0f))
        return;
    // Waiting values are taken first, so the stages change rate with the current knob settings.
    takePendingValues();
    tsBoost.setSampleRate (fs);
    inputFilter->setSampleRate (fs);
    fxLoopFilter->setSampleRate (fs);
    cleanTonestack->setSampleRate (fs);
    crunchTonestack->setSampleRate (fs);
    leadTonestack->setSampleRate (fs);
    powerAmpReactiveA->setSampleRate (fs);
    powerAmpReactiveB->setSampleRate (fs);
    cleanCore1.sampleRate = fs;
    cleanCore2.sampleRate = fs;
    leadCore.setSampleRate (fs);
    powerStage->setSampleRate (static_cast<double> (fs));
    // The blockers need their coefficients recomputed from the new rate; all three are updated,
    // since either voicing or channel may be chosen later.
    rateBlocker (cleanDcBlocker, fs);
    rateBlocker (crunchDcBlocker, fs);
    rateBlocker (leadDcBlocker, fs);
}

void BrannochReravuZoduzirir::onMemoryReset()
{
    // Clears signal memory only; channel, lead mode, components and values still pending stay as
    // they are.
    tsBoost.resetMemory();
    inputFilter->resetMemory();
    fxLoopFilter->resetMemory();
    cleanTonestack->resetMemory();
    crunchTonestack->resetMemory();
    leadTonestack->resetMemory();
    powerAmpReactiveA->resetMemory();
    powerAmpReactiveB->resetMemory();
    // The tube cores and DC blockers go back to their idle points, not to zero, because they have
    // standing voltages even in silence.
    cleanCore1.resetToIdle();
    cleanCore2.resetToIdle();
    leadCore.resetToIdle();
    powerStage->resetMemory();
    resetBlocker (cleanDcBlocker);
    resetBlocker (crunchDcBlocker);
    resetBlocker (leadDcBlocker);
}

//======================================================================================================================
// Processing.

void BrannochReravuZoduzirir::runCleanPath (double* out, int numSamples) noexcept
{
    // out already holds the boosted signal, and each sample is replaced in place.
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = inputFilter->process (out[i]);
        // A NaN or infinity never enters the cores, whose state would keep it. They go back to
        // idle, the iteration counts read 0, and the sample is passed on as it is. The blocker is
        // skipped too, so its memory stays finite.
        if (!std::isfinite (x))
        {
            cleanCore1.resetToIdle();
            cleanCore2.resetToIdle();
            cleanCore1.diagnostics.lastIterations = cleanCore1.diagnostics.lastPasses = 0;
            cleanCore2.diagnostics.lastIterations = cleanCore2.diagnostics.lastPasses = 0;
            out[i] = x;
            continue;
        }
        // The second core is driven by the first one's output, and each solve is counted straight
        // after its own core has run.
        const double g = cleanCore1.process (x);
        countSolve (cleanCore1.diagnostics.lastIterations);
        const double k = cleanCore2.process (g);
        countSolve (cleanCore2.diagnostics.lastIterations);
        out[i] = cleanDcBlocker.process (k);
    }
}

void BrannochReravuZoduzirir::runLeadPath (double* out, int numSamples, int voicing) noexcept
{
    // Each voicing has its own blocker, so switching between them does not mix their histories.
    DcBlockerState& blocker = voicing == 0 ? crunchDcBlocker : leadDcBlocker;
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = inputFilter->process (out[i]);
        if (!std::isfinite (x))
        {
            // Same handling as in runCleanPath(): reset the core, skip the blocker and stack, pass
            // the sample through.
            leadCore.resetToIdle();
            leadCore.diagnostics.lastIterations = leadCore.diagnostics.lastPasses = 0;
            out[i] = x;
            continue;
        }
        leadCore.process (x);
        countSolve (leadCore.diagnostics.lastIterations);
        // The lane outputs are handed over after the solve and before leadOutput() is read;
        // processStep() keeps the same order.
        leadCore.handOverLaneOutputs();
        const double y = blocker.process (leadCore.leadOutput());
        // Only the selected stack runs, and the other keeps its memory unchanged. crunchGain
        // applies to the crunch voicing alone.
        out[i] = voicing == 0 ? crunchGain * crunchTonestack->process (y) : leadTonestack->process (y);
    }
}

void BrannochReravuZoduzirir::onProcessPreamp (double* in, double* out, int numSamples)
{
    // This step carries the signal from in to out; everything after it works on out.
    tsBoost.processMono (in, out, numSamples);
    if (numSamples <= 0)
        return;
    // Taken once per block, so channel, mode and core components stay constant for all its
    // samples.
    takePendingValues();
    // With any other channel or lead mode, neither path runs and out keeps the boosted signal.
    if (channel == 0)
        runCleanPath (out, numSamples);
    else if (channel == 1 && (leadMode == 0 || leadMode == 1))
        runLeadPath (out, numSamples, leadMode);
}

void BrannochReravuZoduzirir::onProcessPoweramp (double* in, double* out, int numSamples)
{
    if (numSamples <= 0)
        return;
    // Moves the signal from in to out; the drive, tap A, the push-pull stage and tap B then work
    // in place, in that order. Each pass covers the whole block before the next begins, which is
    // possible because no later stage feeds an earlier one here.
    fxLoopFilter->process (in, out, numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[i] *= powerDrive;
    powerAmpReactiveA->process (out, out, numSamples);
    ParametricPushPullPentodeCoupledStages& stage = *powerStage;
    for (int i = 0; i < numSamples; ++i)
        out[i] = stage.process (out[i]);
    powerAmpReactiveB->process (out, out, numSamples);
}

void BrannochReravuZoduzirir::processStep (int step, double* x, int n) noexcept
{
    // Steps 0 to 9 follow the lead channel's order, with step 2 standing for the clean cores as
    // the alternative to step 3. Unlike the block functions, this takes no pending values, counts
    // no solves and does not test for non-finite samples.
    switch (step)
    {
    case 0:
        tsBoost.processMono (x, x, n);
        break;
    case 1:
        for (int i = 0; i < n; ++i)
            x[i] = inputFilter->process (x[i]);
        break;
    case 2:
        // Both clean cores run as one step, without the input filter or the clean DC blocker.
        for (int i = 0; i < n; ++i)
            x[i] = cleanCore2.process (cleanCore1.process (x[i]));
        break;
    case 3:
        for (int i = 0; i < n; ++i)
        {
            leadCore.process (x[i]);
            leadCore.handOverLaneOutputs();
            x[i] = leadCore.leadOutput();
        }
        break;
    case 4:
        // Steps 4 and 5 use the lead voicing's blocker and stack whatever leadMode says.
        for (int i = 0; i < n; ++i)
            x[i] = leadDcBlocker.process (x[i]);
        break;
    case 5:
        for (int i = 0; i < n; ++i)
            x[i] = leadTonestack->process (x[i]);
        break;
    case 6:
        // The loop filter and the drive factor form one step, matching the start of
        // onProcessPoweramp().
        fxLoopFilter->process (x, x, n);
        for (int i = 0; i < n; ++i)
            x[i] *= powerDrive;
        break;
    case 7:
        powerAmpReactiveA->process (x, x, n);
        break;
    case 8:
        for (int i = 0; i < n; ++i)
            x[i] = powerStage->process (x[i]);
        break;
    default:
        // Step 9 and any number not listed above end here, negative ones included.
        powerAmpReactiveB->process (x, x, n);
        break;
    }
}

} // namespace VantorLib
