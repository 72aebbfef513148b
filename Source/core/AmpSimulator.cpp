// The amp simulator (AmpSimulator) and its amp slots (AmpSimulator::AmplifierModel).

#include "core/AmpSimulator.h"

#include "models/AmpegSVT.h"
#include "models/BognerUberschall.h"
#include "models/BrannochReravuZoduzirir.h"
#include "models/DiezelVH4.h"
#include "models/MesaTripleCrown.h"
#include "models/NamespacedGrimhollow.h"
#include "models/Peavey5150II.h"
#include "models/WayHugeSwollenPickleMKII.h"

#include <cmath>

namespace
{
using Mode = Vantor::AudioProcessor::ProcessingMode;

// Builds the amp chain from constant tables and routes normalised parameter values into it. The
// constructor makes the six slots, tunes their voicing filters, writes the fixed model values,
// creates the pedals and fills the index tables, and registers the parameters after that, so a
// value that arrives finds its target in place. From then on a parameter change either switches a
// mode, stores an atomic pointer, or is translated to a model's own index through a table. Audio
// takes those pointers at the start of a block and runs overdrive, fuzz and amp in turn, with
// everything after the first step working in the output buffer.
struct AmpParameterDefinition
{
    const char* name;
    // Normalised, since the constructor registers each parameter with the range 0 to 1. For a
    // status, 0.5 already reads as on, because statusMode tests for at least 0.5; "Amp 6 Status"
    // is such a case.
    float defaultValue;
};

// Names and defaults of the 108 parameters, in index order.
constexpr AmpParameterDefinition ampSimulatorParameters[AmpSimulator::numParameters] = {
    { "OD Status", 0.0f },
    { "OD Model", 0.0f },
    { "Fuzz Status", 0.0f },
    { "Fuzz Model", 0.0f },
    { "Amp Status", 1.0f },
    { "Amp Model", 0.0f },
    { "OD Drive", 0.0f },
    { "OD Tone", 0.5f },
    { "OD Level", 0.5f },
    { "OD Mode", 0.5f },
    { "OD Clipping", 0.5f },
    { "OD More Gain", 0.5f },
    { "OD Bass", 0.0f },
    { "Fuzz Impedence", 0.5f },
    { "Fuzz Sustain", 0.5f },
    { "Fuzz Clip", 0.5f },
    { "Fuzz Crunch", 0.5f },
    { "Fuzz Voice", 0.5f },
    { "Fuzz Filter", 0.5f },
    { "Fuzz Scoop", 0.5f },
    { "Fuzz Loudness", 0.5f },
    // 21-30: slot 0
    { "Amp 1 Status", 1.0f },
    { "Amp 1 Gain", 0.5f },
    { "Amp 1 Bass", 0.5f },
    { "Amp 1 Mids", 0.5f },
    { "Amp 1 Treble", 0.5f },
    { "Amp 1 Focus", 0.5f },
    { "Amp 1 Resonance", 0.5f },
    { "Amp 1 Presence", 0.5f },
    { "Amp 1 Volume", 0.5f },
    { "Amp 1 PT Type", 0.5f },
    // 31-39: slot 1
    { "Amp 2 Status", 1.0f },
    { "Amp 2 Gain", 0.5f },
    { "Amp 2 Bass", 0.5f },
    { "Amp 2 Mids", 0.5f },
    { "Amp 2 Treble", 0.5f },
    { "Amp 2 Focus", 0.5f },
    { "Amp 2 Presence", 0.5f },
    { "Amp 2 Volume", 0.5f },
    { "Amp 2 PT Type", 0.5f },
    // 40-57: slot 2
    { "Amp 3 Status", 1.0f },
    { "Amp 3 Channel", 0.0f },
    { "Amp 3 Ch2 Mode", 0.0f },
    { "Amp 3 Ch2 Gain", 0.5f },
    { "Amp 3 Ch2 Bass", 0.5f },
    { "Amp 3 Ch2 Mids", 0.5f },
    { "Amp 3 Ch2 Treble", 0.5f },
    { "Amp 3 Ch2 Presence", 0.5f },
    { "Amp 3 Ch2 Volume", 0.5f },
    { "Amp 3 Ch3 Mode", 0.0f },
    { "Amp 3 Ch3 Gain", 0.5f },
    { "Amp 3 Ch3 Bass", 0.5f },
    { "Amp 3 Ch3 Mids", 0.5f },
    { "Amp 3 Ch3 Treble", 0.5f },
    { "Amp 3 Ch3 Presence", 0.5f },
    { "Amp 3 Ch3 Volume", 0.5f },
    { "Amp 3 Master Volume", 0.5f },
    { "Amp 3 PT Type", 0.5f },
    // 58-73: slot 3
    { "Amp 4 Status", 1.0f },
    { "Amp 4 Channel", 0.0f },
    { "Amp 4 Ch2 Gain", 0.5f },
    { "Amp 4 Ch2 Bass", 0.5f },
    { "Amp 4 Ch2 Mids", 0.5f },
    { "Amp 4 Ch2 Treble", 0.5f },
    { "Amp 4 Ch2 Volume", 0.5f },
    { "Amp 4 Ch3 Gain", 0.5f },
    { "Amp 4 Ch3 Bass", 0.5f },
    { "Amp 4 Ch3 Mids", 0.5f },
    { "Amp 4 Ch3 Treble", 0.5f },
    { "Amp 4 Ch3 Volume", 0.5f },
    { "Amp 4 Deep", 0.5f },
    { "Amp 4 Presence", 0.5f },
    { "Amp 4 Master Volume", 0.5f },
    { "Amp 4 PT Type", 0.5f },
    // 74-84: slot 4
    { "Amp 5 Status", 1.0f },
    { "Amp 5 Mode", 0.0f },
    { "Amp 5 Gain", 0.5f },
    { "Amp 5 Ultra Low", 0.0f },
    { "Amp 5 Ultra High", 0.0f },
    { "Amp 5 Bass", 0.5f },
    { "Amp 5 Mids", 0.5f },
    { "Amp 5 Midrange", 0.5f },
    { "Amp 5 Treble", 0.5f },
    { "Amp 5 Volume", 0.5f },
    { "Amp 5 PT Type", 0.5f },
    // 85-107: slot 5
    { "Amp 6 Status", 0.5f },
    { "Amp 6 Channel", 0.5f },
    { "Amp 6 Boost Status", 0.5f },
    { "Amp 6 Boost Gain", 0.5f },
    { "Amp 6 Boost Tone", 0.5f },
    { "Amp 6 Boost Volume", 0.5f },
    { "Amp 6 Clean Mode", 0.5f },
    { "Amp 6 Clean Gain", 0.5f },
    { "Amp 6 Clean Bass", 0.5f },
    { "Amp 6 Clean Mid", 0.5f },
    { "Amp 6 Clean Treble", 0.5f },
    { "Amp 6 Clean Volume", 0.5f },
    { "Amp 6 Lead Mode", 0.5f },
    { "Amp 6 Lead Gain", 0.5f },
    { "Amp 6 Lead Bass", 0.5f },
    { "Amp 6 Lead Mid", 0.5f },
    { "Amp 6 Lead Treble", 0.5f },
    { "Amp 6 Lead Volume", 0.5f },
    { "Amp 6 Lead Mid Shift", 0.5f },
    { "Amp 6 Master", 0.5f },
    { "Amp 6 Presence", 0.5f },
    { "Amp 6 Depth", 0.5f },
    { "Amp 6 Feedback", 0.5f },
};

// One link from an amp simulator index to a model index. The model's order is its own, so a plain
// offset would not do: row { 0, 25, 5 } sends "Amp 1 Treble" to 5, while { 0, 26, 4 } sends "Amp 1
// Focus" to 4. An amp row must stand under the slot that getModel returns for its index, because
// the lookup searches that table alone.
struct AmpBinding
{
    // Used directly as the position in tables: 0 to 5 are the amp slots, 6 is overdriveTable and 7
    // is fuzzTable.
    int table;
    int index;      // of the amp simulator
    int modelIndex; // of the table's model
};

// The eight binder tables (slots 0-5, overdrive, fuzz), one row per bound index.
constexpr AmpBinding ampSimulatorBindings[] = {
    // Slot 0, the 5150 II
    { 0, 21, 0 },
    { 0, 22, 1 },
    { 0, 23, 2 },
    { 0, 24, 3 },
    { 0, 25, 5 },
    { 0, 26, 4 },
    { 0, 27, 8 },
    { 0, 28, 7 },
    { 0, 29, 6 },
    { 0, 30, 12 },
    // Slot 1, the Uberschall (lead channel)
    { 1, 31, 0 },
    { 1, 32, 8 },
    { 1, 33, 9 },
    { 1, 34, 10 },
    { 1, 35, 11 },
    { 1, 36, 14 },
    { 1, 37, 12 },
    { 1, 38, 13 },
    { 1, 39, 18 },
    // Slot 2, the Triple Crown
    { 2, 40, 0 },
    { 2, 41, 1 },
    { 2, 42, 3 },
    { 2, 43, 2 },
    { 2, 44, 4 },
    { 2, 45, 5 },
    { 2, 46, 6 },
    { 2, 47, 7 },
    { 2, 48, 9 },
    { 2, 49, 11 },
    { 2, 50, 10 },
    { 2, 51, 12 },
    { 2, 52, 13 },
    { 2, 53, 14 },
    { 2, 54, 15 },
    { 2, 55, 17 },
    { 2, 56, 18 },
    { 2, 57, 22 },
    // Slot 3, the VH4
    { 3, 58, 0 },
    { 3, 59, 1 },
    { 3, 60, 2 },
    { 3, 61, 4 },
    { 3, 62, 5 },
    { 3, 63, 6 },
    { 3, 64, 7 },
    { 3, 65, 8 },
    { 3, 66, 9 },
    { 3, 67, 10 },
    { 3, 68, 11 },
    { 3, 69, 12 },
    { 3, 70, 15 },
    { 3, 71, 14 },
    { 3, 72, 13 },
    { 3, 73, 19 },
    // Slot 4, the SVT
    { 4, 74, 0 },
    { 4, 75, 2 },
    { 4, 76, 3 },
    { 4, 77, 4 },
    { 4, 78, 5 },
    { 4, 79, 6 },
    { 4, 80, 7 },
    { 4, 81, 8 },
    { 4, 82, 9 },
    { 4, 83, 10 },
    { 4, 84, 16 },
    // Slot 5, the Purple Nightmare: 85-102 → 0-17, then the rest
    { 5, 85, 0 },
    { 5, 86, 1 },
    { 5, 87, 2 },
    { 5, 88, 3 },
    { 5, 89, 4 },
    { 5, 90, 5 },
    { 5, 91, 6 },
    { 5, 92, 7 },
    { 5, 93, 8 },
    { 5, 94, 9 },
    { 5, 95, 10 },
    { 5, 96, 11 },
    { 5, 97, 12 },
    { 5, 98, 13 },
    { 5, 99, 14 },
    { 5, 100, 15 },
    { 5, 101, 16 },
    { 5, 102, 17 },
    { 5, 103, 18 },
    { 5, 104, 20 },
    { 5, 105, 22 },
    { 5, 106, 23 },
    { 5, 107, 24 },
    // The overdrive
    { 6, 6, 1 },
    { 6, 7, 2 },
    { 6, 8, 3 },
    { 6, 9, 4 },
    { 6, 10, 6 },
    { 6, 11, 5 },
    { 6, 12, 7 },
    // The fuzz
    { 7, 13, 1 },
    { 7, 14, 2 },
    { 7, 15, 3 },
    { 7, 16, 4 },
    { 7, 17, 5 },
    { 7, 18, 6 },
    { 7, 19, 7 },
    { 7, 20, 8 },
};

// Voicing stages per slot: pre stages, post stages.
constexpr int ampSlotStageCounts[AmpSimulator::numAmpSlots][2] = { { 2, 1 }, { 2, 1 }, { 2, 1 },
                                                                   { 1, 1 }, { 2, 2 }, { 1, 1 } };

// Tuning for one voicing stage, written over the unity stage at the same place. The slot, side and
// stage must exist in ampSlotStageCounts: { 4, true, 1 } is valid because slot 4 has two post
// stages, whereas slot 0 has one and could take just stage 0 there.
struct VoicingStageSetting
{
    int slot;
    bool post;
    int stage;
    float frequency; // Hz
    float q;
    // Decibels at the peak; the stage itself holds a linear factor, so 3.75 is stored as about
    // 1.54.
    float gainDb;
    // Level of the whole stage in decibels, separate from the peak: 6 becomes a factor of about
    // 1.995, and 0 leaves the level alone.
    float outputGainDb;
};

// The stages that differ from the unity stage they are created as.
constexpr VoicingStageSetting voicingStageSettings[] = {
    { 0, false, 0, 1100.0f, 0.54f, 3.75f, 6.0f }, { 0, false, 1, 110.0f, 0.83f, -2.0f, 0.0f },
    { 1, false, 0, 2000.0f, 1.0f, 4.0f, 4.0f },   { 1, false, 1, 150.0f, 0.68f, -4.0f, 0.0f },
    { 2, false, 0, 1000.0f, 0.9f, 4.0f, 9.0f },   { 2, false, 1, 120.0f, 1.0f, -1.5f, 0.0f },
    { 3, false, 0, 1000.0f, 0.9f, 4.0f, 6.0f },   { 3, true, 0, 22000.0f, 0.07f, 4.5f, 0.0f },
    { 4, false, 0, 270.0f, 2.3f, 8.5f, 3.0f },    { 4, false, 1, 4000.0f, 0.55f, -6.0f, 0.0f },
    { 4, true, 0, 5800.0f, 0.08f, 12.8f, 0.0f },  { 4, true, 1, 170.0f, 0.19f, -12.64f, 0.0f },
    { 5, false, 0, 1000.0f, 0.707f, 0.0f, 0.0f }, { 5, true, 0, 1000.0f, 0.707f, 0.0f, 0.0f },
};

// A value the constructor writes straight into a slot's model. It holds afterwards because no row
// of ampSimulatorBindings leads to the same model index; adding such a row would let a parameter
// overwrite it.
struct FixedModelSetting
{
    int slot;
    int modelIndex;
    float value;
};

// Model parameters no amp simulator parameter reaches.
constexpr FixedModelSetting fixedModelSettings[] = {
    { 0, 9, 0.655f }, // 5150 II "Bias Main"
    { 1, 1, 1.0f },   // Uberschall "Channel": the lead channel
    { 1, 15, 0.59f }, // Uberschall "Bias Main"
    { 2, 19, 0.266f } // Triple Crown "Bias Main"
};

constexpr float voicingBuildRate = 44100.0f; // Hz: the rate every voicing stage is designed for at construction

/** 10^(dB/20) in single precision. */
float decibelsToGain (float decibels)
{
    // The divisor is 20 because the result scales amplitude, not power: 0 gives 1, 6 gives about
    // 1.995 and -12.64 gives about 0.233.
    return std::pow (10.0f, decibels / 20.0f);
}

/** A chain of unity peaking stages designed for 44100 Hz. */
std::unique_ptr<AmpSimulator::Chain> makeUnityChain (int numStages)
{
    auto chain = std::make_unique<AmpSimulator::Chain>();
    for (int i = 0; i < numStages; ++i)
    {
        Vantor::VicanekFilter<double> stage;
        stage.sampleRate = voicingBuildRate;
        stage.frequency = 1000.0f;
        stage.q = 0.70710677f;
        // A linear gain of 1 makes a peaking filter flat, so frequency and q have no audible
        // effect until the voicing table replaces them.
        stage.gain = 1.0f;
        stage.outputGain = 1.0f;
        stage.wet = 1.0f;
        stage.kind = Vantor::VicanekFilter<double>::peaking;
        // The coefficients are derived from the fields above, so this has to follow the last of
        // them and come before the stage goes into the chain.
        stage.updateCoefficients();
        chain->stages.add (stage);
    }
    return chain;
}

/** Bypass below 0.5 and for NaN, else normal. */
Mode::Value statusMode (float value) noexcept
{
    // The comparison is written so that NaN, which fails every ordering test, lands on Bypass;
    // testing for below 0.5 instead would turn NaN into Normal.
    return value >= 0.5f ? Mode::Normal : Mode::Bypass;
}

// Calls process on each stage of the pre chain, then of the post chain. Stages are handed over by
// reference, so what the callback writes stays in the chain. The callback is called as an lvalue
// and not forwarded, since it is used more than once.
template <typename Processor>
void forEachVoicingStage (AmpSimulator::AmplifierModel& slot, Processor&& process)
{
    for (AmpSimulator::Chain* chain : { &slot.getPreChain(), &slot.getPostChain() })
        for (int s = 0; s < chain->stages.getSize(); ++s)
            process (chain->stages[s]);
}
} // namespace

