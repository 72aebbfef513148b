/*
 * Runs a two-line echo whose delayed signal is modulated, filtered and mixed with the dry input.
 * Changes to the effect's own parameters leave atomic values or pending settings, which run takes
 * up at the start of a block. The process hooks only choose a routing; run is the single loop
 * behind them, compiled once for each routing. It works on local copies of the indices,
 * oscillators and filters and stores their moving state back at the end, so the next block
 * continues where this one stopped.
 */
#include "vantor_dsp/delay/FilteredPingPongDelayEffect.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

namespace
{

Range<float> bentRange (float minimum, float maximum)
{
    return Range<float>{ minimum, maximum, bentScale, 9.0f, 0.0f, true, true };
}

/** The echo of a line: D - shift samples behind the write index, or the read index's sample when
    that distance is not above 0. */
inline double echoTap (const double* ring, int capacity, int write, int read, int delay, double shift) noexcept
{
    // With a delay of 100, an oscillator value of 0.5, depth 1 and an excursion of 9, the shift is
    // 4.5 and the echo is read 95.5 samples back.
    const double distance = static_cast<double> (delay) - shift;
    // The negated test also catches a distance that is not a number. At 0 or less the position
    // would no longer lie behind the write index.
    if (!(distance > 0.0))
        return ring[read];
    return DelayLine<double>::readBehind (ring, capacity, write, distance);
}

// Wraps by one comparison, which works only while the index starts in 0 .. capacity - 1: with a
// capacity of 4, index 3 becomes 0.
inline void step (int& index, int capacity) noexcept
{
    if (++index == capacity)
        index = 0;
}
} // namespace

FilteredPingPongDelayEffect<double>::FilteredPingPongDelayEffect (const String& name, double minimumDelayInMillis,
                                                                  double maximumDelayInMillis, float initialSampleRate)
    : BaseMultichannelDelayEffect<double, 2> (name, Parameter::count, minimumDelayInMillis, maximumDelayInMillis,
                                              initialSampleRate),
      filters (10.0f, 22000.0f, 44100.0f), wantedModulationRate (0.1)
{
    // For 44100 Hz and a 1000 ms maximum this is 44100 * 0.2 / 1000 = 8.82, rounded up to 9
    // samples.
    excursion = DelayLine<double>::toDelaySamples (static_cast<double> (initialSampleRate) *
                                                   (maximumDelayInMillis / 5000.0) / 1000.0);

    registerParameter (Parameter::hpfFrequency, "HPF Frequency", 0.0f, bentRange (10.0f, 10000.0f));
    registerParameter (Parameter::lpfFrequency, "LPF Frequency", 1.0f, bentRange (500.0f, 22000.0f));
    registerParameter (Parameter::pingPong, "Ping Pong", 1.0f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::modulationRate, "Modulation Rate", 0.0f, linearRange (0.1f, 10.0f));
    registerParameter (Parameter::modulationDepth, "Modulation Depth", 0.0f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::modulationType, "Modulation Type", 0.0f, linearRange (0.0f, 1.0f));

    for (auto& oscillator : oscillators)
    {
        oscillator.depth = 0.5;
        oscillator.offset = 0.5;
    }
    // Sends the registered defaults down the path later changes take, so it must follow the
    // registrations. Ping Pong and Modulation Depth are left out because their fields already
    // start at the matching values, true and 0.
    for (int index : { int (Parameter::hpfFrequency), int (Parameter::lpfFrequency), int (Parameter::modulationRate),
                       int (Parameter::modulationType) })
        onParameterValueChange (index, getParameterValue (index));
    reloadProgram();
    applyRequestedDelay();
    // No block runs yet: the settings apply now.
    filters.applyPendingFrequencies();
    applyPendingOscillatorSettings();
}

FilteredPingPongDelayEffect<double>::~FilteredPingPongDelayEffect() = default;

ModulationOscillator FilteredPingPongDelayEffect<double>::getOscillator (int channel) const noexcept
{
    ModulationOscillator oscillator;
    oscillator.depth = 0.5;
    oscillator.offset = 0.5;
    oscillator.setSampleRate (oscillators[channel].sampleRate); // only the rate hook writes it
    oscillator.setFrequency (wantedModulationRate.load (std::memory_order_relaxed));
    oscillator.waveform = wantedWaveform.load (std::memory_order_relaxed);
    return oscillator;
}

