// The per-block hook: usage record, MIDI, host tempo, then the signal chain along one of three paths (mono,
// mono to stereo, stereo), each ending with the output gain, the output meters and the non-finite guard.

#include "PluginProcessor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using ChainMode = Vantor::AudioProcessor::ProcessingMode;

constexpr int delayBpmSyncIndex = TessivarParameter::delayBPMSync;
// A switch parameter counts as on from this normalised value upward.
constexpr float chainOnThreshold = 0.5f;

void applyChainGain (float* samples, int numSamples, float gain) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] *= gain;
}

void feedChainMeter (Vantor::PeakDetector<float>& meter, const float* samples, int numSamples) noexcept
{
    meter.rectifyAndProcess (samples, numSamples);
}

/** The processor whose block's MIDI is being routed on this thread, if any: its parameter changes are collected and
    applied once per parameter at the end of the routing (see routeBlockMidi). */
thread_local TessivarAudioProcessor* coalescingProcessor = nullptr;

/** Marks the processor as routing its block's MIDI on this thread while it lives. */
struct CoalescingScope
{
    explicit CoalescingScope (TessivarAudioProcessor& processor) noexcept { coalescingProcessor = &processor; }
    // Clears the pointer rather than restoring a former one, so two scopes must not overlap on one
    // thread.
    ~CoalescingScope() { coalescingProcessor = nullptr; }
    CoalescingScope (const CoalescingScope&) = delete;
    CoalescingScope& operator= (const CoalescingScope&) = delete;
};
} // namespace

// Replaces NaN and infinite samples with 0 and returns whether the block's sum was non-finite. One
// addition per sample finds them, since NaN and infinity survive further addition (infinity minus
// infinity gives NaN). Finite samples large enough to overflow the sum also give true, with
// nothing replaced.
bool TessivarAudioProcessor::cleanNonFinite (float* samples, int numSamples) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        sum += samples[i];
    if (std::isfinite (sum))
        return false;
    for (int i = 0; i < numSamples; ++i)
        if (!std::isfinite (samples[i]))
            samples[i] = 0.0f;
    return true;
}

bool TessivarAudioProcessor::guardOutput (float* left, float* right, int numSamples) noexcept
{
    bool reset = cleanNonFinite (left, numSamples);
    // The call stands left of the || so that the right channel is cleaned even when the left has
    // already set the flag; the other way round it would be skipped.
    if (right != nullptr)
        reset = cleanNonFinite (right, numSamples) || reset;
    // Zeroing the output is not enough: a non-finite value held in a filter or delay line could
    // come back in the next block.
    if (reset)
        resetMemory();
    return reset;
}

// While the scope lives, parameterValueChanged hands this processor's changes to
// deferParameterChange. Forty controller events on one knob thus cost one pass through the
// modules, with the last value.
void TessivarAudioProcessor::routeBlockMidi (const juce::MidiBuffer& midiMessages)
{
    {
        const CoalescingScope coalescing (*this);
        for (const juce::MidiMessageMetadata event : midiMessages)
        {
            if (event.numBytes <= 0)
                continue;
            // System messages (SysEx, clock, active sensing) are never bound nor learnt; they are skipped before a
            // message is made, so a long one is never copied into allocated storage. A channel message is built from
            // its two or three bytes (JUCE keeps those inline), and a truncated one is dropped.
            const int status = event.data[0];
            if (status < 0x80 || status >= 0xf0)
                continue;
            const int length = juce::MidiMessage::getMessageLengthFromFirstByte (static_cast<juce::uint8> (status));
            if (event.numBytes < length)
                continue;
            const double time = static_cast<double> (event.samplePosition);
            // Program change (0xc0) and channel pressure (0xd0) have two bytes, so reading data[2]
            // for them would run past the event.
            const juce::MidiMessage message = length == 3
                                                  ? juce::MidiMessage (status, event.data[1], event.data[2], time)
                                                  : juce::MidiMessage (status, event.data[1], time);
            if (isLearningMidi())
                commitMidiLearn (message, true);
            else
                onMidiMessage (message);
        }
    }
    // Placed after the scope has ended: with the marker still set, parameterValueChanged would
    // defer these values again instead of routing them.
    applyCoalescedParameterChanges();
}

