#pragma once

#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/filters/VicanekFilter.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTInputFilter.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTInterstage23Channel1.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTLinearizedPowerAmp.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTMidControlChannel1.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTTonestackChannel1.h"
#include "VantorLib/models/common/AmpModelFrame.h"
#include "VantorLib/models/common/PendingValue.h"
#include "VantorLib/stages/CathodeFollowerUnbypassedCathodeInputStage.h"
#include "VantorLib/stages/CathodyneStage.h"
#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"
#include "VantorLib/stages/SoftClipper.h"
#include "VantorLib/stages/UnbypassedCathodeTriodeStage.h"

#include <array>
#include <memory>

namespace VantorLib
{

/** Channel 1 of an Ampeg SVT bass head, solved sample by sample: the input filter ("Ch1 Mode"), the cathode-follower
    pair, the interstage filter ("Ch1 Gain", "Ch1 Ultra Low", "Ch1 Ultra High") times interstageGain, the triode
    stage, times interstageGainInverse, the tone stack (Bass, Treble), the mid control (Mids, MidRange), the
    cathodyne (times 1.5 in front), the soft clipper ("Saturation") times volume, the power-amp filter ("Balance",
    tap 0), the drive (times 0.025, then 0.25), the push-pull pentode power stage (EL34, 6L6 or KT88), times 4, the
    Ultra Low peaking filter (50 Hz) and the output gains ultraHighGain, ultraLowGain and modeGain. With "Ch1 Mode"
    off, the two block filters (400 Hz +6.8 dB, 1775 Hz -9 dB) then run over the finished block. Last, every
    channel scales the block by 0.001; with "Channel" on 1 nothing else runs (the input is copied to a separate
    output first).

    Parameters: 0 "Status", 1 "Channel", 2 "Ch1 Mode", 3 "Ch1 Gain", 4 "Ch1 Ultra Low", 5 "Ch1 Ultra High",
    6 "Ch1 Bass", 7 "Ch1 Mids", 8 "Ch1 MidRange", 9 "Ch1 Treble", 10 "Ch1 Volume", 11 "Saturation", 12 "Balance",
    13 "Bias Main", 14 "Bias Push", 15 "Bias Pull", 16 "Pentodes Type"; defaults 0.5 but "Status" (1.0), "Channel",
    "Ch1 Mode", "Ch1 Ultra Low" and "Ch1 Ultra High" (0.0).

    A second power-amp filter, on tap 1, follows "Balance", the rate and the resets like tap 0 but never runs.

    Threads: see AmpModelFrame. The three knob filters behind factorizers publish on the calling thread. Everything
    else the chain reads directly ("Ch1 Mode" with the input filter's knob and the mode gains, "Ch1 Ultra Low"'s gain
    and Ultra Low filter gain, "Ch1 Ultra High", "Ch1 Volume", "Saturation" and "Balance") goes through a
    PendingValue that the audio thread takes at the start of its next block and applies there (filter updates and
    the Ultra Low redesign included, none of which allocates), so only the audio thread writes what it runs; the
    block pass reads the "Ch1 Mode" value taken at the block's start. The constructor and the rate hook apply them at
    once. The constructor builds everything (the stages' tables, the power stage's 18 curve tables, three
    factorizations): it allocates and belongs off the audio thread. Processing allocates nothing, locks nothing. */
class AmpegSVT : public AmpModelFrame
{
public:
    static constexpr int numParameters = 17;
    static constexpr double outputGainValue = 0.001;
    /** The cathodyne's input is the mid control's output times this. */
    static constexpr double phaseInverterDrive = 1.5;
    /** The power-amp filter's output times the first, then the second, is the power stage's drive, volts. */
    static constexpr double powerDriveScale = 0.025;
    static constexpr double powerDriveScale2 = 0.25;
    /** The power stage's output times this feeds the Ultra Low filter. */
    static constexpr double powerOutputScale = 4.0;

    using InterstageBase = ParametricIIRFilter<double, 6, 3, TDFII, ZTransformMethod::bilinear>;
    using MidControlBase = ParametricIIRFilter<double, 4, 2, TDFII, ZTransformMethod::bilinear>;
    using TonestackBase = ParametricIIRFilter<double, 7, 2, TDFII, ZTransformMethod::bilinear>;
    using InterstageFactorizer = FilterFactorizerWrapper<double, InterstageBase, 6>;
    using MidControlFactorizer = FilterFactorizerWrapper<double, MidControlBase, 4>;
    using TonestackFactorizer = FilterFactorizerWrapper<double, TonestackBase, 7>;

    /** The output gains and factors the chain reads (members 15 to 20). */
    struct Gains
    {
        double interstageGain, interstageGainInverse, volume, ultraHighGain, ultraLowGain, modeGain;
    };

    explicit AmpegSVT (float initialSampleRate);
    ~AmpegSVT() override;

    //==================================================================================================================
    // Members, for the tools and tests.

