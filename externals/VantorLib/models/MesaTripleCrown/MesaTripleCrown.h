#pragma once

#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownFixedFilters.h"
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownInterstages.h"
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownLinearizedPowerAmp.h"
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownTonestacks.h"
#include "VantorLib/models/common/AmpModelFrame.h"
#include "VantorLib/stages/CathodeFollowerBypassedCathodeInputStage.h"
#include "VantorLib/stages/FullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/HDFullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"
#include "VantorLib/stages/UnbypassedCathodeTriodeStage.h"

#include <atomic>
#include <memory>

namespace VantorLib
{

/** A Mesa Triple Crown head with its Orange and Red channels, solved sample by sample: triode stage 1 (full Newton),
    the channel's first interstage filter (gain and bright), triode stage 2 (full Newton), the second interstage
    filter, triode stage 3 (load-line table), the third interstage filter, the cathode follower, the channel's tone
    stack and power-amp filter, the drive (times parameter 18 and 0.02) and the push-pull pentode power stage (EL34,
    6L6 or KT88). The block is then scaled by -0.02. Both channels share the triode stages, the fixed filters, the
    follower and the power stage; each has its own three knob-driven filters, which keep their state while the other
    channel runs.

    Parameters: 0 "Status", 1 "Channel", 2-9 "Orange Gain", "Orange Bright", "Orange Bass", "Orange Mids",
    "Orange Treble", "Orange Presence", "Orange Presence Status", "Orange Volume", 10-17 the same for Red, 18 the
    power-stage drive (a record without index or name, live all the same), 19 "Bias Main", 20 "Bias Push",
    21 "Bias Pull", 22 "Pentodes Type". Defaults 0.5 but "Status" and both Bright (1.0), "Channel" and both Presence
    Status (0.0).

    The constructor builds everything (operating points, load-line tables, the power stage's curve tables and six
    factorizations): it allocates and belongs off the audio thread. Processing allocates nothing, locks nothing.
    Threads: see AmpModelFrame; the drive is an atomic scalar like the power stage's biases. */
class MesaTripleCrown : public AmpModelFrame
{
public:
    static constexpr int numParameters = 23;
    static constexpr double outputGainValue = -0.02;
    static constexpr int driveIndex = 18;

    using Interstage12Base = ParametricIIRFilter<double, 6, 2, TDFII, ZTransformMethod::bilinear>;
    using TonestackBase = ParametricIIRFilter<double, 4, 7, TDFII, ZTransformMethod::bilinear>;
    using PowerAmpBase = ParametricIIRFilter<double, 5, 3, TDFII, ZTransformMethod::bilinear>;
    using Interstage12Factorizer = FilterFactorizerWrapper<double, Interstage12Base, 6>;
    using TonestackFactorizer = FilterFactorizerWrapper<double, TonestackBase, 4>;
    using PowerAmpFactorizer = FilterFactorizerWrapper<double, PowerAmpBase, 5>;

    enum Channel
    {
        orange = 0,
        red = 1
    };

    /** The idle states of the full-Newton stages 1 and 2: their operating points at zero input (grid, plate,
        cathode, output node; volts). */
    static const HDFullyBypassedCathodeTriodeStage::NodeVoltages idleStates[2];

    explicit MesaTripleCrown (float initialSampleRate);
    ~MesaTripleCrown() override;

    //==================================================================================================================
    // Members, for the tools and tests.

    const Interstage12Factorizer& getInterstage12 (int channel) const noexcept { return *interstage12[channel & 1]; }
    const TonestackFactorizer& getTonestack (int channel) const noexcept { return *tonestack[channel & 1]; }
    const PowerAmpFactorizer& getPowerAmp (int channel) const noexcept { return *powerAmp[channel & 1]; }
    const MesaTripleCrownInterstage23OrangeRed& getInterstage23() const noexcept { return *interstage23; }
    const MesaTripleCrownInterstage34OrangeRed& getInterstage34() const noexcept { return *interstage34; }

    /** Triode stage 1 or 2 (full Newton). */
    HDFullyBypassedCathodeTriodeStage& getNewtonStage (int stageNumber) noexcept;
    /** The impedance twin of triode stage 1 or 2. */
    const FullyBypassedCathodeTriodeStage& getTwin (int stageNumber) const noexcept;
    const UnbypassedCathodeTriodeStage& getStage3() const noexcept { return *stage3; }
    const CathodeFollowerBypassedCathodeInputStage& getFollower() const noexcept { return *follower; }
    ParametricPushPullPentodeCoupledStages& getPowerStage() noexcept { return *powerStage; }
    const ParametricPushPullPentodeCoupledStages& getPowerStage() const noexcept { return *powerStage; }

    /** The power-stage drive (parameter 18, unclamped). */
    double getDrive() const noexcept { return drive.load (std::memory_order_relaxed); }

    /** The chain's steps one at a time, for the per-stage benchmark: step k (0 .. 10) of the given channel's chain
        alone on one sample (k = 9 is the drive, k = 10 the power stage). processTraced runs the whole chain on one
        sample and keeps the output of every step (no output gain). */
    static constexpr int numChainSteps = 11;
    double processStep (int channel, int step, double x) noexcept;
    void processTraced (int channel, double input, double* stepOutputs) noexcept;

protected:
    void onSampleRateChange (float newSampleRate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int numSamples) override;

private:
    template <int channel>
    double processSample (double x) noexcept;
    void loadCurveTables();
    /** The knobs of one channel's filters: index 0 .. 7 of "Gain" .. "Volume". */
    void applyChannelKnob (int channel, int knob, float value);

    // The impedance twins and the triode stages, in their building order.
    std::unique_ptr<FullyBypassedCathodeTriodeStage> twin1;
    std::unique_ptr<HDFullyBypassedCathodeTriodeStage> stage1;
    std::unique_ptr<FullyBypassedCathodeTriodeStage> twin2;
    std::unique_ptr<HDFullyBypassedCathodeTriodeStage> stage2;
    std::unique_ptr<UnbypassedCathodeTriodeStage> stage3;
    std::unique_ptr<CathodeFollowerBypassedCathodeInputStage> follower;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;

    // Filters; the knob-driven ones per channel (Orange, Red).
    std::unique_ptr<Interstage12Factorizer> interstage12[2];
    std::unique_ptr<MesaTripleCrownInterstage23OrangeRed> interstage23;
    std::unique_ptr<MesaTripleCrownInterstage34OrangeRed> interstage34;
    std::unique_ptr<PowerAmpFactorizer> powerAmp[2];
    std::unique_ptr<TonestackFactorizer> tonestack[2];

    std::atomic<double> drive{ 0.5 };
};

} // namespace VantorLib
