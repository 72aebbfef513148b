// The processing hooks of the normal mode and the mode variants of every routing.

#include "VantorLib/audio/AudioProcessor.h"

#include "VantorLib/audio/SampleBlocks.h"

#include <cstring>

namespace VantorLib
{

namespace
{
/** Samples of silence fed through a processor per call of the temporary tail. */
constexpr int tailChunk = 32;

using SampleBlocks::clear;

template <typename T>
void copy (const T* source, T* destination, int numSamples) noexcept
{
    // The count test keeps a negative numSamples from becoming a huge size_t, and equal pointers,
    // the in-place case, need no work. memmove rather than memcpy keeps partly overlapping buffers
    // valid. For 64 doubles it moves 512 bytes.
    if (numSamples > 0 && source != destination)
        std::memmove (destination, source, static_cast<std::size_t> (numSamples) * sizeof (T));
}

// Mixes into destination instead of replacing its content, so destination must already hold valid
// samples; the tail routines put the dry input there first.
template <typename T>
void add (const T* source, T* destination, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] += source[i];
}

/** Feeds silence through the processor in chunks and adds the result to the outputs, sample for sample:
    process (s1, s2, count) runs the routing's hook in place on zeroed scratch buffers. */
template <typename T, typename Process>
void addTail (T* out1, T* out2, int numSamples, Process&& process)
{
    // Fixed-size stack buffers, so addTail itself allocates nothing, whatever the block length.
    T scratch1[tailChunk];
    T scratch2[tailChunk];

    // Steps by tailChunk with a shorter last chunk: 80 samples run as 32, 32 and 16. The hook thus
    // gets several short calls per block and has to carry its state from one to the next. A count
    // of 0 or less runs nothing.
    for (int start = 0; start < numSamples; start += tailChunk)
    {
        const int count = numSamples - start < tailChunk ? numSamples - start : tailChunk;
        // Zeroed again for each chunk because process works in place: otherwise the output of one
        // chunk would be fed back as the input of the next instead of silence.
        clear (scratch1, tailChunk);
        clear (scratch2, tailChunk);
        process (scratch1, scratch2, count);
        add (scratch1, out1 + start, count);
        // A null out2 marks a mono tail, whose second scratch buffer is ignored.
        if (out2 != nullptr)
            add (scratch2, out2 + start, count);
    }
}
} // namespace

//==============================================================================
void AudioProcessor::onProcessMono (float*, float*, int) {}

// Falls back to the mono hook, run once, and duplicates its result. Calling it once per output
// instead would advance the processor's state twice for the same block. The input has been
// consumed before out2 is written, so out2 may be the input buffer.
void AudioProcessor::onProcessMonoToStereo (float* in, float* out1, float* out2, int n)
{
    onProcessMono (in, out1, n);
    copy (out1, out2, n);
}

void AudioProcessor::onProcessMonoToDualMono (float* in, float* out1, float* out2, int n)
{
    onProcessMono (in, out1, n);
    copy (out1, out2, n);
}

// Unlike the routings with one input, the two-input defaults do not fall back to onProcessMono.
// They write nothing, so the outputs keep whatever they held.
void AudioProcessor::onProcessStereo (float*, float*, float*, float*, int) {}
void AudioProcessor::onProcessStereoToDualMono (float*, float*, float*, float*, int) {}

// Does not convert to the float hook: a processor that implements only the float version leaves
// double buffers untouched.
void AudioProcessor::onProcessMono (double*, double*, int) {}

// The double pointers select the double onProcessMono, so the fallback stays in double precision
// throughout.
void AudioProcessor::onProcessMonoToDualMono (double* in, double* out1, double* out2, int n)
{
    onProcessMono (in, out1, n);
    copy (out1, out2, n);
}

void AudioProcessor::onProcessMonoToStereo (double* in, double* out1, double* out2, int n)
{
    onProcessMono (in, out1, n);
    copy (out1, out2, n);
}