//==================================================================================================
int AmpSimulator::Parameter::Amplifier::getModel (int index) noexcept
{
    // The six ranges join without gaps from 21 to 107, so each index from firstAmp up to the last
    // parameter has exactly one slot.
    if (index >= 21 && index <= 30)
        return 0;
    if (index >= 31 && index <= 39)
        return 1;
    if (index >= 40 && index <= 57)
        return 2;
    if (index >= 58 && index <= 73)
        return 3;
    if (index >= 74 && index <= 84)
        return 4;
    if (index >= 85 && index <= 107)
        return 5;
    // This 0 cannot be told apart from slot 0, so a caller has to check the range first, as
    // onParameterValueChange does before it asks.
    return 0;
}

bool AmpSimulator::Parameter::Amplifier::isStatus (int index) noexcept
{
    // These are the first indices of the ranges in getModel, so a changed range needs the same
    // change here. The overall "Amp Status", index 4, is not among them and has its own case.
    return index == 21 || index == 31 || index == 40 || index == 58 || index == 74 || index == 85;
}

//==================================================================================================
AmpSimulator::AmplifierModel::AmplifierModel (std::unique_ptr<Model>&& modelToUse, std::unique_ptr<Chain>&& pre,
                                              std::unique_ptr<Chain>&& post, double gain, float sampleRate)
    : Vantor::ProgrammableSpecializedAudioProcessor<double> (1, 1, sampleRate, Vantor::String(),
                                                             modelToUse->getNumParameters()),
      model (std::move (modelToUse)), preChain (std::move (pre)), postChain (std::move (post)), outputGain (gain)
{
}