bool TessivarAudioProcessor::isCoalescingParameterChanges() const noexcept
{
    return coalescingProcessor == this;
}

void TessivarAudioProcessor::deferParameterChange (int index, float value) noexcept
{
    CoalescedChanges& c = coalescedChanges;
    const auto i = static_cast<std::size_t> (index);
    // The first event of a parameter saves its value at the block start and takes one place in the
    // order list; later ones overwrite value and stamp. With 0.5 stored, events 0.2 and 0.7 leave
    // before 0.5, value 0.7, stamp 2 and count 1.
    if (!c.pending[i])
    {
        c.pending[i] = true;
        c.before[i] = getStoredParameterValue (index);
        c.order[static_cast<std::size_t> (c.count++)] = static_cast<std::int16_t> (index);
    }
    c.value[i] = value;
    c.stamp[i] = ++c.clock;
    // Stored at once, so that the block's later events compare and toggle against it.
    storeParameterValue (index, value);
}

void TessivarAudioProcessor::applyCoalescedParameterChanges()
{
    CoalescedChanges& c = coalescedChanges;
    if (c.count == 0)
        return;

    // In the order of each parameter's last event (insertion sort: a block's parameters are few).
    for (int k = 1; k < c.count; ++k)
    {
        // Events on A, B and again A give the order list A, B with stamps 3 and 2, which this
        // turns into B, A.
        const std::int16_t index = c.order[static_cast<std::size_t> (k)];
        const std::uint32_t stamp = c.stamp[static_cast<std::size_t> (index)];
        int j = k - 1;
        for (; j >= 0 && c.stamp[static_cast<std::size_t> (c.order[static_cast<std::size_t> (j)])] > stamp; --j)
            c.order[static_cast<std::size_t> (j + 1)] = c.order[static_cast<std::size_t> (j)];
        c.order[static_cast<std::size_t> (j + 1)] = index;
    }

    // Every parameter back to its value at the block start, then each one's last value through the routing as if it
    // had been the only event: the routing's rules read stored values (a status switched on reads its former value).
    for (int k = 0; k < c.count; ++k)
    {
        const auto index = static_cast<std::size_t> (c.order[static_cast<std::size_t> (k)]);
        // Done for the whole list before the first one is routed; in a single loop, the rule for
        // one parameter could read the new value of another not yet routed.
        storeParameterValue (static_cast<int> (index), c.before[index]);
    }
    for (int k = 0; k < c.count; ++k)
    {
        const auto index = static_cast<std::size_t> (c.order[static_cast<std::size_t> (k)]);
        c.pending[index] = false;
        // A parameter that ended the block where it began, say 0.5 to 0.7 and back to 0.5, equals
        // its restored value and is dropped there.
        parameterValueChanged (static_cast<int> (index), c.value[index]);
    }
    c.count = 0;
    c.clock = 0;
}

void TessivarAudioProcessor::forwardHostTempo()
{
    if (getPlayHead() == nullptr)
        return;
    const auto& parameters = getParameters();
    // While sync is off recordedTempo is left alone, so a tempo that went from 120 to 140 in the
    // meantime still differs from it at the first block with sync on and is forwarded then.
    if (delayBpmSyncIndex >= parameters.size() || parameters[delayBpmSyncIndex]->getValue() < chainOnThreshold)
        return;
    const double remembered = recordedTempo;
    const double tempo = updateAndGetCurrentPositionInfo().bpm;
    recordedTempo = tempo;
    if (tempo == remembered)
        return;
    const float bpm = static_cast<float> (tempo);
    preDelayLeft.setBpm (bpm);
    preDelayRight.setBpm (bpm);
    postDelay.setBpm (bpm);
}

// Cuts the rate to whole hertz, 44100.5 to 44100, and gives 0 below 1 or from 2^32 upward, where
// the conversion would be undefined.
std::uint32_t TessivarAudioProcessor::usageRecordSampleRate (double sampleRate) noexcept
{
    // Written so that NaN fails the test too.
    if (!(sampleRate >= 1.0 && sampleRate < 4294967296.0))
        return 0;
    return static_cast<std::uint32_t> (sampleRate);
}

