/*
 * Sends each block of samples to a hook chosen by processing mode and channel routing. The setters
 * store their value in atomics and re-point two pointers to constant tables: one to the
 * per-routing handlers for float and double, one to the entry for channel arrays. A multichannel
 * entry for a routing checks the channel counts, picks its channels and goes through the virtual
 * process methods, which run the handler of the current table. A stored mode changes nothing in
 * processing until refreshProcessingMode turns it into tables. Temporary modes are counted in
 * samples by finishTemporaryBlock, which changes the own mode with the same order of hooks as
 * setProcessingMode.
 */
#include "VantorLib/audio/AudioProcessor.h"

#include "VantorLib/audio/SampleBlocks.h"
#include "VantorLib/audio/SampleCount.h"

#include <cmath>
#include <cstring>

namespace VantorLib
{

namespace
{
// Relaxed order gives whole values but no order between different atomics. The table pointers can
// do with it because the tables are constants initialised before any code runs.
constexpr auto relaxed = std::memory_order_relaxed;

using SampleBlocks::clear;
} // namespace

//==============================================================================
constinit const AudioProcessor::ModeHandlers AudioProcessor::normalHandlers = {
    { &AudioProcessor::onProcessMono, &AudioProcessor::onProcessMonoToDualMono, &AudioProcessor::onProcessMonoToStereo,
      &AudioProcessor::onProcessStereo, &AudioProcessor::onProcessStereoToDualMono },
    { &AudioProcessor::onProcessMono, &AudioProcessor::onProcessMonoToDualMono, &AudioProcessor::onProcessMonoToStereo,
      &AudioProcessor::onProcessStereo, &AudioProcessor::onProcessStereoToDualMono }
};

// Entries must follow the member order of RoutingHandlers, float set first, then double. The
// field's type picks the overload, but swapping two entries of equal signature, such as the two
// mono-to-two ones, would compile and misroute. The hooks are virtual, so a call through the table
// reaches a subclass override.
constinit const AudioProcessor::ModeHandlers AudioProcessor::bypassHandlers = {
    { &AudioProcessor::onProcessMonoBypass, &AudioProcessor::onProcessMonoToDualMonoBypass,
      &AudioProcessor::onProcessMonoToStereoBypass, &AudioProcessor::onProcessStereoBypass,
      &AudioProcessor::onProcessStereoToDualMonoBypass },
    { &AudioProcessor::onProcessMonoBypass, &AudioProcessor::onProcessMonoToDualMonoBypass,
      &AudioProcessor::onProcessMonoToStereoBypass, &AudioProcessor::onProcessStereoBypass,
      &AudioProcessor::onProcessStereoToDualMonoBypass }
};

constinit const AudioProcessor::ModeHandlers AudioProcessor::muteHandlers = {
    { &AudioProcessor::onProcessMonoMute, &AudioProcessor::onProcessMonoToDualMonoMute,
      &AudioProcessor::onProcessMonoToStereoMute, &AudioProcessor::onProcessStereoMute,
      &AudioProcessor::onProcessStereoToDualMonoMute },
    { &AudioProcessor::onProcessMonoMute, &AudioProcessor::onProcessMonoToDualMonoMute,
      &AudioProcessor::onProcessMonoToStereoMute, &AudioProcessor::onProcessStereoMute,
      &AudioProcessor::onProcessStereoToDualMonoMute }
};

constinit const AudioProcessor::ModeHandlers AudioProcessor::postMuteHandlers = {
    { &AudioProcessor::onProcessMonoTemporaryPostMute, &AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute,
      &AudioProcessor::onProcessMonoToStereoTemporaryPostMute, &AudioProcessor::onProcessStereoTemporaryPostMute,
      &AudioProcessor::onProcessStereoToDualMonoTemporaryPostMute },
    { &AudioProcessor::onProcessMonoTemporaryPostMute, &AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute,
      &AudioProcessor::onProcessMonoToStereoTemporaryPostMute, &AudioProcessor::onProcessStereoTemporaryPostMute,
      &AudioProcessor::onProcessStereoToDualMonoTemporaryPostMute }
};

constinit const AudioProcessor::ModeHandlers AudioProcessor::tailHandlers = {
    { &AudioProcessor::onProcessMonoTemporaryTail, &AudioProcessor::onProcessMonoToDualMonoTemporaryTail,
      &AudioProcessor::onProcessMonoToStereoTemporaryTail, &AudioProcessor::onProcessStereoTemporaryTail,
      &AudioProcessor::onProcessStereoToDualMonoTemporaryTail },
    { &AudioProcessor::onProcessMonoTemporaryTail, &AudioProcessor::onProcessMonoToDualMonoTemporaryTail,
      &AudioProcessor::onProcessMonoToStereoTemporaryTail, &AudioProcessor::onProcessStereoTemporaryTail,
      &AudioProcessor::onProcessStereoToDualMonoTemporaryTail }
};

// Indexed by the RoutingMode value, so the rows must stay in the order 0 to 4 of that enum; a new
// routing needs both a row here and a wider range check in selectMultichannelByRouting.
constinit const AudioProcessor::MultichannelHandlers AudioProcessor::multichannelByRouting[5] = {
    { &AudioProcessor::onProcessMultichannelMono, &AudioProcessor::onProcessMultichannelMono },
    { &AudioProcessor::onProcessMultichannelMonoToDualMono, &AudioProcessor::onProcessMultichannelMonoToDualMono },
    { &AudioProcessor::onProcessMultichannelMonoToStereo, &AudioProcessor::onProcessMultichannelMonoToStereo },
    { &AudioProcessor::onProcessMultichannelStereo, &AudioProcessor::onProcessMultichannelStereo },
    { &AudioProcessor::onProcessMultichannelStereoToDualMono, &AudioProcessor::onProcessMultichannelStereoToDualMono }
};

// Stands in for every routing: it needs no channel choice, and it is also what an unknown routing
// value falls back to.
constinit const AudioProcessor::MultichannelHandlers AudioProcessor::multichannelMute = {
    &AudioProcessor::onProcessMultichannelMute, &AudioProcessor::onProcessMultichannelMute
};

// Copies channel by channel whatever the routing is, unlike the bypass handlers above, which keep
// the channel layout of their routing.
constinit const AudioProcessor::MultichannelHandlers AudioProcessor::multichannelBypass = {
    &AudioProcessor::onProcessMultichannelBypass, &AudioProcessor::onProcessMultichannelBypass
};

//==============================================================================
AudioProcessor::AudioProcessor (int numInputs, int numOutputs, float initialSampleRate)
    : AudioComponent (initialSampleRate), numInputChannels (numInputs), numOutputChannels (numOutputs),
      multichannelHandlers (&multichannelByRouting[RoutingMode::Mono]), routingHandlers (&normalHandlers),
      temporaryLength (toSampleCount (std::ceil (initialSampleRate * 250.0f / 1000.0f))),
      temporaryLengthSampleRate (initialSampleRate)
{
    // Virtual calls made during construction stop at this class, so the onRoutingModeChange
    // triggered here does not reach a subclass override.
    refreshProcessingMode();
}

void AudioProcessor::setSampleRate (float newSampleRate)
{
    // Rescaled only when the rate moves: recomputing at the same rate would let ceil creep the length upward.
    if (newSampleRate != temporaryLengthSampleRate)
    {
        // The duration is not stored, so it is recovered from the length in samples: 11025 samples
        // at 44100 Hz give 250 ms, which becomes 12000 samples at 48000 Hz.
        const double milliseconds = static_cast<double> (temporaryLength.load (relaxed)) * 1000.0 /
                                    static_cast<double> (temporaryLengthSampleRate);
        temporaryLength.store (toSampleCount (std::ceil (static_cast<double> (newSampleRate) * milliseconds / 1000.0)),
                               relaxed);
        // Kept apart from the component's sampleRate, because the base class may refuse the change
        // below; this rate must match the one the length was computed at.
        temporaryLengthSampleRate = newSampleRate;
    }

    // Comes last, so that a sample rate hook that reads the temporary length already sees the
    // rescaled one.
    AudioComponent::setSampleRate (newSampleRate);
}

//==============================================================================
void AudioProcessor::setBpm (float newBpm)
{
    if (newBpm == bpm.load (relaxed))
        return;

    bpm.store (newBpm, relaxed);
    // Called after the store, so getBpm already returns the new tempo inside the hook.
    onBpmChange (newBpm);
}

void AudioProcessor::setMasterProcessingMode (ProcessingMode::Value mode, bool refresh)
{
    if (mode == masterProcessingMode.load (relaxed))
        return;

    // Runs before the store: the hook can still read the old master mode through the getter and
    // gets the new one as its argument.
    onMasterProcessingModeAboutToChange (mode, refresh);
    masterProcessingMode.store (mode, relaxed);

    // A refresh sets the temporary counter to zero when the effective mode is temporary, so the
    // caller may ask to leave a running own temporary mode alone. Example: own mode TemporaryTail,
    // master set to Mute without refresh. The tail handlers stay selected until the next refresh,
    // for instance when finishTemporaryBlock moves the own mode on, while
    // getEffectiveProcessingMode reports Mute at once.
    const auto own = processingMode.load (relaxed);
    if (refresh || (own != ProcessingMode::TemporaryPostMute && own != ProcessingMode::TemporaryTail))
        refreshProcessingMode();

    onMasterProcessingModeChange (mode);
}

void AudioProcessor::setProcessingMode (ProcessingMode::Value mode)
{
    // Setting a temporary mode that is already the own mode therefore does not restart it; the
    // restart flag of setTemporaryProcessingModeSettings does that.
    if (mode == processingMode.load (relaxed))
        return;

    onProcessingModeAboutToChange (mode);
    processingMode.store (mode, relaxed);
    // Must follow the store, since it reads the own mode back. Under a master mode other than
    // Normal the own mode is only remembered and the master's handlers stay selected.
    refreshProcessingMode();
    onProcessingModeChange (mode);
}

void AudioProcessor::setTemporaryProcessingModeSettings (float milliseconds, ProcessingMode::Value followUp,
                                                         bool restart)
{
    // Uses the rate the length belongs to, not sampleRate, so that setSampleRate can convert it
    // back correctly. Rounds up: 1 ms at 44100 Hz is 44.1 and becomes 45 samples.
    temporaryLength.store (toSampleCount (std::ceil (milliseconds * temporaryLengthSampleRate / 1000.0f)), relaxed);
    // A follow-up equal to the own mode means that the temporary mode does not end by itself.
    temporaryNextMode.store (followUp, relaxed);
    // Without a restart the samples counted so far still count, so a new length at or below that
    // count ends the mode with the next counted block.
    if (restart)
        temporarySampleCounter.store (0, relaxed);
}

void AudioProcessor::setRoutingMode (RoutingMode::Value routing)
{
    // Stored without asking isRoutingModeSupported; a value outside the enum ends up at the mute
    // entry when the multichannel entry is selected.
    routingMode.store (routing, relaxed);

    const auto own = processingMode.load (relaxed);
    // An own Bypass or Mute has its own multichannel entry, which a routing change must not
    // replace. The stored routing is picked up, and onRoutingModeChange called, when a later
    // refresh selects by routing. Only the own mode is tested: under a master Bypass with own mode
    // Normal the routing's entry is selected, and the bypass then applies through routingHandlers.
    if (own == ProcessingMode::Bypass || own == ProcessingMode::Mute)
        return;

    selectMultichannelByRouting();
}

AudioProcessor::ProcessingMode::Value AudioProcessor::getEffectiveProcessingMode() const noexcept
{
    const auto master = masterProcessingMode.load (relaxed);
    // Normal as master mode means no override: master Mute with own TemporaryTail gives Mute,
    // master Normal with own TemporaryTail gives TemporaryTail.
    return master != ProcessingMode::Normal ? master : processingMode.load (relaxed);
}

void AudioProcessor::refreshProcessingMode()
{
    const auto own = processingMode.load (relaxed);
    // Looks at the own mode, not the effective one; it matters when the master mode is temporary
    // while the own mode is Bypass or Mute.
    const bool ownBypassOrMute = own == ProcessingMode::Bypass || own == ProcessingMode::Mute;

    switch (getEffectiveProcessingMode())
    {
    case ProcessingMode::Normal:
        routingHandlers.store (&normalHandlers, relaxed);
        // Also calls onRoutingModeChange, so a subclass gets that hook on a return to Normal even
        // when the routing is the same.
        selectMultichannelByRouting();
        break;
    case ProcessingMode::Bypass:
        routingHandlers.store (&bypassHandlers, relaxed);
        multichannelHandlers.store (&multichannelBypass, relaxed);
        break;
    case ProcessingMode::Mute:
        routingHandlers.store (&muteHandlers, relaxed);
        multichannelHandlers.store (&multichannelMute, relaxed);
        break;
    case ProcessingMode::TemporaryPostMute:
        // Each refresh into a temporary mode starts its full length again, also when the handlers
        // were already selected.
        temporarySampleCounter.store (0, relaxed);
        routingHandlers.store (&postMuteHandlers, relaxed);
        // With an own Bypass or Mute the multichannel entry chosen earlier stays in place;
        // otherwise the entry of the routing leads to the post-mute handlers.
        if (!ownBypassOrMute)
            selectMultichannelByRouting();
        break;
    case ProcessingMode::TemporaryTail:
        temporarySampleCounter.store (0, relaxed);
        routingHandlers.store (&tailHandlers, relaxed);
        if (!ownBypassOrMute)
            selectMultichannelByRouting();
        break;
    // An unknown mode value leaves both tables as they were.
    default:
        break;
    }
}

void AudioProcessor::selectMultichannelByRouting()
{
    const auto routing = routingMode.load (relaxed);
    // Guards the array index below, since the enum can carry any stored integer; values outside 0
    // to 4 give silence.
    const bool known = routing >= RoutingMode::Mono && routing <= RoutingMode::StereoToDualMono;
    multichannelHandlers.store (known ? &multichannelByRouting[routing] : &multichannelMute, relaxed);
    // Called on each selection, not only when the routing differs, so an override must cope with
    // being told the same routing again.
    onRoutingModeChange (routing);
}

void AudioProcessor::finishTemporaryBlock (int numSamples)
{
    // The counter saturates: a temporary mode whose follow-up is the own mode runs for ever.
    const int32_t before = temporarySampleCounter.load (relaxed);
    // A negative block size counts as zero, which also keeps the subtraction in the next line from
    // overflowing.
    const int32_t added = numSamples > 0 ? numSamples : 0;
    // Compares before adding, because signed overflow is undefined. With 2147483600 counted and
    // 100 more, the limit is 2147483547, so the result is held at INT32_MAX.
    const int32_t counted = before > INT32_MAX - added ? INT32_MAX : before + added;
    temporarySampleCounter.store (counted, relaxed);

    const auto followUp = temporaryNextMode.load (relaxed);
    // The mode can change only between blocks, so it lasts at least the set length: 11025 samples
    // in blocks of 512 end after block 22, at 11264 samples.
    if (counted < temporaryLength.load (relaxed) || followUp == processingMode.load (relaxed))
        return;

    onProcessingModeAboutToChange (followUp);
    // Only the own mode moves. A temporary master mode stays in force, and the refresh below then
    // starts its count again.
    processingMode.store (followUp, relaxed);
    // Sets the counter to zero when the follow-up is itself a temporary mode, so that one gets its
    // full length too.
    refreshProcessingMode();
    onProcessingModeChange (followUp);
}

//==============================================================================
bool AudioProcessor::isRoutingModeSupported (RoutingMode::Value routing) const
{
    // Judges by the channel counts given to the constructor, whereas the multichannel entries
    // check the counts of each call. Past this test there is at least one input and one output,
    // which is all Mono needs.
    if (numInputChannels <= 0 || numOutputChannels <= 0)
        return false;

    switch (routing)
    {
    case RoutingMode::Mono:
        return true;
    case RoutingMode::MonoToDualMono:
    case RoutingMode::MonoToStereo:
        return numOutputChannels >= 2;
    case RoutingMode::Stereo:
    case RoutingMode::StereoToDualMono:
        return numInputChannels >= 2 && numOutputChannels >= 2;
    default:
        return false;
    }
}

float AudioProcessor::getLatency() const
{
    // Tests both modes rather than the effective one: an own Bypass under a master Mute still
    // reports the bypassed latency.
    if (masterProcessingMode.load (relaxed) == ProcessingMode::Bypass ||
        processingMode.load (relaxed) == ProcessingMode::Bypass)
        return onLatencyRequestedWhenBypassed();
    return onLatencyRequested();
}

AudioProcessor::SidechainBuffer* AudioProcessor::getSidechainInput (int index)
{
    if (index < 0 || index >= numSidechainInputs)
        return nullptr;
    // Points into this object, so it is valid only as long as the processor lives. Writing through
    // it does not call onSidechainInputChange.
    return &sidechainInputs[index];
}

float AudioProcessor::onLatencyRequested() const
{
    return 0.0f;
}

float AudioProcessor::onLatencyRequestedWhenBypassed() const
{
    // Plain bypass copies without delay, hence zero; a subclass whose bypass delays the signal has
    // to override this.
    return 0.0f;
}

// The notification hooks are empty here, so an override has no base behaviour to call.
void AudioProcessor::onTimeInfoChange (const TimeInfo*) {}
void AudioProcessor::onSidechainInputChange (int, const SidechainBuffer&) {}
void AudioProcessor::onBpmChange (float) {}
void AudioProcessor::onMasterProcessingModeAboutToChange (ProcessingMode::Value, bool) {}
void AudioProcessor::onMasterProcessingModeChange (ProcessingMode::Value) {}
void AudioProcessor::onProcessingModeAboutToChange (ProcessingMode::Value) {}
void AudioProcessor::onProcessingModeChange (ProcessingMode::Value) {}
void AudioProcessor::onRoutingModeChange (RoutingMode::Value) {}
void AudioProcessor::onNumInputChannelsChange (int) {}
void AudioProcessor::onNumOutputChannelsChange (int) {}

//==============================================================================
template <typename T>
const AudioProcessor::RoutingHandlers<T>& AudioProcessor::currentHandlers() const noexcept
{
    // One load fetches a complete set of handlers, so the routing and sample type are looked up
    // within a single mode.
    const ModeHandlers* handlers = routingHandlers.load (relaxed);
    // The two returns have different types, so the unused branch must be discarded at compile
    // time; a plain if would not compile.
    if constexpr (std::is_same_v<T, float>)
        return handlers->forFloat;
    else
        return handlers->forDouble;
}

// Not virtual: a subclass that overrides processMono can call this for its converted block without
// coming back into its own override.
void AudioProcessor::runMonoHandler (float* in, float* out, int n)
{
    (this->*currentHandlers<float>().mono) (in, out, n);
}

void AudioProcessor::runMonoToDualMonoHandler (float* in, float* out1, float* out2, int n)
{
    (this->*currentHandlers<float>().monoToDualMono) (in, out1, out2, n);
}

void AudioProcessor::runMonoToStereoHandler (float* in, float* out1, float* out2, int n)
{
    (this->*currentHandlers<float>().monoToStereo) (in, out1, out2, n);
}

void AudioProcessor::runStereoHandler (float* in1, float* in2, float* out1, float* out2, int n)
{
    (this->*currentHandlers<float>().stereo) (in1, in2, out1, out2, n);
}

void AudioProcessor::runStereoToDualMonoHandler (float* in1, float* in2, float* out1, float* out2, int n)
{
    (this->*currentHandlers<float>().stereoToDualMono) (in1, in2, out1, out2, n);
}

// The double versions read the other half of the same table, so one mode change covers both sample
// types.
void AudioProcessor::runMonoHandler (double* in, double* out, int n)
{
    (this->*currentHandlers<double>().mono) (in, out, n);
}

void AudioProcessor::runMonoToDualMonoHandler (double* in, double* out1, double* out2, int n)
{
    (this->*currentHandlers<double>().monoToDualMono) (in, out1, out2, n);
}

void AudioProcessor::runMonoToStereoHandler (double* in, double* out1, double* out2, int n)
{
    (this->*currentHandlers<double>().monoToStereo) (in, out1, out2, n);
}

void AudioProcessor::runStereoHandler (double* in1, double* in2, double* out1, double* out2, int n)
{
    (this->*currentHandlers<double>().stereo) (in1, in2, out1, out2, n);
}

void AudioProcessor::runStereoToDualMonoHandler (double* in1, double* in2, double* out1, double* out2, int n)
{
    (this->*currentHandlers<double>().stereoToDualMono) (in1, in2, out1, out2, n);
}

//==============================================================================
void AudioProcessor::processMultichannel (float** inputs, float** outputs, int numInputs, int numOutputs, int n)
{
    (this->*(multichannelHandlers.load (relaxed)->forFloat)) (inputs, outputs, numInputs, numOutputs, n);
}

// Virtual entry point, also used by the multichannel mono entry, so an override sees those calls
// as well.
void AudioProcessor::processMono (float* in, float* out, int n)
{
    runMonoHandler (in, out, n);
}

void AudioProcessor::processMonoToDualMono (float* in, float* out1, float* out2, int n)
{
    runMonoToDualMonoHandler (in, out1, out2, n);
}

void AudioProcessor::processMonoToStereo (float* in, float* out1, float* out2, int n)
{
    runMonoToStereoHandler (in, out1, out2, n);
}

void AudioProcessor::processStereo (float* in1, float* in2, float* out1, float* out2, int n)
{
    runStereoHandler (in1, in2, out1, out2, n);
}

void AudioProcessor::processStereoToDualMono (float* in1, float* in2, float* out1, float* out2, int n)
{
    runStereoToDualMonoHandler (in1, in2, out1, out2, n);
}

void AudioProcessor::processMultichannel (double** inputs, double** outputs, int numInputs, int numOutputs, int n)
{
    (this->*(multichannelHandlers.load (relaxed)->forDouble)) (inputs, outputs, numInputs, numOutputs, n);
}

void AudioProcessor::processMono (double* in, double* out, int n)
{
    runMonoHandler (in, out, n);
}

void AudioProcessor::processMonoToDualMono (double* in, double* out1, double* out2, int n)
{
    runMonoToDualMonoHandler (in, out1, out2, n);
}

void AudioProcessor::processMonoToStereo (double* in, double* out1, double* out2, int n)
{
    runMonoToStereoHandler (in, out1, out2, n);
}

void AudioProcessor::processStereo (double* in1, double* in2, double* out1, double* out2, int n)
{
    runStereoHandler (in1, in2, out1, out2, n);
}

void AudioProcessor::processStereoToDualMono (double* in1, double* in2, double* out1, double* out2, int n)
{
    runStereoToDualMonoHandler (in1, in2, out1, out2, n);
}

//==============================================================================
// Multichannel entries. A routing that needs more channels than the call has outputs silence instead of reading
// or writing past the channel arrays.

template <typename T>
void AudioProcessor::multichannelMono (T** inputs, T** outputs, int numInputs, int numOutputs, int n)
{
    // The channel numbers can be changed by a subclass, so they are checked against this call's
    // counts before they index the arrays. With output channel 1 and a call of one output, the
    // whole call is muted.
    if (monoInputChannel < 0 || monoInputChannel >= numInputs || monoOutputChannel < 0 ||
        monoOutputChannel >= numOutputs)
    {
        onProcessMultichannelMute (inputs, outputs, numInputs, numOutputs, n);
        return;
    }
    // Writes just the chosen output; other output channels keep their contents.
    processMono (inputs[monoInputChannel], outputs[monoOutputChannel], n);
}

template <typename T>
void AudioProcessor::multichannelMonoToTwo (T** inputs, T** outputs, int numInputs, int numOutputs, int n, bool stereo)
{
    // Only the input is selectable here; the outputs are fixed to channels 0 and 1, hence the
    // plain count of two.
    if (monoInputChannel < 0 || monoInputChannel >= numInputs || numOutputs < 2)
    {
        onProcessMultichannelMute (inputs, outputs, numInputs, numOutputs, n);
        return;
    }
    if (stereo)
        processMonoToStereo (inputs[monoInputChannel], outputs[0], outputs[1], n);
    else
        processMonoToDualMono (inputs[monoInputChannel], outputs[0], outputs[1], n);
}

template <typename T>
void AudioProcessor::multichannelTwoToTwo (T** inputs, T** outputs, int numInputs, int numOutputs, int n, bool stereo)
{
    // Uses channels 0 and 1 on both sides and ignores the mono channel settings; further channels
    // are left untouched.
    if (numInputs < 2 || numOutputs < 2)
    {
        onProcessMultichannelMute (inputs, outputs, numInputs, numOutputs, n);
        return;
    }
    if (stereo)
        processStereo (inputs[0], inputs[1], outputs[0], outputs[1], n);
    else
        processStereoToDualMono (inputs[0], inputs[1], outputs[0], outputs[1], n);
}

// The table needs a member function with a concrete signature, so these thin wrappers give the
// templates one for each sample type and routing.
void AudioProcessor::onProcessMultichannelMono (float** in, float** out, int numIn, int numOut, int n)
{
    multichannelMono (in, out, numIn, numOut, n);
}

void AudioProcessor::onProcessMultichannelMonoToDualMono (float** in, float** out, int numIn, int numOut, int n)
{
    multichannelMonoToTwo (in, out, numIn, numOut, n, false);
}

void AudioProcessor::onProcessMultichannelMonoToStereo (float** in, float** out, int numIn, int numOut, int n)
{
    multichannelMonoToTwo (in, out, numIn, numOut, n, true);
}

void AudioProcessor::onProcessMultichannelStereo (float** in, float** out, int numIn, int numOut, int n)
{
    multichannelTwoToTwo (in, out, numIn, numOut, n, true);
}

void AudioProcessor::onProcessMultichannelStereoToDualMono (float** in, float** out, int numIn, int numOut, int n)
{
    multichannelTwoToTwo (in, out, numIn, numOut, n, false);
}

void AudioProcessor::onProcessMultichannelMute (float**, float** out, int, int numOut, int n)
{
    // Clears each output of the call, not just the channels a routing would write.
    for (int c = 0; c < numOut; ++c)
        clear (out[c], n);
}

void AudioProcessor::onProcessMultichannelBypass (float** in, float** out, int numIn, int numOut, int n)
{
    // Copies the channels both sides have; with two inputs and four outputs, outputs 2 and 3 keep
    // what they held. The n test stops a negative count from turning into a huge size, and memmove
    // allows overlap within a channel. Channels are copied in turn, so an output must not share
    // memory with a later channel's input.
    for (int c = 0; c < numIn && c < numOut; ++c)
        if (n > 0 && in[c] != out[c])
            std::memmove (out[c], in[c], static_cast<std::size_t> (n) * sizeof (float));
}

void AudioProcessor::onProcessMultichannelMono (double** in, double** out, int numIn, int numOut, int n)
{
    multichannelMono (in, out, numIn, numOut, n);
}

void AudioProcessor::onProcessMultichannelMonoToDualMono (double** in, double** out, int numIn, int numOut, int n)
{
    multichannelMonoToTwo (in, out, numIn, numOut, n, false);
}

void AudioProcessor::onProcessMultichannelMonoToStereo (double** in, double** out, int numIn, int numOut, int n)
{
    multichannelMonoToTwo (in, out, numIn, numOut, n, true);
}

void AudioProcessor::onProcessMultichannelStereo (double** in, double** out, int numIn, int numOut, int n)
{
    multichannelTwoToTwo (in, out, numIn, numOut, n, true);
}

void AudioProcessor::onProcessMultichannelStereoToDualMono (double** in, double** out, int numIn, int numOut, int n)
{
    multichannelTwoToTwo (in, out, numIn, numOut, n, false);
}

void AudioProcessor::onProcessMultichannelMute (double**, double** out, int, int numOut, int n)
{
    for (int c = 0; c < numOut; ++c)
        clear (out[c], n);
}

void AudioProcessor::onProcessMultichannelBypass (double** in, double** out, int numIn, int numOut, int n)
{
    // Same rules as the float version; only the sample size in the byte count differs.
    for (int c = 0; c < numIn && c < numOut; ++c)
        if (n > 0 && in[c] != out[c])
            std::memmove (out[c], in[c], static_cast<std::size_t> (n) * sizeof (double));
}

} // namespace VantorLib