void AudioProcessor::onProcessStereo (double*, double*, double*, double*, int) {}
void AudioProcessor::onProcessStereoToDualMono (double*, double*, double*, double*, int) {}

//==============================================================================
template <typename T>
void AudioProcessor::postMuteMono (T* in, T* out, int n)
{
    // The hook gets the real input, so the processor's state keeps advancing although its output
    // is discarded.
    onProcessMono (in, out, n);
    // Has to follow the hook, which writes to out. When in and out are one buffer, clearing
    // earlier would also wipe the input before the hook reads it.
    clear (out, n);
    finishTemporaryBlock (n);
}

// The one-input, two-output form of the post mute. The stereo flag only chooses which routing's
// hook runs; silence and block accounting are the same for both.
template <typename T>
void AudioProcessor::postMuteMonoToTwo (T* in, T* out1, T* out2, int n, bool stereo)
{
    if (stereo)
        onProcessMonoToStereo (in, out1, out2, n);
    else
        onProcessMonoToDualMono (in, out1, out2, n);
    // Both outputs are silenced after the hook, since either one may share its buffer with the
    // input.
    clear (out1, n);
    clear (out2, n);
    finishTemporaryBlock (n);
}

template <typename T>
void AudioProcessor::postMuteTwoToTwo (T* in1, T* in2, T* out1, T* out2, int n, bool stereo)
{
    if (stereo)
        onProcessStereo (in1, in2, out1, out2, n);
    else
        onProcessStereoToDualMono (in1, in2, out1, out2, n);
    clear (out1, n);
    clear (out2, n);
    finishTemporaryBlock (n);
}

// Passes the input through dry and adds what the processor still gives out when fed silence. An
// input sample of 0.5 and a tail sample of 0.1 give 0.6. The new input never reaches the hook, so
// only earlier signal held in its state is heard.
template <typename T>
void AudioProcessor::tailMono (T* in, T* out, int n)
{
    copy (in, out, n);
    // T is spelled out because it cannot be deduced from the nullptr argument. The hook gets s1 as
    // input and output, so it must be able to work in place.
    addTail<T> (out, nullptr, n, [this] (T* s1, T*, int count) { onProcessMono (s1, s1, count); });
    finishTemporaryBlock (n);
}

template <typename T>
void AudioProcessor::tailMonoToTwo (T* in, T* out1, T* out2, int n, bool stereo)
{
    // Both copies come before any tail is added: if in and out1 are one buffer, a tail mixed in
    // first would leak into out2 as well.
    copy (in, out2, n);
    copy (in, out1, n);
    addTail<T> (out1, out2, n,
                [this, stereo] (T* s1, T* s2, int count)
                {
                    // s1 enters as the silent input and leaves as the first output, while s2 is
                    // purely an output.
                    if (stereo)
                        onProcessMonoToStereo (s1, s1, s2, count);
                    else
                        onProcessMonoToDualMono (s1, s1, s2, count);
                });
    // Called once with the full block length, not once per chunk, after the whole tail has been
    // mixed.
    finishTemporaryBlock (n);
}

// Each output may be its own input's buffer, but out1 must not be in2: the first copy would
// overwrite the second input before it is read.
template <typename T>
void AudioProcessor::tailTwoToTwo (T* in1, T* in2, T* out1, T* out2, int n, bool stereo)
{
    copy (in1, out1, n);
    copy (in2, out2, n);
    addTail<T> (out1, out2, n,
                [this, stereo] (T* s1, T* s2, int count)
                {
                    // Both scratch buffers are silent inputs here and are replaced by the two tail
                    // outputs.
                    if (stereo)
                        onProcessStereo (s1, s2, s1, s2, count);
                    else
                        onProcessStereoToDualMono (s1, s2, s1, s2, count);
                });
    finishTemporaryBlock (n);
}