void TessivarAudioProcessor::onProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // The record goes out before the returns below, so a block without channels or samples is
    // reported too.
    PluginProcReport record;
    record.userEmail = accountService->getAccountEmailForAudioThread();
    record.packName = "Brannoch";
    record.sampleRate = usageRecordSampleRate (getSampleRate());
    record.numSamples = static_cast<std::uint32_t> (buffer.getNumSamples());
    record.pluginInstanceId = instanceId;
    record.timestampMs = static_cast<std::int64_t> (juce::Time::currentTimeMillis());
    reporter.getHandler().handlePluginProcReport (record);

    // The block's MIDI takes effect before its first sample, wherever in the block an event lies.
    routeBlockMidi (midiMessages);
    forwardHostTempo();

    if (buffer.getNumChannels() < 1)
        return;

    const int outputs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    const int total = buffer.getNumSamples();
    // A block longer than the announced size runs in pieces that the modules' buffers hold.
    const int announced = mixerBuffers.getBlockSize();
    // Without an announced size the buffers' capacity is the limit, raised to at least 1 because a
    // step of 0 would keep the loop below from ending.
    const int limit = announced >= 1 ? announced : std::max (1, mixerBuffers.getCapacity());

    if (total <= 0)
    {
        processChain (buffer, 0, 0, outputs);
        return;
    }
    // With a limit of 512, a block of 1200 runs as 512, 512 and 176.
    for (int offset = 0; offset < total; offset += limit)
        processChain (buffer, offset, std::min (limit, total - offset), outputs);
}

void TessivarAudioProcessor::processChain (juce::AudioBuffer<float>& buffer, int offset, int numSamples, int outputs)
{
    // The overload with a position asserts in debug builds that the position lies inside the
    // buffer, which fails for an empty one.
    const auto channel = [&buffer, offset, numSamples] (int index)
    { return numSamples > 0 ? buffer.getWritePointer (index, offset) : buffer.getWritePointer (index); };

    // With fewer than two outputs there is no second channel to write, so the stored routing is
    // overruled.
    const int routing = outputs <= 1 ? 0 : routingMode.load (std::memory_order_relaxed);
    float* const left = channel (0);
    // Null in mono unless there are exactly two outputs, when it is the target of the copy at the
    // end.
    float* const right = routing != 0 || outputs == 2 ? channel (1) : nullptr;
    const bool stereo = routing == 2;

    // Input stage: the peak hold sees channel 0 before the gain.
    for (int i = 0; i < numSamples; ++i)
        inputPeakHolder.hold (left[i]);
    const float gainIn = inputGain.load (std::memory_order_relaxed);
    applyChainGain (left, numSamples, gainIn);
    if (stereo)
        applyChainGain (right, numSamples, gainIn);
    // Measured after the input gain, unlike the peak hold above; the right meter rests at 0 unless
    // the routing is stereo.
    feedChainMeter (inputMeterLeft, left, numSamples);
    if (stereo)
        feedChainMeter (inputMeterRight, right, numSamples);
    else
        inputMeterRight.setMemory (0.0f);

    if (stereo)
        processStereoPath (left, right, numSamples);
    else
        processMonoPath (left, right, numSamples, routing == 1);

    const float gainOut = outputGain.load (std::memory_order_relaxed);
    applyChainGain (left, numSamples, gainOut);
    if (routing != 0)
        applyChainGain (right, numSamples, gainOut);

    feedChainMeter (outputMeterLeft, left, numSamples);
    if (routing != 0)
        feedChainMeter (outputMeterRight, right, numSamples);
    else
        outputMeterRight.setMemory (outputMeterLeft.getMemory());

    guardOutput (left, routing != 0 ? right : nullptr, numSamples);

    // Copied after the guard, so the second channel receives the cleaned samples.
    if (routing == 0 && outputs == 2 && numSamples > 0)
        std::memcpy (right, left, sizeof (float) * static_cast<size_t> (numSamples));
}

