/*
 * Takes a block up through nested 2x stages, runs the hosted processors at the innermost rate and
 * comes back down through the same stages in reverse order. A block size change allocates the
 * stage buffers, and processing then cuts longer blocks into chunks that fit them. Filter memories
 * live in the resamplers and carry over from chunk to chunk, so the split leaves no seam in the
 * resampling. Changes of rate, block size and factor are passed on to the hosted processors,
 * scaled to the oversampled rate.
 */
#include "vantor_dsp/oversampling/PolyphaseIIROversamplerWrapper.h"

#include "vantor_dsp/oversampling/AlignedDoubles.h"
#include "vantor_dsp/oversampling/PolyphaseIIRDesigner.h"

#include <algorithm>
#include <cstring>

namespace Vantor
{

template <typename T, int InstructionSet>
PolyphaseIIROversamplerWrapper<T, InstructionSet>::PolyphaseIIROversamplerWrapper (const Array<Prototype>& prototypes,
                                                                                   float initialSampleRate)
    : SpecializedAudioProcessor<T> (2, 2, initialSampleRate)
{
    numStages = prototypes.getSize();
    // Three prototypes give a maximum factor of 8.
    maximumFactor = 1 << numStages;
    currentFactor = maximumFactor;
    initFilters (prototypes);
    // One null entry per stage lets ensureTempBuffersSize index every stage and replace its
    // pointer in place.
    for (auto& table : upsampled)
        for (int stage = 0; stage < numStages; ++stage)
            table.add (nullptr);
    for (auto& table : innerOutput)
        for (int stage = 0; stage < numStages; ++stage)
            table.add (nullptr);
}

template <typename T, int InstructionSet>
PolyphaseIIROversamplerWrapper<T, InstructionSet>::~PolyphaseIIROversamplerWrapper()
{
    releaseBuffers();
}

// Appends to the stage arrays without touching numStages or the buffer tables, so it must run just
// once per object.
template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::initFilters (const Array<Prototype>& prototypes)
{
    // Reused for every stage, because design empties both arrays first. The two resamplers of a
    // stage share coefficient values but keep separate memories.
    Array<T> pathA, pathB;
    for (const Prototype& prototype : prototypes)
    {
        const int n = PolyphaseIIRDesigner::design (prototype, pathA, pathB);
        upsamplers.add (new Upsampler (pathA.getData(), pathB.getData(), n));
        downsamplers.add (new Downsampler (pathA.getData(), pathB.getData(), n));
    }
}

template <typename T, int InstructionSet>
int PolyphaseIIROversamplerWrapper<T, InstructionSet>::getEffectiveFactor (int requestedFactor) const noexcept
{
    // With a maximum of 8, a request of 3 gives 4, 100 gives 8, and 0 or a negative value gives 1.
    int factor = 1;
    while (factor < requestedFactor && factor < maximumFactor)
        factor <<= 1;
    return factor;
}

template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::setOversamplingFactor (int factor)
{
    factor = getEffectiveFactor (factor);
    // Leaving here keeps the filter memories, so repeating the current factor does not disturb
    // running audio.
    if (factor == currentFactor)
        return;

    currentFactor = factor;
    const float rate = this->getSampleRate() * static_cast<float> (factor);
    const int blockSize = this->getBlockSize();
    for (HostedProcessor* processor : hostedProcessors)
    {
        if (processor == nullptr)
            continue;
        processor->setSampleRate (rate);
        if (blockSize > 0)
            processor->setBlockSize (blockSize * factor);
    }
    // Old section memories belong to the signal at the previous factor and would leak into the
    // next output. All stages are cleared, including those idle at the new factor. The stage
    // buffers need no change, as they are sized for every stage whatever the factor.
    for (int stage = 0; stage < numStages; ++stage)
    {
        upsamplers[stage]->resetMemory();
        downsamplers[stage]->resetMemory();
    }
}

template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::ensureTempBuffersSize (int n)
{
    // Capacity only grows, so a return to a smaller block size allocates nothing.
    if (n <= bufferCapacity)
        return;

    for (int stage = 0; stage < numStages; ++stage)
    {
        // Stage d doubles an input of n * 2^d samples: n = 512 needs 1024 at stage 0 and 4096 at
        // stage 2.
        const auto size = static_cast<std::size_t> (n) << (stage + 1);
        for (int channel = 0; channel < 2; ++channel)
        {
            for (Array<T*>* table : { &upsampled[channel], &innerOutput[channel] })
            {
                // Allocated before the old buffer is released, so that an exception at this point
                // would leave a valid pointer in the table.
                T* fresh = AlignedDoubles::allocate (size);
                AlignedDoubles::release ((*table)[stage]);
                (*table)[stage] = fresh;
            }
        }
    }
    // Set last, so the recorded capacity never exceeds what every buffer holds.
    bufferCapacity = n;
}

// Leaves the released pointers in the tables, which is acceptable only because the destructor is
// its sole caller.
template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::releaseBuffers() noexcept
{
    for (int channel = 0; channel < 2; ++channel)
    {
        for (T* buffer : upsampled[channel])
            AlignedDoubles::release (buffer);
        for (T* buffer : innerOutput[channel])
            AlignedDoubles::release (buffer);
    }
}

template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::addHostedProcessor (HostedProcessor* processor)
{
    // A null pointer takes no slot, so the order of the successful calls decides which processor
    // serves which channel.
    if (processor == nullptr)
        return;
    hostedProcessors.add (processor);
    processor->setSampleRate (this->getSampleRate() * static_cast<float> (currentFactor));
    if (this->getBlockSize() > 0)
        processor->setBlockSize (this->getBlockSize() * currentFactor);
}

template <typename T, int InstructionSet>
auto PolyphaseIIROversamplerWrapper<T, InstructionSet>::getHostedProcessor (int index) const noexcept
    -> HostedProcessor*
{
    // The null returned for a bad index is what runHosted turns into silence.
    return index >= 0 && index < hostedProcessors.getSize() ? hostedProcessors[index] : nullptr;
}

template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::onSampleRateChange (float newRate)
{
    // Computed from newRate, so it does not matter whether getSampleRate() already reports the new
    // value. The filters stay as they are, since their design takes no sample rate.
    const float rate = static_cast<float> (currentFactor) * newRate;
    for (HostedProcessor* processor : hostedProcessors)
        if (processor != nullptr)
            processor->setSampleRate (rate);
}

template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::onBlockSizeChange (int newSize)
{
    // Buffers cover every stage regardless of the current factor, so setOversamplingFactor can
    // raise the factor later without allocating.
    ensureTempBuffersSize (newSize);
    for (int stage = 0; stage < numStages; ++stage)
    {
        // The length at the low-rate side of the stage: a block of 512 is 1024 at stage 1.
        upsamplers[stage]->setBlockSize (newSize << stage);
        downsamplers[stage]->setBlockSize (newSize << stage);
    }
    for (HostedProcessor* processor : hostedProcessors)
        if (processor != nullptr)
            processor->setBlockSize (newSize * currentFactor);
}

template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::onMemoryReset()
{
    // Idle stages are cleared too, so none keeps old signal for a later factor change.
    for (int stage = 0; stage < numStages; ++stage)
    {
        upsamplers[stage]->resetMemory();
        downsamplers[stage]->resetMemory();
    }
    for (HostedProcessor* processor : hostedProcessors)
        if (processor != nullptr)
            processor->resetMemory();
}

template <typename T, int InstructionSet>
float PolyphaseIIROversamplerWrapper<T, InstructionSet>::onLatencyRequested() const
{
    float latency = 0.0f;
    // s counts from 1 while the arrays count from 0. At factor 4 stages 1 and 2 contribute, their
    // latencies divided by 2 and 4; a latency of 4 samples in each resampler of stage 1 adds 4/2 +
    // 4/2 = 4.
    for (int s = 1; s <= numStages && (1 << s) <= currentFactor; ++s)
    {
        const float scale = static_cast<float> (1 << s);
        latency += upsamplers[s - 1]->getLatency() / scale + downsamplers[s - 1]->getLatency() / scale;
    }
    // Only processor 0 is asked, so a different latency in processor 1 does not show in the
    // result.
    if (hostedProcessors.getSize() > 0 && hostedProcessors[0] != nullptr)
        latency += hostedProcessors[0]->getLatency() / static_cast<float> (currentFactor);
    return latency;
}

template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::onBpmChange (float newBpm)
{
    // Tempo does not depend on the sample rate, so it is passed on without the factor.
    for (HostedProcessor* processor : hostedProcessors)
        if (processor != nullptr)
            processor->setBpm (newBpm);
}

template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::runHosted (int index, T* input, T* output, int numSamples)
{
    // The silent branch must write the output: inside a stage it is a reused buffer whose old
    // contents would otherwise go on to the downsampler.
    if (HostedProcessor* processor = getHostedProcessor (index))
        processor->processMono (input, output, numSamples);
    else
        std::memset (output, 0, static_cast<std::size_t> (numSamples) * sizeof (T));
}

template <typename T, int InstructionSet>
int PolyphaseIIROversamplerWrapper<T, InstructionSet>::getChunkSize (int numSamples) const noexcept
{
    // Never more than the hosted processors were prepared for, nor than the stage buffers hold.
    const int blockSize = this->getBlockSize();
    // Factor 1 uses no stage buffers, so without a known block size the whole block can run at
    // once.
    if (currentFactor == 1)
        return blockSize > 0 ? blockSize : numSamples;
    // The minimum matters after the block size shrinks: with capacity 512 and block size 256,
    // chunks are 256. Before any sizing the result is 0, which the callers turn into silence.
    return blockSize > 0 ? std::min (blockSize, bufferCapacity) : bufferCapacity;
}

template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::onProcessMono (T* input, T* output, int numSamples)
{
    const int chunk = getChunkSize (numSamples);
    if (numSamples > 0 && chunk < 1)
        std::memset (output, 0, static_cast<std::size_t> (numSamples) * sizeof (T));
    // With a block size of 512, 1200 samples run as 512, 512 and 176. The chunk > 0 test is needed
    // because a step of 0 would never end the loop.
    for (int position = 0; chunk > 0 && position < numSamples; position += chunk)
    {
        const int count = std::min (chunk, numSamples - position);
        onProcessMonoOversampled (input + position, output + position, count, currentFactor, 0);
    }
}

template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::onProcessStereo (T* inputLeft, T* inputRight, T* outputLeft,
                                                                         T* outputRight, int numSamples)
{
    const int chunk = getChunkSize (numSamples);
    if (numSamples > 0 && chunk < 1)
    {
        std::memset (outputLeft, 0, static_cast<std::size_t> (numSamples) * sizeof (T));
        std::memset (outputRight, 0, static_cast<std::size_t> (numSamples) * sizeof (T));
    }
    // Both channels advance by the same chunk, which keeps the left and right filter memories in
    // step.
    for (int position = 0; chunk > 0 && position < numSamples; position += chunk)
    {
        const int count = std::min (chunk, numSamples - position);
        onProcessStereoOversampled (inputLeft + position, inputRight + position, outputLeft + position,
                                    outputRight + position, count, currentFactor, 0);
    }
}

template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::onProcessMonoOversampled (T* input, T* output, int numSamples,
                                                                                  int factor, int stageIndex)
{
    // Reached only by a direct call with factor 1 as long as factor stays within maximumFactor:
    // larger factors end the recursion at 2, before the stages run out.
    if (factor <= 1 || stageIndex >= numStages)
        return runHosted (0, input, output, numSamples);

    T* up = upsampled[0][stageIndex];
    T* inner = innerOutput[0][stageIndex];
    // Goes to the stage's own buffer, because upsample needs aligned output that does not overlap
    // its input.
    upsamplers[stageIndex]->upsample (input, up, numSamples, 0);
    if (factor == 2)
        runHosted (0, up, inner, 2 * numSamples);
    else
        onProcessMonoOversampled (up, inner, 2 * numSamples, factor / 2, stageIndex + 1);
    // The downsampler overwrites its input, so it works on the stage's inner buffer; the caller's
    // output receives plain writes and needs no special alignment.
    downsamplers[stageIndex]->downsampleChannel (inner, output, 2 * numSamples, 0);
}

template <typename T, int InstructionSet>
void PolyphaseIIROversamplerWrapper<T, InstructionSet>::onProcessStereoOversampled (T* inputLeft, T* inputRight,
                                                                                    T* outputLeft, T* outputRight,
                                                                                    int numSamples, int factor,
                                                                                    int stageIndex)
{
    // Each channel has its own hosted processor, so a missing one silences its side and leaves the
    // other running.
    if (factor <= 1 || stageIndex >= numStages)
    {
        runHosted (0, inputLeft, outputLeft, numSamples);
        runHosted (1, inputRight, outputRight, numSamples);
        return;
    }

    T* upLeft = upsampled[0][stageIndex];
    T* upRight = upsampled[1][stageIndex];
    T* innerLeft = innerOutput[0][stageIndex];
    T* innerRight = innerOutput[1][stageIndex];
    // The channel number picks the section memories and must match the buffer table index: 0 left,
    // 1 right. Swapping them at one stage would mix the two channels' filter histories.
    upsamplers[stageIndex]->upsample (inputLeft, upLeft, numSamples, 0);
    upsamplers[stageIndex]->upsample (inputRight, upRight, numSamples, 1);
    if (factor == 2)
    {
        runHosted (0, upLeft, innerLeft, 2 * numSamples);
        runHosted (1, upRight, innerRight, 2 * numSamples);
    }
    else
    {
        // The next stage reads this stage's upsampled buffers and writes its inner buffers; each
        // level has its own set, so no call overwrites data an outer level still needs.
        onProcessStereoOversampled (upLeft, upRight, innerLeft, innerRight, 2 * numSamples, factor / 2, stageIndex + 1);
    }
    // Uses memories 0 and 1 in the same left and right order as the two upsample calls, but in the
    // downsampler's own arrays.
    downsamplers[stageIndex]->downsample (innerLeft, innerRight, outputLeft, outputRight, 2 * numSamples);
}

template class PolyphaseIIROversamplerWrapper<double, polyphaseSSE2>;

} // namespace Vantor
