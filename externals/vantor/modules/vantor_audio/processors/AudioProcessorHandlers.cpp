// The handlers that AudioProcessor supplies for every routing: the default normal handlers, bypass,
// mute and the two temporary transitions.

#include "vantor_audio/processors/AudioProcessor.h"
#include "vantor_audio/processors/SampleBlocks.h"

#include <algorithm>

namespace Vantor
{

using SampleBlocks::add;
using SampleBlocks::clear;
using SampleBlocks::copy;

namespace
{
// The chunk length of the temporary tail: the processor hears silence in calls of at most this.
constexpr int tailChunk = 32;
} // namespace

//==============================================================================
// Default normal handlers.

void AudioProcessor::onProcessMono (float*, float*, int) {}
// The stereo defaults write nothing, so the outputs keep whatever they held before the call.
// Unlike the mono to two-channel defaults below, they do not fall back on onProcessMono.
void AudioProcessor::onProcessStereo (float*, float*, float*, float*, int) {}
void AudioProcessor::onProcessStereoToDualMono (float*, float*, float*, float*, int) {}
void AudioProcessor::onProcessMono (double*, double*, int) {}
void AudioProcessor::onProcessStereo (double*, double*, double*, double*, int) {}
void AudioProcessor::onProcessStereoToDualMono (double*, double*, double*, double*, int) {}

// Derives the two-channel result from the mono handler. The processor runs once and its output is
// duplicated, so any state it keeps advances by n samples and not by twice that.
void AudioProcessor::onProcessMonoToStereo (float* in, float* outL, float* outR, int n)
{
    onProcessMono (in, outL, n);
    // Must follow the mono call, because the source is the processed left channel and not the
    // input. Running onProcessMono a second time for the right side would advance its state twice.
    copy (outL, outR, n);
}

// Same result as the mono to stereo default. The two stay separate so that either routing can be
// given its own handler.
void AudioProcessor::onProcessMonoToDualMono (float* in, float* outL, float* outR, int n)
{
    onProcessMono (in, outL, n);
    copy (outL, outR, n);
}

// Calls the double overload of onProcessMono, so a processor that implements only the float
// version gets no processing here.
void AudioProcessor::onProcessMonoToDualMono (double* in, double* outL, double* outR, int n)
{
    onProcessMono (in, outL, n);
    copy (outL, outR, n);
}

void AudioProcessor::onProcessMonoToStereo (double* in, double* outL, double* outR, int n)
{
    onProcessMono (in, outL, n);
    copy (outL, outR, n);
}

//==============================================================================
// Mute and bypass.

void AudioProcessor::onProcessMonoMute (float*, float* out, int n)
{
    // The input is ignored and the processor does not run, so its state stands still while muted.
    // The temporary post-mute differs in exactly that respect.
    clear (out, n);
}
void AudioProcessor::onProcessMonoToDualMonoMute (float*, float* outL, float* outR, int n)
{
    clear (outL, n);
    clear (outR, n);
}
void AudioProcessor::onProcessMonoToStereoMute (float*, float* outL, float* outR, int n)
{
    clear (outL, n);
    clear (outR, n);
}
// Neither input is read, so the result is the same even when an output shares memory with an
// input.
void AudioProcessor::onProcessStereoMute (float*, float*, float* outL, float* outR, int n)
{
    clear (outL, n);
    clear (outR, n);
}
void AudioProcessor::onProcessStereoToDualMonoMute (float*, float*, float* outL, float* outR, int n)
{
    clear (outL, n);
    clear (outR, n);
}

// The double mute handlers write the same silence as the float ones; only the sample type differs.
void AudioProcessor::onProcessMonoMute (double*, double* out, int n)
{
    clear (out, n);
}
void AudioProcessor::onProcessMonoToDualMonoMute (double*, double* outL, double* outR, int n)
{
    clear (outL, n);
    clear (outR, n);
}
void AudioProcessor::onProcessMonoToStereoMute (double*, double* outL, double* outR, int n)
{
    clear (outL, n);
    clear (outR, n);
}
void AudioProcessor::onProcessStereoMute (double*, double*, double* outL, double* outR, int n)
{
    clear (outL, n);
    clear (outR, n);
}
void AudioProcessor::onProcessStereoToDualMonoMute (double*, double*, double* outL, double* outR, int n)
{
    clear (outL, n);
    clear (outR, n);
}

// The dry input goes straight to the output and the processor is not called, so nothing it holds
// advances during bypass.
void AudioProcessor::onProcessMonoBypass (float* in, float* out, int n)
{
    copy (in, out, n);
}
// Both copies read from in and not from outL, so the two outputs carry the same unprocessed
// signal.
void AudioProcessor::onProcessMonoToDualMonoBypass (float* in, float* outL, float* outR, int n)
{
    copy (in, outL, n);
    copy (in, outR, n);
}
void AudioProcessor::onProcessMonoToStereoBypass (float* in, float* outL, float* outR, int n)
{
    copy (in, outL, n);
    copy (in, outR, n);
}
void AudioProcessor::onProcessStereoBypass (float* inL, float* inR, float* outL, float* outR, int n)
{
    // Left is written before the right input is read, so outL must not share memory with inR, or
    // the right side would receive left samples. An output that shares memory with its own input
    // does not have this problem.
    copy (inL, outL, n);
    copy (inR, outR, n);
}
// The two sides stay separate: no sum or mix is made, so this gives the same result as the plain
// stereo bypass.
void AudioProcessor::onProcessStereoToDualMonoBypass (float* inL, float* inR, float* outL, float* outR, int n)
{
    copy (inL, outL, n);
    copy (inR, outR, n);
}

void AudioProcessor::onProcessMonoBypass (double* in, double* out, int n)
{
    copy (in, out, n);
}
void AudioProcessor::onProcessMonoToDualMonoBypass (double* in, double* outL, double* outR, int n)
{
    copy (in, outL, n);
    copy (in, outR, n);
}
void AudioProcessor::onProcessMonoToStereoBypass (double* in, double* outL, double* outR, int n)
{
    copy (in, outL, n);
    copy (in, outR, n);
}
// The order of the copies is the same as in the float version, so the same rule about outL and inR
// applies.
void AudioProcessor::onProcessStereoBypass (double* inL, double* inR, double* outL, double* outR, int n)
{
    copy (inL, outL, n);
    copy (inR, outR, n);
}
void AudioProcessor::onProcessStereoToDualMonoBypass (double* inL, double* inR, double* outL, double* outR, int n)
{
    copy (inL, outL, n);
    copy (inR, outR, n);
}

//==============================================================================
// Temporary post-mute: the processor runs on the real input, its output is replaced by silence.

template <typename T, typename Handler>
void AudioProcessor::runPostMute (Handler normal, T* in, T* out, int n)
{
    (this->*normal) (in, out, n);
    // Clearing comes after the handler has run. If out shares memory with in, clearing first would
    // feed the processor silence instead of the real input.
    clear (out, n);
    // Called once per block with the full length, after the output is final.
    completeTemporaryTransition (n);
}

// The three overloads differ in the number of buffers, and that count alone selects between them.
// This one serves both mono to two-channel routings, with the handler passed in making the
// difference.
template <typename T, typename Handler>
void AudioProcessor::runPostMute (Handler normal, T* in, T* outL, T* outR, int n)
{
    (this->*normal) (in, outL, outR, n);
    clear (outL, n);
    clear (outR, n);
    completeTemporaryTransition (n);
}

// Both inputs reach the handler before either output is cleared, which matters when the host
// processes in place.
template <typename T, typename Handler>
void AudioProcessor::runPostMute (Handler normal, T* inL, T* inR, T* outL, T* outR, int n)
{
    (this->*normal) (inL, inR, outL, outR, n);
    clear (outL, n);
    clear (outR, n);
    completeTemporaryTransition (n);
}

void AudioProcessor::onProcessMonoTemporaryPostMute (float* in, float* out, int n)
{
    // The cast picks the float overload of onProcessMono. Without it the name stands for several
    // functions and the Handler type could not be deduced. Only T is given explicitly, and Handler
    // follows from the cast.
    runPostMute<float> (static_cast<void (AudioProcessor::*) (float*, float*, int)> (&AudioProcessor::onProcessMono),
                        in, out, n);
}
void AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute (float* in, float* outL, float* outR, int n)
{
    // The pointer must name the normal handler of this same routing. The mono to stereo handler
    // has an identical type and would compile here unnoticed.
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

// Both the cast and the explicit template argument change to double together, since the buffers
// and the handler must agree on the sample type.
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
    // The dry copy must come first, because the loop adds on top of out. Copying afterwards would
    // wipe out the tail.
    copy (in, out, n);
    // The scratch buffer has a fixed size on the stack, so no memory is allocated during
    // processing. It starts zeroed, which is the silence that the first chunk feeds to the
    // processor.
    T scratch[tailChunk] = {};
    for (int position = 0; position < n; position += tailChunk)
    {
        // The last chunk is shortened to what is left. With n of 100 the calls cover 32, 32, 32
        // and 4 samples, starting at 0, 32, 64 and 96. The normal handler must therefore accept
        // short blocks of varying length.
        const int count = std::min (tailChunk, n - position);
        (this->*normal) (scratch, scratch, count);
        // The handler worked in place, so scratch now holds its response to silence. Adding count
        // samples at position lines the tail up with the dry signal already in out.
        add (scratch, out + position, count);
        // The chunk just processed left its output in the buffer that is also the next input.
        // Without this the processor would be fed its own tail again as if it were new signal.
        clear (scratch, tailChunk);
    }
    // Stands outside the loop, so the transition gets the block length once and not a call for
    // each chunk.
    completeTemporaryTransition (n);
}

// Used by both mono to two-channel routings. The dry input goes to both sides, and each side then
// receives its own tail.
template <typename T, typename Handler>
void AudioProcessor::runTail (Handler normal, T* in, T* outL, T* outR, int n)
{
    copy (in, outL, n);
    copy (in, outR, n);
    T scratchLeft[tailChunk] = {};
    // Used only as an output, so it is not cleared between chunks. It relies on the handler
    // writing count samples to the right side on each call.
    T scratchRight[tailChunk] = {};
    for (int position = 0; position < n; position += tailChunk)
    {
        const int count = std::min (tailChunk, n - position);
        (this->*normal) (scratchLeft, scratchLeft, scratchRight, count);
        add (scratchLeft, outL + position, count);
        add (scratchRight, outR + position, count);
        clear (scratchLeft, tailChunk);
    }
    completeTemporaryTransition (n);
}

// Each scratch buffer is both input and output of its side, so the normal stereo handler must be
// able to work in place.
template <typename T, typename Handler>
void AudioProcessor::runTail (Handler normal, T* inL, T* inR, T* outL, T* outR, int n)
{
    copy (inL, outL, n);
    copy (inR, outR, n);
    T scratchLeft[tailChunk] = {};
    T scratchRight[tailChunk] = {};
    for (int position = 0; position < n; position += tailChunk)
    {
        // Keeps every call within the 32 samples of the scratch buffers, and also keeps the writes
        // to outL and outR within n.
        const int count = std::min (tailChunk, n - position);
        (this->*normal) (scratchLeft, scratchRight, scratchLeft, scratchRight, count);
        add (scratchLeft, outL + position, count);
        add (scratchRight, outR + position, count);
        // Both sides have to return to silence here, because both are inputs of the next call. In
        // the mono-input version only the left buffer plays that role.
        clear (scratchLeft, tailChunk);
        clear (scratchRight, tailChunk);
    }
    completeTemporaryTransition (n);
}

void AudioProcessor::onProcessMonoTemporaryTail (float* in, float* out, int n)
{
    // Passes the normal handler, not the tail handler itself, so the processor continues from the
    // state it had during regular processing.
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
    // Five pointer and length parameters in the cast select the stereo form of the handler, and
    // the two input buffers select the matching runTail overload.
    runTail<float> (static_cast<void (AudioProcessor::*) (float*, float*, float*, float*, int)> (
                        &AudioProcessor::onProcessStereoToDualMono),
                    inL, inR, outL, outR, n);
}

// The double versions use the same chunk length in samples as the float ones, so their scratch
// buffers take twice the bytes: 256 for each channel instead of 128.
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
    // As in the float version, the left and right inputs pass dry to their own outputs, and only
    // the tail comes from onProcessStereoToDualMono.
    runTail<double> (static_cast<void (AudioProcessor::*) (double*, double*, double*, double*, int)> (
                         &AudioProcessor::onProcessStereoToDualMono),
                     inL, inR, outL, outR, n);
}

} // namespace Vantor
