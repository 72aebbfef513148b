#pragma once

#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/models/Uberschall/UberschallFixedFilters.h"
#include "VantorLib/models/Uberschall/UberschallInterstage12.h"
#include "VantorLib/models/Uberschall/UberschallLinearizedPowerAmp.h"
#include "VantorLib/models/Uberschall/UberschallTonestackClean.h"
#include "VantorLib/models/Uberschall/UberschallTonestackLead.h"
#include "VantorLib/models/common/AmpModelFrame.h"
#include "VantorLib/models/common/PendingValue.h"
#include "VantorLib/stages/CathodeFollowerUnbypassedCathodeInputStage.h"
#include "VantorLib/stages/CathodyneStage.h"
#include "VantorLib/stages/FullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/HalfBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"

#include <memory>

namespace VantorLib
{

/** A two-channel Bogner Uberschall head, solved sample by sample. Both channels share the input filter, triode
    stage 1 (the input triode), the cathodyne phase inverter and the push-pull pentode power stage (EL34, 6L6 or
    KT88):

    - clean (channel 0): input filter, stage 1, clean first interstage filter (run directly, with "Clean Bass" and
      "Clean Gain"), stage 2, clean tone stack, phase inverter, clean power-amp filter, power stage;
    - lead (channel 1): input filter, stage 1, lead first interstage filter, stage 3, second interstage filter,
      stage 4 (half-bypassed cathode), third interstage filter, cathode follower, lead tone stack, phase inverter,
      lead power-amp filter, power stage.

    The block is then scaled by 0.00075. The chain is chosen once per block; the other chain's stages and filters
    keep their states. "Lead Presence" moves the presence knob of both power-amp filters.

    Parameters: 0 "Status", 1 "Channel" (0.0), 2 "Clean Gain", 3 "Clean Bass", 4 "Clean Mids", 5 "Clean Treble",
    6 "Clean Presence", 7 "Clean Volume", 8 "Lead Gain", 9 "Lead Bass", 10 "Lead Mids", 11 "Lead Treble",
    12 "Lead Presence", 13 "Lead Volume", 14 "Lead Shape" (0.0), 15 "Bias Main", 16 "Bias Push", 17 "Bias Pull",
    18 "Pentodes Type"; every other default 0.5 but "Status" (1.0).

    Threads: see AmpModelFrame. "Clean Gain" and "Clean Bass" are pending values that the audio thread applies to
    the clean first interstage filter at the start of every block, whichever chain runs, so that only the thread
    running the filter rewrites its coefficients: a change made between blocks is heard whole from the first sample
    of the next block, without a crossfade. The constructor builds everything (load-line and follower tables, the
    power stage's curve tables, five factorizations): it allocates and belongs off the audio thread. Processing
    allocates nothing, locks nothing. */
class Uberschall : public AmpModelFrame
{
public:
    static constexpr int numParameters = 19;
    static constexpr double outputGainValue = 0.00075;

    using Interstage12LeadBase = ParametricIIRFilter<double, 6, 1, TDFII, ZTransformMethod::bilinear>;
    using TonestackLeadBase = ParametricIIRFilter<double, 5, 5, TDFII, ZTransformMethod::bilinear>;
    using TonestackCleanBase = ParametricIIRFilter<double, 6, 4, TDFII, ZTransformMethod::bilinear>;
    using PowerAmpBase = ParametricIIRFilter<double, 7, 2, TDFII, ZTransformMethod::bilinear>;
    using Interstage12LeadFactorizer = FilterFactorizerWrapper<double, Interstage12LeadBase, 6>;
    using TonestackLeadFactorizer = FilterFactorizerWrapper<double, TonestackLeadBase, 5>;
    using TonestackCleanFactorizer = FilterFactorizerWrapper<double, TonestackCleanBase, 6>;
    using PowerAmpFactorizer = FilterFactorizerWrapper<double, PowerAmpBase, 7>;

    explicit Uberschall (float initialSampleRate);
    ~Uberschall() override;

    //==================================================================================================================
    // Members, for the tools and tests.

