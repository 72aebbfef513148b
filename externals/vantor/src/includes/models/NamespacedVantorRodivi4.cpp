/*
 * Runs a mono signal through a cabinet, two switchable stages and an optional pan to stereo, held
 * twice as identical cores behind a crossfader. The outer processor does no signal work: it
 * registers the same parameter table as the cores and hands values, rate, block size, resets and
 * audio to the crossfader. Each core then maps the normalised values itself and turns them into
 * cabinet settings, filter coefficients or a choice of stage. Both constructors register their
 * parameters first and reload the program last, since the reload relies on everything set up
 * before it.
 */
#include "models/NamespacedVantorRodivi4.h"

#include "vantor_core/math/Curves.h"

#include <cmath>

namespace Vantor
{

namespace
{
using P = Rodivi4::Parameter;

// The factor 0.05 is 1/20, the amplitude form of the decibel: 18 dB gives about 7.94 and -18 dB
// about 0.126. 0 dB gives exactly 1, which the test for active peak filters depends on.
float decibelsToGain (float decibels)
{
    return std::pow (10.0f, decibels * 0.05f);
}
} // namespace

// The outer processor and both cores call this, so an index and its normalised value mean the same
// in all three. The indices must stay in step with the enum, whose spacing the peak handlers use
// for arithmetic.
void Rodivi4::registerParameters (ProgrammableSpecializedAudioProcessor<float>& processor)
{
    processor.registerParameter (P::status, "Status", 1.0f, linearRange (0.0f, 1.0f));
    processor.registerParameter (P::x, "X", 0.5f, linearRange (-1.0f, 1.0f));
    processor.registerParameter (P::y, "Y", 0.5f, linearRange (-1.0f, 1.0f));
    processor.registerParameter (P::z, "Z", 0.0f, linearRange (0.0f, 1.0f));
    processor.registerParameter (P::w, "W", 0.0f, linearRange (0.0f, 1.0f));
    processor.registerParameter (P::resonance, "Resonance", 0.0f, linearRange (0.0f, 1.0f));
    processor.registerParameter (P::highPass, "HPF", 0.0f, linearRange (10.0f, 400.0f));
    processor.registerParameter (P::peak1Frequency, "Peak 1 Freq", 0.5f, linearRange (40.0f, 4000.0f));
    processor.registerParameter (P::peak1Gain, "Peak 1 Gain", 0.5f, linearRange (-18.0f, 18.0f));
    processor.registerParameter (P::peak1Q, "Peak 1 Q", 0.045f, linearRange (0.1f, 20.0f));
    processor.registerParameter (P::peak2Frequency, "Peak 2 Freq", 0.5f, linearRange (1000.0f, 10000.0f));
    processor.registerParameter (P::peak2Gain, "Peak 2 Gain", 0.5f, linearRange (-18.0f, 18.0f));
    processor.registerParameter (P::peak2Q, "Peak 2 Q", 0.045f, linearRange (0.1f, 20.0f));
    processor.registerParameter (P::peak3Frequency, "Peak 3 Freq", 0.5f, linearRange (4000.0f, 22000.0f));
    processor.registerParameter (P::peak3Gain, "Peak 3 Gain", 0.5f, linearRange (-18.0f, 18.0f));
    processor.registerParameter (P::peak3Q, "Peak 3 Q", 0.045f, linearRange (0.1f, 20.0f));
    processor.registerParameter (P::lowPass, "LPF", 1.0f, linearRange (6000.0f, 22050.0f));
    processor.registerParameter (P::delay, "Delay", 0.0f,
                                 Range<float>{ 0.0f, 20.0f, bentScale, 9.0f, 0.0f, true, true });
    processor.registerParameter (P::phase, "Phase", 0.0f, linearRange (0.0f, 1.0f));
    processor.registerParameter (P::level, "Level", 0.5f, linearRange (-18.0f, 18.0f));
    processor.registerParameter (P::panning, "Panning", 0.5f, linearRange (0.0f, 1.0f));
    processor.registerParameter (P::lateReflections, "Late Reflections", 0.0f, linearRange (0.0f, 1.0f));
}

//==================================================================================================
Rodivi4::Core::Core (const IRHandler* handler, float sampleRate, RenderMode mode)
    : ProgrammableSpecializedAudioProcessor<float> (1, 2, sampleRate, "Rodivi4 Core", P::count),
      cabinet (handler, sampleRate, areaSize, 0.0f, 0.0f, mode)
{
    // A peak handler changes one field and recomputes the coefficients from all of them, so each
    // filter needs a full set of valid fields before the first parameter value arrives.
    for (auto& peak : peaks)
    {
        peak.kind = VicanekFilter<float>::peaking;
        peak.sampleRate = sampleRate;
        peak.frequency = 1000.0f;
        peak.q = 0.70710677f;
        peak.gain = 1.0f;
        peak.wet = 1.0f;
        peak.updateCoefficients();
    }
    registerParameters (*this);
    reloadProgram();
}

Rodivi4::Core::~Core() = default;

// The position is set from both coordinates at once, so a change of either one reads the other's
// stored value too. The refresh must follow setPosition to take up the new place.
void Rodivi4::Core::moveMicrophone()
{
    const float x = getParameterValueInRange (P::x);
    const float y = getParameterValueInRange (P::y);
    // Maps -1 .. 1 onto 0 .. areaSize and flips the vertical axis: x = 0.5 gives 400 · 1.5 / 2 =
    // 300, while y = 0.5 gives 400 · 0.5 / 2 = 100. Zero on both is the centre, (200, 200).
    cabinet.setPosition (areaSize * (x + 1.0f) / 2.0f, areaSize * (1.0f - y) / 2.0f);
    cabinet.refreshState();
}

// The value argument is normalised. Cases with a physical unit read the mapped value instead,
// while Z, W, resonance, phase, panning and late reflections use the argument as it is, so a
// changed range has no effect on those.
void Rodivi4::Core::onParameterValueChange (int index, float value)
{
    switch (index)
    {
    case P::status:
        setProcessingMode (value >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
        break;
    case P::x:
    case P::y:
        moveMicrophone();
        break;
    case P::z:
        cabinet.setZ (value);
        cabinet.refreshState();
        break;
    case P::w:
        cabinet.setW (value);
        cabinet.refreshState();
        break;
    case P::resonance:
        cabinet.getCabinet().setResonanceAmount (value);
        break;
    case P::highPass:
        cabinet.getCabinet().setHighPass (getParameterValueInRange (index), 1.0f);
        break;
    case P::lowPass:
        cabinet.getCabinet().setLowPass (getParameterValueInRange (index), 1.0f);
        break;
    case P::peak1Frequency:
    case P::peak2Frequency:
    case P::peak3Frequency:
    {
        // The three bands lie three indices apart, so the distance from the first band's index
        // divided by 3 is the band: peak2Frequency gives (10 - 7) / 3 = 1. Reordering the enum
        // would break this and the two cases below.
        auto& peak = peaks[(index - P::peak1Frequency) / 3];
        peak.frequency = getParameterValueInRange (index);
        peak.updateCoefficients();
        break;
    }
    case P::peak1Q:
    case P::peak2Q:
    case P::peak3Q:
    {
        auto& peak = peaks[(index - P::peak1Q) / 3];
        peak.q = getParameterValueInRange (index);
        peak.updateCoefficients();
        break;
    }
    case P::peak1Gain:
    case P::peak2Gain:
    case P::peak3Gain:
    {
        // Gains sit at indices 8, 11 and 14, so peak3Gain gives (14 - 8) / 3 = 2.
        auto& peak = peaks[(index - P::peak1Gain) / 3];
        peak.gain = decibelsToGain (getParameterValueInRange (index));
        peak.updateCoefficients();
        // The exact comparison works because the middle of the default range maps to 0 dB and so
        // to a gain of exactly 1. One band off unity switches all three filters in; with all at
        // unity the stage is a plain pass-through and costs no filtering.
        const bool active = peaks[0].gain != 1.0f || peaks[1].gain != 1.0f || peaks[2].gain != 1.0f;
        peakStage = active ? &Core::processPeakFilters : &Core::processDummy;
        break;
    }
    case P::delay:
        cabinet.getCabinet().setDelayInMillis (getParameterValueInRange (index));
        break;
    case P::phase:
        // One atomic step with the gain a microphone move sets on the audio thread, so neither is lost.
        cabinet.getCabinet().setPolarityInvertedFlippingGain (value >= 0.5f);
        break;
    case P::level:
        cabinet.getCabinet().setLevel (decibelsToGain (getParameterValueInRange (index)));
        break;
    case P::panning:
        panning = value;
        break;
    case P::lateReflections:
        lateReflectionStage = value > 0.0f ? &Core::processLateReflections : &Core::processDummy;
        break;
    default:
        break;
    }
}

// Copies only between different buffers. onProcessMono calls the stages in place, so there this
// does nothing.
void Rodivi4::Core::processDummy (float* input, float* output, int numSamples) noexcept
{
    if (input != output)
        for (int i = 0; i < numSamples; ++i)
            output[i] = input[i];
}

void Rodivi4::Core::processLateReflections (float*, float*, int) noexcept {}

// Copies the input across first, then filters the output in place, one band over the whole block
// after another. The bands are therefore in series, each fed with the result of the one before.
void Rodivi4::Core::processPeakFilters (float* input, float* output, int numSamples) noexcept
{
    processDummy (input, output, numSamples);
    for (auto& peak : peaks)
        for (int i = 0; i < numSamples; ++i)
            output[i] = peak.processSample (output[i]);
}

// The cabinet writes the output buffer and both stages then rework it in place. The stage pointers
// are picked when a parameter changes and start at processDummy, so they can be called at any time
// without a null check.
void Rodivi4::Core::onProcessMono (float* input, float* output, int numSamples)
{
    cabinet.processMono (input, output, numSamples);
    (this->*lateReflectionStage) (output, output, numSamples);
    (this->*peakStage) (output, output, numSamples);
}

// The left buffer first holds the mono result, so the two outputs must be separate buffers. The
// pan is linear and both sides add up to the mono signal; the centre gives each side half.
void Rodivi4::Core::onProcessMonoToStereo (float* input, float* outputLeft, float* outputRight, int numSamples)
{
    onProcessMono (input, outputLeft, numSamples);
    const float left = 1.0f - panning;
    const float right = panning;
    for (int i = 0; i < numSamples; ++i)
    {
        // The right side must be taken before the left is scaled in place. With panning at 0.25, a
        // sample of 0.8 gives 0.2 on the right and then 0.6 on the left.
        outputRight[i] = outputLeft[i] * right;
        outputLeft[i] *= left;
    }
}

// The peak coefficients depend on the ratio of frequency to sample rate, so they are recomputed
// here; with the old ones each peak would shift in pitch along with the rate.
void Rodivi4::Core::onSampleRateChange (float newSampleRate)
{
    cabinet.setSampleRate (newSampleRate);
    for (auto& peak : peaks)
    {
        peak.sampleRate = newSampleRate;
        peak.updateCoefficients();
    }
}

void Rodivi4::Core::onBlockSizeChange (int newBlockSize)
{
    cabinet.setBlockSize (newBlockSize);
}

// Settings, coefficients and the chosen stages stay as they are, so processing goes on with the
// same sound after a reset.
void Rodivi4::Core::onMemoryReset()
{
    cabinet.onMemoryReset();
    for (auto& peak : peaks)
        peak.x1 = peak.x2 = peak.y1 = peak.y2 = 0.0;
}

//==================================================================================================
Rodivi4::Rodivi4 (const IRHandler* handler, float sampleRate, RenderMode mode)
    : ProgrammableSpecializedAudioProcessor<float> (1, 2, sampleRate, "Rodivi4", P::count),
      crossfader (AutoPointer<SpecializedAudioProcessorCrossfader<float>::Copy> (new Core (handler, sampleRate, mode)),
                  AutoPointer<SpecializedAudioProcessorCrossfader<float>::Copy> (new Core (handler, sampleRate, mode)),
                  crossfadeMillis, linearScale)
{
    registerParameters (*this);
    // These are the parameters whose handlers in the core end in refreshState; marking them lets
    // the crossfader treat them as a move instead of passing them straight to both cores.
    for (int index : { P::x, P::y, P::z, P::w })
        crossfader.addCrossfadedParameter (index);
    // A microphone move fades in only once the incoming core's kernel for the new position is published. A worker
    // renders it while the audio thread goes on, so its move is looked at from the next block start on: whether the
    // worker has already finished within the block start that posted the move is a matter of its timing.
    crossfader.setReadyCheck ([] (const SpecializedAudioProcessorCrossfader<float>::Copy& copy) noexcept
                              { return !static_cast<const Core&> (copy).getCabinet().hasPendingRender(); },
                              mode == RenderMode::worker);
    // Comes after the marks and the ready check, because each reloaded value passes through the
    // crossfader and has to find them in place.
    reloadProgram();
}

Rodivi4::~Rodivi4() = default;

// 0 means the crossfader's current copy and any other number its spare, so a number stands for a
// role and not for a fixed core. The cast holds because the constructor hands over nothing but
// Core objects.
Rodivi4::Core& Rodivi4::getCore (int which) const noexcept
{
    return static_cast<Core&> (which == 0 ? crossfader.getCurrentCopy() : crossfader.getSpareCopy());
}

// The crossfader carries normalised values and each core maps them with its own range, so a range
// set only here would leave the sound on the old mapping.
void Rodivi4::setParameterRange (int index, const Range<float>& range)
{
    ProgrammableSpecializedAudioProcessor<float>::setParameterRange (index, range);
    getCore (0).setParameterRange (index, range);
    getCore (1).setParameterRange (index, range);
}

// Either core may be the one heard after a move, so both need the same filter.
void Rodivi4::setPostProcessingFilter (const float* kernel, int length)
{
    getCore (0).getCabinet().setPostProcessingFilter (kernel, length);
    getCore (1).getCabinet().setPostProcessingFilter (kernel, length);
}

void Rodivi4::getPostProcessingFilterToMatchKernelAtNormalizedPosition (float* output, const float* target,
                                                                        int targetLength, float x, float y, float z,
                                                                        float w)
{
    Core& first = getCore (0);
    // Does the range mapping by hand because the position is an argument and not a stored
    // parameter value. It reads the core's present range, so a changed range is followed; with the
    // default one, 0.75 becomes -1 + 0.75 · 2 = 0.5.
    const auto mapped = [&first] (int index, float normalised)
    {
        const Range<float>& range = first.getParameterRange (index);
        return range.minimum +
               Math::Curves::applyCurve (normalised, range.scaleType, range.curveFactor, range.breakValue) *
                   (range.maximum - range.minimum);
    };
    first.getCabinet().getPostProcessingFilterToMatchKernelAtNormalizedPosition (
        output, target, targetLength, mapped (P::x, x), mapped (P::y, y), z, w);
}

// Blocks the caller on one core after the other; the order does not matter, since it returns only
// when both are done.
void Rodivi4::waitForPendingRender()
{
    getCore (0).getCabinet().waitForPendingRender();
    getCore (1).getCabinet().waitForPendingRender();
}

// Forwards the normalised value untouched. "Status" goes the same way, so bypass takes place
// inside the cores and this processor's own mode is not changed here.
void Rodivi4::onParameterValueChange (int index, float value)
{
    crossfader.setParameterValue (index, value);
}

// The crossfader needs the rate as well as the cores, as its fade is given in milliseconds: 200 ms
// are 9600 samples at 48000 Hz.
void Rodivi4::onSampleRateChange (float newSampleRate)
{
    crossfader.setSampleRate (newSampleRate);
}

void Rodivi4::onBlockSizeChange (int newBlockSize)
{
    crossfader.setBlockSize (newBlockSize);
}

void Rodivi4::onMemoryReset()
{
    crossfader.resetMemory();
}

void Rodivi4::onProcessMono (float* input, float* output, int numSamples)
{
    crossfader.processMono (input, output, numSamples);
}

// Panning is applied inside each core, so the crossfader works on signals that are already stereo.
void Rodivi4::onProcessMonoToStereo (float* input, float* outputLeft, float* outputRight, int numSamples)
{
    crossfader.processMonoToStereo (input, outputLeft, outputRight, numSamples);
}

} // namespace Vantor
