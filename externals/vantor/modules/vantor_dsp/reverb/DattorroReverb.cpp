/*
 * Computes a reverb sample by sample from two parts: filtered early reflections, with a tapped
 * delay line per side, and a late tail from a loop of delays, all-passes and dampers. The process
 * functions feed both parts with the raw input. For each sample processTank moves the loop on, and
 * then the output functions read seven taps per side from its lines, so they have to run after it.
 * setParameter turns the user's values into the coefficients, delays and tap positions that the
 * sample loop uses.
 */
#include "vantor_dsp/reverb/DattorroReverb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vantor
{

namespace
{
// At 48000 Hz, 10 ms come to 480 before toDelaySamples turns the figure into a delay.
int samplesOf (double milliseconds, float rate) noexcept
{
    return DelayLine<double>::toDelaySamples (milliseconds * static_cast<double> (rate) / 1000.0);
}

int tankDelaySamples (int index, float rate) noexcept
{
    return samplesOf (DattorroReverb<double>::tankDelayLengths[static_cast<size_t> (index)], rate);
}

// The unscaled length is kept beside the line so that setTimeScale can start from it again,
// whatever scale was set before.
DattorroReverb<double>::AllPass makeAllPass (int index, float rate, double coefficient)
{
    const float length = DattorroReverb<double>::allPassLengths[static_cast<size_t> (index)];
    return { DelayLine<double> (rate, samplesOf (static_cast<double> (length), rate)), coefficient, length };
}

/** A one-pole filter keeps its cut-off frequency at a new rate. */
void keepCutOff (DattorroReverb<double>::OnePole& filter, float newRate) noexcept
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    // A coefficient of 1 would make 1 - b zero in the division below, so it is held just under 1.
    const double b = std::min (filter.c, 0.999999);
    // Inverts c = w / (w + 1), where w is 2 pi times the cut-off over the rate. With c = 0.5 at
    // 48000 Hz, w is 1 and the cut-off about 7639 Hz; at 96000 Hz w becomes 0.5 and the new
    // coefficient 0.5 / 1.5, about 0.333.
    const auto cutOff = static_cast<float> (b / ((1.0 - b) * twoPi / static_cast<double> (filter.sampleRate)));
    const double w = twoPi / static_cast<double> (newRate) * static_cast<double> (cutOff);
    filter.setCoefficient (w / (w + 1.0));
    // Stored last, because the cut-off above has to be worked out with the old rate.
    filter.sampleRate = newRate;
}
} // namespace

DattorroReverb<double>::DattorroReverb (float rate)
    : leftEarlyReflections (samplesOf (1000.0, rate), rate), rightEarlyReflections (samplesOf (1000.0, rate), rate),
      preDelay (rate, samplesOf (10.0, rate)), tankDelays{ { rate, tankDelaySamples (leftFirstDelay, rate) },
                                                           { rate, tankDelaySamples (leftSecondDelay, rate) },
                                                           { rate, tankDelaySamples (rightFirstDelay, rate) },
                                                           { rate, tankDelaySamples (rightSecondDelay, rate) } },
      allPasses{ makeAllPass (inputDiffuser1, rate, inputDiffusion[0]),
                 makeAllPass (inputDiffuser2, rate, inputDiffusion[1]),
                 makeAllPass (inputDiffuser3, rate, inputDiffusion[2]),
                 makeAllPass (inputDiffuser4, rate, inputDiffusion[3]),
                 makeAllPass (leftModulated, rate, 0.0),
                 makeAllPass (leftDecayDiffusion, rate, 0.5),
                 makeAllPass (rightModulated, rate, 0.0),
                 makeAllPass (rightDecayDiffusion, rate, 0.5) },
      sampleRate (rate)
{
    // keepCutOff divides by the rate a filter was last set for, so each filter needs a valid one
    // before the first rate change.
    for (auto* filter :
         { &inputBandwidth, &leftDamping, &rightDamping, &leftReflectionsFilter, &rightReflectionsFilter })
        filter->sampleRate = rate;
    oscillator.setSampleRate (rate);

    for (const auto& reflection : leftReflections)
        leftEarlyReflections.addTap (reflection.milliseconds, reflection.gain);
    for (const auto& reflection : rightReflections)
        rightEarlyReflections.addTap (reflection.milliseconds, reflection.gain);

    preDelay.reserve (samplesOf (maximumPreDelay, rate));
    for (size_t i = 0; i < 7; ++i)
    {
        // Looking the lines up once spares readTaps the switch in tapLine for each sample. The
        // pointers lead to members of this object, so they hold only while it stays at its
        // address.
        leftTapLines[i] = &tapLine (leftOutputTaps[i].source);
        rightTapLines[i] = &tapLine (rightOutputTaps[i].source);
    }

    // Passing the stored defaults through setParameter derives the coefficients from them and
    // replaces the first gains of the modulated and decay diffusion sections. Decay and density
    // both refresh loopDecay, so after the last call it matches the two.
    setParameter (bandwidthParameter, bandwidth);
    setParameter (decayParameter, decay);
    setParameter (dampingParameter, damping);
    setParameter (densityParameter, density);
    calculateTaps (rate);
}

