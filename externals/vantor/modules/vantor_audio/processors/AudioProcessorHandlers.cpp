// The process entries and the handlers that AudioProcessor supplies for every routing: the
// dispatch through the published handler selection, the default normal handlers, bypass, mute,
// the two temporary transitions and the multichannel handlers.

#include "vantor_audio/processors/AudioProcessor.h"

#include <algorithm>
#include <cstring>

namespace Vantor
{

namespace
{
template <typename T>
void copySamples (const T* source, T* destination, int numSamples) noexcept
{
    if (source != destination)
        std::memmove (destination, source, static_cast<std::size_t> (numSamples) * sizeof (T));
}

template <typename T>
void clearSamples (T* destination, int numSamples) noexcept
{
    std::memset (destination, 0, static_cast<std::size_t> (numSamples) * sizeof (T));
}

template <typename T>
void addSamples (const T* source, T* destination, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] += source[i];
}

// The chunk length of the temporary tail: the processor hears silence in calls of at most this.
constexpr int tailChunk = 32;
} // namespace

//==============================================================================
// Entry points.

void AudioProcessor::processMono (float* in, float* out, int n)
{
    if (n > 0)
        dispatchMono (getHandlerSelection(), in, out, n);
}

void AudioProcessor::processMonoToDualMono (float* in, float* outL, float* outR, int n)
{
    if (n > 0)
        dispatchMonoToDualMono (getHandlerSelection(), in, outL, outR, n);
}

void AudioProcessor::processMonoToStereo (float* in, float* outL, float* outR, int n)
{
    if (n > 0)
        dispatchMonoToStereo (getHandlerSelection(), in, outL, outR, n);
}

void AudioProcessor::processStereo (float* inL, float* inR, float* outL, float* outR, int n)
{
    if (n > 0)
        dispatchStereo (getHandlerSelection(), inL, inR, outL, outR, n);
}

void AudioProcessor::processStereoToDualMono (float* inL, float* inR, float* outL, float* outR, int n)
{
    if (n > 0)
        dispatchStereoToDualMono (getHandlerSelection(), inL, inR, outL, outR, n);
}

void AudioProcessor::processMono (double* in, double* out, int n)
{
    if (n > 0)
        dispatchMono (getHandlerSelection(), in, out, n);
}

void AudioProcessor::processMonoToDualMono (double* in, double* outL, double* outR, int n)
{
    if (n > 0)
        dispatchMonoToDualMono (getHandlerSelection(), in, outL, outR, n);
}

void AudioProcessor::processMonoToStereo (double* in, double* outL, double* outR, int n)
{
    if (n > 0)
        dispatchMonoToStereo (getHandlerSelection(), in, outL, outR, n);
}

void AudioProcessor::processStereo (double* inL, double* inR, double* outL, double* outR, int n)
{
    if (n > 0)
        dispatchStereo (getHandlerSelection(), inL, inR, outL, outR, n);
}

void AudioProcessor::processStereoToDualMono (double* inL, double* inR, double* outL, double* outR, int n)
{
    if (n > 0)
        dispatchStereoToDualMono (getHandlerSelection(), inL, inR, outL, outR, n);
}

void AudioProcessor::processMultichannel (float** inputs, float** outputs, int numInputs, int numOutputs, int n)
{
    if (n > 0)
        dispatchMultichannel (inputs, outputs, numInputs, numOutputs, n);
}

void AudioProcessor::processMultichannel (double** inputs, double** outputs, int numInputs, int numOutputs, int n)
{
    if (n > 0)
        dispatchMultichannel (inputs, outputs, numInputs, numOutputs, n);
}

//==============================================================================
// Dispatch: each table is indexed by the handler group (normal, bypass, mute, post-mute, tail).

void AudioProcessor::dispatchMono (HandlerSelection selection, float* in, float* out, int n)
{
    static constexpr void (AudioProcessor::*handlers[]) (float*, float*, int) = {
        &AudioProcessor::onProcessMono, &AudioProcessor::onProcessMonoBypass, &AudioProcessor::onProcessMonoMute,
        &AudioProcessor::onProcessMonoTemporaryPostMute, &AudioProcessor::onProcessMonoTemporaryTail
    };
    (this->*handlers[selection.group]) (in, out, n);
}

