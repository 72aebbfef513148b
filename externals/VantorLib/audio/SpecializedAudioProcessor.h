#pragma once

#include "VantorLib/audio/BaseSpecializedAudioProcessor.h"

#include <type_traits>

namespace VantorLib
{

/** A processor that computes in sample type T (double throughout the library) and accepts blocks of the other
    type: the other type's routing entry points convert the block into the conversion buffers, run the handler of
    the current mode and routing for T, and convert the result back.

    A block longer than the buffers' capacity is processed in chunks of the capacity (a temporary mode may then
    end at a chunk boundary); before the first block size (capacity 0) the outputs are silent. A routing that needs
    a second buffer the processor does not have (a stereo routing on a one-channel processor) is silent too. A
    block of 0 or fewer samples converts nothing but still reaches the handler. */
template <typename T>
class SpecializedAudioProcessor : public BaseSpecializedAudioProcessor<T>
{
public:
    static_assert (std::is_same_v<T, double> || std::is_same_v<T, float>, "samples are float or double");

    /** The sample type of the blocks that are converted. */
    using OtherType = std::conditional_t<std::is_same_v<T, double>, float, double>;

    SpecializedAudioProcessor (int numInputs, int numOutputs, float initialSampleRate)
        : BaseSpecializedAudioProcessor<T> (numInputs, numOutputs, initialSampleRate)
    {
    }

    using AudioProcessor::processMono;
    using AudioProcessor::processMonoToDualMono;
    using AudioProcessor::processMonoToStereo;
    using AudioProcessor::processStereo;
    using AudioProcessor::processStereoToDualMono;

    void processMono (OtherType* in, OtherType* out, int numSamples) override
    {
        convert<1, 1> (numSamples, in, nullptr, out, nullptr,
                       [this] (T** i, T** o, int n) { this->runMonoHandler (i[0], o[0], n); });
    }

    void processMonoToDualMono (OtherType* in, OtherType* out1, OtherType* out2, int numSamples) override
    {
        convert<1, 2> (numSamples, in, nullptr, out1, out2,
                       [this] (T** i, T** o, int n) { this->runMonoToDualMonoHandler (i[0], o[0], o[1], n); });
    }

    void processMonoToStereo (OtherType* in, OtherType* out1, OtherType* out2, int numSamples) override
    {
        convert<1, 2> (numSamples, in, nullptr, out1, out2,
                       [this] (T** i, T** o, int n) { this->runMonoToStereoHandler (i[0], o[0], o[1], n); });
    }

    void processStereo (OtherType* in1, OtherType* in2, OtherType* out1, OtherType* out2, int numSamples) override
    {
        convert<2, 2> (numSamples, in1, in2, out1, out2,
                       [this] (T** i, T** o, int n) { this->runStereoHandler (i[0], i[1], o[0], o[1], n); });
    }

    void processStereoToDualMono (OtherType* in1, OtherType* in2, OtherType* out1, OtherType* out2,
                                  int numSamples) override
    {
        convert<2, 2> (numSamples, in1, in2, out1, out2,
                       [this] (T** i, T** o, int n) { this->runStereoToDualMonoHandler (i[0], i[1], o[0], o[1], n); });
    }

private:
    template <typename From, typename To>
    static void copyConverting (const From* source, To* destination, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            destination[i] = static_cast<To> (source[i]);
    }

    static void silence (OtherType* out, int n) noexcept
    {
        if (out != nullptr && n > 0)
            std::memset (out, 0, static_cast<std::size_t> (n) * sizeof (OtherType));
    }

    /** Converts numIns inputs, runs the handler and converts numOuts outputs back, chunk by chunk. */
    template <int numIns, int numOuts, typename Run>
    void convert (int numSamples, OtherType* in1, OtherType* in2, OtherType* out1, OtherType* out2, Run&& run)
    {
        if (this->inputSlots < numIns || this->outputSlots < numOuts)
        {
            silence (out1, numSamples);
            silence (out2, numSamples);
            return;
        }

        T* ins[2] = { this->inputBuffers[0], numIns > 1 ? this->inputBuffers[1] : nullptr };
        T* outs[2] = { this->outputBuffers[0], numOuts > 1 ? this->outputBuffers[1] : nullptr };

        if (numSamples <= 0)
        {
            run (ins, outs, numSamples);
            return;
        }

        const int chunk = this->capacity;
        if (chunk <= 0)
        {
            silence (out1, numSamples);
            silence (out2, numSamples);
            return;
        }

        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = numSamples - start < chunk ? numSamples - start : chunk;
            copyConverting (in1 + start, ins[0], n);
            if constexpr (numIns > 1)
                copyConverting (in2 + start, ins[1], n);

            run (ins, outs, n);

            copyConverting (outs[0], out1 + start, n);
            if constexpr (numOuts > 1)
                copyConverting (outs[1], out2 + start, n);
        }
    }
};

extern template class SpecializedAudioProcessor<double>;

} // namespace VantorLib
