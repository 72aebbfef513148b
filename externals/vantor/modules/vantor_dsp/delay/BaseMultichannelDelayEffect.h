#pragma once

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_dsp/delay/DelayLine.h"
#include "vantor_dsp/processors/MemoryResetRequest.h"

#include <array>
#include <atomic>

namespace Vantor
{

template <typename T, int NumChannels>
class BaseMultichannelDelayEffect;

/** The generic part of the echo effects: two delay lines, feedback, dry and wet levels, the delay
    time or a tempo-synced note value, and the tail that lets the echoes ring out after the effect
    is switched off. Parameters 0-7 (normalised values):

    | index | name             | range                           | default |
    |-------|------------------|---------------------------------|---------|
    | 0     | "Status"         | 0 .. 1                          | 1       |
    | 1     | "Delay Time"     | minimum .. maximum ms, linear   | 0.5     |
    | 2     | "Delay Tempo"    | 0 .. 1 (note value index)       | 0.5     |
    | 3     | "BPM Sync"       | 0 .. 1                          | 0       |
    | 4     | "Feedback"       | 0 .. 1                          | 0.5     |
    | 5     | "Dry Level"      | 0 .. 1                          | 1       |
    | 6     | "Wet Level"      | 0 .. 1                          | 0.5     |
    | 7     | "Tail Spillover" | 0 .. 1                          | 0       |

    Delay changes never touch the lines directly. Whatever thread makes one (the message thread
    through a parameter, the audio thread through MIDI or a tempo change) only records the
    requested delay, one atomic value; the processing routines apply it to both lines by the
    delay-change rule at the start of their next block (applyRequestedDelay). Every change of an
    input of the delay (time, tempo index, sync, tempo) recomputes it from the current inputs and
    repeats when another thread changed an input meanwhile, so the last request always matches
    the final settings. The lines' storage is reserved, at construction and at every rate change,
    for the longest delay the settings can give: the "Delay Time" maximum or the tempo cap,
    whichever is longer. Tempo delays are held at the cap (6000 ms by default).

    Clearing the memory from another thread goes the same way: requestMemoryReset records the
    request and the processing routines clear at the start of their next block. The effect's own
    clears (switched off without spillover, a master bypass) are such requests, since a parameter
    or the master mode may change on any thread; resetMemory itself clears at once and belongs to
    the processing thread (or to an owner whose processing is stopped). */
template <>
class BaseMultichannelDelayEffect<double, 2> : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    struct Parameter
    {
        enum Index : int
        {
            status = 0,
            delayTime = 1,
            delayTempo = 2,
            bpmSync = 3,
            feedback = 4,
            dryLevel = 5,
            wetLevel = 6,
            tailSpillover = 7,
            count = 8
        };
    };

    /** Note values in whole notes, by "Delay Tempo" index: triplet, straight and dotted of 1/32,
        1/16, 1/8, 1/4, 1/2, 1 and 2. */
    static constexpr std::array<float, 21> tempoDivisions{
        1.0f / 48.0f, 1.0f / 32.0f, 3.0f / 64.0f, 1.0f / 24.0f, 1.0f / 16.0f, 3.0f / 32.0f, 1.0f / 12.0f,
        1.0f / 8.0f,  3.0f / 16.0f, 1.0f / 6.0f,  1.0f / 4.0f,  3.0f / 8.0f,  1.0f / 3.0f,  1.0f / 2.0f,
        3.0f / 4.0f,  2.0f / 3.0f,  1.0f,         3.0f / 2.0f,  4.0f / 3.0f,  2.0f,         3.0f
    };

    /** The longest tempo delay unless an owner sets another: three whole notes at 120 bpm. */
    static constexpr float defaultMaximumTempoDelayInMillis = 6000.0f;

    /** The longest tail (temporary tail mode) in milliseconds. */
    static constexpr float maximumTailTimeInMillis = 120000.0f;

    /** Both lines start at 44100 Hz with a delay of 44100 samples (whatever the rate), then take
        ceil (rate * maximum / 1000) samples; parameters 0-7 registered and applied. */
    BaseMultichannelDelayEffect (const String& name, int numParameters, double minimumDelayInMillis,
                                 double maximumDelayInMillis, float initialSampleRate);
    ~BaseMultichannelDelayEffect() override;

