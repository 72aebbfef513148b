#pragma once

#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/filters/FilterParameterChangeSmoother.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4FixedFilters.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4Interstages.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4LinearizedPowerAmp.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4Tonestack.h"
#include "VantorLib/models/common/AmpModelFrame.h"
#include "VantorLib/models/common/PendingValue.h"
#include "VantorLib/stages/CathodeFollowerBypassedCathodeInputStage.h"
#include "VantorLib/stages/CathodeFollowerUnbypassedCathodeInputStage.h"
#include "VantorLib/stages/HDFullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"

#include <memory>

namespace VantorLib
{

/** Channels 2 and 3 of a Diezel VH4 head, solved sample by sample. Per sample of the selected channel: the input
    network (channel 3 doubles its input first), the first triode (full Newton, shared), the channel's first
    interstage network (glided knob), its second triode (full Newton), its second interstage network (glided
    "Ch2 Bright" on channel 2, fixed on channel 3), the bypassed cathode-follower pair, the channel's tone stack with
    its volume, the unbypassed cathode-follower pair, the linearised power amplifier with master, deep and presence,
    and the push-pull pentode power stage (EL34, 6L6, KT88 or KT77) driven by 0.02 times that. The block is then
    scaled by 0.005.

    Parameters: 0 "Status", 1 "Channel", 2 "Ch2 Gain", 3 "Ch2 Bright", 4-7 "Ch2 Bass", "Ch2 Mids", "Ch2 Treble",
    "Ch2 Volume", 8 "Ch3 Gain", 9-12 "Ch3 Bass", "Ch3 Mids", "Ch3 Treble", "Ch3 Volume", 13 "Master Volume",
    14 "Presence", 15 "Deep", 16 "Bias Main", 17 "Bias Push", 18 "Bias Pull", 19 "Pentodes Type"; every default 0.5
    but "Status" (1.0), "Channel" and "Ch2 Bright" (0).

    The three gain and bright knobs move through glides (one step of 1% per step interval). Their targets go
    through a PendingValue each: any thread sets it, the audio thread takes the newest at the start of a block and
    only then hands it to its glide, so only the audio thread touches a glide. The tone stacks and the power-amp
    filter are factorized (see AmpModelFrame for the hand-over).

    The constructor builds everything (the followers' tables, the power stage's 24 curve tables, three
    factorizations): it allocates and belongs off the audio thread. Processing allocates nothing, locks nothing. */
class DiezelVH4 : public AmpModelFrame
{
public:
    static constexpr int numParameters = 20;
    static constexpr double outputGainValue = 0.005;
    /** The power-amp filter's output times this is the power stage's drive, volts. */
    static constexpr double powerDriveScale = 0.02;

    using Interstage12Channel2Glide = FilterParameterChangeSmoother<double, DiezelVH4Interstage12Channel2>;
    using Interstage23Channel2Glide = FilterParameterChangeSmoother<double, DiezelVH4Interstage23Channel2>;
    using Interstage12Channel3Glide = FilterParameterChangeSmoother<double, DiezelVH4Interstage12Channel3>;
    using TonestackBase = ParametricIIRFilter<double, 6, 4, TDFII, ZTransformMethod::bilinear>;
    using PowerAmpBase = ParametricIIRFilter<double, 6, 3, TDFII, ZTransformMethod::bilinear>;
    using TonestackFactorizer = FilterFactorizerWrapper<double, TonestackBase, 6>;
    using PowerAmpFactorizer = FilterFactorizerWrapper<double, PowerAmpBase, 6>;

    /** The idle states of the full-Newton stages (first, channel 2 second, channel 3 second): their operating
        points at zero input (grid, plate, cathode, output node; volts). */
    static const HDFullyBypassedCathodeTriodeStage::NodeVoltages idleStates[3];

    explicit DiezelVH4 (float initialSampleRate);
    ~DiezelVH4() override;

    //==================================================================================================================
    // Members, for the tools and tests.