void FilteredPingPongDelayEffect<double>::applyPendingOscillatorSettings() noexcept
{
    // The acquire load pairs with the release increments in onParameterValueChange: seeing the new
    // count means seeing the rate or shape stored before it. Several changes need one pass, for
    // example when the count went from 3 to 5.
    const std::uint32_t seen = oscillatorChanges.load (std::memory_order_acquire);
    if (seen == oscillatorChangesTaken)
        return;
    // Keeps the count loaded before the values are read. A change landing in between raises the
    // counter past it, so the next block applies the settings again.
    oscillatorChangesTaken = seen;
    const double rate = wantedModulationRate.load (std::memory_order_relaxed);
    const std::int32_t shape = wantedWaveform.load (std::memory_order_relaxed);
    for (auto& oscillator : oscillators)
    {
        oscillator.setFrequency (rate);
        oscillator.waveform = shape;
    }
}

//==============================================================================
void FilteredPingPongDelayEffect<double>::onSampleRateChange (float newRate)
{
    BaseMultichannelDelayEffect<double, 2>::onSampleRateChange (newRate);
    filters.setSampleRate (newRate);
    applyPendingOscillatorSettings(); // no block runs
    // Read before the loop below overwrites it, since the excursion is scaled by new rate over old
    // rate.
    const double oldRate = oscillators[0].sampleRate;
    for (auto& oscillator : oscillators)
        oscillator.setSampleRate (newRate);
    // Keeps the excursion's length in time, rounded down: 9 samples at 44100 Hz give 19.59 and so
    // 19 at 96000 Hz. A result below 1, too large for an int or not a number becomes 0 before the
    // cast.
    const double scaled = std::floor (static_cast<double> (excursion) * static_cast<double> (newRate) / oldRate);
    excursion = scaled >= 1.0 && scaled < 2147483648.0 ? static_cast<int> (scaled) : 0;
}

void FilteredPingPongDelayEffect<double>::onMemoryReset()
{
    BaseMultichannelDelayEffect<double, 2>::onMemoryReset();
    filters.clearMemory();
    for (auto& oscillator : oscillators)
        oscillator.resetPhase();
}

// The effect's own cases read the stored parameter again and pass value only to the base class, so
// the parameter must be stored before this is called.
void FilteredPingPongDelayEffect<double>::onParameterValueChange (int index, float value)
{
    switch (index)
    {
    case Parameter::hpfFrequency:
        filters.setHighPassFrequency (getParameterValueInRange (index));
        break;
    case Parameter::lpfFrequency:
        filters.setLowPassFrequency (getParameterValueInRange (index));
        break;
    case Parameter::pingPong:
        // 0.5 selects ping-pong, 0.49 does not. A running block keeps its routing; the next one
        // takes the change.
        pingPong.store (getParameterValue (index) >= 0.5f, std::memory_order_relaxed);
        break;
    case Parameter::modulationRate:
        wantedModulationRate.store (getParameterValueInRange (index), std::memory_order_relaxed);
        // The increment must follow the store, or the processing thread could take the new count
        // with the old rate and not look again.
        oscillatorChanges.fetch_add (1, std::memory_order_release);
        break;
    case Parameter::modulationDepth:
        modulationDepth.store (getParameterValueInRange (index), std::memory_order_relaxed);
        break;
    case Parameter::modulationType:
    {
        // Splits 0 .. 1 into five equal steps: 0.5 gives 2.5 and so shape 2. The value 1 gives 5
        // and is held at 4, the last shape.
        const float scaled = std::floor (5.0f * getParameterValue (index));
        const auto shape = scaled >= 4.0f ? 4 : scaled > 0.0f ? static_cast<std::int32_t> (scaled) : 0;
        wantedWaveform.store (shape, std::memory_order_relaxed);
        oscillatorChanges.fetch_add (1, std::memory_order_release);
        break;
    }
    default:
        BaseMultichannelDelayEffect<double, 2>::onParameterValueChange (index, value);
        break;
    }
}

//==============================================================================
void FilteredPingPongDelayEffect<double>::onProcessMono (double* input, double* output, int numSamples)
{
    run<Routine::mono> (input, input, output, output, numSamples);
}

void FilteredPingPongDelayEffect<double>::onProcessMonoToStereo (double* input, double* outputLeft, double* outputRight,
                                                                 int numSamples)
{
    if (pingPong.load (std::memory_order_relaxed))
        run<Routine::monoToStereoPingPong> (input, input, outputLeft, outputRight, numSamples);
    else
        run<Routine::monoToStereo> (input, input, outputLeft, outputRight, numSamples);
}

void FilteredPingPongDelayEffect<double>::onProcessStereo (double* inputLeft, double* inputRight, double* outputLeft,
                                                           double* outputRight, int numSamples)
{
    if (pingPong.load (std::memory_order_relaxed))
        run<Routine::stereoPingPong> (inputLeft, inputRight, outputLeft, outputRight, numSamples);
    else
        run<Routine::stereo> (inputLeft, inputRight, outputLeft, outputRight, numSamples);
}

