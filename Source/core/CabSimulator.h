#pragma once

#include "models/NamespacedVantorRodivi4.h"
#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_core/containers/DefaultHashGenerator.h"
#include "vantor_core/containers/LinkedHashMap.h"
#include "vantor_core/containers/Set.h"
#include "vantor_core/memory/Singleton.h"
#include "vantor_core/memory/Uncopyable.h"
#include "vantor_core/text/String.h"
#include "vantor_dsp/cabinet/Daziv.h"
#include "vantor_dsp/cabinet/Rodivi4CabinetHandler.h"
#include "vantor_dsp/processors/SpecializedAudioProcessorSplitterMerger.h"

#include <cstdint>

/** The speaker-cabinet stage at the end of each amp chain: two cabinets per channel, mixed by "Balance". Each cabinet
    plays either its mic-positioned engines (Vantor::Rodivi4, with the post-processing filter of a built-in response
    installed) or its user impulse-response convolvers (Vantor::Daziv), chosen by "Cab Model" / "Cab2 Model"; a
    splitter-merger per channel holds the playing pair and mixes them.

    22 normalised parameters (0 "Cab Status", 1-10 cabinet 1, 11-20 cabinet 2, 21 "Balance") reach the engines and
    convolvers of their cabinet whether they play or not. Eight metadata keys (Metadata): the two user paths, the two
    built-in cabinets ("Cab 1" to "Cab 105"), "AmpLock" and the three cabinet-link flags.

    Every one of the eight engines is kept at the simulator's rate and block size, playing or not, so that a "Model"
    switch (which MIDI may make on the audio thread) is a pointer store per channel. Memory resets reach only the
    playing engines.

    Threads: parameters from the message thread or, MIDI-bound, the audio thread; metadata, rate and block-size
    changes on the message thread (a built-in cabinet change rebuilds the engines' responses and allocates: the
    processor suspends processing around it). Processing allocates nothing. */
class CabSimulator : public Vantor::ProgrammableSpecializedAudioProcessor<float>
{
public:
    /** One built-in cabinet response: display name, category (empty for none), and its mono samples,
        a heap copy owned by the record. */
    class BuiltInIR : public Vantor::Uncopyable
    {
    public:
        /** Copies numSamples samples from source. */
        BuiltInIR (const Vantor::String& name, const Vantor::String& category, const float* source,
                   std::int32_t numSamples, float sampleRate);
        /** Frees the samples. */
        virtual ~BuiltInIR();

        Vantor::String name;
        Vantor::String category;
        float* samples;
        std::int32_t numSamples;
        float sampleRate;
    };

    /** The process-wide store of the compiled-in cabinet pack, the 105 built-in responses keyed "Cab 1"
        to "Cab 105" (key order is insertion order; display names are not unique and are never looked up)
        and, per key, the post-processing filter (the pack's IR length of taps) that makes a Vantor::Rodivi4
        on the pack at the default microphone position (X 0.3, Y 0.5, Z 0, W 0) sound like that response.

        Built on the first getInstance() (concurrent first callers wait for that one construction), then
        read-only and read without locks. A compiled-in pack that cannot be read is a build defect: the
        construction reports it on standard error and aborts. */
    class CabinetHandler : public Vantor::Singleton<CabinetHandler>
    {
    public:
        using BuiltInIrMap = Vantor::LinkedHashMap<Vantor::String, BuiltInIR*, Vantor::DefaultHashGenerator>;
        using FilterMap = Vantor::LinkedHashMap<Vantor::String, float*, Vantor::DefaultHashGenerator>;

        /** Frees every record and filter array, then the set, both maps and the pack. */
        virtual ~CabinetHandler();

        const BuiltInIrMap& getBuiltInIrs() const noexcept { return builtInIrs; }
        const Vantor::Set<Vantor::String>& getCategories() const noexcept { return categories; }

    private:
        friend class Vantor::Singleton<CabinetHandler>;
        CabinetHandler();

    public:
        /** The pack every cabinet engine is built on. */
        Vantor::Rodivi4CabinetHandler cabinetPack;

