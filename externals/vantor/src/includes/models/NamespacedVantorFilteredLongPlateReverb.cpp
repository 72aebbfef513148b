/*
 * Passes audio through a short modulated delay into a pair of crossfaded reverb tanks, filters
 * their output and mixes it with the delay's own output. Each process hook first takes up pending
 * resets and filter frequencies, then works through the block in pieces no longer than the dry
 * buffers. Parameter changes go through onParameterValueChange to the tanks, delays, filters or
 * the two atomic levels. The constructor loads its defaults by that route too, so it registers the
 * parameters first.
 */
#include "models/NamespacedVantorFilteredLongPlateReverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vantor
{

namespace
{
constexpr float buildRate = 44100.0f;

Range<float> bentRange (float minimum, float maximum)
{
    return Range<float>{ minimum, maximum, bentScale, 9.0f, 0.0f, true, true };
}

using PreModulation = FilteredPingPongDelayEffect<double>;
} // namespace

FilteredLongPlateReverb::FilteredLongPlateReverb (const String& name, float initialSampleRate)
    : ProgrammableSpecializedAudioProcessor<double> (2, 2, initialSampleRate, name, Parameter::count),
      tanks (new DattorroReverb<double> (buildRate), new DattorroReverb<double> (buildRate), 500.0f, bentScale),
      leftPreModulation ("Filtered Ping Pong Delay", 0.01, 1000.0, buildRate),
      rightPreModulation ("Filtered Ping Pong Delay", 0.01, 1000.0, buildRate), filters (20.0f, 22050.0f, buildRate),
      dryBuffers (512)
{
    // Each pre-delay: a single 1 to 2 ms echo, wet only, modulated by parameters 13 and 14. It is
    // never synced, so its lines need no room for tempo delays.
    for (PreModulation* delay : { &leftPreModulation, &rightPreModulation })
    {
        // The range must be set before the value: the position 0.0 given below then means 1 ms.
        delay->setParameterRange (PreModulation::Parameter::delayTime, linearRange (1.0f, 2.0f));
        delay->setParameterValue (PreModulation::Parameter::dryLevel, 0.0f);
        delay->setParameterValue (PreModulation::Parameter::wetLevel, 1.0f);
        delay->setParameterValue (PreModulation::Parameter::bpmSync, 0.0f);
        delay->setParameterValue (PreModulation::Parameter::delayTime, 0.0f);
        delay->setParameterValue (PreModulation::Parameter::feedback, 0.0f);
        // 0.2 ms is 44100 * 0.2 / 1000 = 8.82 samples at the build rate, before toDelaySamples
        // converts it.
        delay->setExcursion (
            DelayLine<double>::toDelaySamples (static_cast<double> (delay->getSampleRate()) * 0.2 / 1000.0));
        delay->setMaximumTempoDelayInMillis (0.0f);
    }

    // The tanks deliver wet signal only, because finish adds the dry part. Dry signal let through
    // here would be filtered and scaled by the wet level.
    tanks.setParameter (DattorroReverb<double>::dryLevelParameter, 0.0f);
    tanks.setParameter (DattorroReverb<double>::wetLevelParameter, 1.0f);

    // The defaults are positions in 0 .. 1, not plain values: 0.0 for "Pre Modulation Rate" means
    // 0.1, and 1.0 for "LPF Frequency" means 22050 Hz.
    registerParameter (Parameter::status, "Status", 1.0f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::dryLevel, "Dry Level", 1.0f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::wetLevel, "Wet Level", 0.5f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::preDelay, "Pre Delay", 0.0f, linearRange (0.0f, 200.0f));
    registerParameter (Parameter::earlyReflections, "Early Reflections", 0.5f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::bandwidth, "Bandwidth", 1.0f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::decay, "Decay", 0.0f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::damping, "Damping", 0.5f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::density, "Density", 0.45f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::time, "Time", 1.0f, linearRange (0.1f, 1.0f));
    registerParameter (Parameter::modulation, "Modulation", 1.0f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::hpfFrequency, "HPF Frequency", 0.0f, bentRange (20.0f, 1000.0f));
    registerParameter (Parameter::lpfFrequency, "LPF Frequency", 1.0f, bentRange (4000.0f, 22050.0f));
    registerParameter (Parameter::preModulationRate, "Pre Modulation Rate", 0.0f, linearRange (0.1f, 10.0f));
    registerParameter (Parameter::preModulationDepth, "Pre Modulation Depth", 0.0f, linearRange (0.0f, 1.0f));

    filters.setHighPassFrequency (getParameterValueInRange (Parameter::hpfFrequency));
    filters.setLowPassFrequency (getParameterValueInRange (Parameter::lpfFrequency));

    reloadProgram();
    filters.applyPendingFrequencies(); // no block runs yet

    // Marked as crossfaded only after the defaults are loaded, so the first "Pre Delay" and "Time"
    // reach both tanks directly instead of starting a fade.
    tanks.addCrossfadedParameter (DattorroReverb<double>::preDelayParameter);
    tanks.addCrossfadedParameter (DattorroReverb<double>::timeScaleParameter);

    // The pre-delays take their 1 ms now rather than at their first block.
    leftPreModulation.applyRequestedDelay();
    rightPreModulation.applyRequestedDelay();
}

FilteredLongPlateReverb::~FilteredLongPlateReverb() = default;

//==============================================================================
void FilteredLongPlateReverb::applyRequestedMemoryReset()
{
    if (memoryResetRequest.take())
        resetMemory();
}

// Called once per block, ahead of the piece loop, so all pieces of a block run with the same
// filter design. A frequency set while a block runs waits for the next one.
void FilteredLongPlateReverb::startBlock()
{
    applyRequestedMemoryReset();
    filters.applyPendingFrequencies();
}

void FilteredLongPlateReverb::onSampleRateChange (float newRate)
{
    applyRequestedMemoryReset(); // processing is stopped
    tanks.setSampleRate (newRate);
    leftPreModulation.setSampleRate (newRate);
    rightPreModulation.setSampleRate (newRate);
    filters.setSampleRate (newRate);
}

// A size of zero or less leaves the pre-delays at their earlier block size. The dry buffers'
// capacity sets the piece length in the process hooks.
void FilteredLongPlateReverb::onBlockSizeChange (int newSize)
{
    tanks.setBlockSize (newSize);
    if (newSize > 0)
    {
        leftPreModulation.setBlockSize (newSize);
        rightPreModulation.setBlockSize (newSize);
    }
    dryBuffers.setBlockSize (newSize);
}

// Clears the signal history of every stage and leaves parameters and levels alone. The dry buffers
// are zeroed over their full capacity, not just the part the last block used.
void FilteredLongPlateReverb::onMemoryReset()
{
    tanks.resetMemory();
    leftPreModulation.resetMemory();
    rightPreModulation.resetMemory();
    filters.clearMemory();
    for (int i = 0; i < 2; ++i)
        std::memset (dryBuffers.getBuffer (i), 0, static_cast<size_t> (dryBuffers.getCapacity()) * sizeof (double));
}

void FilteredLongPlateReverb::onParameterValueChange (int index, float)
{
    const float inRange = getParameterValueInRange (index);
    switch (index)
    {
    case Parameter::status:
        setProcessingMode (getParameterValue (index) >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
        break;
    case Parameter::dryLevel:
        dryLevel.store (inRange, std::memory_order_relaxed);
        break;
    case Parameter::wetLevel:
        wetLevel.store (inRange, std::memory_order_relaxed);
        break;
    case Parameter::preDelay:
    case Parameter::earlyReflections:
    case Parameter::bandwidth:
    case Parameter::decay:
    case Parameter::damping:
    case Parameter::density:
    case Parameter::time:
    case Parameter::modulation:
        // Indices 3 to 10 become the reverb's own 0 to 7; "Decay", for example, is 6 - 3 = 3. This
        // holds only while these eight enumerators stay consecutive and in the order of the
        // reverb's parameters.
        tanks.setParameter (index - Parameter::preDelay, inRange);
        break;
    case Parameter::hpfFrequency:
        filters.setHighPassFrequency (inRange);
        break;
    case Parameter::lpfFrequency:
        filters.setLowPassFrequency (inRange);
        break;
    case Parameter::preModulationRate:
    case Parameter::preModulationDepth:
    {
        // The delays receive the normalised position, not inRange, because setParameterValue
        // applies the delay's own range. Both channels get the same value, which keeps their
        // modulation settings equal.
        const int target = index == Parameter::preModulationRate ? PreModulation::Parameter::modulationRate
                                                                 : PreModulation::Parameter::modulationDepth;
        leftPreModulation.setParameterValue (target, getParameterValue (index));
        rightPreModulation.setParameterValue (target, getParameterValue (index));
        break;
    }
    default:
        break;
    }
}

//==============================================================================
void FilteredLongPlateReverb::finish (double* output, const double* dry, int highPass, int lowPass,
                                      int numSamples) noexcept
{
    // The filters keep state between calls, so each side needs its own pair; sharing one would mix
    // the histories of left and right. The levels are read once per call, so a change from another
    // thread takes effect at the next piece.
    VicanekFilter<double>& high = filters[highPass];
    VicanekFilter<double>& low = filters[lowPass];
    const double wet = wetLevel.load (std::memory_order_relaxed);
    const double dryGain = dryLevel.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
        output[i] = low.processSample (high.processSample (output[i]));
    // Only the wet part has been filtered. With wet 0.5 and dry level 1, a filtered sample of 0.4
    // and a dry sample of 0.2 give 0.4 * 0.5 + 0.2 = 0.4.
    for (int i = 0; i < numSamples; ++i)
    {
        output[i] *= wet;
        output[i] += dry[i] * dryGain;
    }
}

void FilteredLongPlateReverb::onProcessMono (double* input, double* output, int numSamples)
{
    startBlock();
    const int piece = dryBuffers.getCapacity();
    double* dry = dryBuffers.getBuffer (0);
    for (int offset = 0; offset < numSamples; offset += piece)
    {
        // The last piece takes what remains: 1200 samples with a capacity of 512 run as 512, 512
        // and 176.
        const int n = std::min (piece, numSamples - offset);
        double* out = output + offset;
        leftPreModulation.processMono (input + offset, out, n);
        // The copy has to come before the tanks, which work in place and overwrite the only other
        // copy of the pre-delayed signal.
        std::memcpy (dry, out, static_cast<size_t> (n) * sizeof (double));
        tanks.process (out, out, n);
        finish (out, dry, FilterIndex::leftHighPass, FilterIndex::leftLowPass, n);
    }
}

// One input needs only the left pre-delay and one dry buffer; the sides first differ in the tanks'
// two outputs. finish does not alter the dry buffer, so both sides can mix in the same copy.
void FilteredLongPlateReverb::onProcessMonoToStereo (double* input, double* outputLeft, double* outputRight,
                                                     int numSamples)
{
    startBlock();
    const int piece = dryBuffers.getCapacity();
    double* dry = dryBuffers.getBuffer (0);
    for (int offset = 0; offset < numSamples; offset += piece)
    {
        const int n = std::min (piece, numSamples - offset);
        double* left = outputLeft + offset;
        double* right = outputRight + offset;
        leftPreModulation.processMono (input + offset, left, n);
        std::memcpy (dry, left, static_cast<size_t> (n) * sizeof (double));
        tanks.process (left, left, right, n);
        finish (left, dry, FilterIndex::leftHighPass, FilterIndex::leftLowPass, n);
        finish (right, dry, FilterIndex::rightHighPass, FilterIndex::rightLowPass, n);
    }
}

// Both pre-delays run before the tanks, which take the two channels together. The left output is
// written before the right input is read, so outputLeft must not share memory with inputRight.
void FilteredLongPlateReverb::onProcessStereo (double* inputLeft, double* inputRight, double* outputLeft,
                                               double* outputRight, int numSamples)
{
    startBlock();
    const int piece = dryBuffers.getCapacity();
    double* dryLeft = dryBuffers.getBuffer (0);
    double* dryRight = dryBuffers.getBuffer (1);
    for (int offset = 0; offset < numSamples; offset += piece)
    {
        const int n = std::min (piece, numSamples - offset);
        double* left = outputLeft + offset;
        double* right = outputRight + offset;
        leftPreModulation.processMono (inputLeft + offset, left, n);
        rightPreModulation.processMono (inputRight + offset, right, n);
        std::memcpy (dryLeft, left, static_cast<size_t> (n) * sizeof (double));
        std::memcpy (dryRight, right, static_cast<size_t> (n) * sizeof (double));
        tanks.process (left, right, left, right, n);
        finish (left, dryLeft, FilterIndex::leftHighPass, FilterIndex::leftLowPass, n);
        finish (right, dryRight, FilterIndex::rightHighPass, FilterIndex::rightLowPass, n);
    }
}

} // namespace Vantor