AmpSimulator::AmplifierModel::~AmplifierModel() = default;

void AmpSimulator::AmplifierModel::onSampleRateChange (float newSampleRate)
{
    // The model changes rate before the voicing stages do. The stages keep their frequency in Hz;
    // what has to change is how that frequency translates into coefficients.
    model->setSampleRate (newSampleRate);
    forEachVoicingStage (*this,
                         [newSampleRate] (Vantor::VicanekFilter<double>& stage)
                         {
                             stage.sampleRate = newSampleRate;
                             // Coefficients express a frequency relative to the sample rate.
                             // Without this call a stage designed for 1100 Hz at 44100 would act
                             // at about 2395 Hz when run at 96000.
                             stage.updateCoefficients();
                         });
}

void AmpSimulator::AmplifierModel::onMemoryReset()
{
    model->resetMemory();
    // Clears the two past inputs and two past outputs of each filter. Frequency, gains and
    // coefficients stay as they are, so no redesign is needed after a reset.
    forEachVoicingStage (*this, [] (Vantor::VicanekFilter<double>& stage)
                         { stage.x1 = stage.x2 = stage.y1 = stage.y2 = 0.0; });
}

void AmpSimulator::AmplifierModel::onProcessMono (double* input, double* output, int numSamples)
{
    // The one step that reads input; the later ones work in place on output. AmpSimulator passes
    // the same buffer for both, so this chain must also cope with input and output being equal.
    preChain->process (input, output, numSamples);
    model->processMono (output, output, numSamples);
    postChain->process (output, output, numSamples);
    // Slots made by AmpSimulator have an output gain of 1.0, which leaves the samples unchanged
    // here.
    for (int i = 0; i < numSamples; ++i)
        output[i] *= outputGain;
}

