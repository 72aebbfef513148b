/*
 * Runs two branch processors on the same input and writes their weighted sum, or runs just one
 * branch and scales it when a weight is zero. The setters store weights and branch pointers in
 * atomics, and a weight change also recomputes a packed selection that tells which of the two ways
 * to use. A process entry copies all of these into a Mix once per block, then picks the Internal
 * or Solo function of its routing. Those hand a small callback to processInternal or processSolo,
 * which hold the mixing code shared by the routings.
 */
#include "vantor_dsp/processors/SpecializedAudioProcessorSplitterMerger.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace Vantor
{

namespace
{
// Bit 0 of the packed selection; the branch number sits above it. So 3 means branch 1 alone, and 2
// means both run with branch 1 remembered.
constexpr int soloFlag = 1;

template <typename T>
void scale (T* samples, T gain, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        samples[i] *= gain;
}

// All-zero bytes are 0.0 in the float type used here, so memset is enough. The count must not be
// negative: the cast to size_t would turn it into a huge length.
template <typename T>
void clear (T* samples, int count) noexcept
{
    std::memset (samples, 0, static_cast<std::size_t> (count) * sizeof (T));
}

// Compares bit patterns because a NaN is never equal to itself: with == a stored NaN weight would
// keep setBranchWeight retrying forever.
bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}
} // namespace

template <typename T, int NumBranches>
SpecializedAudioProcessorSplitterMerger<T, NumBranches>::SpecializedAudioProcessorSplitterMerger (int numInputs,
                                                                                                  int numOutputs,
                                                                                                  float sampleRate)
    : Branch (numInputs, numOutputs, sampleRate), weights{ 0.5f, 0.5f }, scratch (512)
{
    // Gives 0: neither weight is zero, so the Solo bit is clear and branch 0 is the one
    // remembered. Using the rule keeps the start value in step with the start weights if those are
    // edited.
    selection.store (applySelectionRule (0.5f, 0.5f, 0));
}

template <typename T, int NumBranches>
SpecializedAudioProcessorSplitterMerger<T, NumBranches>::~SpecializedAudioProcessorSplitterMerger() = default;

//==================================================================================================
template <typename T, int NumBranches>
int SpecializedAudioProcessorSplitterMerger<T, NumBranches>::applySelectionRule (float weight0, float weight1,
                                                                                 int previous) noexcept
{
    // Negative zero also compares equal to 0.0f, so it selects Solo like a plain zero.
    const bool zero0 = weight0 == 0.0f; // a NaN weight counts as non-zero
    const bool zero1 = weight1 == 0.0f;
    // The old solo branch is kept unless exactly one weight is zero, so the result depends on
    // history. Start from weights 1 and 0, selection 1. Setting weight 0 to zero keeps the
    // selection at 1, so branch 0 goes on running; raising weight 1 to 0.5 then gives 3, branch 1
    // alone; raising weight 0 as well gives 2, both running.
    int soloBranch = previous >> 1;
    if (zero0 && !zero1)
        soloBranch = 1;
    else if (zero1 && !zero0)
        soloBranch = 0;
    return soloBranch << 1 | (zero0 || zero1 ? soloFlag : 0);
}

// An index other than 0 or 1 is ignored. The new weight is stored first and the selection is then
// derived from both weights as loaded back, so it also takes in a change made by another thread.
template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::setBranchWeight (int index, float weight)
{
    if (index < 0 || index >= NumBranches)
        return;
    weights[index].store (weight);

    // Another thread may change the other weight at the same time: a selection is kept only when
    // both weights are still those it was computed from, so the last selection stored always
    // belongs to the last weights stored. Nobody waits; a writer retries only after another write.
    for (;;)
    {
        // The old value is needed twice: as the history for the rule and as the expected value of
        // the exchange.
        int previous = selection.load();
        const float weight0 = weights[0].load();
        const float weight1 = weights[1].load();
        // A failed exchange means another writer has stored a selection since the load above.
        // Starting over picks up its solo branch instead of overwriting it with a result built on
        // old history.
        if (!selection.compare_exchange_strong (previous, applySelectionRule (weight0, weight1, previous)))
            continue;
        // If weight 1 went from 0.5 to 0 after it was loaded, the selection just stored would
        // still say that both branches run. Reading the weights again after the exchange catches
        // this and makes another round.
        if (sameBits (weights[0].load(), weight0) && sameBits (weights[1].load(), weight1))
            return;
    }
}