void AudioProcessor::dispatchMonoToDualMono (HandlerSelection selection, float* in, float* outL, float* outR, int n)
{
    static constexpr void (AudioProcessor::*handlers[]) (float*, float*, float*, int) = {
        &AudioProcessor::onProcessMonoToDualMono, &AudioProcessor::onProcessMonoToDualMonoBypass,
        &AudioProcessor::onProcessMonoToDualMonoMute, &AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute,
        &AudioProcessor::onProcessMonoToDualMonoTemporaryTail
    };
    (this->*handlers[selection.group]) (in, outL, outR, n);
}

void AudioProcessor::dispatchMonoToStereo (HandlerSelection selection, float* in, float* outL, float* outR, int n)
{
    static constexpr void (AudioProcessor::*handlers[]) (float*, float*, float*, int) = {
        &AudioProcessor::onProcessMonoToStereo, &AudioProcessor::onProcessMonoToStereoBypass,
        &AudioProcessor::onProcessMonoToStereoMute, &AudioProcessor::onProcessMonoToStereoTemporaryPostMute,
        &AudioProcessor::onProcessMonoToStereoTemporaryTail
    };
    (this->*handlers[selection.group]) (in, outL, outR, n);
}

void AudioProcessor::dispatchStereo (HandlerSelection selection, float* inL, float* inR, float* outL, float* outR,
                                     int n)
{
    static constexpr void (AudioProcessor::*handlers[]) (float*, float*, float*, float*, int) = {
        &AudioProcessor::onProcessStereo, &AudioProcessor::onProcessStereoBypass, &AudioProcessor::onProcessStereoMute,
        &AudioProcessor::onProcessStereoTemporaryPostMute, &AudioProcessor::onProcessStereoTemporaryTail
    };
    (this->*handlers[selection.group]) (inL, inR, outL, outR, n);
}

void AudioProcessor::dispatchStereoToDualMono (HandlerSelection selection, float* inL, float* inR, float* outL,
                                               float* outR, int n)
{
    static constexpr void (AudioProcessor::*handlers[]) (float*, float*, float*, float*, int) = {
        &AudioProcessor::onProcessStereoToDualMono, &AudioProcessor::onProcessStereoToDualMonoBypass,
        &AudioProcessor::onProcessStereoToDualMonoMute, &AudioProcessor::onProcessStereoToDualMonoTemporaryPostMute,
        &AudioProcessor::onProcessStereoToDualMonoTemporaryTail
    };
    (this->*handlers[selection.group]) (inL, inR, outL, outR, n);
}

void AudioProcessor::dispatchMono (HandlerSelection selection, double* in, double* out, int n)
{
    static constexpr void (AudioProcessor::*handlers[]) (double*, double*, int) = {
        &AudioProcessor::onProcessMono, &AudioProcessor::onProcessMonoBypass, &AudioProcessor::onProcessMonoMute,
        &AudioProcessor::onProcessMonoTemporaryPostMute, &AudioProcessor::onProcessMonoTemporaryTail
    };
    (this->*handlers[selection.group]) (in, out, n);
}

void AudioProcessor::dispatchMonoToDualMono (HandlerSelection selection, double* in, double* outL, double* outR, int n)
{
    static constexpr void (AudioProcessor::*handlers[]) (double*, double*, double*, int) = {
        &AudioProcessor::onProcessMonoToDualMono, &AudioProcessor::onProcessMonoToDualMonoBypass,
        &AudioProcessor::onProcessMonoToDualMonoMute, &AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute,
        &AudioProcessor::onProcessMonoToDualMonoTemporaryTail
    };
    (this->*handlers[selection.group]) (in, outL, outR, n);
}

void AudioProcessor::dispatchMonoToStereo (HandlerSelection selection, double* in, double* outL, double* outR, int n)
{
    static constexpr void (AudioProcessor::*handlers[]) (double*, double*, double*, int) = {
        &AudioProcessor::onProcessMonoToStereo, &AudioProcessor::onProcessMonoToStereoBypass,
        &AudioProcessor::onProcessMonoToStereoMute, &AudioProcessor::onProcessMonoToStereoTemporaryPostMute,
        &AudioProcessor::onProcessMonoToStereoTemporaryTail
    };
    (this->*handlers[selection.group]) (in, outL, outR, n);
}

