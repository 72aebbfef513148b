#pragma once

#include "models/AudioProcessorLite.h"

#include "VantorLib/audio/AudioProcessorLite.h"
#include "VantorLib/core/HeapAlignedAVX.h"

#include <memory>
#include <type_traits>

namespace Vantor
{

/** The application's processor around one circuit model of double samples: it owns the model, built on the heap for
    the wrapper's sample rate, and forwards to it at once, on the calling thread:

    - the sample rate (the model stores it and runs its onSampleRateChange);
    - parameter values with index and value unchanged, for indices 0 … the model's count − 1 (the value is stored in
      the model's record, then the model's onParameterValueChange runs); the wrapper's own records only take the
      value and otherwise stay blank;
    - memory resets;
    - mono blocks, through the model's processMono, so the model's own "Status" bypass applies.

    Block sizes are not forwarded, and the mono-to-stereo and stereo entries keep the base's empty defaults: the
    wrappers serve mono blocks only. A master processing mode of 11 bypasses the wrapper as a whole without calling
    the model. A named wrapper is one line, with the record count of its model:

    @code
    using AmpegSVT = LiteModelWrapper<VantorLib::AmpegSVT, 17>;
    using BrannochReravuZoduzirir = AlignedLiteModelWrapper<VantorLib::BrannochReravuZoduzirir, 26>;
    @endcode

    Model: derives from VantorLib::AudioProcessorLite<double> and is constructible from the sample rate (float). */
template <typename Model, int RecordCount>
class LiteModelWrapper : public AudioProcessorLite<double>
{
    static_assert (std::is_base_of_v<VantorLib::AudioProcessorLite<double>, Model>,
                   "the model must be a lite processor of the circuit library");
    static_assert (RecordCount >= 0, "a record count cannot be negative");

public:
    static constexpr int numParameters = RecordCount;

    /** Builds the base with RecordCount blank records, then the model for the rate. A failure of either (an
        allocation failure, the model's constructor throwing) leaves nothing allocated and passes on. */
    explicit LiteModelWrapper (float initialSampleRate)
        : AudioProcessorLite<double> (initialSampleRate, RecordCount),
          model (std::make_unique<Model> (initialSampleRate))
    {
    }

    /** Deletes the model through its virtual destructor, then the base frees the records. */
    ~LiteModelWrapper() override = default;

    Model& getModel() noexcept { return *model; }
    const Model& getModel() const noexcept { return *model; }

protected:
    void onSampleRateChange (float newSampleRate) override { model->setSampleRate (newSampleRate); }

    /** The model ignores indices outside its own count. */
    void onParameterValueChange (int index, float value) override { model->setParameterValue (index, value); }

    void onMemoryReset() override { model->resetMemory(); }

    void onProcessMono (double* in, double* out, int numSamples) override { model->processMono (in, out, numSamples); }

private:
    const std::unique_ptr<Model> model;
};

/** LiteModelWrapper for a model that lives in 32-byte aligned, zero-filled storage: the model derives from
    VantorLib::HeapAlignedAVX, whose class-level allocation provides the storage, releases it when the model's
    constructor throws, and is reached by the model's own deleting destructor. */
template <typename Model, int RecordCount>
class AlignedLiteModelWrapper : public LiteModelWrapper<Model, RecordCount>
{
    static_assert (std::is_base_of_v<VantorLib::HeapAlignedAVX, Model>, "the model must be a HeapAlignedAVX object");

public:
    explicit AlignedLiteModelWrapper (float initialSampleRate)
        : LiteModelWrapper<Model, RecordCount> (initialSampleRate)
    {
    }
};

} // namespace Vantor
