#pragma once

#include "vantor_audio/processors/SpecializedAudioProcessor.h"
#include "vantor_core/containers/Array.h"
#include "vantor_core/containers/OwnedPointersArray.h"
#include "vantor_core/memory/ObjectAllocator.h"
#include "vantor_core/memory/Uncopyable.h"
#include "vantor_dsp/oversampling/PolyphaseIIR2XDownsampler.h"
#include "vantor_dsp/oversampling/PolyphaseIIR2XUpsampler.h"
#include "vantor_dsp/oversampling/PolyphaseIIRPrototype.h"

namespace Vantor
{

/** Runs hosted double-precision processors at a power-of-two multiple of its own rate: 2^s with s
    of its S stages, each a 2x upsampler and 2x downsampler built from one prototype (stage 1, the
    first prototype, is the outermost: base rate to 2x).

    Mono blocks run hosted processor 0; stereo blocks run processor 0 on the left and processor 1
    on the right (both through processMono). A missing hosted processor gives silence for its
    channel. The owner adds the hosted processors after construction (addHostedProcessor gives
    them the oversampled rate and block size); the wrapper owns and deletes them.

    Sizing happens in setBlockSize and setOversamplingFactor, never while processing: a block
    longer than the current block size is processed in chunks of that size (so the hosted
    processors never see more than their own block size), and before the buffers are sized an
    oversampled block comes out silent. Factor, rate and block size
    must not change while a block is processed. Processing allocates nothing. */
template <typename T, int InstructionSet = polyphaseSSE2>
class PolyphaseIIROversamplerWrapper : public SpecializedAudioProcessor<T>, public Uncopyable
{
public:
    using Prototype = PolyphaseIIRPrototype<T>;
    using Upsampler = PolyphaseIIR2XUpsampler<T, InstructionSet>;
    using Downsampler = PolyphaseIIR2XDownsampler<T, InstructionSet>;
    using HostedProcessor = SpecializedAudioProcessor<T>;

    /** Designs one stage per prototype (2 inputs, 2 outputs); the factor starts at the maximum. */
    PolyphaseIIROversamplerWrapper (const Array<Prototype>& prototypes, float initialSampleRate);
    ~PolyphaseIIROversamplerWrapper() override;

    /** Designs every stage and builds its upsampler and downsampler; called by the constructor. */
    void initFilters (const Array<Prototype>& prototypes);

    /** A factor below 1 counts as 1; others are raised to the next power of two and capped at the
        maximum factor. Nothing happens when that equals the current factor. Otherwise the hosted
        processors get the rate times the factor and (once a block size is known) the block size
        times the factor, and every resampler memory is cleared. */
    void setOversamplingFactor (int factor);

    /** The factor setOversamplingFactor would run for a request. */
    int getEffectiveFactor (int requestedFactor) const noexcept;

    /** Grows the stage buffers for blocks of n base-rate samples (stage d holds n * 2^(d + 1)
        samples per buffer); a size at or below the capacity keeps them. Old contents are dropped. */
    void ensureTempBuffersSize (int n);

    /** Takes ownership, gives the processor the oversampled rate and, once known, block size. */
    void addHostedProcessor (HostedProcessor* processor);

    OwnedPointersArray<HostedProcessor, ObjectAllocator>& getHostedProcessors() noexcept { return hostedProcessors; }
    HostedProcessor* getHostedProcessor (int index) const noexcept;
    int getNumHostedProcessors() const noexcept { return hostedProcessors.getSize(); }

    int getMaximumFactor() const noexcept { return maximumFactor; }
    int getOversamplingFactor() const noexcept { return currentFactor; }
    int getNumStages() const noexcept { return numStages; }
    int getBufferCapacity() const noexcept { return bufferCapacity; }
    const Upsampler& getUpsampler (int stage) const noexcept { return *upsamplers[stage]; }
    const Downsampler& getDownsampler (int stage) const noexcept { return *downsamplers[stage]; }

    /** Stage d's upsampled and inner output buffers of a channel (0 or 1); null before sizing. */
    const T* getUpsampledBuffer (int stage, int channel) const noexcept { return upsampled[channel & 1][stage]; }
    const T* getInnerOutputBuffer (int stage, int channel) const noexcept { return innerOutput[channel & 1][stage]; }

    void onSampleRateChange (float newRate) override;
    void onBlockSizeChange (int newSize) override;
    void onMemoryReset() override;

    /** In base-rate samples: the stages that run at the current factor, each counted as its
        upsampler's and downsampler's latency over 2^s, plus hosted processor 0's latency over the
        factor. */
    float onLatencyRequested() const override;
    void onBpmChange (float newBpm) override;

protected:
    void onProcessMono (T* input, T* output, int numSamples) override;
    void onProcessStereo (T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int numSamples) override;

    /** Step of the recursion: stage stageIndex up, what runs inside at factor / 2 (the hosted
        processors when the factor is 2), stage stageIndex down. Factor 1 runs the hosted processor
        at this level. numSamples must not exceed the capacity at this level. */
    void onProcessMonoOversampled (T* input, T* output, int numSamples, int factor, int stageIndex);
    void onProcessStereoOversampled (T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int numSamples,
                                     int factor, int stageIndex);

private:
    int getChunkSize (int numSamples) const noexcept;
    void runHosted (int index, T* input, T* output, int numSamples);
    void releaseBuffers() noexcept;

    OwnedPointersArray<Upsampler, ObjectAllocator> upsamplers;
    OwnedPointersArray<Downsampler, ObjectAllocator> downsamplers;
    int maximumFactor = 1;
    int numStages = 0;
    int currentFactor = 1;
    Array<T*> upsampled[2];   // per channel, per stage
    Array<T*> innerOutput[2]; // per channel, per stage
    int bufferCapacity = 0;
    OwnedPointersArray<HostedProcessor, ObjectAllocator> hostedProcessors{ 16 };
};

} // namespace Vantor
