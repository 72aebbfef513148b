#pragma once

#include "vantor_audio/processors/SpecializedAudioProcessor.h"
#include "vantor_dsp/buffers/TemporaryBufferHolder.h"

#include <atomic>

namespace Vantor
{

/** Feeds one input to two branch processors and outputs the weighted sum of their outputs, in
    every routing of the framework (each routing entry runs the same entry of the branches).

    With both weights non-zero both branches run ("Internal"); when a weight is zero only the
    other branch runs and its output is scaled by its weight ("Solo"); when both are zero the
    branch that ran alone before keeps running, scaled by zero. A weight change switches at the
    next block, without a crossfade. The latency is branch 0's whatever the weights.

    The branches are not owned; attach both before processing (a missing branch gives silence).
    Blocks longer than the scratch capacity (512 until a larger block size is announced) are
    processed in pieces of the capacity.

    Threads: the weights may be changed from the message thread and the audio thread (MIDI) while
    the audio thread processes; each block reads them and the selection once. */
template <typename T, int NumBranches>
class SpecializedAudioProcessorSplitterMerger : public SpecializedAudioProcessor<T>
{
    static_assert (NumBranches == 2, "two branches");

public:
    using Branch = SpecializedAudioProcessor<T>;

    /** Weights 0.5 and 0.5 (Internal), solo branch 0, no branches, scratch of four zeroed
        buffers of 512 samples. */
    SpecializedAudioProcessorSplitterMerger (int numInputs, int numOutputs, float sampleRate);
    ~SpecializedAudioProcessorSplitterMerger() override;

    /** Stores the weight of a branch (0 or 1) and selects Internal or Solo processing. */
    void setBranchWeight (int index, float weight);

    /** Gives the processor the splitter's rate, block size and tempo (each only when above 0),
        then attaches it as branch 0 or 1 with one pointer store; null detaches. A block that is
        running keeps the branches it read; the next block runs the new one. */
    void setBranchProcessor (int index, Branch* processor);

    float getBranchWeight (int index) const noexcept;
    Branch* getBranchProcessor (int index) const noexcept;
    /** The branch that runs alone in Solo processing. */
    int getSoloBranch() const noexcept;
    bool isSoloProcessing() const noexcept;
    const TemporaryBufferHolder<T, 4>& getScratch() const noexcept { return scratch; }

    using Branch::onBlockSizeChange;
    using Branch::onSampleRateChange;

    void onSampleRateChange (float rate) override;
    /** The scratch first, then branch 0 and branch 1. */
    void onBlockSizeChange (int size) override;
    void onMemoryReset() override;
    float onLatencyRequested() const override;
    void onBpmChange (float bpm) override;

protected:
    /** One block's view of the weights and the selection. */
    struct Mix
    {
        float weights[NumBranches];
        int soloBranch;
        bool solo;
        Branch* branches[NumBranches];
    };

    using Branch::onProcessMono;
    using Branch::onProcessMonoToDualMono;
    using Branch::onProcessMonoToStereo;
    using Branch::onProcessStereo;
    using Branch::onProcessStereoToDualMono;

    void onProcessMono (T* input, T* output, int count) override;
    void onProcessMonoToStereo (T* input, T* outputLeft, T* outputRight, int count) override;
    void onProcessMonoToDualMono (T* input, T* outputLeft, T* outputRight, int count) override;
    void onProcessStereo (T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int count) override;
    void onProcessStereoToDualMono (T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int count) override;

    // Both branches into the scratch, weighted and summed, then copied to the outputs.
    void onProcessMonoInternal (const Mix&, T* input, T* output, int count);
    void onProcessMonoToStereoInternal (const Mix&, T* input, T* outputLeft, T* outputRight, int count);
    void onProcessMonoToDualMonoInternal (const Mix&, T* input, T* outputLeft, T* outputRight, int count);
    void onProcessStereoInternal (const Mix&, T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int count);
    void onProcessStereoToDualMonoInternal (const Mix&, T* inputLeft, T* inputRight, T* outputLeft, T* outputRight,
                                            int count);

    // The solo branch straight into the outputs, scaled by its weight.
    void onProcessMonoSolo (const Mix&, T* input, T* output, int count);
    void onProcessMonoToStereoSolo (const Mix&, T* input, T* outputLeft, T* outputRight, int count);
    void onProcessMonoToDualMonoSolo (const Mix&, T* input, T* outputLeft, T* outputRight, int count);
    void onProcessStereoSolo (const Mix&, T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int count);
    void onProcessStereoToDualMonoSolo (const Mix&, T* inputLeft, T* inputRight, T* outputLeft, T* outputRight,
                                        int count);

private:
    Mix readMix() const noexcept;

    template <int NumOutputs, typename Run>
    void processInternal (const Mix&, T* const (&outputs)[NumOutputs], int count, Run&& run);
    template <int NumOutputs, typename Run>
    void processSolo (const Mix&, T* const (&outputs)[NumOutputs], int count, Run&& run);

    // The selection: bit 0 set for Solo processing, the solo branch in the bits above.
    static int applySelectionRule (float weight0, float weight1, int previous) noexcept;

    // Stored by setBranchProcessor on the thread that switches a branch, read once per block.
    std::atomic<Branch*> branches[NumBranches]{};
    std::atomic<float> weights[NumBranches];
    std::atomic<int> selection{ 0 };
    TemporaryBufferHolder<T, 4> scratch;
};

extern template class SpecializedAudioProcessorSplitterMerger<float, 2>;

} // namespace Vantor
