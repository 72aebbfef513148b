#pragma once

#include "models/AudioProcessorLite.h"

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_components/binding/ParameterBinder.h"
#include "vantor_dsp/filters/VicanekFilter.h"

#include <array>
#include <atomic>
#include <memory>

/** One channel of an amp chain, in double precision: the overdrive pedal, then the fuzz pedal, then one of six amp
    models, each framed by fixed voicing filters (an AmplifierModel per slot).

    108 normalised parameters: 0 "OD Status", 1 "OD Model", 2 "Fuzz Status", 3 "Fuzz Model", 4 "Amp Status",
    5 "Amp Model", 6-12 the overdrive's controls, 13-20 the fuzz's, 21-107 the six amp blocks; eight binder tables map
    them onto the models' own indices (one per amp slot, then the overdrive's, then the fuzz's). An amp parameter
    reaches its own slot whether or not that slot is current; "Amp Model" only re-points the current slot (no reset, no
    crossfade), so every slot stays prepared: all six follow every rate change and memory reset.

    Threads: parameter changes come from the message thread or, for MIDI-bound parameters, from the audio thread,
    without a lock. The current slot, overdrive and fuzz are atomic pointers read once per block. Rate changes and
    memory resets belong to the message thread with processing suspended. Processing allocates nothing. */
class AmpSimulator : public Vantor::ProgrammableSpecializedAudioProcessor<double>
{
public:
    static constexpr int numParameters = 108;
    static constexpr int numAmpSlots = 6;
    /** The binder tables: one per amp slot, then these two. */
    static constexpr int overdriveTable = numAmpSlots;
    static constexpr int fuzzTable = numAmpSlots + 1;
    static constexpr int numTables = numAmpSlots + 2;

    struct Parameter
    {
        enum Index : int
        {
            odStatus = 0,
            odModel = 1,
            fuzzStatus = 2,
            fuzzModel = 3,
            ampStatus = 4,
            ampModel = 5,
            firstOverdrive = 6,
            firstFuzz = 13,
            firstAmp = 21,
            count = numParameters
        };

        struct Amplifier
        {
            /** The amp slot an index belongs to: 21-30 → 0, 31-39 → 1, 40-57 → 2, 58-73 → 3, 74-84 → 4, 85-107 → 5,
                any other index → 0. */
            static int getModel (int index) noexcept;

            /** Whether the index is one of the per-amp status parameters (21, 31, 40, 58, 74, 85). */
            static bool isStatus (int index) noexcept;
        };
    };

    /** The base of every amp model a slot holds. */
    using Model = AudioProcessorLite<double>;
    using Chain = Vantor::VicanekFilter<double>::Chain;

    /** An amp model between its pre and post voicing chains, followed by an output gain; as many (unregistered)
        parameter slots as the model has records. Its master mode bypasses the whole of it, voicing included. */
    class AmplifierModel : public Vantor::ProgrammableSpecializedAudioProcessor<double>
    {
    public:
        /** Takes the model and both chains over (the caller's pointers are left empty). */
        AmplifierModel (std::unique_ptr<Model>&& model, std::unique_ptr<Chain>&& preChain,
                        std::unique_ptr<Chain>&& postChain, double outputGain, float sampleRate);
        ~AmplifierModel() override;

        Model& getModel() noexcept { return *model; }
        const Model& getModel() const noexcept { return *model; }
        Chain& getPreChain() noexcept { return *preChain; }
        Chain& getPostChain() noexcept { return *postChain; }
        double getOutputGain() const noexcept { return outputGain; }

        using Vantor::ProgrammableSpecializedAudioProcessor<double>::onSampleRateChange;
        /** The model's rate and hook, then every voicing stage's rate and coefficients. */
        void onSampleRateChange (float newSampleRate) override;
        /** The model's reset, then every stage's state is zeroed. */
        void onMemoryReset() override;
        using Vantor::ProgrammableSpecializedAudioProcessor<double>::onProcessMono;
        /** Pre chain in → out, the model in place, the post chain in place, × the output gain. */
        void onProcessMono (double* input, double* output, int numSamples) override;
        /** Indices 0 … the model's count − 1 reach the model's record and hook; others do nothing. */
        void onParameterValueChange (int index, float value) override;