// A replaced or detached processor is neither told nor deleted. A running block may still use the
// pointer it read, so the caller has to keep the old processor alive until that block has ended.
template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::setBranchProcessor (int index, Branch* processor)
{
    if (index < 0 || index >= NumBranches)
        return;
    if (processor != nullptr)
    {
        // The processor is set up before the store below publishes it, so the first block that
        // reads it here finds the settings in place.
        if (this->getSampleRate() > 0.0f)
            processor->setSampleRate (this->getSampleRate());
        if (this->getBlockSize() > 0)
            processor->setBlockSize (this->getBlockSize());
        if (this->getBpm() > 0.0f)
            processor->setBpm (this->getBpm());
    }
    // The release store pairs with the acquire loads of the slots: a thread that sees the new
    // pointer also sees the settings made above. A relaxed store would not promise that.
    branches[index].store (processor, std::memory_order_release);
}

template <typename T, int NumBranches>
float SpecializedAudioProcessorSplitterMerger<T, NumBranches>::getBranchWeight (int index) const noexcept
{
    // A bad index reads as 0.0f, the same answer as a real weight of zero.
    return index >= 0 && index < NumBranches ? weights[index].load (std::memory_order_relaxed) : 0.0f;
}

template <typename T, int NumBranches>
typename SpecializedAudioProcessorSplitterMerger<T, NumBranches>::Branch*
SpecializedAudioProcessorSplitterMerger<T, NumBranches>::getBranchProcessor (int index) const noexcept
{
    return index >= 0 && index < NumBranches ? branches[index].load (std::memory_order_acquire) : nullptr;
}

template <typename T, int NumBranches>
int SpecializedAudioProcessorSplitterMerger<T, NumBranches>::getSoloBranch() const noexcept
{
    // While both branches run, this still gives the branch that was last selected alone, or 0 if
    // there has been none.
    return selection.load (std::memory_order_relaxed) >> 1;
}

template <typename T, int NumBranches>
bool SpecializedAudioProcessorSplitterMerger<T, NumBranches>::isSoloProcessing() const noexcept
{
    return (selection.load (std::memory_order_relaxed) & soloFlag) != 0;
}