DattorroReverb<double>::~DattorroReverb() = default;

//==============================================================================
void DattorroReverb<double>::setParameter (int index, double value) noexcept
{
    switch (index)
    {
    case preDelayParameter:
        setPreDelay (value);
        break;
    case earlyReflectionsParameter:
        earlyReflectionsLevel = value;
        break;
    case bandwidthParameter:
        bandwidth = value;
        inputBandwidth.setCoefficient (value);
        // The reflections get a more open filter than the tank input, with the same end points: 0
        // stays 0 and 1 stays 1, while 0.5 becomes 4.5 / 5 = 0.9.
        leftReflectionsFilter.setCoefficient (9.0 * value / (8.0 * value + 1.0));
        rightReflectionsFilter.setCoefficient (9.0 * value / (8.0 * value + 1.0));
        break;
    case decayParameter:
        decay = value;
        // The diffusion gain follows the decay within 0.25 to 0.5: a decay of 0.05 gives 0.25, 0.2
        // gives 0.35, and 0.5 gives 0.5.
        allPasses[leftDecayDiffusion].g = std::min (std::max (value + 0.15, 0.25), 0.5);
        allPasses[rightDecayDiffusion].g = std::min (std::max (value + 0.15, 0.25), 0.5);
        updateLoopDecay();
        break;
    case dampingParameter:
        damping = value;
        // Inverted because a larger coefficient means a higher cut-off: damping 0 gives 1, the
        // most open filter.
        leftDamping.setCoefficient (1.0 - value);
        rightDamping.setCoefficient (1.0 - value);
        break;
    case densityParameter:
        density = value;
        // Density is the gain of the modulated sections, which can amplify inside the loop, so the
        // loop decay has to be worked out again.
        allPasses[leftModulated].g = value;
        allPasses[rightModulated].g = value;
        updateLoopDecay();
        break;
    case timeScaleParameter:
        setTimeScale (value);
        break;
    case modulationParameter:
        modulation = value;
        break;
    case dryLevelParameter:
        dryLevel = value;
        break;
    case wetLevelParameter:
        wetLevel = value;
        break;
    default:
        break;
    }
}

// Returns the values as they were set, not what was derived from them: a decay of 0.9 reads back
// as 0.9 even when loopDecay is capped lower. An unknown index gives 0.0.
double DattorroReverb<double>::getParameter (int index) const noexcept
{
    switch (index)
    {
    case preDelayParameter:
        return preDelayTime;
    case earlyReflectionsParameter:
        return earlyReflectionsLevel;
    case bandwidthParameter:
        return bandwidth;
    case decayParameter:
        return decay;
    case dampingParameter:
        return damping;
    case densityParameter:
        return density;
    case timeScaleParameter:
        return timeScale;
    case modulationParameter:
        return modulation;
    case dryLevelParameter:
        return dryLevel;
    case wetLevelParameter:
        return wetLevel;
    default:
        return 0.0;
    }
}

void DattorroReverb<double>::updateLoopDecay() noexcept
{
    // The signal is multiplied by loopDecay twice per half, and a modulated section can raise a
    // frequency by up to 1 + density. The cap keeps (1 + density) * loopDecay * loopDecay at 1 or
    // below, so these gains cannot make the loop grow. With density 0.7 it is about 0.767: a decay
    // of 0.9 is cut to that, 0.5 is kept.
    loopDecay = std::min (decay, 1.0 / std::sqrt (1.0 + density));
}

