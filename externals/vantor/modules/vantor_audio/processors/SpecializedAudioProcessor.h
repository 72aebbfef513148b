#pragma once

#include "vantor_audio/processors/BaseSpecializedAudioProcessor.h"
#include "vantor_audio/processors/SampleTypeConverter.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace Vantor
{

/** A processor for one sample type T that also accepts blocks of the other type: the per-routing
    entries of the other type convert the block into the conversion buffers, run it through the
    handler of the current mode for T, and convert the result back. Bypass therefore copies through
    the buffers, mute yields zeros and the transitions run on T.

    A block longer than the buffers is processed in chunks of the buffer size, all with the handler
    selection read at the start of the call; without buffers (before the first setBlockSize, or
    without the channel slots the routing needs) the outputs are silence. The caller's input and
    output may be the same buffer. The multichannel entries stay those of AudioProcessor: their
    routing handlers reach the entries below, their bypass and mute work on the caller's channels. */
template <typename T>
class SpecializedAudioProcessor : public BaseSpecializedAudioProcessor<T>
{
    static_assert (std::is_same_v<T, float> || std::is_same_v<T, double>, "float or double samples");

public:
    /** The sample type that is converted. */
    using OtherType = std::conditional_t<std::is_same_v<T, float>, double, float>;

    SpecializedAudioProcessor (int numInputs, int numOutputs, float initialSampleRate)
        : BaseSpecializedAudioProcessor<T> (numInputs, numOutputs, initialSampleRate)
    {
    }

    ~SpecializedAudioProcessor() override = default;

    using AudioProcessor::processMono;
    using AudioProcessor::processMonoToDualMono;
    using AudioProcessor::processMonoToStereo;
    using AudioProcessor::processStereo;
    using AudioProcessor::processStereoToDualMono;

    void processMono (OtherType* input, OtherType* output, int numSamples) override
    {
        if (numSamples < 1)
            return;
        const auto selection = this->getHandlerSelection();
        T* in = this->getCastedInputBuffer (0);
        T* out = this->getCastedOutputBuffer (0);
        if (in == nullptr || out == nullptr)
            return clear (output, numSamples);

        for (int position = 0; position < numSamples; position += this->castedBuffersSize)
        {
            const int count = std::min (this->castedBuffersSize, numSamples - position);
            SampleTypeConverter::convert (input + position, in, count);
            this->dispatchMono (selection, in, out, count);
            SampleTypeConverter::convert (out, output + position, count);
        }
    }

    void processMonoToDualMono (OtherType* input, OtherType* outputLeft, OtherType* outputRight,
                                int numSamples) override
    {
        processOneToTwo (&SpecializedAudioProcessor::dispatchMonoToDualMono, input, outputLeft, outputRight,
                         numSamples);
    }

    void processMonoToStereo (OtherType* input, OtherType* outputLeft, OtherType* outputRight, int numSamples) override
    {
        processOneToTwo (&SpecializedAudioProcessor::dispatchMonoToStereo, input, outputLeft, outputRight, numSamples);
    }

    void processStereo (OtherType* inputLeft, OtherType* inputRight, OtherType* outputLeft, OtherType* outputRight,
                        int numSamples) override
    {
        processTwoToTwo (&SpecializedAudioProcessor::dispatchStereo, inputLeft, inputRight, outputLeft, outputRight,
                         numSamples);
    }

    void processStereoToDualMono (OtherType* inputLeft, OtherType* inputRight, OtherType* outputLeft,
                                  OtherType* outputRight, int numSamples) override
    {
        processTwoToTwo (&SpecializedAudioProcessor::dispatchStereoToDualMono, inputLeft, inputRight, outputLeft,
                         outputRight, numSamples);
    }

private:
    using HandlerSelection = AudioProcessor::HandlerSelection;
    using OneToTwo = void (AudioProcessor::*) (HandlerSelection, T*, T*, T*, int);
    using TwoToTwo = void (AudioProcessor::*) (HandlerSelection, T*, T*, T*, T*, int);

    static void clear (OtherType* output, int numSamples) noexcept
    {
        std::memset (output, 0, static_cast<std::size_t> (numSamples) * sizeof (OtherType));
    }

    void processOneToTwo (OneToTwo dispatch, OtherType* input, OtherType* outputLeft, OtherType* outputRight,
                          int numSamples)
    {
        if (numSamples < 1)
            return;
        const auto selection = this->getHandlerSelection();
        T* in = this->getCastedInputBuffer (0);
        T* outLeft = this->getCastedOutputBuffer (0);
        T* outRight = this->getCastedOutputBuffer (1);
        if (in == nullptr || outLeft == nullptr || outRight == nullptr)
        {
            clear (outputLeft, numSamples);
            clear (outputRight, numSamples);
            return;
        }

        for (int position = 0; position < numSamples; position += this->castedBuffersSize)
        {
            const int count = std::min (this->castedBuffersSize, numSamples - position);
            SampleTypeConverter::convert (input + position, in, count);
            (this->*dispatch) (selection, in, outLeft, outRight, count);
            SampleTypeConverter::convert (outLeft, outputLeft + position, count);
            SampleTypeConverter::convert (outRight, outputRight + position, count);
        }
    }

    void processTwoToTwo (TwoToTwo dispatch, OtherType* inputLeft, OtherType* inputRight, OtherType* outputLeft,
                          OtherType* outputRight, int numSamples)
    {
        if (numSamples < 1)
            return;
        const auto selection = this->getHandlerSelection();
        T* inLeft = this->getCastedInputBuffer (0);
        T* inRight = this->getCastedInputBuffer (1);
        T* outLeft = this->getCastedOutputBuffer (0);
        T* outRight = this->getCastedOutputBuffer (1);
        if (inLeft == nullptr || inRight == nullptr || outLeft == nullptr || outRight == nullptr)
        {
            clear (outputLeft, numSamples);
            clear (outputRight, numSamples);
            return;
        }

        for (int position = 0; position < numSamples; position += this->castedBuffersSize)
        {
            const int count = std::min (this->castedBuffersSize, numSamples - position);
            SampleTypeConverter::convert (inputLeft + position, inLeft, count);
            SampleTypeConverter::convert (inputRight + position, inRight, count);
            (this->*dispatch) (selection, inLeft, inRight, outLeft, outRight, count);
            SampleTypeConverter::convert (outLeft, outputLeft + position, count);
            SampleTypeConverter::convert (outRight, outputRight + position, count);
        }
    }
};

} // namespace Vantor
