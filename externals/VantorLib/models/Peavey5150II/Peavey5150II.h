#pragma once

#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IIFixedFilters.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IIInterstage12Lead.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IILinearizedPowerAmpLead.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IITonestackLead.h"
#include "VantorLib/models/common/AmpModelFrame.h"
#include "VantorLib/stages/CathodyneStage.h"
#include "VantorLib/stages/FullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/HDFullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"
#include "VantorLib/stages/UnbypassedCathodeTriodeStage.h"
#include "VantorLib/stages/UnbypassedCathodeWithLoadToGridFeedbackTriodeStage.h"

#include <memory>

namespace VantorLib
{

/** The lead channel of a Peavey 5150 II head, solved sample by sample: input network, triode stages 1-6 with
    their coupling networks (1, 2 and 4 by a full Newton solve, the others from load-line tables), the tone stack
    with the volume, the cathodyne (stage 7), the effects loop, stage 8, the linearised power amplifier with presence
    and resonance, and the push-pull pentode power stage (EL34, 6L6 or KT88). The block is then scaled by 0.000418.

    Parameters: 0 "Status", 1 "Lead Gain", 2 "Lead Bass", 3 "Lead Mids", 4 "Lead Mid Shift", 5 "Lead Treble",
    6 "Lead Volume", 7 "Lead Presence", 8 "Lead Resonance", 9 "Bias Main", 10 "Bias Push", 11 "Bias Pull",
    12 "Pentodes Type"; every default 0.5 but "Status" (1.0).

    The constructor builds everything (operating points, load-line tables, the power stage's curve tables and three
    factorizations): it allocates and belongs off the audio thread. Processing allocates nothing, locks nothing.
    Threads: see AmpModelFrame. */
class Peavey5150II : public AmpModelFrame
{
public:
    static constexpr int numParameters = 13;
    static constexpr double outputGainValue = 0.000418;

    using Interstage12Base = ParametricIIRFilter<double, 8, 1, TDFII, ZTransformMethod::bilinear>;
    using TonestackBase = ParametricIIRFilter<double, 6, 5, TDFII, ZTransformMethod::bilinear>;
    using PowerAmpBase = ParametricIIRFilter<double, 5, 2, TDFII, ZTransformMethod::bilinear>;
    using Interstage12Factorizer = FilterFactorizerWrapper<double, Interstage12Base, 8>;
    using TonestackFactorizer = FilterFactorizerWrapper<double, TonestackBase, 6>;
    using PowerAmpFactorizer = FilterFactorizerWrapper<double, PowerAmpBase, 5>;

    /** The idle states of the full-Newton stages 1, 2 and 4: their operating points at zero input (grid, plate,
        cathode, output node; volts). */
    static const HDFullyBypassedCathodeTriodeStage::NodeVoltages idleStates[3];

    explicit Peavey5150II (float initialSampleRate);
    ~Peavey5150II() override;

    //==================================================================================================================
    // Members, for the tools and tests.

    const Peavey5150IIInputFilter& getInputFilter() const noexcept { return *inputFilter; }
    const Interstage12Factorizer& getInterstage12() const noexcept { return *interstage12; }
    const Peavey5150IIInterstage23Lead& getInterstage23() const noexcept { return *interstage23; }
    const Peavey5150IIInterstage34Lead& getInterstage34() const noexcept { return *interstage34; }
    const Peavey5150IIInterstage45Lead& getInterstage45() const noexcept { return *interstage45; }
    const Peavey5150IIInterstage56Lead& getInterstage56() const noexcept { return *interstage56; }
    const Peavey5150IIFXLoop& getFXLoop() const noexcept { return *fxLoop; }
    const TonestackFactorizer& getTonestack() const noexcept { return *tonestack; }
    const PowerAmpFactorizer& getPowerAmp() const noexcept { return *powerAmp; }

    /** Triode stage 1, 2 or 4 (full Newton). */
    HDFullyBypassedCathodeTriodeStage& getNewtonStage (int stageNumber) noexcept;
    /** The impedance twin of triode stage 1, 2 or 4. */
    const FullyBypassedCathodeTriodeStage& getTwin (int stageNumber) const noexcept;
    const UnbypassedCathodeTriodeStage& getStage3() const noexcept { return *stage3; }
    const UnbypassedCathodeTriodeStage& getStage5() const noexcept { return *stage5; }
    const UnbypassedCathodeWithLoadToGridFeedbackTriodeStage& getStage6() const noexcept { return *stage6; }
    const CathodyneStage& getStage7() const noexcept { return *stage7; }
    const UnbypassedCathodeTriodeStage& getStage8() const noexcept { return *stage8; }
    ParametricPushPullPentodeCoupledStages& getPowerStage() noexcept { return *powerStage; }
    const ParametricPushPullPentodeCoupledStages& getPowerStage() const noexcept { return *powerStage; }

    /** The chain's steps one at a time, for the per-stage benchmark: step k (0 .. 17) of the chain alone on one
        sample (the power stage's drive for k = 17). processTraced runs the whole chain on one sample and keeps the
        output of every step (no output gain). */
    static constexpr int numChainSteps = 18;
    double processStep (int step, double x) noexcept;
    void processTraced (double input, double* stepOutputs) noexcept;

protected:
    void onSampleRateChange (float newSampleRate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int numSamples) override;

    /** Builds the input filter, the fixed interstage and effects-loop filters and the first interstage and
        power-amp factorizers, in that order, on the output impedances of the stages built before. */
    void createInterstageFilters();

private:
    double processSample (double x) noexcept;
    void loadCurveTables();

    // Triode stages and the impedance twins, in their building order.
    std::unique_ptr<FullyBypassedCathodeTriodeStage> twin1;
    std::unique_ptr<HDFullyBypassedCathodeTriodeStage> stage1;
    std::unique_ptr<FullyBypassedCathodeTriodeStage> twin2;
    std::unique_ptr<HDFullyBypassedCathodeTriodeStage> stage2;
    std::unique_ptr<UnbypassedCathodeTriodeStage> stage3;
    std::unique_ptr<FullyBypassedCathodeTriodeStage> twin4;
    std::unique_ptr<HDFullyBypassedCathodeTriodeStage> stage4;
    std::unique_ptr<UnbypassedCathodeTriodeStage> stage5;
    std::unique_ptr<UnbypassedCathodeWithLoadToGridFeedbackTriodeStage> stage6;
    std::unique_ptr<CathodyneStage> stage7;
    std::unique_ptr<UnbypassedCathodeTriodeStage> stage8;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;

    // Filters.
    std::unique_ptr<Peavey5150IIInputFilter> inputFilter;
    std::unique_ptr<Interstage12Factorizer> interstage12;
    std::unique_ptr<Peavey5150IIInterstage23Lead> interstage23;
    std::unique_ptr<Peavey5150IIInterstage34Lead> interstage34;
    std::unique_ptr<Peavey5150IIInterstage45Lead> interstage45;
    std::unique_ptr<Peavey5150IIInterstage56Lead> interstage56;
    std::unique_ptr<Peavey5150IIFXLoop> fxLoop;
    std::unique_ptr<PowerAmpFactorizer> powerAmp;
    std::unique_ptr<TonestackFactorizer> tonestack;
};

} // namespace VantorLib