//==============================================================================
void AudioProcessor::onProcessMonoMute (float*, float* out, int n)
{
    // No hook runs, so the processor's state stands still while muted, in contrast to the
    // temporary post mute. finishTemporaryBlock is not called either.
    clear (out, n);
}

void AudioProcessor::onProcessMonoToDualMonoMute (float*, float* out1, float* out2, int n)
{
    clear (out1, n);
    clear (out2, n);
}

void AudioProcessor::onProcessMonoToStereoMute (float*, float* out1, float* out2, int n)
{
    clear (out1, n);
    clear (out2, n);
}

void AudioProcessor::onProcessStereoMute (float*, float*, float* out1, float* out2, int n)
{
    clear (out1, n);
    clear (out2, n);
}

void AudioProcessor::onProcessStereoToDualMonoMute (float*, float*, float* out1, float* out2, int n)
{
    clear (out1, n);
    clear (out2, n);
}

// The float pointers fix T of the shared routine, so the float and double variants follow the same
// steps.
void AudioProcessor::onProcessMonoTemporaryPostMute (float* in, float* out, int n)
{
    postMuteMono (in, out, n);
}

void AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute (float* in, float* out1, float* out2, int n)
{
    // false selects the dual mono hook, true the stereo one; this holds for all the two-output
    // forwarders.
    postMuteMonoToTwo (in, out1, out2, n, false);
}

void AudioProcessor::onProcessMonoToStereoTemporaryPostMute (float* in, float* out1, float* out2, int n)
{
    postMuteMonoToTwo (in, out1, out2, n, true);
}

void AudioProcessor::onProcessStereoTemporaryPostMute (float* in1, float* in2, float* out1, float* out2, int n)
{
    postMuteTwoToTwo (in1, in2, out1, out2, n, true);
}

void AudioProcessor::onProcessStereoToDualMonoTemporaryPostMute (float* in1, float* in2, float* out1, float* out2,
                                                                 int n)
{
    postMuteTwoToTwo (in1, in2, out1, out2, n, false);
}

void AudioProcessor::onProcessMonoTemporaryTail (float* in, float* out, int n)
{
    tailMono (in, out, n);
}

void AudioProcessor::onProcessMonoToDualMonoTemporaryTail (float* in, float* out1, float* out2, int n)
{
    tailMonoToTwo (in, out1, out2, n, false);
}

void AudioProcessor::onProcessMonoToStereoTemporaryTail (float* in, float* out1, float* out2, int n)
{
    tailMonoToTwo (in, out1, out2, n, true);
}

void AudioProcessor::onProcessStereoTemporaryTail (float* in1, float* in2, float* out1, float* out2, int n)
{
    tailTwoToTwo (in1, in2, out1, out2, n, true);
}

void AudioProcessor::onProcessStereoToDualMonoTemporaryTail (float* in1, float* in2, float* out1, float* out2, int n)
{
    tailTwoToTwo (in1, in2, out1, out2, n, false);
}

void AudioProcessor::onProcessMonoBypass (float* in, float* out, int n)
{
    // Bypass runs no hook and adds no tail, so the signal held in the processor is not heard. With
    // in and out the same buffer nothing is moved.
    copy (in, out, n);
}

void AudioProcessor::onProcessMonoToDualMonoBypass (float* in, float* out1, float* out2, int n)
{
    // Gives both outputs the same samples; if one of them is the input buffer, its copy is skipped
    // and the other still reads the unchanged input.
    copy (in, out2, n);
    copy (in, out1, n);
}

void AudioProcessor::onProcessMonoToStereoBypass (float* in, float* out1, float* out2, int n)
{
    copy (in, out2, n);
    copy (in, out1, n);
}

void AudioProcessor::onProcessStereoBypass (float* in1, float* in2, float* out1, float* out2, int n)
{
    copy (in1, out1, n);
    copy (in2, out2, n);
}

