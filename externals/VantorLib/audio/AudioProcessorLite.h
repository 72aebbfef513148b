#pragma once

#include "VantorLib/audio/AudioProcessor.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace VantorLib
{

/** The small processor base of the circuit models and of the application's wrappers around them: a sample rate, a
    block size, a flat array of parameter records, a normal/bypass mode and three routings (mono, mono to stereo,
    stereo). No programs, no temporary modes, no routing mode.

    The template is used twice with different Family tags, so that the models' base
    (VantorLib::AudioProcessorLite<double>) and the wrappers' base (::AudioProcessorLite<T>, in the models module)
    are distinct types of one design.

    Parameter records are created blank (index -1, no name, value 0.5, default 0.5); a model's constructor fills
    them with setParameterRecord and ends with applyAllParameters, so it is fully configured when construction
    returns. setParameterValue stores the value of an index in 0 … count − 1 and calls onParameterValueChange; any
    other index is ignored.

    The effective mode is the master mode (set by the owner) unless that is Normal (10), in which case the own mode
    (set by the model from its "Status" parameter). Effective Normal selects onProcessMono, onProcessMonoToStereo and
    onProcessStereo; effective Bypass (11) the copy-through routines; any other effective mode leaves the handlers as
    they are. Mode changes call no hook.

    Threads: the rate, the block size, the record values, both modes and the handler table are atomic values. Each
    process call reads the handler table once, so a mode change made by another thread while a block runs takes
    effect at the next block and a block never mixes two selections. Mode and parameter setters are meant for one
    writing thread at a time (the message thread, or the audio thread for a MIDI-bound parameter). Process calls
    allocate nothing. */
template <typename T, typename Family>
class BasicAudioProcessorLite
{
public:
    using SampleType = T;
    using ProcessingMode = AudioProcessor::ProcessingMode;

    /** One parameter of a model: written by the model's constructor, only the value changes afterwards. */
    struct ParameterRecord
    {
        int32_t index = -1;
        const char* name = nullptr;
        std::atomic<float> value{ 0.5f };
        float defaultValue = 0.5f;
    };

    /** Block size 0, both modes Normal, the normal handlers, and numParameters blank records (none for a count of
        0 or less). Throws std::bad_alloc when the records cannot be allocated. */
    BasicAudioProcessorLite (float initialSampleRate, int numParameters)
        : sampleRate (initialSampleRate), numRecords (numParameters > 0 ? numParameters : 0),
          records (numRecords > 0 ? new ParameterRecord[static_cast<size_t> (numRecords)] : nullptr)
    {
    }

    /** Frees the parameter records. */
    virtual ~BasicAudioProcessorLite() = default;

    BasicAudioProcessorLite (const BasicAudioProcessorLite&) = delete;
    BasicAudioProcessorLite& operator= (const BasicAudioProcessorLite&) = delete;

    //==============================================================================
    /** Run the handler of the routing selected by the effective mode; arguments are passed on unchanged. Every
        buffer may be an input and an output at once. */
    virtual void processMono (T* in, T* out, int numSamples)
    {
        (this->*handlers.load (std::memory_order_acquire)->mono) (in, out, numSamples);
    }

    virtual void processMonoToStereo (T* in, T* outLeft, T* outRight, int numSamples)
    {
        (this->*handlers.load (std::memory_order_acquire)->monoToStereo) (in, outLeft, outRight, numSamples);
    }

    virtual void processStereo (T* inLeft, T* inRight, T* outLeft, T* outRight, int numSamples)
    {
        (this->*handlers.load (std::memory_order_acquire)->stereo) (inLeft, inRight, outLeft, outRight, numSamples);
    }

    //==============================================================================
    /** Stores the rate and calls onSampleRateChange, also when the rate is unchanged. */
    void setSampleRate (float newSampleRate)
    {
        sampleRate.store (newSampleRate, std::memory_order_relaxed);
        onSampleRateChange (newSampleRate);
    }

    /** Stores the size and calls onBlockSizeChange, also when the size is unchanged. */
    void setBlockSize (int newBlockSize)
    {
        blockSize.store (newBlockSize, std::memory_order_relaxed);
        onBlockSizeChange (newBlockSize);
    }

    /** For 0 ≤ index < count: stores the value (NaN included) and calls onParameterValueChange. Otherwise nothing. */
    void setParameterValue (int index, float value)
    {
        if (index < 0 || index >= numRecords)
            return;
        records[index].value.store (value, std::memory_order_relaxed);
        onParameterValueChange (index, value);
    }

    /** Calls onMemoryReset. */
    void resetMemory() { onMemoryReset(); }

    /** The model's own mode, 10 or 11 from its "Status" parameter. Nothing when equal to the own mode; else stores it
        and selects the handlers of the effective mode. */
    void setProcessingMode (int32_t mode)
    {
        if (mode == processingMode.load (std::memory_order_relaxed))
            return;
        processingMode.store (mode, std::memory_order_relaxed);
        selectHandlers();
    }

    /** The owner's switch of the whole processor (11 off, 10 on). Nothing when equal to the master mode; else stores
        it and selects the handlers of the effective mode. */
    void setMasterProcessingMode (int32_t mode)
    {
        if (mode == masterProcessingMode.load (std::memory_order_relaxed))
            return;
        masterProcessingMode.store (mode, std::memory_order_relaxed);
        selectHandlers();
    }

    //==============================================================================
    float getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    int getBlockSize() const noexcept { return blockSize.load (std::memory_order_relaxed); }
    int getNumParameters() const noexcept { return numRecords; }
    int32_t getProcessingMode() const noexcept { return processingMode.load (std::memory_order_relaxed); }
    int32_t getMasterProcessingMode() const noexcept { return masterProcessingMode.load (std::memory_order_relaxed); }

    /** The record of a parameter, or null outside 0 … count − 1. */
    const ParameterRecord* getParameterRecord (int index) const noexcept
    {
        return index >= 0 && index < numRecords ? &records[index] : nullptr;
    }

    /** The stored value of a parameter; 0 outside 0 … count − 1. */
    float getParameterValue (int index) const noexcept
    {
        const ParameterRecord* record = getParameterRecord (index);
        return record != nullptr ? record->value.load (std::memory_order_relaxed) : 0.0f;
    }

protected:
    //==============================================================================
    // Hooks; all do nothing by default.
    virtual void onSampleRateChange (float /*newSampleRate*/) {}
    virtual void onBlockSizeChange (int /*newBlockSize*/) {}
    virtual void onParameterValueChange (int /*index*/, float /*value*/) {}
    virtual void onMemoryReset() {}

    virtual void onProcessMono (T* /*in*/, T* /*out*/, int /*numSamples*/) {}
    virtual void onProcessMonoToStereo (T* /*in*/, T* /*outLeft*/, T* /*outRight*/, int /*numSamples*/) {}
    virtual void onProcessStereo (T* /*inLeft*/, T* /*inRight*/, T* /*outLeft*/, T* /*outRight*/, int /*numSamples*/) {}

    /** Copy-through, sample by sample in ascending order; in place allowed. */
    virtual void onProcessMonoBypass (T* in, T* out, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = in[i];
    }

    virtual void onProcessMonoToStereoBypass (T* in, T* outLeft, T* outRight, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const T x = in[i];
            outLeft[i] = x;
            outRight[i] = x;
        }
    }

    virtual void onProcessStereoBypass (T* inLeft, T* inRight, T* outLeft, T* outRight, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            outLeft[i] = inLeft[i];
            outRight[i] = inRight[i];
        }
    }

    //==============================================================================
    /** For a model's constructor: gives the record at index its index, name (may be null), value and default. Out
        of range indices are ignored. */
    void setParameterRecord (int index, const char* name, float value, float defaultValue) noexcept
    {
        if (index < 0 || index >= numRecords)
            return;
        ParameterRecord& record = records[index];
        record.index = index;
        record.name = name;
        record.value.store (value, std::memory_order_relaxed);
        record.defaultValue = defaultValue;
    }

    /** For the end of a model's constructor: onParameterValueChange (i, value of record i) for every record in index
        order. */
    void applyAllParameters()
    {
        for (int i = 0; i < numRecords; ++i)
            onParameterValueChange (i, records[i].value.load (std::memory_order_relaxed));
    }

