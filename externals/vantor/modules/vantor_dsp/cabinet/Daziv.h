#pragma once

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_dsp/buffers/TemporaryBufferHolder.h"
#include "vantor_dsp/cabinet/IRCabinetDualChannelProcessor.h"
#include "vantor_dsp/convolution/ConcurrentObject.h"
#include "vantor_dsp/convolution/FFTConvolver.h"

#include <atomic>
#include <vector>

namespace Vantor
{

/** The user impulse-response convolver: a guitar signal through an impulse response loaded from a
    WAV or AIFF file, in one slot (an IRCabinetDualChannelProcessor) with input level, speaker
    resonance, high- and low-cut filters, a distance delay, output level, polarity, status and solo.

    Parameters (slot parameters named with the slot number appended, "Status0" ...):
    0 "Status", 1 "Input Level" (-18 .. 18 dB), 2 "Resonance" (0 .. 100), 3 "HPF Frequency"
    (10 .. 400 Hz; off at position 0), 4 "LPF Frequency" (6000 .. 22000 Hz; off at position 1),
    5 "Delay" (0 .. 20 ms, bent curve, factor 9), 6 "Panning" (-100 .. 100), 7 "Output Level",
    8 "Phase", 9 "Solo", 10 "Consolidate". Every change reaches both live channels and both
    channels of the consolidator's mirror. Metadata "IRPath0": the path of the file, checked by
    onMetadataValueChangeRequested and loaded by onMetadataValueChange (first channel, at most
    20000 frames, resampled to the processor's rate, normalised so that its magnitudes sum to 4 and
    its earlier extreme is positive); reloaded at every rate change. Files that cannot be used at
    load time give the 64-tap dirac.

    "Full" processing runs the slot; "Consolidated" processing (parameter "Consolidate") runs
    plain convolutions with impulse responses rendered from the mirror when it was switched on.

    The constructor registers the parameters but does not apply their defaults: the owner replays
    the program (reloadProgram) or sets the parameters.

    Threads. Metadata changes (file reading, resampling, kernel preparation) and "Consolidate"
    run on the message thread, never on the audio thread; the audio thread adopts the new
    convolvers at its next block and never waits. The other parameters may also be set on the
    audio thread (MIDI). Processing allocates nothing; blocks longer than the announced block size
    are processed in pieces of the scratch capacity. */
class Daziv : public ProgrammableSpecializedAudioProcessor<float>
{
public:
    static constexpr int numSlots = 1;
    static constexpr int parametersPerSlot = 10;

    /** Positions of the slot parameters: index = slot * parametersPerSlot + position. */
    enum SlotParameter
    {
        status = 0,
        inputLevel,
        resonance,
        hpfFrequency,
        lpfFrequency,
        delay,
        panning,
        outputLevel,
        phase,
        solo
    };

    static constexpr int consolidateParameter = numSlots * parametersPerSlot;
    static constexpr int numParameters = consolidateParameter + 1;

    /** Frames read from a file at most. */
    static constexpr int maximumFrames = 20000;
    /** The file rates that are served, in Hz. */
    static constexpr unsigned minimumFileRate = 8000;
    static constexpr unsigned maximumFileRate = 768000;

    struct Metadata
    {
        Metadata() = delete;

        /** The key prefix of the path entries: "IRPath", followed by the slot number. */
        static const char* const IRPath;

        /** -1 unless the key begins with "IRPath" and the rest reads completely as a number; then
            that rest read as an integer ("IRPath2.5" gives 2). */
        static int getSlotId (const String& key);

        /** "IRPath" followed by the slot number. */
        static String getKey (int slot);
    };

    /** The mirror of the slot chain and the consolidated convolvers: kernel 0 mono and left,
        1 the right of mono to stereo and of stereo to dual mono, 2 and 3 the left and right of
        stereo. */
    class Consolidator
    {
    public:
        static constexpr int numKernels = 4;
        /** Samples of the rendered responses. */
        static constexpr int renderLength = 20000;

        /** The mirror at 44100 Hz, its delays applied at once (no crossfade); dirac kernels for
            block size 64. */
        Consolidator();

        IRCabinetDualChannelProcessor& getMirror() noexcept { return mirror; }
        ConcurrentObject<FFTConvolver>& getKernel (int index) noexcept { return kernels[index]; }
        int getBlockSize() const noexcept { return blockSize; }

        /** Publishes every kernel again for the new partition; nothing for the current size. */
        void setBlockSize (int newBlockSize);

        /** Renders the mirror's responses to a unit impulse of 20000 samples: mono into kernels 0
            and 1, stereo (the impulse on both inputs) into kernels 2 and 3. An all-zero response
            becomes the 64 zeros; any other is trimmed at 1e-6. Allocates; not on the audio
            thread. */
        void consolidate();

