/*
 * Turns the settings of a two-channel echo (time, note value, tempo, sync) into one delay in
 * samples and works out how long the tail rings. A changed input is stored first, then counted in
 * settingsGeneration, then recomputed into requestedDelay, which also renews the tail time. The
 * lines take that number later, in applyRequestedDelay. The constructor, the tempo cap setter and
 * the sample rate hook resize the lines themselves, so no block may be processed meanwhile.
 */
#include "vantor_dsp/delay/BaseMultichannelDelayEffect.h"

#include "vantor_core/math/Curves.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

namespace
{

constexpr float lineRate = 44100.0f;
constexpr int lineDelay = 44100;
} // namespace

BaseMultichannelDelayEffect<double, 2>::BaseMultichannelDelayEffect (const String& name, int numParameters,
                                                                     double minimumDelayInMillis,
                                                                     double maximumDelayInMillis,
                                                                     float initialSampleRate)
    : ProgrammableSpecializedAudioProcessor<double> (2, 2, initialSampleRate, name, numParameters),
      lines{ { lineRate, lineDelay }, { lineRate, lineDelay } }, minimumDelay (minimumDelayInMillis),
      maximumDelay (maximumDelayInMillis)
{
    // The lines hold the longest delay time at the given rate (at least the 1 sample the echo loops
    // need); their storage also the tempo cap.
    const int longest =
        DelayLine<double>::toDelaySamples (static_cast<double> (initialSampleRate) * maximumDelay / 1000.0);
    const int longestTempo = DelayLine<double>::toDelaySamples (static_cast<double> (initialSampleRate) *
                                                                static_cast<double> (maximumTempoDelay) / 1000.0);
    for (auto& line : lines)
    {
        // Room comes first, because setDelay clamps to the storage and never allocates. At 44100
        // Hz the 6000 ms cap needs 264600 samples, so the ring size of 88200 doubles twice to
        // 352800.
        line.reserve (std::max (longest, longestTempo));
        line.setDelay (std::max (longest, 1));
    }
    requestedDelay.store (lines[0].getDelay());

    const auto delayRange = linearRange (static_cast<float> (minimumDelay), static_cast<float> (maximumDelay));
    registerParameter (Parameter::status, "Status", 1.0f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::delayTime, "Delay Time", 0.5f, delayRange);
    registerParameter (Parameter::delayTempo, "Delay Tempo", 0.5f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::bpmSync, "BPM Sync", 0.0f, linearRange (0.0f, 1.0f));
    // The defaults of feedback, dry and wet are read from the atomics, so parameter and member
    // start out equal.
    registerParameter (Parameter::feedback, "Feedback", static_cast<float> (feedback.load()), linearRange (0.0f, 1.0f));
    registerParameter (Parameter::dryLevel, "Dry Level", static_cast<float> (dryLevel.load()),
                       linearRange (0.0f, 1.0f));
    registerParameter (Parameter::wetLevel, "Wet Level", static_cast<float> (wetLevel.load()),
                       linearRange (0.0f, 1.0f));
    registerParameter (Parameter::tailSpillover, "Tail Spillover", 0.0f, linearRange (0.0f, 1.0f));
    reloadProgram();
    applyRequestedDelay();
}

BaseMultichannelDelayEffect<double, 2>::~BaseMultichannelDelayEffect() = default;

//==============================================================================
void BaseMultichannelDelayEffect<double, 2>::setDelay (int samples)
{
    // A delay must stay below the ring size, hence the minus 1. The outer max keeps the clamp
    // bounds in order for tiny storage. A computed delay of 0 (not a delay) becomes 1 here.
    const int limit = std::max (lines[0].getStorageSize() - 1, 1);
    requestedDelay.store (std::clamp (samples, 1, limit));
    updateTailTime();
}

void BaseMultichannelDelayEffect<double, 2>::applyRequestedDelay() noexcept
{
    // Loaded once, so both lines get the same delay even if another thread stores a new request in
    // between.
    const int delay = requestedDelay.load();
    if (delay == lines[0].getDelay() && delay == lines[1].getDelay())
        return;
    for (auto& line : lines)
        line.setDelay (delay);
}

void BaseMultichannelDelayEffect<double, 2>::applyRequestedMemoryReset()
{
    if (memoryResetRequest.take())
        resetMemory();
}