void DattorroReverb<double>::setPreDelay (double milliseconds) noexcept
{
    preDelayTime = milliseconds;
    // Zero, negative and NaN times fail the comparison and give the shortest delay used here, one
    // sample.
    preDelay.setDelay (milliseconds > 0.0 ? samplesOf (milliseconds, preDelay.getSampleRate()) : 1);
}

void DattorroReverb<double>::setTimeScale (double scale) noexcept
{
    // Scales from the base length, so repeated calls do not add up. The tank delays and early
    // reflections are not scaled.
    for (auto& section : allPasses)
        section.line.setDelay (DelayLine<double>::toDelaySamples (static_cast<double> (section.baseLength) * scale *
                                                                  static_cast<double> (sampleRate) / 1000.0));
    // Has to be stored before calculateTaps, which reads it.
    timeScale = scale;
    calculateTaps (sampleRate);
}

void DattorroReverb<double>::calculateTaps (float rate) noexcept
{
    for (size_t i = 0; i < 7; ++i)
    {
        // Positions stay fractional rather than being rounded to whole samples: 10.01 ms at 48000
        // Hz and scale 1 is 480.48. A negative scale ends up at 0.
        leftTaps[i] = std::max (leftOutputTaps[i].milliseconds * timeScale * static_cast<double> (rate) / 1000.0, 0.0);
        rightTaps[i] =
            std::max (rightOutputTaps[i].milliseconds * timeScale * static_cast<double> (rate) / 1000.0, 0.0);
    }
    clampTaps();
    excursion = DelayLine<double>::toDelaySamples (excursionLength * timeScale * static_cast<double> (rate) / 1000.0);
}

void DattorroReverb<double>::clampTaps() noexcept
{
    // A tap reads at most its whole ring behind the write index (a scale far above 1, or not a
    // number, would read outside it).
    for (size_t i = 0; i < 7; ++i)
    {
        const auto left = static_cast<double> (tapLine (leftOutputTaps[i].source).getCapacity());
        const auto right = static_cast<double> (tapLine (rightOutputTaps[i].source).getCapacity());
        // A NaN passes through the std::max in calculateTaps, but here the comparison is false for
        // it, so it becomes 0.
        leftTaps[i] = leftTaps[i] > 0.0 ? std::min (leftTaps[i], left) : 0.0;
        rightTaps[i] = rightTaps[i] > 0.0 ? std::min (rightTaps[i], right) : 0.0;
    }
}

void DattorroReverb<double>::setSampleRate (float newRate)
{
    sampleRate = newRate;
    oscillator.setSampleRate (newRate);

    leftEarlyReflections.setSampleRate (newRate);
    rightEarlyReflections.setSampleRate (newRate);

    // Reserves for the longest pre-delay at the new rate, or for the current delay if that is
    // longer, so the room asked for is not below the delay in use.
    preDelay.reserve (std::max (samplesOf (maximumPreDelay, newRate), preDelay.getDelay()));
    preDelay.setSampleRate (newRate);
    for (auto& line : tankDelays)
        line.setSampleRate (newRate);

    for (auto* filter :
         { &inputBandwidth, &leftDamping, &rightDamping, &leftReflectionsFilter, &rightReflectionsFilter })
        keepCutOff (*filter, newRate);

    for (auto& section : allPasses)
        section.line.setSampleRate (newRate);

    // Comes after the lines have taken the new rate, because clampTaps limits the positions by
    // their capacities.
    calculateTaps (newRate);
    // The stored samples were taken at the old rate and would play back at the wrong pitch, so the
    // tail is dropped.
    resetMemory();
}

void DattorroReverb<double>::resetMemory() noexcept
{
    // Clears just the signal: the oscillator phase, the delay contents and the filter states.
    // Parameters, coefficients and delay lengths stay as they are.
    oscillator.resetPhase();
    leftEarlyReflections.getLine().resetMemory();
    rightEarlyReflections.getLine().resetMemory();
    preDelay.resetMemory();
    for (auto& line : tankDelays)
        line.resetMemory();
    for (auto& section : allPasses)
        section.line.resetMemory();
    for (auto* filter :
         { &inputBandwidth, &leftDamping, &rightDamping, &leftReflectionsFilter, &rightReflectionsFilter })
        filter->state = 0.0;
}