//==================================================================================================
template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onSampleRateChange (float rate)
{
    // Empty slots are skipped; a processor attached later gets the rate from setBranchProcessor.
    // The scratch is left alone because its size is counted in samples, not in time.
    for (auto& slot : branches)
        if (Branch* const branch = slot.load (std::memory_order_acquire); branch != nullptr)
            branch->setSampleRate (rate);
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onBlockSizeChange (int size)
{
    // processInternal asks the scratch for its capacity in each block, so a new size needs no
    // further bookkeeping here.
    scratch.setBlockSize (size);
    for (auto& slot : branches)
        if (Branch* const branch = slot.load (std::memory_order_acquire); branch != nullptr)
            branch->setBlockSize (size);
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onMemoryReset()
{
    // Both branches are reset, also the one that is idle in Solo processing: it is not run then,
    // so any memory it holds would otherwise sound when its weight rises again.
    for (auto& slot : branches)
        if (Branch* const branch = slot.load (std::memory_order_acquire); branch != nullptr)
            branch->resetMemory();
}

template <typename T, int NumBranches>
float SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onLatencyRequested() const
{
    // Branch 1 is not asked, and processInternal adds no delay to line the branches up, so the
    // value fits both parts of the sum only when their latencies are equal.
    const Branch* const first = branches[0].load (std::memory_order_acquire);
    return first != nullptr ? first->getLatency() : 0.0f;
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onBpmChange (float bpm)
{
    for (auto& slot : branches)
        if (Branch* const branch = slot.load (std::memory_order_acquire); branch != nullptr)
            branch->setBpm (bpm);
}

//==================================================================================================
template <typename T, int NumBranches>
typename SpecializedAudioProcessorSplitterMerger<T, NumBranches>::Mix
SpecializedAudioProcessorSplitterMerger<T, NumBranches>::readMix() const noexcept
{
    const int selected = selection.load (std::memory_order_relaxed);
    // The weights and the selection are plain numbers, so relaxed loads do. The pointers need
    // acquire, which brings the settings made in setBranchProcessor along with them.
    return { { weights[0].load (std::memory_order_relaxed), weights[1].load (std::memory_order_relaxed) },
             selected >> 1,
             (selected & soloFlag) != 0,
             { branches[0].load (std::memory_order_acquire), branches[1].load (std::memory_order_acquire) } };
}

// Mixes both branches piece by piece. NumOutputs is deduced from the caller's brace list, one
// pointer or two. The run callback calls the wanted entry of a branch for n samples, reading its
// inputs at offset and writing from the start of the given buffers. The branches write to scratch,
// so when input and output are the same buffer, branch 1 does not read the result of branch 0 as
// its input.
template <typename T, int NumBranches>
template <int NumOutputs, typename Run>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::processInternal (const Mix& mix,
                                                                               T* const (&outputs)[NumOutputs],
                                                                               int count, Run&& run)
{
    // One missing branch silences the block even if the other is attached. Without the clearing,
    // the outputs would keep whatever was in them before.
    if (mix.branches[0] == nullptr || mix.branches[1] == nullptr)
    {
        for (T* output : outputs)
            clear (output, count);
        return;
    }

    // Branch 0 into scratch 2 (and 3), branch 1 into scratch 0 (and 1); the sum in 2 (and 3).
    T* const sum[] = { scratch.getBuffer (2), scratch.getBuffer (3) };
    // For mono the second buffer of each pair is fetched but stays unused, as the loops below stop
    // at NumOutputs.
    T* const other[] = { scratch.getBuffer (0), scratch.getBuffer (1) };
    const T weight0 = static_cast<T> (mix.weights[0]);
    const T weight1 = static_cast<T> (mix.weights[1]);
    // The floor of 1 keeps the loop moving: a capacity of 0 would give n = 0 and offset would
    // never reach count.
    const int capacity = std::max (scratch.getCapacity(), 1);
    for (int offset = 0; offset < count;)
    {
        // With a capacity of 512, a block of 1200 samples becomes pieces of 512, 512 and 176 at
        // offsets 0, 512 and 1024, so each branch gets three shorter calls.
        const int n = std::min (capacity, count - offset);
        run (*mix.branches[0], offset, n, sum);
        // Branch 0 is weighted in place and branch 1 is added to it further down: samples 0.8 and
        // 0.4 with weights of 0.5 give 0.4 + 0.2 = 0.6.
        for (int c = 0; c < NumOutputs; ++c)
            scale (sum[c], weight0, n);
        run (*mix.branches[1], offset, n, other);
        for (int c = 0; c < NumOutputs; ++c)
        {
            T* const s = sum[c];
            const T* const o = other[c];
            for (int i = 0; i < n; ++i)
                s[i] += weight1 * o[i];
            // The copy waits until both branches have read this piece of the input. The scratch is
            // filled from its start for each piece, so only the output side needs the offset.
            std::memcpy (outputs[c] + offset, s, static_cast<std::size_t> (n) * sizeof (T));
        }
        offset += n;
    }
}

// Runs one branch over the whole block in a single call. No scratch is involved, so its capacity
// does not limit count here.
template <typename T, int NumBranches>
template <int NumOutputs, typename Run>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::processSolo (const Mix& mix,
                                                                           T* const (&outputs)[NumOutputs], int count,
                                                                           Run&& run)
{
    // The idle branch must be attached too: the test covers both slots, not just the one about to
    // run.
    if (mix.branches[0] == nullptr || mix.branches[1] == nullptr)
    {
        for (T* output : outputs)
            clear (output, count);
        return;
    }

    // The branch is run before its weight is applied, even when that weight is zero, so its state
    // moves on with the input instead of standing still.
    run (*mix.branches[mix.soloBranch], 0, count, outputs);
    const T weight = static_cast<T> (mix.weights[mix.soloBranch]);
    for (T* output : outputs)
        scale (output, weight, count);
}

//==================================================================================================
// The routing entries: one look at the weights and the selection per block.

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessMono (T* input, T* output, int count)
{
    // The choice and the processing use the same Mix, so a weight changed in mid-block has no
    // effect on the block under way.
    const Mix mix = readMix();
    mix.solo ? onProcessMonoSolo (mix, input, output, count) : onProcessMonoInternal (mix, input, output, count);
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessMonoToStereo (T* input, T* outputLeft,
                                                                                     T* outputRight, int count)
{
    const Mix mix = readMix();
    mix.solo ? onProcessMonoToStereoSolo (mix, input, outputLeft, outputRight, count)
             : onProcessMonoToStereoInternal (mix, input, outputLeft, outputRight, count);
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessMonoToDualMono (T* input, T* outputLeft,
                                                                                       T* outputRight, int count)
{
    // Dual mono takes the same parameters as stereo but has to reach the branches' dual mono
    // entry. Calling the stereo functions here would compile and run the wrong routing.
    const Mix mix = readMix();
    mix.solo ? onProcessMonoToDualMonoSolo (mix, input, outputLeft, outputRight, count)
             : onProcessMonoToDualMonoInternal (mix, input, outputLeft, outputRight, count);
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessStereo (T* inputLeft, T* inputRight,
                                                                               T* outputLeft, T* outputRight, int count)
{
    const Mix mix = readMix();
    mix.solo ? onProcessStereoSolo (mix, inputLeft, inputRight, outputLeft, outputRight, count)
             : onProcessStereoInternal (mix, inputLeft, inputRight, outputLeft, outputRight, count);
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessStereoToDualMono (T* inputLeft, T* inputRight,
                                                                                         T* outputLeft, T* outputRight,
                                                                                         int count)
{
    const Mix mix = readMix();
    mix.solo ? onProcessStereoToDualMonoSolo (mix, inputLeft, inputRight, outputLeft, outputRight, count)
             : onProcessStereoToDualMonoInternal (mix, inputLeft, inputRight, outputLeft, outputRight, count);
}

//==================================================================================================
// Internal and Solo functions of each routing.

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessMonoInternal (const Mix& mix, T* input,
                                                                                     T* output, int count)
{
    // The offset is added to the input only, since the destination is the start of the scratch. In
    // a second piece of 512 samples the branch reads input from 512 on and writes to[0] from 0 on.
    processInternal (mix, { output }, count,
                     [input] (Branch& branch, int offset, int n, T* const* to)
                     { branch.processMono (input + offset, to[0], n); });
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessMonoToStereoInternal (const Mix& mix, T* input,
                                                                                             T* outputLeft,
                                                                                             T* outputRight, int count)
{
    processInternal (mix, { outputLeft, outputRight }, count,
                     [input] (Branch& branch, int offset, int n, T* const* to)
                     { branch.processMonoToStereo (input + offset, to[0], to[1], n); });
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessMonoToDualMonoInternal (const Mix& mix, T* input,
                                                                                               T* outputLeft,
                                                                                               T* outputRight,
                                                                                               int count)
{
    processInternal (mix, { outputLeft, outputRight }, count,
                     [input] (Branch& branch, int offset, int n, T* const* to)
                     { branch.processMonoToDualMono (input + offset, to[0], to[1], n); });
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessStereoInternal (const Mix& mix, T* inputLeft,
                                                                                       T* inputRight, T* outputLeft,
                                                                                       T* outputRight, int count)
{
    // Left and right move on by the same offset, which keeps the channels aligned from piece to
    // piece.
    processInternal (mix, { outputLeft, outputRight }, count,
                     [inputLeft, inputRight] (Branch& branch, int offset, int n, T* const* to)
                     { branch.processStereo (inputLeft + offset, inputRight + offset, to[0], to[1], n); });
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessStereoToDualMonoInternal (
    const Mix& mix, T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int count)
{
    processInternal (mix, { outputLeft, outputRight }, count,
                     [inputLeft, inputRight] (Branch& branch, int offset, int n, T* const* to)
                     { branch.processStereoToDualMono (inputLeft + offset, inputRight + offset, to[0], to[1], n); });
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessMonoSolo (const Mix& mix, T* input, T* output,
                                                                                 int count)
{
    // The unnamed offset is 0 in Solo processing, so the input is used from its start. If
    // processSolo were changed to work in pieces, the Solo callbacks would have to add the offset.
    processSolo (mix, { output }, count,
                 [input] (Branch& branch, int, int n, T* const* to) { branch.processMono (input, to[0], n); });
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessMonoToStereoSolo (const Mix& mix, T* input,
                                                                                         T* outputLeft, T* outputRight,
                                                                                         int count)
{
    processSolo (mix, { outputLeft, outputRight }, count,
                 [input] (Branch& branch, int, int n, T* const* to)
                 { branch.processMonoToStereo (input, to[0], to[1], n); });
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessMonoToDualMonoSolo (const Mix& mix, T* input,
                                                                                           T* outputLeft,
                                                                                           T* outputRight, int count)
{
    processSolo (mix, { outputLeft, outputRight }, count,
                 [input] (Branch& branch, int, int n, T* const* to)
                 { branch.processMonoToDualMono (input, to[0], to[1], n); });
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessStereoSolo (const Mix& mix, T* inputLeft,
                                                                                   T* inputRight, T* outputLeft,
                                                                                   T* outputRight, int count)
{
    // The branch gets the caller's own buffers here, so it works in place when input and output
    // are the same, whereas in Internal processing it writes to scratch.
    processSolo (mix, { outputLeft, outputRight }, count,
                 [inputLeft, inputRight] (Branch& branch, int, int n, T* const* to)
                 { branch.processStereo (inputLeft, inputRight, to[0], to[1], n); });
}

template <typename T, int NumBranches>
void SpecializedAudioProcessorSplitterMerger<T, NumBranches>::onProcessStereoToDualMonoSolo (
    const Mix& mix, T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int count)
{
    processSolo (mix, { outputLeft, outputRight }, count,
                 [inputLeft, inputRight] (Branch& branch, int, int n, T* const* to)
                 { branch.processStereoToDualMono (inputLeft, inputRight, to[0], to[1], n); });
}

// The member bodies are visible only in this file, and the extern declaration in the header relies
// on this instantiation. Another sample type needs its own line in both places.
template class SpecializedAudioProcessorSplitterMerger<float, 2>;

} // namespace Vantor