    const AmpegSVTInputFilter& getInputFilter() const noexcept { return *inputFilter; }
    const InterstageFactorizer& getInterstageFilter() const noexcept { return *interstageFilter; }
    const MidControlFactorizer& getMidControlFilter() const noexcept { return *midControlFilter; }
    const TonestackFactorizer& getTonestackFilter() const noexcept { return *tonestackFilter; }
    /** Tap 0 (run in the chain) or tap 1 (kept up to date, never run). */
    const AmpegSVTLinearizedPowerAmp& getPowerAmpFilter (int tap) const noexcept
    {
        return tap == 0 ? *powerAmpFilter : *powerAmpFilterTap1;
    }
    const CathodeFollowerUnbypassedCathodeInputStage& getCathodeFollowerStage() const noexcept
    {
        return *cathodeFollowerStage;
    }
    const UnbypassedCathodeTriodeStage& getTriodeStage() const noexcept { return *triodeStage; }
    const CathodyneStage& getCathodyneStage() const noexcept { return *cathodyneStage; }
    ParametricPushPullPentodeCoupledStages& getPowerStage() noexcept { return *powerStage; }
    const ParametricPushPullPentodeCoupledStages& getPowerStage() const noexcept { return *powerStage; }
    const SoftClipper& getSoftClipper() const noexcept { return softClipper; }
    /** Block filter 0 (400 Hz) or 1 (1775 Hz). */
    const VicanekFilter<double>& getBlockFilter (int which) const noexcept { return blockFilters[which & 1]; }
    const VicanekFilter<double>& getUltraLowFilter() const noexcept { return ultraLowFilter; }
    Gains getGains() const noexcept
    {
        return { interstageGain, interstageGainInverse, volume, ultraHighGain, ultraLowGain, modeGain };
    }
    /** The "Ch1 Mode" value the last block start took (the block pass runs when it is below 0.5). */
    float getBlockModeValue() const noexcept { return blockModeValue; }

    /** The chain's steps one at a time, for the per-stage benchmark: step k (0 .. 13) alone on one sample:
        0 the input filter, 1 the follower pair, 2 the interstage filter, 3 the triode stage (with interstageGain),
        4 the tone stack (with its inverse), 5 the mid control, 6 the cathodyne (with 1.5), 7 the clipper and volume,
        8 the power-amp filter, 9 the drive scales, 10 the power stage, 11 the times 4 and Ultra Low filter, 12 the
        output gains, 13 both block filters on the sample (the block pass's cost per sample). processTraced runs the
        per-sample chain (steps 0 .. 12) on one sample and keeps the output of every step. */
    static constexpr int numChainSteps = 14;
    double processStep (int step, double x) noexcept;
    void processTraced (double input, double* stepOutputs) noexcept;

protected:
    void onSampleRateChange (float newSampleRate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int numSamples) override;

private:
    /** The settings that reach the chain through a PendingValue, by their parameter. */
    enum PendingSetting
    {
        modeSetting,
        ultraLowSetting,
        ultraHighSetting,
        volumeSetting,
        saturationSetting,
        balanceSetting,
        numPendingSettings
    };

    double processSample (double x) noexcept;
    void loadCurveTables();
    /** Applies every setting set since the last take (the audio thread at a block's start, or where no block runs). */
    void takePendingSettings() noexcept;
    void applySetting (int setting, float value) noexcept;
    /** Sample rate fs and new coefficients for the Ultra Low and the block filters. */
    void designVicanekFilters (float fs) noexcept;

    // Members in their declaration order (the channel selector is the frame's).
    std::unique_ptr<AmpegSVTInputFilter> inputFilter;
    std::unique_ptr<InterstageFactorizer> interstageFilter;
    std::unique_ptr<MidControlFactorizer> midControlFilter;
    std::unique_ptr<TonestackFactorizer> tonestackFilter;
    std::unique_ptr<AmpegSVTLinearizedPowerAmp> powerAmpFilter;
    std::unique_ptr<AmpegSVTLinearizedPowerAmp> powerAmpFilterTap1;
    std::unique_ptr<CathodeFollowerUnbypassedCathodeInputStage> cathodeFollowerStage;
    std::unique_ptr<UnbypassedCathodeTriodeStage> triodeStage;
    std::unique_ptr<CathodyneStage> cathodyneStage;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;
    SoftClipper softClipper;
    std::array<VicanekFilter<double>, 2> blockFilters;
    VicanekFilter<double> ultraLowFilter;
    double interstageGain = 2.0;
    double interstageGainInverse = 0.5;
    double volume = 0.01;
    double ultraHighGain = 1.0;
    double ultraLowGain = 1.0;
    double modeGain = 1.0;

    // The audio thread's own copy of the "Ch1 Mode" value its block pass reads.
    float blockModeValue = 0.5f;
    PendingValue<float> pendingSettings[numPendingSettings]{ PendingValue<float> (0.5f), PendingValue<float> (0.5f),
                                                             PendingValue<float> (0.5f), PendingValue<float> (0.5f),
                                                             PendingValue<float> (0.5f), PendingValue<float> (0.5f) };
};

} // namespace VantorLib