void DattorroReverb<double>::copyMemory (const DattorroReverb& other) noexcept
{
    if (&other == this)
        return;
    // Takes over the sounding state of the other reverb, but not its parameters, coefficients or
    // tap positions. For both to go on alike, those and the sample rate have to match as well.
    oscillator.phase = other.oscillator.phase;
    leftEarlyReflections.getLine().copyMemory (other.leftEarlyReflections.getLine());
    rightEarlyReflections.getLine().copyMemory (other.rightEarlyReflections.getLine());
    preDelay.copyMemory (other.preDelay);
    for (int i = 0; i < 4; ++i)
        tankDelays[i].copyMemory (other.tankDelays[i]);
    for (int i = 0; i < 8; ++i)
        allPasses[i].line.copyMemory (other.allPasses[i].line);
    inputBandwidth.state = other.inputBandwidth.state;
    leftDamping.state = other.leftDamping.state;
    rightDamping.state = other.rightDamping.state;
    leftReflectionsFilter.state = other.leftReflectionsFilter.state;
    rightReflectionsFilter.state = other.rightReflectionsFilter.state;
}

const DattorroReverb<double>::OnePole& DattorroReverb<double>::getFilter (int index) const noexcept
{
    switch (index)
    {
    case 1:
        return leftDamping;
    case 2:
        return rightDamping;
    case 3:
        return leftReflectionsFilter;
    case 4:
        return rightReflectionsFilter;
    // Index 0 and any index outside 1 to 4 end up here.
    default:
        return inputBandwidth;
    }
}

const DelayLine<double>& DattorroReverb<double>::tapLine (TapSource source) const noexcept
{
    switch (source)
    {
    case fromLeftFirstDelay:
        return tankDelays[leftFirstDelay];
    case fromLeftDecayDiffusion:
        return allPasses[leftDecayDiffusion].line;
    case fromLeftSecondDelay:
        return tankDelays[leftSecondDelay];
    case fromRightFirstDelay:
        return tankDelays[rightFirstDelay];
    case fromRightDecayDiffusion:
        return allPasses[rightDecayDiffusion].line;
    // Stands for the right second delay. A new TapSource without its own case would read this line
    // without any error.
    default:
        return tankDelays[rightSecondDelay];
    }
}

//==============================================================================
double DattorroReverb<double>::modulatedSection (AllPass& section, double input, double distance) noexcept
{
    // Not an all-pass output: the value written into the section, read back behind its write index.
    const double g = section.g;
    // The old value must be read before the write and the advance, as it is the feedback term of
    // the next line.
    const double delayed = section.line.read();
    // Multiplied out, this is (1 - g * g) * input - g * delayed: with g = 0.5, input 1 and delayed
    // 0.2 it writes 0.65.
    section.line.write (input - g * (g * input + delayed));
    section.line.advance();
    const auto limit = static_cast<double> (section.line.getCapacity());
    // Written as a negation so that a NaN distance also becomes 1, which after the advance is the
    // value just written.
    if (!(distance >= 1.0))
        distance = 1.0;
    else if (distance > limit)
        distance = limit;
    return section.line.readBehind (distance);
}