    private:
        BuiltInIrMap builtInIrs;

    public:
        /** The filter of each key: the pack's IR length of taps, owned here. */
        FilterMap postProcessingFilters;

    private:
        Vantor::Set<Vantor::String> categories;
    };

    /** The metadata keys, in the order they are registered. */
    struct Metadata
    {
        Metadata() = delete;
        static const Vantor::String IRPath;
        static const Vantor::String InternalCabinet;
        static const Vantor::String AmpLock;
        static const Vantor::String IRPath2;
        static const Vantor::String InternalCabinet2;
        static const Vantor::String CabsLinkDistance;
        static const Vantor::String CabsLinkHPF;
        static const Vantor::String CabsLinkLPF;
    };

    struct Parameter
    {
        enum Index : int
        {
            status = 0,
            model = 1,
            micX = 2,
            micY = 3,
            micZ = 4,
            micW = 5,
            hpf = 6,
            lpf = 7,
            resonance = 8,
            phase = 9,
            level = 10,
            cabinet2 = 10, ///< offset of a cabinet-2 parameter from its cabinet-1 twin
            balance = 21,
            count = 22
        };
    };

    /** Builds everything at the rate, then replays the program: "Cab 1" in all four engines, empty paths (identity
        responses) in the convolvers, balance 0 (cabinet 1 alone). */
    explicit CabSimulator (float sampleRate);
    ~CabSimulator() override;

    using Vantor::ProgrammableSpecializedAudioProcessor<float>::onSampleRateChange;
    /** The user paths again (the convolvers read their files for the new rate; a refusal is not reported), then the
        splitter-mergers, then every engine that is not playing. */
    void onSampleRateChange (float newSampleRate) override;
    using Vantor::ProgrammableSpecializedAudioProcessor<float>::onBlockSizeChange;
    /** Sizes below 1 are ignored; otherwise the splitter-mergers, then every engine that is not playing. */
    void onBlockSizeChange (int newBlockSize) override;
    /** Each splitter-merger resets its two branches, left first. */
    void onMemoryReset() override;
    void onParameterValueChange (int index, float value) override;
    void onMetadataValueChange (const Vantor::String& name, const Vantor::Variant& value) override;
    Vantor::Result onMetadataValueChangeRequested (const Vantor::String& name, const Vantor::Variant& value) override;

    Vantor::Rodivi4& getEngine (int cabinet, int channel) noexcept;
    Vantor::Daziv& getConvolver (int cabinet, int channel) noexcept;
    Vantor::SpecializedAudioProcessorSplitterMerger<float, 2>& getSplitter (int channel) noexcept
    {
        return channel == 0 ? leftSplitter : rightSplitter;
    }

protected:
    using Vantor::ProgrammableSpecializedAudioProcessor<float>::onProcessMono;
    using Vantor::ProgrammableSpecializedAudioProcessor<float>::onProcessStereo;
    /** The left splitter-merger: only the left engines play. */
    void onProcessMono (float* input, float* output, int numSamples) override;
    void onProcessStereo (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                          int numSamples) override;

private:
    /** Makes the cabinet's convolvers (true) or engines (false) the branches of both splitter-mergers. */
    void selectCabinetEngines (int cabinet, bool convolvers);
    /** The microphone, filter, resonance, phase and level parameters of one cabinet. */
    void applyCabinetParameter (int cabinet, int parameter, float value);
    void installBuiltInCabinet (int cabinet, const Vantor::String& key);
    template <typename Action>
    void forEachEngine (Action&& action);

    Vantor::Rodivi4 micCab1L;
    Vantor::Rodivi4 micCab1R;
    Vantor::Rodivi4 micCab2L;
    Vantor::Rodivi4 micCab2R;
    Vantor::Daziv convolver1L;
    Vantor::Daziv convolver1R;
    Vantor::Daziv convolver2L;
    Vantor::Daziv convolver2R;
    Vantor::SpecializedAudioProcessorSplitterMerger<float, 2> leftSplitter;
    Vantor::SpecializedAudioProcessorSplitterMerger<float, 2> rightSplitter;
};