void AudioProcessor::dispatchStereo (HandlerSelection selection, double* inL, double* inR, double* outL, double* outR,
                                     int n)
{
    static constexpr void (AudioProcessor::*handlers[]) (double*, double*, double*, double*, int) = {
        &AudioProcessor::onProcessStereo, &AudioProcessor::onProcessStereoBypass, &AudioProcessor::onProcessStereoMute,
        &AudioProcessor::onProcessStereoTemporaryPostMute, &AudioProcessor::onProcessStereoTemporaryTail
    };
    (this->*handlers[selection.group]) (inL, inR, outL, outR, n);
}

void AudioProcessor::dispatchStereoToDualMono (HandlerSelection selection, double* inL, double* inR, double* outL,
                                               double* outR, int n)
{
    static constexpr void (AudioProcessor::*handlers[]) (double*, double*, double*, double*, int) = {
        &AudioProcessor::onProcessStereoToDualMono, &AudioProcessor::onProcessStereoToDualMonoBypass,
        &AudioProcessor::onProcessStereoToDualMonoMute, &AudioProcessor::onProcessStereoToDualMonoTemporaryPostMute,
        &AudioProcessor::onProcessStereoToDualMonoTemporaryTail
    };
    (this->*handlers[selection.group]) (inL, inR, outL, outR, n);
}

template <typename T>
void AudioProcessor::dispatchMultichannel (T** inputs, T** outputs, int numInputs, int numOutputs, int n)
{
    // Indexed by the multichannel handler: the five routings, bypass, mute.
    static constexpr void (AudioProcessor::*handlers[]) (
        T**, T**, int, int, int) = { &AudioProcessor::onProcessMultichannelMono,
                                     &AudioProcessor::onProcessMultichannelMonoToDualMono,
                                     &AudioProcessor::onProcessMultichannelMonoToStereo,
                                     &AudioProcessor::onProcessMultichannelStereo,
                                     &AudioProcessor::onProcessMultichannelStereoToDualMono,
                                     &AudioProcessor::onProcessMultichannelBypass,
                                     &AudioProcessor::onProcessMultichannelMute };
    (this->*handlers[getHandlerSelection().multichannel]) (inputs, outputs, numInputs, numOutputs, n);
}

//==============================================================================
// Default normal handlers.

void AudioProcessor::onProcessMono (float*, float*, int) {}
void AudioProcessor::onProcessStereo (float*, float*, float*, float*, int) {}
void AudioProcessor::onProcessStereoToDualMono (float*, float*, float*, float*, int) {}
void AudioProcessor::onProcessMono (double*, double*, int) {}
void AudioProcessor::onProcessStereo (double*, double*, double*, double*, int) {}
void AudioProcessor::onProcessStereoToDualMono (double*, double*, double*, double*, int) {}

void AudioProcessor::onProcessMonoToStereo (float* in, float* outL, float* outR, int n)
{
    onProcessMono (in, outL, n);
    copySamples (outL, outR, n);
}

void AudioProcessor::onProcessMonoToDualMono (float* in, float* outL, float* outR, int n)
{
    onProcessMono (in, outL, n);
    copySamples (outL, outR, n);
}

void AudioProcessor::onProcessMonoToDualMono (double* in, double* outL, double* outR, int n)
{
    onProcessMono (in, outL, n);
    copySamples (outL, outR, n);
}

void AudioProcessor::onProcessMonoToStereo (double* in, double* outL, double* outR, int n)
{
    onProcessMono (in, outL, n);
    copySamples (outL, outR, n);
}

//==============================================================================
// Mute and bypass.

void AudioProcessor::onProcessMonoMute (float*, float* out, int n)
{
    clearSamples (out, n);
}
void AudioProcessor::onProcessMonoToDualMonoMute (float*, float* outL, float* outR, int n)
{
    clearSamples (outL, n);
    clearSamples (outR, n);
}
void AudioProcessor::onProcessMonoToStereoMute (float*, float* outL, float* outR, int n)
{
    clearSamples (outL, n);
    clearSamples (outR, n);
}
void AudioProcessor::onProcessStereoMute (float*, float*, float* outL, float* outR, int n)
{
    clearSamples (outL, n);
    clearSamples (outR, n);
}
void AudioProcessor::onProcessStereoToDualMonoMute (float*, float*, float* outL, float* outR, int n)
{
    clearSamples (outL, n);
    clearSamples (outR, n);
}