    const DiezelVH4InputFilter& getInputFilter() const noexcept { return *inputFilter; }
    const Interstage12Channel2Glide& getInterstage12Channel2() const noexcept { return *interstage12Channel2; }
    const Interstage23Channel2Glide& getInterstage23Channel2() const noexcept { return *interstage23Channel2; }
    const Interstage12Channel3Glide& getInterstage12Channel3() const noexcept { return *interstage12Channel3; }
    const DiezelVH4Interstage23Channel3& getInterstage23Channel3() const noexcept { return *interstage23Channel3; }
    const TonestackFactorizer& getTonestackChannel2() const noexcept { return *tonestackChannel2; }
    const TonestackFactorizer& getTonestackChannel3() const noexcept { return *tonestackChannel3; }
    const PowerAmpFactorizer& getPowerAmpFilter() const noexcept { return *powerAmpFilter; }

    /** Full-Newton stage 0 (first), 1 (channel 2 second) or 2 (channel 3 second). */
    HDFullyBypassedCathodeTriodeStage& getNewtonStage (int which) noexcept;
    const HDFullyBypassedCathodeTriodeStage& getNewtonStage (int which) const noexcept;
    const CathodeFollowerBypassedCathodeInputStage& getCathodeFollowerBypassed() const noexcept
    {
        return *cathodeFollowerBypassed;
    }
    const CathodeFollowerUnbypassedCathodeInputStage& getCathodeFollowerUnbypassed() const noexcept
    {
        return *cathodeFollowerUnbypassed;
    }
    ParametricPushPullPentodeCoupledStages& getPowerStage() noexcept { return *powerStage; }
    const ParametricPushPullPentodeCoupledStages& getPowerStage() const noexcept { return *powerStage; }

    /** The glide target a parameter thread has set last for glide 0 (Ch2 Gain), 1 (Ch2 Bright) or 2 (Ch3 Gain);
        the glide takes it at the next block. */
    float getPendingGlideTarget (int which) const noexcept;

    /** The chain's steps one at a time, for the per-stage benchmark: step k (0 .. 10) of the given channel's chain
        alone on one sample: 0 the input filter (its input doubled on channel 1), 1 the first triode, 2 the first
        interstage, 3 the second triode, 4 the second interstage, 5 the bypassed follower pair, 6 the tone stack,
        7 the unbypassed pair, 8 the power-amp filter, 9 the drive scale, 10 the power stage. processTraced runs the
        whole chain on one sample and keeps the output of every step (no output gain). */
    static constexpr int numChainSteps = 11;
    double processStep (int channel, int step, double x) noexcept;
    void processTraced (int channel, double input, double* stepOutputs) noexcept;

protected:
    void onSampleRateChange (float newSampleRate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int numSamples) override;

private:
    double processChannel2 (double x) noexcept;
    double processChannel3 (double x) noexcept;
    void loadCurveTables();
    /** Hands every glide target set since the last take to its glide (the audio thread, or where no block runs). */
    void takeGlideTargets() noexcept;

    // Members in their declaration order; the constructor builds the stages first.
    std::unique_ptr<DiezelVH4InputFilter> inputFilter;
    std::unique_ptr<Interstage12Channel2Glide> interstage12Channel2;
    std::unique_ptr<Interstage23Channel2Glide> interstage23Channel2;
    std::unique_ptr<Interstage12Channel3Glide> interstage12Channel3;
    std::unique_ptr<DiezelVH4Interstage23Channel3> interstage23Channel3;
    std::unique_ptr<TonestackFactorizer> tonestackChannel2;
    std::unique_ptr<TonestackFactorizer> tonestackChannel3;
    std::unique_ptr<PowerAmpFactorizer> powerAmpFilter;
    std::unique_ptr<HDFullyBypassedCathodeTriodeStage> triodeStage1;
    std::unique_ptr<HDFullyBypassedCathodeTriodeStage> triodeStage2Channel2;
    std::unique_ptr<HDFullyBypassedCathodeTriodeStage> triodeStage2Channel3;
    std::unique_ptr<CathodeFollowerBypassedCathodeInputStage> cathodeFollowerBypassed;
    std::unique_ptr<CathodeFollowerUnbypassedCathodeInputStage> cathodeFollowerUnbypassed;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;

    // The glide targets of "Ch2 Gain", "Ch2 Bright" and "Ch3 Gain", on their way to the audio thread.
    PendingValue<float> glideTargets[3]{ PendingValue<float> (0.5f), PendingValue<float> (0.0f),
                                         PendingValue<float> (0.5f) };
};

} // namespace VantorLib