    /** Requests a delay for both lines (clamped to 1 .. the storage's capacity - 1), applied at the
        next block start, and recomputes the tail time from it. Any thread; never allocates. */
    void setDelay (int samples);

    /** Applies the requested delay to both lines. The processing routines call it at every block
        start; an owner may call it while processing is stopped. */
    void applyRequestedDelay() noexcept;

    /** Asks for resetMemory at the start of the next processed block; the lines, filters and
        oscillators are not touched here. Any thread; never allocates or blocks. */
    void requestMemoryReset() noexcept { memoryResetRequest.request(); }

    /** Performs a requested memory reset. The processing routines call it at every block start;
        an owner may call it while processing is stopped. */
    void applyRequestedMemoryReset();

    bool isMemoryResetPending() const noexcept { return memoryResetRequest.isPending(); }

    /** Sets the tempo cap and sizes the lines' storage for it and for the "Delay Time" maximum
        (shrinking it when less is needed). Only while processing is stopped. */
    void setMaximumTempoDelayInMillis (float milliseconds);

    /** The repetitions the tail counts for a wet level and a feedback value: 1, plus one per
        feedback step while the level (single precision) stays above 1e-6. */
    static int countTailRepetitions (float wet, float feedbackValue) noexcept;

    int getRequestedDelay() const noexcept { return requestedDelay.load(); }
    float getMaximumTempoDelayInMillis() const noexcept { return maximumTempoDelay; }
    float getTailTimeInMillis() const noexcept { return tailTime.load (std::memory_order_relaxed); }
    double getFeedback() const noexcept { return feedback.load (std::memory_order_relaxed); }
    double getDryLevel() const noexcept { return dryLevel.load (std::memory_order_relaxed); }
    double getWetLevel() const noexcept { return wetLevel.load (std::memory_order_relaxed); }
    bool isTempoSynced() const noexcept { return tempoSync.load(); }
    const DelayLine<double>& getLine (int channel) const noexcept { return lines[channel]; }

    void onSampleRateChange (float newRate) override;
    void onMemoryReset() override;
    void onBpmChange (float newBpm) override;
    void onMasterProcessingModeAboutToChange (ProcessingMode::Value newMode, bool immediate) override;
    void onParameterValueChange (int index, float value) override;

    /** Lets a subclass take over a parameter before the base handles it: true stops the base. */
    virtual bool onBaseParameterValueChange (int index, float value);

protected:
    /** Samples of a "Delay Time" value: ms = minimum + (maximum - minimum) t with the current
        range, samples = ceil (ms rate / 1000) in single precision (0 when not a delay). */
    int timeDelay (float value) const noexcept;

    /** Samples of a "Delay Tempo" value at the current tempo: the note value of index
        min (floor (21 x), 20), a whole note (60000 / bpm) 4 ms in single precision, samples =
        ceil (rate whole division / 1000) in double, held at the tempo cap (0 when not a delay). */
    int tempoDelay (float value) const noexcept;

    DelayLine<double> lines[2];

    std::atomic<double> feedback{ 0.5 };
    std::atomic<double> wetLevel{ 0.5 };
    std::atomic<double> dryLevel{ 1.0 };

private:
    /** The delay of the current settings, requested until no other thread changed an input
        meanwhile. */
    void requestDelayFromSettings();

    /** An input of the delay changed: counted, then the delay requested from the settings. */
    void delaySettingsChanged();

    /** Tail time from the requested delay, the wet level and the "Feedback" value; becomes the
        length of the temporary modes (ending in bypass). */
    void updateTailTime();

    /** The storage both lines reserve at the current rate. */
    int longestDelayAtRate (float rate) const noexcept;

    /** Switches by "Status" and "Tail Spillover". */
    void updateProcessingMode();

    double minimumDelay;
    double maximumDelay;
    float maximumTempoDelay = defaultMaximumTempoDelayInMillis;

    std::atomic<bool> tempoSync{ false };
    std::atomic<float> tempo{ 120.0f };
    std::atomic<int> requestedDelay{ 1 };
    std::atomic<unsigned> settingsGeneration{ 0 };
    std::atomic<float> tailTime{ 0.0f };
    MemoryResetRequest memoryResetRequest;
};

} // namespace Vantor
