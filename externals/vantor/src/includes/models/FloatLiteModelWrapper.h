#pragma once

#include "models/AudioProcessorLite.h"

#include "VantorLib/audio/AudioProcessorLite.h"
#include "vantor_core/memory/StandardAllocator.h"
#include "vantor_dsp/buffers/TemporaryBufferHolder.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace Vantor
{

/** The application's float processor around one circuit model of double samples: the forwarding of
    LiteModelWrapper, with two conversion buffers of doubles between the float blocks and the model.

    The buffers start at 512 samples, zero-filled, and grow (never shrink, contents not cleared) when a larger block
    size is announced; a smaller one only changes the recorded size. A mono block is widened into buffer 0, run by the
    model's processMono into buffer 1 and narrowed into the output. A block larger than the buffers (a block size
    that was not announced) runs through the model in consecutive pieces of the buffers' capacity; the process path
    never allocates. With a sample count of 0 or less nothing is converted, but the model is still called with that
    count.

    A named wrapper is one line, with the record count of its model:

    @code
    using FocusriteIsa110 = FloatLiteModelWrapper<VantorLib::FocusriteIsa110Simplified, 13>;
    @endcode */
template <typename Model, int RecordCount>
class FloatLiteModelWrapper : public AudioProcessorLite<float>
{
    static_assert (std::is_base_of_v<VantorLib::AudioProcessorLite<double>, Model>,
                   "the model must be a lite processor of the circuit library");
    static_assert (RecordCount >= 0, "a record count cannot be negative");

public:
    using ConversionBuffers = TemporaryBufferHolder<double, 2, StandardAllocator>;

    static constexpr int numParameters = RecordCount;
    static constexpr int initialBufferSize = 512;

    /** Builds the base with RecordCount blank records, the conversion buffers, then the model for the rate. */
    explicit FloatLiteModelWrapper (float initialSampleRate)
        : AudioProcessorLite<float> (initialSampleRate, RecordCount),
          buffers (std::make_unique<ConversionBuffers> (initialBufferSize)),
          model (std::make_unique<Model> (initialSampleRate))
    {
    }

    /** Deletes the conversion buffers, then the model; then the base frees the records. */
    ~FloatLiteModelWrapper() override
    {
        buffers.reset();
        model.reset();
    }

    Model& getModel() noexcept { return *model; }
    const Model& getModel() const noexcept { return *model; }
    const ConversionBuffers& getConversionBuffers() const noexcept { return *buffers; }

protected:
    void onSampleRateChange (float newSampleRate) override { model->setSampleRate (newSampleRate); }

    /** Grows the conversion buffers to the size when they are smaller, and records the size. */
    void onBlockSizeChange (int newBlockSize) override { buffers->setBlockSize (newBlockSize); }

    /** The model ignores indices outside its own count. */
    void onParameterValueChange (int index, float value) override { model->setParameterValue (index, value); }

    void onMemoryReset() override { model->resetMemory(); }

    void onProcessMono (float* in, float* out, int numSamples) override
    {
        double* const wide = buffers->getBuffer (0);
        double* const processed = buffers->getBuffer (1);
        if (numSamples <= 0)
        {
            model->processMono (wide, processed, numSamples);
            return;
        }

        const int capacity = buffers->getCapacity();
        for (int remaining = numSamples; remaining > 0;)
        {
            const int count = std::min (remaining, capacity);
            for (int i = 0; i < count; ++i)
                wide[i] = static_cast<double> (in[i]);
            model->processMono (wide, processed, count);
            for (int i = 0; i < count; ++i)
                out[i] = static_cast<float> (processed[i]);
            in += count;
            out += count;
            remaining -= count;
        }
    }

private:
    std::unique_ptr<ConversionBuffers> buffers;
    std::unique_ptr<Model> model;
};

} // namespace Vantor