void TessivarAudioProcessor::processMonoPath (float* left, float* right, int numSamples, bool widen)
{
    tuner.processMono (left, left, numSamples);
    noiseGateLeft.processMono (left, left, numSamples);
    preDelayLeft.processMono (left, left, numSamples);
    preReverbLeft.processMono (left, left, numSamples);

    if (!mixerMode.load (std::memory_order_relaxed))
    {
        ampChainA.processMono (left, left, numSamples);
        cabSimA.processMono (left, left, numSamples);
    }
    else
    {
        // Both amp chains need the same input, so A writes to a buffer instead of over left. Once
        // B has read left too, cabinet A may put its result there, while cabinet B works in place
        // in its buffer.
        float* const mixA = mixerBuffers.getBuffer (0);
        float* const mixB = mixerBuffers.getBuffer (1);
        ampChainA.processMono (left, mixA, numSamples);
        ampChainB.processMono (left, mixB, numSamples);
        cabSimA.processMono (mixA, left, numSamples);
        cabSimB.processMono (mixB, mixB, numSamples);
        const auto [gainA, gainB] = mixerGains();
        applyChainGain (left, numSamples, gainA);
        applyChainGain (mixB, numSamples, gainB);
        for (int i = 0; i < numSamples; ++i)
            left[i] += mixB[i];
    }

    if (!widen)
    {
        postDelay.processMono (left, left, numSamples);
        postReverb.processMono (left, left, numSamples);
        equalizerLeft.processMono (left, left, numSamples);
        return;
    }

    // The signal widens at the first post effect in use.
    if (postDelay.getProcessingMode() == ChainMode::Normal)
    {
        postDelay.processMonoToStereo (left, left, right, numSamples);
        postReverb.processStereo (left, right, left, right, numSamples);
    }
    else
    {
        // The delay is passed over here, so the reverb gets the signal while it is still mono and
        // writes both channels.
        postReverb.processMonoToStereo (left, left, right, numSamples);
    }
    equalizerLeft.processMono (left, left, numSamples);
    equalizerRight.processMono (right, right, numSamples);
}

// Tuner, amp chains, cabinets and post effects take both channels in one call; gates, pre effects
// and equalisers have a separate instance for each side.
void TessivarAudioProcessor::processStereoPath (float* left, float* right, int numSamples)
{
    tuner.processStereo (left, right, left, right, numSamples);
    noiseGateLeft.processMono (left, left, numSamples);
    noiseGateRight.processMono (right, right, numSamples);
    preDelayLeft.processMono (left, left, numSamples);
    preDelayRight.processMono (right, right, numSamples);
    preReverbLeft.processMono (left, left, numSamples);
    preReverbRight.processMono (right, right, numSamples);

    if (!mixerMode.load (std::memory_order_relaxed))
    {
        ampChainA.processStereo (left, right, left, right, numSamples);
        cabSimA.processStereo (left, right, left, right, numSamples);
    }
    else
    {
        // Buffers 0 and 2 hold chain A's left and right, 1 and 3 chain B's. Here too both amp
        // chains must have read the input before cabinet A overwrites it.
        float* const mixA = mixerBuffers.getBuffer (0);
        float* const mixB = mixerBuffers.getBuffer (1);
        float* const mixARight = mixerBuffers.getBuffer (2);
        float* const mixBRight = mixerBuffers.getBuffer (3);
        ampChainA.processStereo (left, right, mixA, mixARight, numSamples);
        ampChainB.processStereo (left, right, mixB, mixBRight, numSamples);
        cabSimA.processStereo (mixA, mixARight, left, right, numSamples);
        cabSimB.processStereo (mixB, mixBRight, mixB, mixBRight, numSamples);
        const auto [gainA, gainB] = mixerGains();
        applyChainGain (left, numSamples, gainA);
        applyChainGain (right, numSamples, gainA);
        applyChainGain (mixB, numSamples, gainB);
        applyChainGain (mixBRight, numSamples, gainB);
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] += mixB[i];
            right[i] += mixBRight[i];
        }
    }

    postDelay.processStereo (left, right, left, right, numSamples);
    postReverb.processStereo (left, right, left, right, numSamples);
    equalizerLeft.processMono (left, left, numSamples);
    equalizerRight.processMono (right, right, numSamples);
}

std::pair<float, float> TessivarAudioProcessor::mixerGains() const noexcept
{
    const float a = mixerLevel.load (std::memory_order_relaxed);
    const float gainA =
        a * mixerLevelA.load (std::memory_order_relaxed) * (1.0f - mixerSoloB.load (std::memory_order_relaxed));
    const float gainB = (1.0f - a) * mixerLevelB.load (std::memory_order_relaxed) *
                        (1.0f - mixerSoloA.load (std::memory_order_relaxed));
    return { gainA, gainB };
}