void AudioProcessor::onProcessMonoMute (double*, double* out, int n)
{
    clearSamples (out, n);
}
void AudioProcessor::onProcessMonoToDualMonoMute (double*, double* outL, double* outR, int n)
{
    clearSamples (outL, n);
    clearSamples (outR, n);
}
void AudioProcessor::onProcessMonoToStereoMute (double*, double* outL, double* outR, int n)
{
    clearSamples (outL, n);
    clearSamples (outR, n);
}
void AudioProcessor::onProcessStereoMute (double*, double*, double* outL, double* outR, int n)
{
    clearSamples (outL, n);
    clearSamples (outR, n);
}
void AudioProcessor::onProcessStereoToDualMonoMute (double*, double*, double* outL, double* outR, int n)
{
    clearSamples (outL, n);
    clearSamples (outR, n);
}

void AudioProcessor::onProcessMonoBypass (float* in, float* out, int n)
{
    copySamples (in, out, n);
}
void AudioProcessor::onProcessMonoToDualMonoBypass (float* in, float* outL, float* outR, int n)
{
    copySamples (in, outL, n);
    copySamples (in, outR, n);
}
void AudioProcessor::onProcessMonoToStereoBypass (float* in, float* outL, float* outR, int n)
{
    copySamples (in, outL, n);
    copySamples (in, outR, n);
}
void AudioProcessor::onProcessStereoBypass (float* inL, float* inR, float* outL, float* outR, int n)
{
    copySamples (inL, outL, n);
    copySamples (inR, outR, n);
}
void AudioProcessor::onProcessStereoToDualMonoBypass (float* inL, float* inR, float* outL, float* outR, int n)
{
    copySamples (inL, outL, n);
    copySamples (inR, outR, n);
}

void AudioProcessor::onProcessMonoBypass (double* in, double* out, int n)
{
    copySamples (in, out, n);
}
void AudioProcessor::onProcessMonoToDualMonoBypass (double* in, double* outL, double* outR, int n)
{
    copySamples (in, outL, n);
    copySamples (in, outR, n);
}
void AudioProcessor::onProcessMonoToStereoBypass (double* in, double* outL, double* outR, int n)
{
    copySamples (in, outL, n);
    copySamples (in, outR, n);
}
void AudioProcessor::onProcessStereoBypass (double* inL, double* inR, double* outL, double* outR, int n)
{
    copySamples (inL, outL, n);
    copySamples (inR, outR, n);
}
void AudioProcessor::onProcessStereoToDualMonoBypass (double* inL, double* inR, double* outL, double* outR, int n)
{
    copySamples (inL, outL, n);
    copySamples (inR, outR, n);
}

//==============================================================================
// Temporary post-mute: the processor runs on the real input, its output is replaced by silence.

template <typename T, typename Handler>
void AudioProcessor::runPostMute (Handler normal, T* in, T* out, int n)
{
    (this->*normal) (in, out, n);
    clearSamples (out, n);
    completeTemporaryTransition (n);
}

template <typename T, typename Handler>
void AudioProcessor::runPostMute (Handler normal, T* in, T* outL, T* outR, int n)
{
    (this->*normal) (in, outL, outR, n);
    clearSamples (outL, n);
    clearSamples (outR, n);
    completeTemporaryTransition (n);
}

template <typename T, typename Handler>
void AudioProcessor::runPostMute (Handler normal, T* inL, T* inR, T* outL, T* outR, int n)
{
    (this->*normal) (inL, inR, outL, outR, n);
    clearSamples (outL, n);
    clearSamples (outR, n);
    completeTemporaryTransition (n);
}