void AmpSimulator::AmplifierModel::onParameterValueChange (int index, float value)
{
    // The index is already the model's own, translated through a binder table by AmpSimulator. The
    // check keeps an index outside the model's records from reaching it.
    if (index >= 0 && index < model->getNumParameters())
        model->setParameterValue (index, value);
}

//==================================================================================================
const AmpSimulator::ModelFactories& AmpSimulator::getAmpModels()
{
    // Built on the first call and shared afterwards, with initialisation that the language makes
    // thread-safe. The position in this array is the slot number, so the order must agree with the
    // binder rows, ampSlotStageCounts, the voicing settings and the fixed settings.
    static const ModelFactories models{
        &buildModel<Vantor::Peavey5150II>,    &buildModel<Vantor::BognerUberschall>,
        &buildModel<Vantor::MesaTripleCrown>, &buildModel<Vantor::DiezelVH4>,
        &buildModel<Vantor::AmpegSVT>,        &buildModel<Vantor::BrannochReravuZoduzirir>
    };
    return models;
}

// Delegates, so the standard models and a caller's own models go through the same construction
// steps.
AmpSimulator::AmpSimulator (float sampleRate) : AmpSimulator (sampleRate, getAmpModels()) {}

// The order of the steps matters: voicing and fixed values need the slots, the current pointers
// need the objects they point to, and parameter handling needs pointers and tables. Registration
// and reloadProgram therefore stand at the end.
AmpSimulator::AmpSimulator (float sampleRate, const ModelFactories& models)
    : Vantor::ProgrammableSpecializedAudioProcessor<double> (1, 1, sampleRate, "AmpSimulator", numParameters)
{
    // The slots, each model between unity voicing stages.
    for (int slot = 0; slot < numAmpSlots; ++slot)
    {
        std::unique_ptr<Model> model = models[static_cast<size_t> (slot)](sampleRate);
        std::unique_ptr<Chain> pre = makeUnityChain (ampSlotStageCounts[slot][0]);
        std::unique_ptr<Chain> post = makeUnityChain (ampSlotStageCounts[slot][1]);
        // The slot's base class reads the model's parameter count before the model is moved into
        // its member, as bases are initialised before members. The three pointers are empty after
        // this line.
        ampSlots[static_cast<size_t> (slot)] =
            std::make_unique<AmplifierModel> (std::move (model), std::move (pre), std::move (post), 1.0, sampleRate);
    }

    // The voicing; designed for 44100 Hz until the first rate change.
    for (const VoicingStageSetting& s : voicingStageSettings)
    {
        AmplifierModel& slot = getAmpSlot (s.slot);
        // Picks the side first and then the stage by position, as a reference, so the assignments
        // below change the stage inside the chain and not a copy.
        Vantor::VicanekFilter<double>& stage = (s.post ? slot.getPostChain() : slot.getPreChain()).stages[s.stage];
        stage.frequency = s.frequency;
        stage.q = s.q;
        stage.gain = decibelsToGain (s.gainDb);
        stage.outputGain = decibelsToGain (s.outputGainDb);
        // Until this runs, the stage still filters with the flat coefficients from makeUnityChain,
        // whatever its fields say.
        stage.updateCoefficients();
    }

    // Written to the model and not through the slot's setParameterValue, so it does not pass the
    // slot's own hook. For example, { 2, 19, 0.266f } sets index 19 of the model in slot 2.
    for (const FixedModelSetting& s : fixedModelSettings)
        getAmpSlot (s.slot).getModel().setParameterValue (s.modelIndex, s.value);

    overdrives[0] = std::make_unique<Vantor::GrimhollowODModel> ("Overdrive", sampleRate);
    fuzzes[0] = std::make_unique<Vantor::WayHugeSwollenPickleMKII> (sampleRate);

    // The simulator's index is the first argument and the model's the second; getForwardBinding
    // later goes from the first to the second.
    for (const AmpBinding& b : ampSimulatorBindings)
        tables[static_cast<size_t> (b.table)].addBinding (b.index, b.modelIndex);

    // The release store pairs with the acquire load in onProcessMono: a thread that sees the
    // pointer also sees the finished object behind it.
    currentAmpSlot.store (ampSlots[0].get(), std::memory_order_release);
    currentOverdrive.store (overdrives[0].get(), std::memory_order_release);
    currentFuzz.store (fuzzes[0].get(), std::memory_order_release);

    const Vantor::Range<float> unit{ 0.0f, 1.0f };
    for (int i = 0; i < numParameters; ++i)
        registerParameter (i, ampSimulatorParameters[i].name, ampSimulatorParameters[i].defaultValue, unit);

    // Runs last, with slots, pedals, tables and parameters complete. A virtual call made during
    // this constructor reaches the overrides of this class, not those of a class derived from it.
    reloadProgram();
}