void DattorroReverb<double>::processTank (double inputLeft, double inputRight) noexcept
{
    const double m = oscillator.next() * modulation;
    // With modulation at 0 the distance is 1. With an excursion of 40 samples and m at 0.25 it is
    // 11.
    const double distance = 1.0 + static_cast<double> (excursion) * m;

    // The tank is fed with the mean of both inputs, so the left and right tails differ through the
    // two halves and their taps, not through separate inputs.
    preDelay.write ((inputLeft + inputRight) / 2.0);
    double v = preDelay.read();
    preDelay.advance();

    v = inputBandwidth.process (v);
    for (int i = inputDiffuser1; i <= inputDiffuser4; ++i)
        v = allPasses[i].process (v);

    // Each half is fed from the end of the other. Both values are read before either half runs;
    // otherwise the right half would see a left second delay that has already moved on by one
    // sample.
    const double leftIn = v + loopDecay * tankDelays[rightSecondDelay].read();
    const double rightIn = v + loopDecay * tankDelays[leftSecondDelay].read();

    auto half = [this, distance] (double in, AllPass& modulated, DelayLine<double>& first, OnePole& damper,
                                  AllPass& diffusion, DelayLine<double>& second)
    {
        first.write (modulatedSection (modulated, in, distance));
        const double delayed = first.read();
        first.advance();
        // The second use of loopDecay on the way through a half, after the one in the cross feed.
        // The second delay is only filled here; the other half and the output taps read it.
        second.write (diffusion.process (damper.process (delayed) * loopDecay));
        second.advance();
    };
    half (leftIn, allPasses[leftModulated], tankDelays[leftFirstDelay], leftDamping, allPasses[leftDecayDiffusion],
          tankDelays[leftSecondDelay]);
    half (rightIn, allPasses[rightModulated], tankDelays[rightFirstDelay], rightDamping, allPasses[rightDecayDiffusion],
          tankDelays[rightSecondDelay]);
}

// The three arrays share one index: tap i takes its sign from taps, its line from lines and its
// position from positions, so they must be kept in the same order.
double DattorroReverb<double>::readTaps (const std::array<OutputTap, 7>& taps, const DelayLine<double>* const* lines,
                                         const double* positions) const noexcept
{
    double sum = 0.0;
    for (size_t i = 0; i < taps.size(); ++i)
        sum += taps[i].sign * lines[i]->readBehind (positions[i]);
    return tapGain * sum;
}

double DattorroReverb<double>::calculateLeftOutput() const noexcept
{
    return readTaps (leftOutputTaps, leftTapLines, leftTaps);
}

double DattorroReverb<double>::calculateRightOutput() const noexcept
{
    return readTaps (rightOutputTaps, rightTapLines, rightTaps);
}

void DattorroReverb<double>::process (double* input, double* output, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = input[i];
        const double left = leftReflectionsFilter.process (leftEarlyReflections.processSample (x));
        const double right = rightReflectionsFilter.process (rightEarlyReflections.processSample (x));
        processTank (x, x);
        // The mono output adds both sides without halving them, while the dry signal goes in once.
        // The input sample was copied to x first, so input and output may be the same buffer.
        output[i] = (left * earlyReflectionsLevel + calculateLeftOutput() + calculateRightOutput() +
                     right * earlyReflectionsLevel) *
                        wetLevel +
                    x * dryLevel;
    }
}

void DattorroReverb<double>::process (double* input, double* outputLeft, double* outputRight, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = input[i];
        const double left = leftReflectionsFilter.process (leftEarlyReflections.processSample (x));
        const double right = rightReflectionsFilter.process (rightEarlyReflections.processSample (x));
        processTank (x, x);
        outputLeft[i] = (left * earlyReflectionsLevel + calculateLeftOutput()) * wetLevel + x * dryLevel;
        outputRight[i] = (right * earlyReflectionsLevel + calculateRightOutput()) * wetLevel + x * dryLevel;
    }
}

void DattorroReverb<double>::process (double* inputLeft, double* inputRight, double* outputLeft, double* outputRight,
                                      int numSamples) noexcept
{
    // A missing right input means a mono source: both sides then read the left channel.
    if (inputRight == nullptr)
        inputRight = inputLeft;
    for (int i = 0; i < numSamples; ++i)
    {
        // Both inputs are read before either output is written, so processing in place does not
        // feed the new left output into the right channel.
        const double xL = inputLeft[i];
        const double xR = inputRight[i];
        const double left = leftReflectionsFilter.process (leftEarlyReflections.processSample (xL));
        const double right = rightReflectionsFilter.process (rightEarlyReflections.processSample (xR));
        processTank (xL, xR);
        outputLeft[i] = (left * earlyReflectionsLevel + calculateLeftOutput()) * wetLevel + xL * dryLevel;
        outputRight[i] = (right * earlyReflectionsLevel + calculateRightOutput()) * wetLevel + xR * dryLevel;
    }
}

} // namespace Vantor