void AudioProcessor::onProcessMonoTemporaryPostMute (float* in, float* out, int n)
{
    runPostMute<float> (static_cast<void (AudioProcessor::*) (float*, float*, int)> (&AudioProcessor::onProcessMono),
                        in, out, n);
}
void AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute (float* in, float* outL, float* outR, int n)
{
    runPostMute<float> (
        static_cast<void (AudioProcessor::*) (float*, float*, float*, int)> (&AudioProcessor::onProcessMonoToDualMono),
        in, outL, outR, n);
}
void AudioProcessor::onProcessMonoToStereoTemporaryPostMute (float* in, float* outL, float* outR, int n)
{
    runPostMute<float> (
        static_cast<void (AudioProcessor::*) (float*, float*, float*, int)> (&AudioProcessor::onProcessMonoToStereo),
        in, outL, outR, n);
}
void AudioProcessor::onProcessStereoTemporaryPostMute (float* inL, float* inR, float* outL, float* outR, int n)
{
    runPostMute<float> (
        static_cast<void (AudioProcessor::*) (float*, float*, float*, float*, int)> (&AudioProcessor::onProcessStereo),
        inL, inR, outL, outR, n);
}
void AudioProcessor::onProcessStereoToDualMonoTemporaryPostMute (float* inL, float* inR, float* outL, float* outR,
                                                                 int n)
{
    runPostMute<float> (static_cast<void (AudioProcessor::*) (float*, float*, float*, float*, int)> (
                            &AudioProcessor::onProcessStereoToDualMono),
                        inL, inR, outL, outR, n);
}

void AudioProcessor::onProcessMonoTemporaryPostMute (double* in, double* out, int n)
{
    runPostMute<double> (static_cast<void (AudioProcessor::*) (double*, double*, int)> (&AudioProcessor::onProcessMono),
                         in, out, n);
}
void AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute (double* in, double* outL, double* outR, int n)
{
    runPostMute<double> (static_cast<void (AudioProcessor::*) (double*, double*, double*, int)> (
                             &AudioProcessor::onProcessMonoToDualMono),
                         in, outL, outR, n);
}
void AudioProcessor::onProcessMonoToStereoTemporaryPostMute (double* in, double* outL, double* outR, int n)
{
    runPostMute<double> (
        static_cast<void (AudioProcessor::*) (double*, double*, double*, int)> (&AudioProcessor::onProcessMonoToStereo),
        in, outL, outR, n);
}
void AudioProcessor::onProcessStereoTemporaryPostMute (double* inL, double* inR, double* outL, double* outR, int n)
{
    runPostMute<double> (static_cast<void (AudioProcessor::*) (double*, double*, double*, double*, int)> (
                             &AudioProcessor::onProcessStereo),
                         inL, inR, outL, outR, n);
}
void AudioProcessor::onProcessStereoToDualMonoTemporaryPostMute (double* inL, double* inR, double* outL, double* outR,
                                                                 int n)
{
    runPostMute<double> (static_cast<void (AudioProcessor::*) (double*, double*, double*, double*, int)> (
                             &AudioProcessor::onProcessStereoToDualMono),
                         inL, inR, outL, outR, n);
}

//==============================================================================
// Temporary tail: the dry input passes unchanged, and the processor's response to silence, computed
// in chunks of at most 32 samples on zeroed scratch buffers, is added over it.

template <typename T, typename Handler>
void AudioProcessor::runTail (Handler normal, T* in, T* out, int n)
{
    copySamples (in, out, n);
    T scratch[tailChunk] = {};
    for (int position = 0; position < n; position += tailChunk)
    {
        const int count = std::min (tailChunk, n - position);
        (this->*normal) (scratch, scratch, count);
        addSamples (scratch, out + position, count);
        clearSamples (scratch, tailChunk);
    }
    completeTemporaryTransition (n);
}

template <typename T, typename Handler>
void AudioProcessor::runTail (Handler normal, T* in, T* outL, T* outR, int n)
{
    copySamples (in, outL, n);
    copySamples (in, outR, n);
    T scratchLeft[tailChunk] = {};
    T scratchRight[tailChunk] = {};
    for (int position = 0; position < n; position += tailChunk)
    {
        const int count = std::min (tailChunk, n - position);
        (this->*normal) (scratchLeft, scratchLeft, scratchRight, count);
        addSamples (scratchLeft, outL + position, count);
        addSamples (scratchRight, outR + position, count);
        clearSamples (scratchLeft, tailChunk);
    }
    completeTemporaryTransition (n);
}