AmpSimulator::~AmpSimulator() = default;

int AmpSimulator::getCurrentAmpSlot() const noexcept
{
    // Loaded once, so the whole search compares against one pointer even if another thread selects
    // a different slot meanwhile. Deriving the number from the pointer avoids a second variable
    // that could disagree with it.
    const AmplifierModel* current = currentAmpSlot.load (std::memory_order_acquire);
    for (int slot = 0; slot < numAmpSlots; ++slot)
        if (ampSlots[static_cast<size_t> (slot)].get() == current)
            return slot;
    // Not reached once construction is done, because each later store puts in a pointer taken from
    // ampSlots.
    return -1;
}

//==================================================================================================
void AmpSimulator::onSampleRateChange (float newSampleRate)
{
    // Selecting a slot does nothing but store a pointer, so a slot left behind here would later
    // run with filters designed for the old rate.
    for (auto& slot : ampSlots)
        slot->setSampleRate (newSampleRate);
    for (auto& overdrive : overdrives)
        overdrive->setSampleRate (newSampleRate);
    for (auto& fuzz : fuzzes)
        fuzz->setSampleRate (newSampleRate);
}

void AmpSimulator::onMemoryReset()
{
    // Unselected slots are cleared as well; otherwise choosing one later could replay the filter
    // tail from its last use.
    for (auto& slot : ampSlots)
        slot->resetMemory();
    for (auto& overdrive : overdrives)
        overdrive->resetMemory();
    for (auto& fuzz : fuzzes)
        fuzz->resetMemory();
}