private:
    struct Handlers
    {
        void (BasicAudioProcessorLite::*mono) (T*, T*, int);
        void (BasicAudioProcessorLite::*monoToStereo) (T*, T*, T*, int);
        void (BasicAudioProcessorLite::*stereo) (T*, T*, T*, T*, int);
    };

    static constexpr Handlers normalHandlers{ &BasicAudioProcessorLite::onProcessMono,
                                              &BasicAudioProcessorLite::onProcessMonoToStereo,
                                              &BasicAudioProcessorLite::onProcessStereo };
    static constexpr Handlers bypassHandlers{ &BasicAudioProcessorLite::onProcessMonoBypass,
                                              &BasicAudioProcessorLite::onProcessMonoToStereoBypass,
                                              &BasicAudioProcessorLite::onProcessStereoBypass };

    void selectHandlers() noexcept
    {
        int32_t effective = masterProcessingMode.load (std::memory_order_relaxed);
        if (effective == ProcessingMode::Normal)
            effective = processingMode.load (std::memory_order_relaxed);
        if (effective == ProcessingMode::Normal)
            handlers.store (&normalHandlers, std::memory_order_release);
        else if (effective == ProcessingMode::Bypass)
            handlers.store (&bypassHandlers, std::memory_order_release);
    }

    std::atomic<float> sampleRate;
    std::atomic<int32_t> blockSize{ 0 };
    const int32_t numRecords;
    const std::unique_ptr<ParameterRecord[]> records;
    std::atomic<int32_t> masterProcessingMode{ ProcessingMode::Normal };
    std::atomic<int32_t> processingMode{ ProcessingMode::Normal };
    std::atomic<const Handlers*> handlers{ &normalHandlers };
};

/** Tag of the circuit library's own use of the lite processor. */
struct CircuitModelFamily;

/** The base of every circuit model (instantiated for double). */
template <typename T>
using AudioProcessorLite = BasicAudioProcessorLite<T, CircuitModelFamily>;

extern template class BasicAudioProcessorLite<double, CircuitModelFamily>;

} // namespace VantorLib