    const UberschallInterstage12Clean& getInterstage12Clean() const noexcept { return *interstage12Clean; }
    const Interstage12LeadFactorizer& getInterstage12Lead() const noexcept { return *interstage12Lead; }
    const UberschallInterstage23Lead& getInterstage23() const noexcept { return *interstage23; }
    const UberschallInterstage34Lead& getInterstage34() const noexcept { return *interstage34; }
    const UberschallInputFilter& getInputFilter() const noexcept { return *inputFilter; }
    const TonestackLeadFactorizer& getTonestackLead() const noexcept { return *tonestackLead; }
    const TonestackCleanFactorizer& getTonestackClean() const noexcept { return *tonestackClean; }
    const PowerAmpFactorizer& getPowerAmpClean() const noexcept { return *powerAmpClean; }
    const PowerAmpFactorizer& getPowerAmpLead() const noexcept { return *powerAmpLead; }

    /** Triode stage 1, 2 or 3 (fully bypassed cathodes). */
    const FullyBypassedCathodeTriodeStage& getTriodeStage (int stageNumber) const noexcept;
    const HalfBypassedCathodeTriodeStage& getStage4() const noexcept { return *stage4; }
    const CathodeFollowerUnbypassedCathodeInputStage& getFollower() const noexcept { return *follower; }
    const CathodyneStage& getPhaseInverter() const noexcept { return *phaseInverter; }
    ParametricPushPullPentodeCoupledStages& getPowerStage() noexcept { return *powerStage; }
    const ParametricPushPullPentodeCoupledStages& getPowerStage() const noexcept { return *powerStage; }

    /** The "Clean Gain" (1) or "Clean Bass" (0) value waiting for the next block's start, or the one applied last. */
    float getPendingCleanKnob (int knob) const noexcept { return cleanKnobs[knob].peek(); }

    /** The chains' steps one at a time, for the per-stage benchmark: step k of the given chain (0 clean,
        numCleanSteps steps; 1 lead, numLeadSteps steps) alone on one sample, the last step being the power stage's
        drive. processTraced runs the whole chain on one sample and keeps the output of every step (no output
        gain). */
    static constexpr int numCleanSteps = 8;
    static constexpr int numLeadSteps = 12;
    static constexpr int numChainSteps (int channel) noexcept { return channel == 0 ? numCleanSteps : numLeadSteps; }
    double processStep (int channel, int step, double x) noexcept;
    void processTraced (int channel, double input, double* stepOutputs) noexcept;

protected:
    void onSampleRateChange (float newSampleRate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int numSamples) override;

    /** Builds the clean and lead first interstage filters, the lead second and third interstage filters, the input
        filter and the clean and lead power-amp filters, in that order, on the output impedances of triode stages 1,
        3 and 4. */
    void createInterstageFilters();

private:
    double processClean (double x) noexcept;
    double processLead (double x) noexcept;
    /** The clean first interstage filter takes the pending "Clean Bass" and "Clean Gain" values. */
    void applyCleanKnobs() noexcept;
    void loadCurveTables();

    // Members in their declaration order: the filters, then the triode stages 2, 1, 3, 4, the follower, the phase
    // inverter and the power stage.
    std::unique_ptr<UberschallInterstage12Clean> interstage12Clean;
    std::unique_ptr<Interstage12LeadFactorizer> interstage12Lead;
    std::unique_ptr<UberschallInterstage23Lead> interstage23;
    std::unique_ptr<UberschallInterstage34Lead> interstage34;
    std::unique_ptr<UberschallInputFilter> inputFilter;
    std::unique_ptr<TonestackLeadFactorizer> tonestackLead;
    std::unique_ptr<TonestackCleanFactorizer> tonestackClean;
    std::unique_ptr<PowerAmpFactorizer> powerAmpClean;
    std::unique_ptr<PowerAmpFactorizer> powerAmpLead;
    std::unique_ptr<FullyBypassedCathodeTriodeStage> stage2;
    std::unique_ptr<FullyBypassedCathodeTriodeStage> stage1;
    std::unique_ptr<FullyBypassedCathodeTriodeStage> stage3;
    std::unique_ptr<HalfBypassedCathodeTriodeStage> stage4;
    std::unique_ptr<CathodeFollowerUnbypassedCathodeInputStage> follower;
    std::unique_ptr<CathodyneStage> phaseInverter;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;

    /** Knob 0 "Clean Bass", knob 1 "Clean Gain" of the clean first interstage filter. */
    PendingValue<float> cleanKnobs[2] = { PendingValue<float> (0.5f), PendingValue<float> (0.5f) };
};

} // namespace VantorLib