void AmpSimulator::onProcessMono (double* input, double* output, int numSamples)
{
    // The three pointers are copied into locals before any processing, so a selection made during
    // the block takes effect with the next one and cannot change the chain halfway.
    Vantor::ProgrammableSpecializedAudioProcessor<double>* const overdrive =
        currentOverdrive.load (std::memory_order_acquire);
    AudioProcessorLite<double>* const fuzz = currentFuzz.load (std::memory_order_acquire);
    AmplifierModel* const amp = currentAmpSlot.load (std::memory_order_acquire);
    // The fuzz continues from output, so the overdrive has to fill it even when bypassed, in which
    // case it passes its input through.
    overdrive->processMono (input, output, numSamples);
    fuzz->processMono (output, output, numSamples);
    amp->processMono (output, output, numSamples);
}

// The first six indices are handled in the switch, since they set modes or choose models. The rest
// fall through to the range tests below, which find the table, translate the index and forward the
// value unchanged. An index outside 0 to 107 matches nothing and has no effect.
void AmpSimulator::onParameterValueChange (int index, float value)
{
    const Mode::Value mode = statusMode (value);
    switch (index)
    {
    // Sets the pedal's processing mode, which is separate from the master mode that
    // setStompBoxesStatus controls; the status chosen here is thus kept while both pedals are
    // switched off there.
    case Parameter::odStatus:
        for (auto& overdrive : overdrives)
            overdrive->setProcessingMode (mode);
        return;
    case Parameter::odModel:
    case Parameter::fuzzModel:
    {
        // trunc (value), less one above 0, kept inside the one-element arrays; a value that is not finite (which
        // would convert to no integer at all) changes nothing.
        if (!std::isfinite (value))
            return;
        // With one overdrive and one fuzz in the arrays, each finite value stores the same pointer
        // again.
        if (index == Parameter::odModel)
            currentOverdrive.store (overdrives[0].get(), std::memory_order_release);
        else
            currentFuzz.store (fuzzes[0].get(), std::memory_order_release);
        return;
    }
    case Parameter::fuzzStatus:
        for (auto& fuzz : fuzzes)
            fuzz->setProcessingMode (mode);
        return;
    // Applied to each slot, not just the current one, so the status still holds after another amp
    // is selected.
    case Parameter::ampStatus:
        for (auto& slot : ampSlots)
            slot->setProcessingMode (mode);
        return;
    case Parameter::ampModel:
    {
        // trunc (value × 6), 6 reduced to 5; values outside 0 … 1 are held to the first and last slot, a value that
        // is not finite changes nothing.
        if (!std::isfinite (value))
            return;
        const float scaled = value * static_cast<float> (numAmpSlots);
        // The bounds are tested before the cast because converting a float that does not fit an
        // int is undefined. With six slots, 0.2 scales to 1.2 and gives slot 1, 0.5 gives slot 3,
        // 1.0 scales to 6 and is held to 5, and -0.1 gives slot 0.
        const int slot = scaled <= 0.0f                                   ? 0
                         : scaled >= static_cast<float> (numAmpSlots - 1) ? numAmpSlots - 1
                                                                          : static_cast<int> (scaled);
        currentAmpSlot.store (ampSlots[static_cast<size_t> (slot)].get(), std::memory_order_release);
        return;
    }
    default:
        break;
    }

    if (index >= Parameter::firstOverdrive && index < Parameter::firstFuzz)
    {
        // The -1 is the answer for an index without a row. Index 10, "OD Clipping", yields 6, and
        // index 11, "OD More Gain", yields 5.
        const int k = tables[overdriveTable].getForwardBinding (index, -1);
        if (k >= 0)
            overdrives[0]->setParameterValue (k, value);
    }
    else if (index >= Parameter::firstFuzz && index < Parameter::firstAmp)
    {
        // The fuzz's own record and hook (its setter checks the index against its count).
        const int k = tables[fuzzTable].getForwardBinding (index, -1);
        if (k >= 0)
            fuzzes[0]->setParameterValue (k, value);
    }
    else if (index >= Parameter::firstAmp && index < numParameters)
    {
        const int slot = Parameter::Amplifier::getModel (index);
        // Index 26, "Amp 1 Focus", belongs to slot 0 and yields 4 there.
        const int k = tables[static_cast<size_t> (slot)].getForwardBinding (index, -1);
        AmplifierModel& amp = getAmpSlot (slot);
        if (k >= 0)
            amp.setParameterValue (k, value);
        // A per-amp status has two effects: its row sends the value to index 0 of the model, and
        // the slot's master mode is set here. The second is needed because the model's own
        // parameter cannot take the surrounding voicing chains out of the signal.
        if (Parameter::Amplifier::isStatus (index))
            amp.setMasterProcessingMode (mode, true);
    }
}

// Works through the master mode and leaves the processing mode alone, so switching the pedals back
// on brings back whatever "OD Status" and "Fuzz Status" last set.
void AmpSimulator::setStompBoxesStatus (bool on)
{
    const Mode::Value mode = on ? Mode::Normal : Mode::Bypass;
    for (auto& overdrive : overdrives)
        overdrive->setMasterProcessingMode (mode, true);
    for (auto& fuzz : fuzzes)
        fuzz->setMasterProcessingMode (mode);
}
