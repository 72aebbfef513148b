// The process entries of AudioProcessor, the dispatch of a call to the handler that the published
// selection names, and the multichannel handlers.

#include "vantor_audio/processors/AudioProcessor.h"
#include "vantor_audio/processors/SampleBlocks.h"

#include <algorithm>

namespace Vantor
{

using SampleBlocks::add;
using SampleBlocks::clear;
using SampleBlocks::copy;

//==============================================================================
// Entry points.

void AudioProcessor::processMono (float* in, float* out, int n)
{
    // Blocks of zero or negative length stop here, leaving the outputs untouched, so a handler
    // reached this way can count on n being at least 1. The selection is read once and passed on
    // by value, which fixes the choice for the whole block.
    if (n > 0)
        dispatchMono (getHandlerSelection(), in, out, n);
}

// One input feeds two outputs. The path differs from processMonoToStereo only in the table it ends
// in, which lets a processor give the two routings different handlers.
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

// The buffers reach the handler exactly as the caller passed them, with no copy in between.
// Whether an output may share memory with an input therefore depends on the handler that is
// selected.
void AudioProcessor::processStereo (float* inL, float* inR, float* outL, float* outR, int n)
{
    if (n > 0)
        dispatchStereo (getHandlerSelection(), inL, inR, outL, outR, n);
}

// Takes the same buffers as processStereo but goes through its own table, so the normal handler
// here can differ from the one for plain stereo.
void AudioProcessor::processStereoToDualMono (float* inL, float* inR, float* outL, float* outR, int n)
{
    if (n > 0)
        dispatchStereoToDualMono (getHandlerSelection(), inL, inR, outL, outR, n);
}

// From here the entries repeat for double. The pointer type alone picks the overload of
// dispatchMono, whose table holds only double handlers, so samples are not converted between
// precisions on the way.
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

// Unlike the mono and stereo entries, this one passes no selection. dispatchMultichannel fetches
// it itself, because it needs the multichannel index instead of the group.
void AudioProcessor::processMultichannel (float** inputs, float** outputs, int numInputs, int numOutputs, int n)
{
    if (n > 0)
        dispatchMultichannel (inputs, outputs, numInputs, numOutputs, n);
}

// The template parameter of dispatchMultichannel is deduced as double from the pointers, so this
// call and the float one above share a single body.
void AudioProcessor::processMultichannel (double** inputs, double** outputs, int numInputs, int numOutputs, int n)
{
    if (n > 0)
        dispatchMultichannel (inputs, outputs, numInputs, numOutputs, n);
}

//==============================================================================
// Dispatch: each table is indexed by the handler group (normal, bypass, mute, post-mute, tail).

void AudioProcessor::dispatchMono (HandlerSelection selection, float* in, float* out, int n)
{
    // The declared element type picks the float overload of each handler name. The order of the
    // entries is a contract with the numbering of group: 0 is normal, 1 bypass, 2 mute, 3
    // post-mute and 4 tail. A selection with group 2, for example, calls onProcessMonoMute, which
    // clears out. The group must lie within 0 to 4.
    static constexpr void (AudioProcessor::*handlers[]) (float*, float*, int) = {
        &AudioProcessor::onProcessMono, &AudioProcessor::onProcessMonoBypass, &AudioProcessor::onProcessMonoMute,
        &AudioProcessor::onProcessMonoTemporaryPostMute, &AudioProcessor::onProcessMonoTemporaryTail
    };
    (this->*handlers[selection.group]) (in, out, n);
}

void AudioProcessor::dispatchMonoToDualMono (HandlerSelection selection, float* in, float* outL, float* outR, int n)
{
    // The table is a compile-time constant, so a call costs one lookup and one indirect call. A
    // new group would need an entry at the same position in all ten mono and stereo tables.
    static constexpr void (AudioProcessor::*handlers[]) (float*, float*, float*, int) = {
        &AudioProcessor::onProcessMonoToDualMono, &AudioProcessor::onProcessMonoToDualMonoBypass,
        &AudioProcessor::onProcessMonoToDualMonoMute, &AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute,
        &AudioProcessor::onProcessMonoToDualMonoTemporaryTail
    };
    (this->*handlers[selection.group]) (in, outL, outR, n);
}

void AudioProcessor::dispatchMonoToStereo (HandlerSelection selection, float* in, float* outL, float* outR, int n)
{
    // These entries have the same signature as those of the dual mono table, so the compiler
    // accepts a handler of the wrong routing here. Check the names by eye when editing.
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
    // Both inputs come before both outputs in every entry. All four pointers have one type, so
    // swapped arguments would still compile.
    static constexpr void (AudioProcessor::*handlers[]) (float*, float*, float*, float*, int) = {
        &AudioProcessor::onProcessStereo, &AudioProcessor::onProcessStereoBypass, &AudioProcessor::onProcessStereoMute,
        &AudioProcessor::onProcessStereoTemporaryPostMute, &AudioProcessor::onProcessStereoTemporaryTail
    };
    (this->*handlers[selection.group]) (inL, inR, outL, outR, n);
}

void AudioProcessor::dispatchStereoToDualMono (HandlerSelection selection, float* inL, float* inR, float* outL,
                                               float* outR, int n)
{
    // Group 0 leads to onProcessStereoToDualMono, and groups 3 and 4 lead to wrappers that run
    // that same normal handler and then alter what is heard.
    static constexpr void (AudioProcessor::*handlers[]) (float*, float*, float*, float*, int) = {
        &AudioProcessor::onProcessStereoToDualMono, &AudioProcessor::onProcessStereoToDualMonoBypass,
        &AudioProcessor::onProcessStereoToDualMonoMute, &AudioProcessor::onProcessStereoToDualMonoTemporaryPostMute,
        &AudioProcessor::onProcessStereoToDualMonoTemporaryTail
    };
    (this->*handlers[selection.group]) (inL, inR, outL, outR, n);
}

// The double dispatchers are separate overloads with their own tables, so a change to the order of
// the groups has to be made in these as well as in the float ones.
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
    // The double element type is what resolves the overloaded names here. The positions must match
    // those of the float table, since both are indexed by the same group value.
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
    // Group 1 copies the inputs across without running the processor, while group 3 runs it and
    // then silences the result. Exchanging two entries would compile and change only the sound.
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

// Multichannel calls are resolved in two steps. This table picks the routing, and entries 0 to 4
// then call a mono or stereo entry point, which reads the selection again and applies its group.
// Index 3 with group 4, for example, goes through onProcessMultichannelStereo and processStereo to
// onProcessStereoTemporaryTail. Entries 5 and 6, bypass and mute, act on the channels directly and
// never consult the group.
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
// Multichannel handlers.

namespace
{
// Copies channel by channel with the same index on both sides, without regard to the mono channel
// members. The processor itself is not run.
template <typename T>
void bypassChannels (T** inputs, T** outputs, int numInputs, int numOutputs, int n) noexcept
{
    // The smaller count keeps both pointer arrays within bounds. With 2 inputs and 6 outputs,
    // channels 0 and 1 are copied and outputs 2 to 5 are not written here.
    const int channels = std::min (numInputs, numOutputs);
    for (int channel = 0; channel < channels; ++channel)
        copy (inputs[channel], outputs[channel], n);
}

// Serves both as the mute handler and as the fallback of the routings when the channels they need
// are not there. A count of zero outputs makes it do nothing.
template <typename T>
void muteChannels (T** outputs, int numOutputs, int n) noexcept
{
    for (int channel = 0; channel < numOutputs; ++channel)
        clear (outputs[channel], n);
}
} // namespace

// Routes one chosen input to one chosen output through processMono, so the group of the selection
// still decides between normal, bypass, mute and the transitions.
void AudioProcessor::onProcessMultichannelMono (float** inputs, float** outputs, int numInputs, int numOutputs, int n)
{
    // Channel indexes count from zero, so with 2 inputs a monoInputChannel of 2 is already out of
    // range. The test has to come before the arrays are indexed, and failing it silences all
    // outputs instead of leaving old samples in them.
    if (monoInputChannel >= numInputs || monoOutputChannel >= numOutputs)
        return muteChannels (outputs, numOutputs, n);
    // Only the chosen output is handed on. The other outputs are not touched on this path.
    processMono (inputs[monoInputChannel], outputs[monoOutputChannel], n);
}
void AudioProcessor::onProcessMultichannelMonoToDualMono (float** inputs, float** outputs, int numInputs,
                                                          int numOutputs, int n)
{
    // The input is selectable but the outputs are fixed to channels 0 and 1, so monoOutputChannel
    // plays no part and two outputs are enough.
    if (monoInputChannel >= numInputs || numOutputs < 2)
        return muteChannels (outputs, numOutputs, n);
    processMonoToDualMono (inputs[monoInputChannel], outputs[0], outputs[1], n);
}
void AudioProcessor::onProcessMultichannelMonoToStereo (float** inputs, float** outputs, int numInputs, int numOutputs,
                                                        int n)
{
    if (monoInputChannel >= numInputs || numOutputs < 2)
        return muteChannels (outputs, numOutputs, n);
    // Calling the public entry and not onProcessMonoToStereo is what keeps bypass, mute and the
    // transitions working for multichannel calls.
    processMonoToStereo (inputs[monoInputChannel], outputs[0], outputs[1], n);
}
void AudioProcessor::onProcessMultichannelStereo (float** inputs, float** outputs, int numInputs, int numOutputs, int n)
{
    // Both sides need a full pair. With 1 input and 2 outputs the block is muted; the single input
    // is not spread over both sides.
    if (numInputs < 2 || numOutputs < 2)
        return muteChannels (outputs, numOutputs, n);
    // Always the first two channels on each side. Further inputs are ignored and further outputs
    // are not written.
    processStereo (inputs[0], inputs[1], outputs[0], outputs[1], n);
}
void AudioProcessor::onProcessMultichannelStereoToDualMono (float** inputs, float** outputs, int numInputs,
                                                            int numOutputs, int n)
{
    if (numInputs < 2 || numOutputs < 2)
        return muteChannels (outputs, numOutputs, n);
    processStereoToDualMono (inputs[0], inputs[1], outputs[0], outputs[1], n);
}
// Bypass for the whole layout, reached by index 5 of the multichannel table and separate from the
// bypass group of the mono and stereo routings.
void AudioProcessor::onProcessMultichannelBypass (float** inputs, float** outputs, int numInputs, int numOutputs, int n)
{
    bypassChannels (inputs, outputs, numInputs, numOutputs, n);
}
// The inputs and their count are unnamed because silence depends only on the outputs. Every output
// is cleared, not just the first two.
void AudioProcessor::onProcessMultichannelMute (float**, float** outputs, int, int numOutputs, int n)
{
    muteChannels (outputs, numOutputs, n);
}

// The double handlers follow the float ones test for test. A change to a channel rule must be made
// in both sets, or the two precisions will route differently.
void AudioProcessor::onProcessMultichannelMono (double** inputs, double** outputs, int numInputs, int numOutputs, int n)
{
    if (monoInputChannel >= numInputs || monoOutputChannel >= numOutputs)
        return muteChannels (outputs, numOutputs, n);
    processMono (inputs[monoInputChannel], outputs[monoOutputChannel], n);
}
void AudioProcessor::onProcessMultichannelMonoToDualMono (double** inputs, double** outputs, int numInputs,
                                                          int numOutputs, int n)
{
    // The fallback also covers a single output: with numOutputs of 1, that one channel is cleared
    // and outputs[1] is never read.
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
    // n was already tested in processMultichannel, and processStereo tests it again, which is
    // harmless on this path.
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
// Reached without any channel test, since muteChannels is bounded by numOutputs itself.
void AudioProcessor::onProcessMultichannelMute (double**, double** outputs, int, int numOutputs, int n)
{
    muteChannels (outputs, numOutputs, n);
}

} // namespace Vantor
