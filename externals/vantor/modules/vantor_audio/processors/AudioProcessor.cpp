/*
 * Decides which handlers a block runs through and when a temporary transition ends. Both modes,
 * the routing and the handler selection share one 64-bit word; the setters change it through
 * updateModes, which edits an unpacked copy and publishes it by compare-and-swap, while
 * selectHandlers derives the handlers from the modes. Hooks run outside that retry loop: the
 * about-to-change ones before the word is published, the others after it.
 * completeTemporaryTransition counts processed samples and switches the own mode through
 * changeOwnMode, as setProcessingMode does, on the thread that calls it.
 */
#include "vantor_audio/processors/AudioProcessor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Vantor
{

namespace
{
// Groups of per-routing handlers, in the order of the handler tables below.
enum HandlerGroup : std::uint8_t
{
    normalGroup = 0,
    bypassGroup = 1,
    muteGroup = 2,
    postMuteGroup = 3,
    tailGroup = 4
};

// Multichannel handlers: the five routings, then bypass and mute.
enum MultichannelHandler : std::uint8_t
{
    multichannelBypass = 5,
    multichannelMute = 6
};

// Mode and routing values are kept in 16 bits each; values beyond that range are invalid
// anyway and stay invalid when saturated.
std::int16_t narrow (int value) noexcept
{
    if (value < std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    if (value > std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t> (value);
}

// A length in samples from a computed value: NaN gives 0, and the value is held within 0..INT_MAX.
int toSampleCount (double value) noexcept
{
    // Written as a negated comparison because every ordered comparison with NaN is false, which
    // sends NaN into this branch too.
    if (!(value > 0.0))
        return 0;
    // Tested before the cast, since converting a double beyond the range of int is undefined
    // behaviour.
    if (value >= static_cast<double> (std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int> (value);
}

// The multichannel handler of a routing: its own for 0-4, mute for any other value.
std::uint8_t multichannelHandlerFor (int routing) noexcept
{
    if (routing >= AudioProcessor::RoutingMode::Mono && routing <= AudioProcessor::RoutingMode::StereoToDualMono)
        return static_cast<std::uint8_t> (routing);
    return multichannelMute;
}

bool isBypassOrMute (int mode) noexcept
{
    return mode == AudioProcessor::ProcessingMode::Bypass || mode == AudioProcessor::ProcessingMode::Mute;
}
} // namespace

// The unpacked form of modeWord. Bits 0-15 hold the master mode, 16-31 the own mode, 32-47 the
// routing, 48-55 the handler group and 56-63 the multichannel handler; unpack and pack must agree
// on this layout.
struct AudioProcessor::Modes
{
    int master;
    int own;
    int routing;
    HandlerSelection handlers;

    static Modes unpack (std::uint64_t word) noexcept
    {
        // The signed 16-bit casts bring back the sign of negative values.
        return { static_cast<std::int16_t> (word & 0xffffu),
                 static_cast<std::int16_t> ((word >> 16) & 0xffffu),
                 static_cast<std::int16_t> ((word >> 32) & 0xffffu),
                 { static_cast<std::uint8_t> ((word >> 48) & 0xffu), static_cast<std::uint8_t> (word >> 56) } };
    }

    std::uint64_t pack() const noexcept
    {
        // Each value passes through an unsigned 16-bit type before it is widened. A negative value
        // widened directly would set all the upper bits and overwrite the fields above its own.
        return static_cast<std::uint64_t> (static_cast<std::uint16_t> (narrow (master))) |
               static_cast<std::uint64_t> (static_cast<std::uint16_t> (narrow (own))) << 16 |
               static_cast<std::uint64_t> (static_cast<std::uint16_t> (narrow (routing))) << 32 |
               static_cast<std::uint64_t> (handlers.group) << 48 |
               static_cast<std::uint64_t> (handlers.multichannel) << 56;
    }
};

//==============================================================================
AudioProcessor::AudioProcessor (int numInputs, int numOutputs, float initialSampleRate)
    : AudioComponent (initialSampleRate), numInputChannels (numInputs), numOutputChannels (numOutputs),
      temporaryLength (toSampleCount (std::ceil (static_cast<double> (initialSampleRate) * 250.0 / 1000.0))),
      temporaryLengthSampleRate (initialSampleRate), temporaryBaseLength (temporaryLength.load()),
      temporaryBaseSampleRate (initialSampleRate)
{
    const Modes initial{
        ProcessingMode::Normal, ProcessingMode::Normal, RoutingMode::Mono, { normalGroup, RoutingMode::Mono }
    };
    modeWord.store (initial.pack());
    // Needs the valid word stored above, because it edits the existing modes. The routing
    // notification it sends reaches this class's own empty hook, as overrides are not yet in
    // effect during construction.
    refreshProcessingMode();
}

void AudioProcessor::setSampleRate (float rate)
{
    rescaleTemporaryLength (rate);

    if (rate == sampleRate)
        return;
    if (!onSampleRateChangeRequested (rate).isOk())
        return;
    changeSampleRate (rate);
}

void AudioProcessor::rescaleTemporaryLength (float rate)
{
    // Example: a base of 11025 samples at 44100 Hz is 250 ms, which gives 12000 samples at 48000
    // Hz and 11025 again on the way back.
    const int baseLength = temporaryBaseLength.load();
    const float baseRate = temporaryBaseSampleRate.load();
    if (rate != baseRate)
    {
        const double lengthMs = static_cast<double> (baseLength) * 1000.0 / baseRate;
        temporaryLength.store (toSampleCount (std::ceil (static_cast<double> (rate) * lengthMs / 1000.0)));
    }
    else
    {
        // Taken over without arithmetic, since rounding up a computed value could add a sample.
        temporaryLength.store (baseLength);
    }
    temporaryLengthSampleRate = rate;
}

//==============================================================================
template <typename Change>
AudioProcessor::Modes AudioProcessor::updateModes (Change&& change)
{
    std::uint64_t expected = modeWord.load (std::memory_order_acquire);
    // A failed exchange loads the current word into expected, and the change is applied again to a
    // fresh copy. The change can therefore run several times and must give a complete result on
    // each run. The returned modes are those stored, with their values already saturated to 16
    // bits.
    for (;;)
    {
        Modes modes = Modes::unpack (expected);
        change (modes);
        if (modeWord.compare_exchange_weak (expected, modes.pack(), std::memory_order_acq_rel,
                                            std::memory_order_acquire))
            return Modes::unpack (modes.pack());
    }
}

// Sets the handlers in the given copy and returns whether the routing notification is due. It
// sends nothing itself, because it runs inside the retry loop of updateModes.
bool AudioProcessor::selectHandlers (Modes& modes)
{
    // Any master mode but Normal wins: master Bypass over own Mute selects the bypass handlers.
    const int effective = modes.master != ProcessingMode::Normal ? modes.master : modes.own;
    switch (effective)
    {
    case ProcessingMode::Normal:
        modes.handlers.group = normalGroup;
        break;
    case ProcessingMode::Bypass:
        // Both parts of the selection are replaced here, whereas the normal and transition modes
        // set only the group and leave the multichannel handler to the routing step below.
        modes.handlers = { bypassGroup, multichannelBypass };
        return false;
    case ProcessingMode::Mute:
        modes.handlers = { muteGroup, multichannelMute };
        return false;
    case ProcessingMode::TemporaryPostMute:
        // Selecting a transition restarts its count, so a refresh during a running transition
        // starts it over.
        temporarySampleCounter.store (0);
        modes.handlers.group = postMuteGroup;
        break;
    case ProcessingMode::TemporaryTail:
        temporarySampleCounter.store (0);
        modes.handlers.group = tailGroup;
        break;
    default:
        // An unknown mode keeps the handlers selected before.
        return false;
    }

    // The routing, applied as setRoutingMode does.
    if (isBypassOrMute (modes.own))
        return false;
    modes.handlers.multichannel = multichannelHandlerFor (modes.routing);
    return true;
}

void AudioProcessor::refreshProcessingMode()
{
    bool notify = false;
    const Modes result = updateModes ([&] (Modes& modes) { notify = selectHandlers (modes); });
    if (notify)
        onRoutingModeChange (static_cast<RoutingMode::Value> (result.routing));
}

// Does not test whether the mode differs; both callers do that first.
void AudioProcessor::changeOwnMode (int mode)
{
    // Narrowed before the hooks see it, so they receive the same number that the word will hold.
    const auto value = static_cast<ProcessingMode::Value> (narrow (mode));
    onProcessingModeAboutToChange (value);

    bool notify = false;
    const Modes result = updateModes (
        [&] (Modes& modes)
        {
            modes.own = value;
            notify = selectHandlers (modes);
        });
    if (notify)
        onRoutingModeChange (static_cast<RoutingMode::Value> (result.routing));

    onProcessingModeChange (value);
}

void AudioProcessor::setProcessingMode (ProcessingMode::Value mode)
{
    // The stored mode is narrowed, so the request has to be as well: 40000 is kept as 32767, and
    // comparing the raw number would find a difference on every call.
    if (narrow (mode) == getProcessingMode())
        return;
    changeOwnMode (mode);
}

void AudioProcessor::setMasterProcessingMode (ProcessingMode::Value mode, bool immediate)
{
    const auto value = static_cast<ProcessingMode::Value> (narrow (mode));
    if (value == getMasterProcessingMode())
        return;

    onMasterProcessingModeAboutToChange (value, immediate);

    bool notify = false;
    const Modes result = updateModes (
        [&] (Modes& modes)
        {
            modes.master = value;
            const bool transitionRunning =
                modes.own == ProcessingMode::TemporaryPostMute || modes.own == ProcessingMode::TemporaryTail;
            // The short circuit matters, because selectHandlers would restart the counter or
            // replace the handlers. With own TemporaryTail and a deferred master Mute, the tail
            // plays on; changeOwnMode then selects handlers anew at its end and finds the Mute
            // stored here.
            notify = (immediate || !transitionRunning) && selectHandlers (modes);
        });
    if (notify)
        onRoutingModeChange (static_cast<RoutingMode::Value> (result.routing));

    onMasterProcessingModeChange (value);
}

void AudioProcessor::setRoutingMode (RoutingMode::Value routing)
{
    bool notify = false;
    const Modes result = updateModes (
        [&] (Modes& modes)
        {
            modes.routing = routing;
            // Only the multichannel handler depends on the routing; the group of per-routing
            // handlers stays as it is.
            notify = !isBypassOrMute (modes.own);
            if (notify)
                modes.handlers.multichannel = multichannelHandlerFor (modes.routing);
        });
    if (notify)
        onRoutingModeChange (static_cast<RoutingMode::Value> (result.routing));
}

void AudioProcessor::setTemporaryProcessingModeSettings (float lengthMs, ProcessingMode::Value nextMode,
                                                         bool restartCounter)
{
    // Rounding up gives even a very short time one sample: 0.01 ms at 44100 Hz is 0.441 samples
    // and becomes 1. A zero, negative or NaN length becomes 0, which the first completed block
    // already reaches.
    const float samples = std::ceil (lengthMs * temporaryLengthSampleRate / 1000.0f);
    const int length = toSampleCount (samples);
    // The base pair is replaced along with the length, so later rate changes rescale this duration
    // and not the former one.
    temporaryBaseLength.store (length);
    temporaryBaseSampleRate.store (temporaryLengthSampleRate);
    temporaryLength.store (length);
    temporaryNextMode.store (nextMode);
    if (restartCounter)
        temporarySampleCounter.store (0);
}

void AudioProcessor::completeTemporaryTransition (int numSamples)
{
    int count = temporarySampleCounter.load (std::memory_order_relaxed);
    int advanced;
    // A failed exchange reloads the count, so a reset made by another thread in between is counted
    // on from and not overwritten.
    do
    {
        // Compared by subtraction because the sum itself could overflow; the count then stays at
        // the maximum. With a count of 400, a block of 64 and a length of 441, the result is 464
        // and the transition is over.
        advanced =
            count > std::numeric_limits<int>::max() - numSamples ? std::numeric_limits<int>::max() : count + numSamples;
    } while (!temporarySampleCounter.compare_exchange_weak (count, advanced, std::memory_order_relaxed));

    if (advanced < temporaryLength.load (std::memory_order_relaxed))
        return;

    const int next = temporaryNextMode.load (std::memory_order_relaxed);
    // If the next mode is the running one, nothing is switched, and the following blocks arrive
    // here again.
    if (narrow (next) != getProcessingMode())
        changeOwnMode (next);
}

void AudioProcessor::setBpm (float newBpm)
{
    if (newBpm == bpm)
        return;
    bpm = newBpm;
    onBpmChange (newBpm);
}

//==============================================================================
AudioProcessor::ProcessingMode::Value AudioProcessor::getMasterProcessingMode() const noexcept
{
    // Each getter takes its own snapshot, so two getters called in a row can describe different
    // states when another thread changes the modes between them.
    return static_cast<ProcessingMode::Value> (Modes::unpack (modeWord.load (std::memory_order_acquire)).master);
}

AudioProcessor::ProcessingMode::Value AudioProcessor::getProcessingMode() const noexcept
{
    return static_cast<ProcessingMode::Value> (Modes::unpack (modeWord.load (std::memory_order_acquire)).own);
}

AudioProcessor::RoutingMode::Value AudioProcessor::getRoutingMode() const noexcept
{
    return static_cast<RoutingMode::Value> (Modes::unpack (modeWord.load (std::memory_order_acquire)).routing);
}

AudioProcessor::HandlerSelection AudioProcessor::getHandlerSelection() const noexcept
{
    return Modes::unpack (modeWord.load (std::memory_order_acquire)).handlers;
}

int AudioProcessor::getTemporarySampleCounter() const noexcept
{
    return temporarySampleCounter.load();
}

AudioProcessor::ProcessingMode::Value AudioProcessor::getTemporaryNextMode() const noexcept
{
    return static_cast<ProcessingMode::Value> (temporaryNextMode.load());
}

int AudioProcessor::getTemporaryLength() const noexcept
{
    return temporaryLength.load();
}

//==============================================================================
bool AudioProcessor::isRoutingModeSupported (RoutingMode::Value routing) const
{
    // Without an input or an output not even Mono is supported. Spare channels do no harm: 1 input
    // and 2 outputs serve Mono and both one-input, two-output routings, but neither stereo one.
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
    // One load serves both tests, so the two modes come from the same moment. Mute and the
    // transitions report the normal latency.
    const Modes modes = Modes::unpack (modeWord.load (std::memory_order_acquire));
    if (modes.master == ProcessingMode::Bypass || modes.own == ProcessingMode::Bypass)
        return onLatencyRequestedWhenBypassed();
    return onLatencyRequested();
}

// The two latency hooks are independent: overriding this one alone still reports 0 in bypass.
float AudioProcessor::onLatencyRequested() const
{
    return 0.0f;
}
float AudioProcessor::onLatencyRequestedWhenBypassed() const
{
    return 0.0f;
}
void AudioProcessor::onBpmChange (float) {}
void AudioProcessor::onMasterProcessingModeAboutToChange (ProcessingMode::Value, bool) {}
void AudioProcessor::onMasterProcessingModeChange (ProcessingMode::Value) {}
void AudioProcessor::onProcessingModeAboutToChange (ProcessingMode::Value) {}
void AudioProcessor::onProcessingModeChange (ProcessingMode::Value) {}
void AudioProcessor::onRoutingModeChange (RoutingMode::Value) {}
void AudioProcessor::onNumInputChannelsChange (int) {}
void AudioProcessor::onNumOutputChannelsChange (int) {}

} // namespace Vantor