template <typename T, typename Handler>
void AudioProcessor::runTail (Handler normal, T* inL, T* inR, T* outL, T* outR, int n)
{
    copySamples (inL, outL, n);
    copySamples (inR, outR, n);
    T scratchLeft[tailChunk] = {};
    T scratchRight[tailChunk] = {};
    for (int position = 0; position < n; position += tailChunk)
    {
        const int count = std::min (tailChunk, n - position);
        (this->*normal) (scratchLeft, scratchRight, scratchLeft, scratchRight, count);
        addSamples (scratchLeft, outL + position, count);
        addSamples (scratchRight, outR + position, count);
        clearSamples (scratchLeft, tailChunk);
        clearSamples (scratchRight, tailChunk);
    }
    completeTemporaryTransition (n);
}

void AudioProcessor::onProcessMonoTemporaryTail (float* in, float* out, int n)
{
    runTail<float> (static_cast<void (AudioProcessor::*) (float*, float*, int)> (&AudioProcessor::onProcessMono), in,
                    out, n);
}
void AudioProcessor::onProcessMonoToDualMonoTemporaryTail (float* in, float* outL, float* outR, int n)
{
    runTail<float> (
        static_cast<void (AudioProcessor::*) (float*, float*, float*, int)> (&AudioProcessor::onProcessMonoToDualMono),
        in, outL, outR, n);
}
void AudioProcessor::onProcessMonoToStereoTemporaryTail (float* in, float* outL, float* outR, int n)
{
    runTail<float> (
        static_cast<void (AudioProcessor::*) (float*, float*, float*, int)> (&AudioProcessor::onProcessMonoToStereo),
        in, outL, outR, n);
}
void AudioProcessor::onProcessStereoTemporaryTail (float* inL, float* inR, float* outL, float* outR, int n)
{
    runTail<float> (
        static_cast<void (AudioProcessor::*) (float*, float*, float*, float*, int)> (&AudioProcessor::onProcessStereo),
        inL, inR, outL, outR, n);
}
void AudioProcessor::onProcessStereoToDualMonoTemporaryTail (float* inL, float* inR, float* outL, float* outR, int n)
{
    runTail<float> (static_cast<void (AudioProcessor::*) (float*, float*, float*, float*, int)> (
                        &AudioProcessor::onProcessStereoToDualMono),
                    inL, inR, outL, outR, n);
}

void AudioProcessor::onProcessMonoTemporaryTail (double* in, double* out, int n)
{
    runTail<double> (static_cast<void (AudioProcessor::*) (double*, double*, int)> (&AudioProcessor::onProcessMono), in,
                     out, n);
}
void AudioProcessor::onProcessMonoToDualMonoTemporaryTail (double* in, double* outL, double* outR, int n)
{
    runTail<double> (static_cast<void (AudioProcessor::*) (double*, double*, double*, int)> (
                         &AudioProcessor::onProcessMonoToDualMono),
                     in, outL, outR, n);
}
void AudioProcessor::onProcessMonoToStereoTemporaryTail (double* in, double* outL, double* outR, int n)
{
    runTail<double> (
        static_cast<void (AudioProcessor::*) (double*, double*, double*, int)> (&AudioProcessor::onProcessMonoToStereo),
        in, outL, outR, n);
}
void AudioProcessor::onProcessStereoTemporaryTail (double* inL, double* inR, double* outL, double* outR, int n)
{
    runTail<double> (static_cast<void (AudioProcessor::*) (double*, double*, double*, double*, int)> (
                         &AudioProcessor::onProcessStereo),
                     inL, inR, outL, outR, n);
}
void AudioProcessor::onProcessStereoToDualMonoTemporaryTail (double* inL, double* inR, double* outL, double* outR,
                                                             int n)
{
    runTail<double> (static_cast<void (AudioProcessor::*) (double*, double*, double*, double*, int)> (
                         &AudioProcessor::onProcessStereoToDualMono),
                     inL, inR, outL, outR, n);
}

//==============================================================================
// Multichannel handlers.

namespace
{
template <typename T>
void bypassChannels (T** inputs, T** outputs, int numInputs, int numOutputs, int n) noexcept
{
    const int channels = std::min (numInputs, numOutputs);
    for (int channel = 0; channel < channels; ++channel)
        copySamples (inputs[channel], outputs[channel], n);
}

template <typename T>
void muteChannels (T** outputs, int numOutputs, int n) noexcept
{
    for (int channel = 0; channel < numOutputs; ++channel)
        clearSamples (outputs[channel], n);
}
} // namespace