template <FilteredPingPongDelayEffect<double>::Routine routine>
void FilteredPingPongDelayEffect<double>::run (const double* inputLeft, const double* inputRight, double* outputLeft,
                                               double* outputRight, int numSamples) noexcept
{
    constexpr bool bothLines = routine != Routine::mono;
    constexpr bool twoInputs = routine == Routine::stereo || routine == Routine::stereoPingPong;

    // Pending changes come first, since the locals below are copied from the lines, filters and
    // oscillators and would otherwise miss them for the whole block.
    applyRequestedMemoryReset();
    applyRequestedDelay();
    filters.applyPendingFrequencies();
    applyPendingOscillatorSettings();

    DelayLine<double>& left = lines[0];
    DelayLine<double>& right = lines[1];
    double* const ringL = left.getBuffer();
    double* const ringR = right.getBuffer();
    const int capacityL = left.getCapacity(), capacityR = right.getCapacity();
    // The left line's delay serves both echoes, so the two lines must have the same delay.
    const int delay = left.getDelay();
    int readL = left.getReadIndex(), writeL = left.getWriteIndex();
    int readR = right.getReadIndex(), writeR = right.getWriteIndex();

    const double fb = feedback.load (std::memory_order_relaxed);
    const double dry = dryLevel.load (std::memory_order_relaxed);
    const double wet = wetLevel.load (std::memory_order_relaxed);
    const double depth = modulationDepth.load (std::memory_order_relaxed);
    const double range = static_cast<double> (excursion);

    ModulationOscillator oscL = oscillators[0], oscR = oscillators[1];
    VicanekFilter<double> lowL = filters[FilterIndex::leftLowPass], highL = filters[FilterIndex::leftHighPass];
    VicanekFilter<double> lowR = filters[FilterIndex::rightLowPass], highR = filters[FilterIndex::rightHighPass];

    for (int i = 0; i < numSamples; ++i)
    {
        // Both inputs are read before any output of this sample is written, so the output arrays
        // may be the input arrays.
        const double xL = inputLeft[i];
        const double xR = twoInputs ? inputRight[i] : xL;

        if constexpr (!bothLines)
        {
            ringL[writeL] = ringL[readL] * fb + xL;
            const double m = oscL.next();
            step (readL, capacityL);
            step (writeL, capacityL);
            const double echo = echoTap (ringL, capacityL, writeL, readL, delay, m * depth * range);
            outputLeft[i] = xL * dry + highL.processSample (lowL.processSample (echo)) * wet;
        }
        else
        {
            // Both delayed samples are taken before either line is written, because ping-pong
            // feeds each into the other line and a write may land on a read position.
            const double delayedL = ringL[readL];
            const double delayedR = ringR[readR];
            if constexpr (routine == Routine::monoToStereoPingPong)
            {
                // The input enters the left line only. With feedback 0.5 a pulse of 1 returns as
                // 0.5 in the right line after D samples, then as 0.25 in the left after 2 D.
                ringL[writeL] = xL + fb * delayedR;
                ringR[writeR] = fb * delayedL;
            }
            else if constexpr (routine == Routine::stereoPingPong)
            {
                ringL[writeL] = xL + fb * delayedR;
                ringR[writeR] = xR + fb * delayedL;
            }
            else
            {
                ringL[writeL] = xL + fb * delayedL;
                ringR[writeR] = xR + fb * delayedR;
            }
            const double mL = oscL.next();
            const double mR = oscR.next();
            // The indices advance before the echo is read, so the sample just written lies one
            // position behind the write index.
            step (readL, capacityL);
            step (writeL, capacityL);
            step (readR, capacityR);
            step (writeR, capacityR);
            const double echoL = echoTap (ringL, capacityL, writeL, readL, delay, mL * depth * range);
            const double echoR = echoTap (ringR, capacityR, writeR, readR, delay, mR * depth * range);
            outputLeft[i] = xL * dry + highL.processSample (lowL.processSample (echoL)) * wet;
            outputRight[i] = xR * dry + highR.processSample (lowR.processSample (echoR)) * wet;
        }
    }

    left.setIndices (readL, writeL);
    oscillators[0].phase = oscL.phase;
    // Copies back only these four values, leaving the rest of the filter as
    // applyPendingFrequencies left it.
    auto keepState = [] (VicanekFilter<double>& to, const VicanekFilter<double>& from)
    {
        to.x1 = from.x1;
        to.x2 = from.x2;
        to.y1 = from.y1;
        to.y2 = from.y2;
    };
    keepState (filters[FilterIndex::leftLowPass], lowL);
    keepState (filters[FilterIndex::leftHighPass], highL);
    if constexpr (bothLines)
    {
        right.setIndices (readR, writeR);
        oscillators[1].phase = oscR.phase;
        keepState (filters[FilterIndex::rightLowPass], lowR);
        keepState (filters[FilterIndex::rightHighPass], highR);
    }
}

} // namespace Vantor