    private:
        void install (ConcurrentObject<FFTConvolver>& kernel, const std::vector<float>& response);

        IRCabinetDualChannelProcessor mirror;
        ConcurrentObject<FFTConvolver> kernels[numKernels];
        int blockSize = FFTConvolver::neutralLength;
    };

    /** Registers the parameters and the path entry; status on, solo off; Full processing. The
        slot and the mirror, built at 44100 Hz, are given the processor's rate. */
    Daziv (const String& name, float sampleRate);
    ~Daziv() override;

    /** The one slot's chain. */
    IRCabinetDualChannelProcessor& getSlot() noexcept { return slot; }
    Consolidator& getConsolidator() noexcept { return consolidator; }
    bool isConsolidated() const noexcept { return consolidated.load (std::memory_order_acquire); }
    bool getSlotStatus() const noexcept { return slotStatus; }
    bool getSlotSolo() const noexcept { return slotSolo; }
    int getTempBuffersBlockSize() const noexcept { return inputCopy.getBlockSize(); }
    int getTempBuffersCapacity() const noexcept { return inputCopy.getCapacity(); }

    /** Grows the scratch buffers when n is above their block size; all take block size n. */
    void ensureTempBuffersSize (int n);

    /** The kernel a file gives at a processor rate (first channel, resampled, normalised), or an
        empty vector when the file cannot be used: unreadable, no channels or frames, a rate
        outside 8000 .. 768000 Hz, a sample that is not finite, or samples that sum to 0. */
    static std::vector<float> loadKernel (const String& path, float processorRate);

    /** The check of a path entry (the texts of onMetadataValueChangeRequested). */
    static Result checkImpulseResponse (const String& key, const Variant& value);

    //==============================================================================================
    using ProgrammableSpecializedAudioProcessor<float>::onBlockSizeChange;
    using ProgrammableSpecializedAudioProcessor<float>::onSampleRateChange;

    /** The slot and the mirror take the rate; then the path is set again, which reloads the file
        for the new rate (a file that no longer passes the check keeps the old kernel). */
    void onSampleRateChange (float newSampleRate) override;
    void onBlockSizeChange (int newBlockSize) override;
    /** The slot only: the mirror and the consolidated convolvers keep their state. */
    void onMemoryReset() override;
    void onRoutingModeChange (RoutingMode::Value newRouting) override;

    void onParameterValueChange (int index, float value) override;
    Result onMetadataValueChangeRequested (const String& name, const Variant& value) override;
    void onMetadataValueChange (const String& name, const Variant& value) override;

protected:
    using ProgrammableSpecializedAudioProcessor<float>::onProcessMono;
    using ProgrammableSpecializedAudioProcessor<float>::onProcessMonoToStereo;
    using ProgrammableSpecializedAudioProcessor<float>::onProcessStereo;
    using ProgrammableSpecializedAudioProcessor<float>::onProcessStereoToDualMono;

    void onProcessMono (float* input, float* output, int numSamples) override;
    void onProcessMonoToStereo (float* input, float* outputLeft, float* outputRight, int numSamples) override;
    void onProcessStereo (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                          int numSamples) override;
    void onProcessStereoToDualMono (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                                    int numSamples) override;

private:
    /** Calls the action on the slot's two channels and on the mirror's two channels. */
    template <typename Action>
    void forEachChannel (Action&& action);

    void applySlotParameter (int index);
    void applyModeRule();
    void setConsolidated (bool shouldBeConsolidated);
    void installKernel (const std::vector<float>& kernel);

    /** Adopts the consolidated kernels a routing uses (-1: none) when consolidated, then calls
        piece (consolidated, offset, count) over the block in pieces of the scratch capacity. */
    template <typename Piece>
    void processInPieces (int numSamples, int firstKernel, int secondKernel, Piece&& piece);

    // One piece (at most the scratch capacity) of each routing, Full and Consolidated.
    void processMonoFull (float* input, float* output, int count);
    void processMonoToStereoFull (float* input, float* outputLeft, float* outputRight, int count);
    void processStereoFull (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight, int count);
    void processStereoToDualMonoFull (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                                      int count);
    void processMonoConsolidated (float* input, float* output, int count);
    void processMonoToStereoConsolidated (float* input, float* outputLeft, float* outputRight, int count);
    void processTwoConsolidated (int leftKernel, int rightKernel, float* inputLeft, float* inputRight,
                                 float* outputLeft, float* outputRight, int count);

    IRCabinetDualChannelProcessor slot;
    TemporaryBufferHolder<float, 2> inputCopy;
    TemporaryBufferHolder<float, 1> slotOutputLeft;
    TemporaryBufferHolder<float, 1> slotOutputRight;
    Consolidator consolidator;
    std::atomic<bool> consolidated{ false };
    bool slotStatus = true;
    bool slotSolo = false;
};

} // namespace Vantor