void AudioProcessor::onProcessMultichannelMono (float** inputs, float** outputs, int numInputs, int numOutputs, int n)
{
    if (monoInputChannel >= numInputs || monoOutputChannel >= numOutputs)
        return muteChannels (outputs, numOutputs, n);
    processMono (inputs[monoInputChannel], outputs[monoOutputChannel], n);
}
void AudioProcessor::onProcessMultichannelMonoToDualMono (float** inputs, float** outputs, int numInputs,
                                                          int numOutputs, int n)
{
    if (monoInputChannel >= numInputs || numOutputs < 2)
        return muteChannels (outputs, numOutputs, n);
    processMonoToDualMono (inputs[monoInputChannel], outputs[0], outputs[1], n);
}
void AudioProcessor::onProcessMultichannelMonoToStereo (float** inputs, float** outputs, int numInputs, int numOutputs,
                                                        int n)
{
    if (monoInputChannel >= numInputs || numOutputs < 2)
        return muteChannels (outputs, numOutputs, n);
    processMonoToStereo (inputs[monoInputChannel], outputs[0], outputs[1], n);
}
void AudioProcessor::onProcessMultichannelStereo (float** inputs, float** outputs, int numInputs, int numOutputs, int n)
{
    if (numInputs < 2 || numOutputs < 2)
        return muteChannels (outputs, numOutputs, n);
    processStereo (inputs[0], inputs[1], outputs[0], outputs[1], n);
}
void AudioProcessor::onProcessMultichannelStereoToDualMono (float** inputs, float** outputs, int numInputs,
                                                            int numOutputs, int n)
{
    if (numInputs < 2 || numOutputs < 2)
        return muteChannels (outputs, numOutputs, n);
    processStereoToDualMono (inputs[0], inputs[1], outputs[0], outputs[1], n);
}
void AudioProcessor::onProcessMultichannelBypass (float** inputs, float** outputs, int numInputs, int numOutputs, int n)
{
    bypassChannels (inputs, outputs, numInputs, numOutputs, n);
}
void AudioProcessor::onProcessMultichannelMute (float**, float** outputs, int, int numOutputs, int n)
{
    muteChannels (outputs, numOutputs, n);
}

void AudioProcessor::onProcessMultichannelMono (double** inputs, double** outputs, int numInputs, int numOutputs, int n)
{
    if (monoInputChannel >= numInputs || monoOutputChannel >= numOutputs)
        return muteChannels (outputs, numOutputs, n);
    processMono (inputs[monoInputChannel], outputs[monoOutputChannel], n);
}
void AudioProcessor::onProcessMultichannelMonoToDualMono (double** inputs, double** outputs, int numInputs,
                                                          int numOutputs, int n)
{
    if (monoInputChannel >= numInputs || numOutputs < 2)
        return muteChannels (outputs, numOutputs, n);
    processMonoToDualMono (inputs[monoInputChannel], outputs[0], outputs[1], n);
}
void AudioProcessor::onProcessMultichannelMonoToStereo (double** inputs, double** outputs, int numInputs,
                                                        int numOutputs, int n)
{
    if (monoInputChannel >= numInputs || numOutputs < 2)
        return muteChannels (outputs, numOutputs, n);
    processMonoToStereo (inputs[monoInputChannel], outputs[0], outputs[1], n);
}
void AudioProcessor::onProcessMultichannelStereo (double** inputs, double** outputs, int numInputs, int numOutputs,
                                                  int n)
{
    if (numInputs < 2 || numOutputs < 2)
        return muteChannels (outputs, numOutputs, n);
    processStereo (inputs[0], inputs[1], outputs[0], outputs[1], n);
}
void AudioProcessor::onProcessMultichannelStereoToDualMono (double** inputs, double** outputs, int numInputs,
                                                            int numOutputs, int n)
{
    if (numInputs < 2 || numOutputs < 2)
        return muteChannels (outputs, numOutputs, n);
    processStereoToDualMono (inputs[0], inputs[1], outputs[0], outputs[1], n);
}
void AudioProcessor::onProcessMultichannelBypass (double** inputs, double** outputs, int numInputs, int numOutputs,
                                                  int n)
{
    bypassChannels (inputs, outputs, numInputs, numOutputs, n);
}
void AudioProcessor::onProcessMultichannelMute (double**, double** outputs, int, int numOutputs, int n)
{
    muteChannels (outputs, numOutputs, n);
}

} // namespace Vantor