void AudioProcessor::onProcessStereoToDualMonoBypass (float* in1, float* in2, float* out1, float* out2, int n)
{
    // The channels stay separate: dual mono bypass does not sum or average the two inputs.
    copy (in1, out1, n);
    copy (in2, out2, n);
}

//==============================================================================
void AudioProcessor::onProcessMonoMute (double*, double* out, int n)
{
    clear (out, n);
}

void AudioProcessor::onProcessMonoToDualMonoMute (double*, double* out1, double* out2, int n)
{
    clear (out1, n);
    clear (out2, n);
}

void AudioProcessor::onProcessMonoToStereoMute (double*, double* out1, double* out2, int n)
{
    clear (out1, n);
    clear (out2, n);
}

void AudioProcessor::onProcessStereoMute (double*, double*, double* out1, double* out2, int n)
{
    clear (out1, n);
    clear (out2, n);
}

void AudioProcessor::onProcessStereoToDualMonoMute (double*, double*, double* out1, double* out2, int n)
{
    clear (out1, n);
    clear (out2, n);
}

void AudioProcessor::onProcessMonoTemporaryPostMute (double* in, double* out, int n)
{
    postMuteMono (in, out, n);
}

void AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute (double* in, double* out1, double* out2, int n)
{
    postMuteMonoToTwo (in, out1, out2, n, false);
}

void AudioProcessor::onProcessMonoToStereoTemporaryPostMute (double* in, double* out1, double* out2, int n)
{
    postMuteMonoToTwo (in, out1, out2, n, true);
}

void AudioProcessor::onProcessStereoTemporaryPostMute (double* in1, double* in2, double* out1, double* out2, int n)
{
    postMuteTwoToTwo (in1, in2, out1, out2, n, true);
}

void AudioProcessor::onProcessStereoToDualMonoTemporaryPostMute (double* in1, double* in2, double* out1, double* out2,
                                                                 int n)
{
    postMuteTwoToTwo (in1, in2, out1, out2, n, false);
}

void AudioProcessor::onProcessMonoTemporaryTail (double* in, double* out, int n)
{
    // The tail is computed and mixed in double, using the double hook on double scratch buffers.
    tailMono (in, out, n);
}

void AudioProcessor::onProcessMonoToDualMonoTemporaryTail (double* in, double* out1, double* out2, int n)
{
    tailMonoToTwo (in, out1, out2, n, false);
}

void AudioProcessor::onProcessMonoToStereoTemporaryTail (double* in, double* out1, double* out2, int n)
{
    tailMonoToTwo (in, out1, out2, n, true);
}

void AudioProcessor::onProcessStereoTemporaryTail (double* in1, double* in2, double* out1, double* out2, int n)
{
    tailTwoToTwo (in1, in2, out1, out2, n, true);
}

void AudioProcessor::onProcessStereoToDualMonoTemporaryTail (double* in1, double* in2, double* out1, double* out2,
                                                             int n)
{
    tailTwoToTwo (in1, in2, out1, out2, n, false);
}

void AudioProcessor::onProcessMonoBypass (double* in, double* out, int n)
{
    copy (in, out, n);
}

void AudioProcessor::onProcessMonoToDualMonoBypass (double* in, double* out1, double* out2, int n)
{
    copy (in, out2, n);
    copy (in, out1, n);
}

void AudioProcessor::onProcessMonoToStereoBypass (double* in, double* out1, double* out2, int n)
{
    copy (in, out2, n);
    copy (in, out1, n);
}

void AudioProcessor::onProcessStereoBypass (double* in1, double* in2, double* out1, double* out2, int n)
{
    copy (in1, out1, n);
    copy (in2, out2, n);
}

void AudioProcessor::onProcessStereoToDualMonoBypass (double* in1, double* in2, double* out1, double* out2, int n)
{
    // As in the stereo tail, in1 is copied before in2 is read, so out1 must not be the buffer of
    // in2.
    copy (in1, out1, n);
    copy (in2, out2, n);
}

} // namespace VantorLib