    private:
        const std::unique_ptr<Model> model;
        const std::unique_ptr<Chain> preChain;
        const std::unique_ptr<Chain> postChain;
        const double outputGain;
    };

    /** Builds the model of one slot at a sample rate. */
    using ModelFactory = std::unique_ptr<Model> (*) (float sampleRate);
    using ModelFactories = std::array<ModelFactory, numAmpSlots>;

    template <typename Wrapper>
    static std::unique_ptr<Model> buildModel (float sampleRate)
    {
        return std::make_unique<Wrapper> (sampleRate);
    }

    /** The slots' models: the 5150 II, the Uberschall, the Triple Crown, the VH4, the SVT and the Purple Nightmare. */
    static const ModelFactories& getAmpModels();

    /** The amp simulator with the six amp models of getAmpModels(). */
    explicit AmpSimulator (float sampleRate);
    /** The same with other models in the slots (tests run it with pass-through models). Each factory's model must
        have the record count of the slot's model. */
    AmpSimulator (float sampleRate, const ModelFactories& models);
    ~AmpSimulator() override;

    /** Every slot, overdrive and fuzz follows the rate (a slot only when the rate differs from its own). */
    using Vantor::ProgrammableSpecializedAudioProcessor<double>::onSampleRateChange;
    void onSampleRateChange (float newSampleRate) override;
    /** Every slot, overdrive and fuzz is cleared, current or not. */
    void onMemoryReset() override;
    using Vantor::ProgrammableSpecializedAudioProcessor<double>::onProcessMono;
    /** The current overdrive in → out, the current fuzz in place, the current amp slot in place. */
    void onProcessMono (double* input, double* output, int numSamples) override;
    void onParameterValueChange (int index, float value) override;

    /** Switches both pedals on (each then follows its own status) or off (both pass their input through). The amp
        slots are not touched. */
    void setStompBoxesStatus (bool on);

    AmplifierModel& getAmpSlot (int slot) noexcept { return *ampSlots[static_cast<size_t> (slot)]; }
    int getCurrentAmpSlot() const noexcept;
    Vantor::ProgrammableSpecializedAudioProcessor<double>& getOverdrive() noexcept { return *overdrives[0]; }
    AudioProcessorLite<double>& getFuzz() noexcept { return *fuzzes[0]; }
    bool isCurrentOverdrive (const Vantor::ProgrammableSpecializedAudioProcessor<double>& od) const noexcept
    {
        return currentOverdrive.load (std::memory_order_acquire) == &od;
    }
    bool isCurrentFuzz (const AudioProcessorLite<double>& fuzz) const noexcept
    {
        return currentFuzz.load (std::memory_order_acquire) == &fuzz;
    }
    Vantor::ParameterBinder& getTable (int table) noexcept { return tables[static_cast<size_t> (table)]; }

private:
    std::array<std::unique_ptr<AmplifierModel>, numAmpSlots> ampSlots;
    std::array<std::unique_ptr<Vantor::ProgrammableSpecializedAudioProcessor<double>>, 1> overdrives;
    std::array<std::unique_ptr<AudioProcessorLite<double>>, 1> fuzzes;
    std::atomic<AmplifierModel*> currentAmpSlot{ nullptr };
    std::atomic<Vantor::ProgrammableSpecializedAudioProcessor<double>*> currentOverdrive{ nullptr };
    std::atomic<AudioProcessorLite<double>*> currentFuzz{ nullptr };
    // Destroyed first, the fuzz's table before slot 0's.
    std::array<Vantor::ParameterBinder, numTables> tables;
};
