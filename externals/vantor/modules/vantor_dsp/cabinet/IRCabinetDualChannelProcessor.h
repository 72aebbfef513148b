#pragma once

#include "vantor_dsp/cabinet/IRCabinetProcessor.h"

#include <atomic>

namespace Vantor
{

/** Two cabinet chains with a pan between them: channel 1 for the left (or the only) input,
    channel 2 for the right one.

    Mono: channel 1. Mono to stereo: channel 1 into the left output, copied to the right; then
    left x (1 - pan), right x pan. Stereo: channel 1 left to left, channel 2 right to right, with
    the same pan gains. Stereo to dual mono: the two channels without pan. Mono to dual mono: the
    framework's (channel 1 into the left output, copied to the right). Each channel runs through
    its public entry, so its own processing mode applies.

    Pan 0 at construction: 0 is all left, 1 all right. Rate, block size and memory resets reach
    both channels. The pan may be set from any thread. */
class IRCabinetDualChannelProcessor : public SpecializedAudioProcessor<float>
{
public:
    /** Both channels built at 44100 Hz, then given the processor's rate. */
    explicit IRCabinetDualChannelProcessor (float sampleRate);
    ~IRCabinetDualChannelProcessor() override;

    IRCabinetProcessor& getChannel1() noexcept { return channel1; }
    IRCabinetProcessor& getChannel2() noexcept { return channel2; }
    const IRCabinetProcessor& getChannel1() const noexcept { return channel1; }
    const IRCabinetProcessor& getChannel2() const noexcept { return channel2; }

    /** Calls the action on channel 1, then on channel 2. */
    template <typename Action>
    void forBothChannels (Action&& action)
    {
        action (channel1);
        action (channel2);
    }

    void setPan (float newPan) noexcept { pan.store (newPan, std::memory_order_relaxed); }
    float getPan() const noexcept { return pan.load (std::memory_order_relaxed); }

    using SpecializedAudioProcessor<float>::onBlockSizeChange;
    using SpecializedAudioProcessor<float>::onSampleRateChange;

    void onSampleRateChange (float newSampleRate) override;
    void onBlockSizeChange (int newBlockSize) override;
    void onMemoryReset() override;

protected:
    using SpecializedAudioProcessor<float>::onProcessMono;
    using SpecializedAudioProcessor<float>::onProcessMonoToStereo;
    using SpecializedAudioProcessor<float>::onProcessStereo;
    using SpecializedAudioProcessor<float>::onProcessStereoToDualMono;

    void onProcessMono (float* input, float* output, int numSamples) override;
    void onProcessMonoToStereo (float* input, float* outputLeft, float* outputRight, int numSamples) override;
    void onProcessStereo (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                          int numSamples) override;
    void onProcessStereoToDualMono (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                                    int numSamples) override;

private:
    IRCabinetProcessor channel1;
    IRCabinetProcessor channel2;
    std::atomic<float> pan{ 0.0f };
};

} // namespace Vantor