void BaseMultichannelDelayEffect<double, 2>::setMaximumTempoDelayInMillis (float milliseconds)
{
    // The cap is set before anything else because longestDelayAtRate and tempoDelay both read it.
    // The delay is recomputed only after the storage has its new size, since setDelay clamps to
    // that size.
    maximumTempoDelay = milliseconds;
    applyRequestedDelay();
    const int longest = longestDelayAtRate (getSampleRate());
    for (auto& line : lines)
        line.reserve (std::max (longest, line.getDelay()));
    delaySettingsChanged();
    applyRequestedDelay();
}

int BaseMultichannelDelayEffect<double, 2>::countTailRepetitions (float wet, float feedbackValue) noexcept
{
    int n = 1;
    float level = wet;
    while (level > 0.000001f)
    {
        // The factor 0.99 makes the loop end even at full feedback: a wet level of 0.5 gives 1307
        // repetitions at feedback 1 and 20 at feedback 0.5. The feedback must not exceed 1, or the
        // level could grow without end.
        level = static_cast<float> (static_cast<double> (level) * 0.99 * static_cast<double> (feedbackValue));
        ++n;
    }
    return n;
}

int BaseMultichannelDelayEffect<double, 2>::timeDelay (float value) const noexcept
{
    // The range is read from the parameter, as in longestDelayAtRate, so delay and storage follow
    // the same maximum. With t = 0.5 over 0 to 2000 ms at 44100 Hz the result is 44100 samples.
    const auto& range = getParameterRange (Parameter::delayTime);
    const float t = Math::Curves::linearizeFromCurve (value, range.scaleType, range.curveFactor, range.breakValue);
    const float milliseconds = range.minimum + (range.maximum - range.minimum) * t;
    return DelayLine<double>::toDelaySamples (static_cast<double> (milliseconds * getSampleRate() / 1000.0f));
}

int BaseMultichannelDelayEffect<double, 2>::tempoDelay (float value) const noexcept
{
    // A value of 0.5 gives 10.5, so index 10, a quarter note: at 120 bpm a whole note lasts 2000
    // ms, which makes 22050 samples at 44100 Hz. A value of 1 gives 21 and is held at 20; negative
    // values and NaN fall to 0, so the table index stays valid.
    const float scaled = std::floor (21.0f * value);
    const int index = scaled >= 20.0f ? 20 : scaled > 0.0f ? static_cast<int> (scaled) : 0;
    const float wholeNote = (60000.0f / tempo.load()) * 4.0f;
    double samples = std::ceil (static_cast<double> (getSampleRate()) * static_cast<double> (wholeNote) *
                                static_cast<double> (tempoDivisions[static_cast<size_t> (index)]) / 1000.0);
    // Longer tempo delays (a slow tempo, or none at all) are held at the cap.
    const double cap =
        std::ceil (static_cast<double> (getSampleRate()) * static_cast<double> (maximumTempoDelay) / 1000.0);
    // At tempo 0 the whole note is infinite and ends here too. The cap is rounded up as in
    // longestDelayAtRate, so a capped delay fits the reserved storage.
    if (samples > cap)
        samples = cap;
    return DelayLine<double>::toDelaySamples (samples);
}

int BaseMultichannelDelayEffect<double, 2>::longestDelayAtRate (float rate) const noexcept
{
    const double longest = std::max (static_cast<double> (getParameterRange (Parameter::delayTime).maximum),
                                     static_cast<double> (maximumTempoDelay));
    return DelayLine<double>::toDelaySamples (static_cast<double> (rate) * longest / 1000.0);
}

void BaseMultichannelDelayEffect<double, 2>::requestDelayFromSettings()
{
    for (;;)
    {
        // Read before the settings. If another thread counts a change and stores its delay while
        // this one still computes from old values, the older result may land last; the count then
        // differs and the loop runs again.
        const unsigned generation = settingsGeneration.load();
        setDelay (tempoSync.load() ? tempoDelay (getParameterValue (Parameter::delayTempo))
                                   : timeDelay (getParameterValue (Parameter::delayTime)));
        if (settingsGeneration.load() == generation)
            return;
    }
}

void BaseMultichannelDelayEffect<double, 2>::delaySettingsChanged()
{
    // Callers store the changed input before this count. Counting first would let another thread
    // see the new count, read the old input and stop with a stale delay.
    settingsGeneration.fetch_add (1);
    requestDelayFromSettings();
}

void BaseMultichannelDelayEffect<double, 2>::updateTailTime()
{
    const int n = countTailRepetitions (static_cast<float> (wetLevel.load (std::memory_order_relaxed)),
                                        getParameterValue (Parameter::feedback));
    const float delayMs = std::max (static_cast<float> (requestedDelay.load()) / getSampleRate() * 1000.0f, 0.0f);
    // A delay of 500 ms with 20 repetitions gives 500 * 20 * 4 = 40000 ms. At full feedback the
    // 1307 repetitions would exceed the maximum, which then applies.
    const float milliseconds = std::min (maximumTailTimeInMillis, delayMs * static_cast<float> (n) * 4.0f);
    tailTime.store (milliseconds, std::memory_order_relaxed);
    setTemporaryProcessingModeSettings (milliseconds, ProcessingMode::Bypass, false);
}

void BaseMultichannelDelayEffect<double, 2>::updateProcessingMode()
{
    if (getParameterValue (Parameter::status) >= 0.5f)
        setProcessingMode (ProcessingMode::Normal);
    else if (getParameterValue (Parameter::tailSpillover) >= 0.5f)
        setProcessingMode (ProcessingMode::TemporaryTail);
    else
    {
        setProcessingMode (ProcessingMode::Bypass);
        // Without this, echoes left in the lines would sound again when the effect is switched
        // back on.
        requestMemoryReset();
    }
}

//==============================================================================
void BaseMultichannelDelayEffect<double, 2>::onSampleRateChange (float newRate)
{
    // Processing is stopped: pending requests are applied first, so that the delay's time is kept.
    applyRequestedMemoryReset();
    applyRequestedDelay();
    const int longest = longestDelayAtRate (newRate);
    for (auto& line : lines)
    {
        line.reserve (longest);
        line.setSampleRate (newRate);
    }
    // setSampleRate changes the delay without a request. From 44100 to 48000 Hz, 22050 samples
    // become 24000; an old request of 22050 would undo that at the next block.
    requestedDelay.store (lines[0].getDelay());
}

void BaseMultichannelDelayEffect<double, 2>::onMemoryReset()
{
    for (auto& line : lines)
        line.resetMemory();
}

void BaseMultichannelDelayEffect<double, 2>::onBpmChange (float newBpm)
{
    tempo.store (newBpm);
    delaySettingsChanged();
}

void BaseMultichannelDelayEffect<double, 2>::onMasterProcessingModeAboutToChange (ProcessingMode::Value newMode,
                                                                                  bool immediate)
{
    if (newMode != ProcessingMode::Bypass)
        return;
    // Spillover keeps the echoes ringing into the bypass, unless the change must be immediate;
    // then the memory is cleared instead.
    if (getParameterValue (Parameter::tailSpillover) >= 0.5f && !immediate)
        setProcessingMode (ProcessingMode::TemporaryTail);
    else
        requestMemoryReset();
}

bool BaseMultichannelDelayEffect<double, 2>::onBaseParameterValueChange (int, float)
{
    // While the base constructor runs, a call lands here and not in a subclass override, as
    // virtual calls do during construction.
    return false;
}

void BaseMultichannelDelayEffect<double, 2>::onParameterValueChange (int index, float value)
{
    if (onBaseParameterValueChange (index, value))
        return;

    switch (index)
    {
    case Parameter::status:
        updateProcessingMode();
        break;
    case Parameter::bpmSync:
        // Stored before delaySettingsChanged, which picks the time or the tempo delay by this
        // flag.
        tempoSync.store (getParameterValue (Parameter::bpmSync) >= 0.5f);
        delaySettingsChanged();
        break;
    case Parameter::delayTime:  // ignored while synced: the recomputed tempo delay is the same
    case Parameter::delayTempo: // used only while synced: the recomputed time delay is the same
        delaySettingsChanged();
        break;
    case Parameter::feedback:
        feedback.store (getParameterValue (Parameter::feedback), std::memory_order_relaxed);
        updateTailTime();
        break;
    case Parameter::dryLevel:
        dryLevel.store (getParameterValueInRange (Parameter::dryLevel), std::memory_order_relaxed);
        break;
    case Parameter::wetLevel:
        // Stored before updateTailTime, which reads it back. The dry level has no echoes and so
        // leaves the tail alone.
        wetLevel.store (getParameterValueInRange (Parameter::wetLevel), std::memory_order_relaxed);
        updateTailTime();
        break;
    // "Tail Spillover" needs no work here: it is read when the status or the master mode next
    // changes.
    default:
        break;
    }
}

} // namespace Vantor
