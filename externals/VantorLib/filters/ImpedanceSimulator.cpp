/*
 * Designs a single filter at construction and again on each rate change, then runs every block
 * through it sample by sample, its state carrying over from one block to the next until a memory
 * reset.
 */
#include "VantorLib/filters/ImpedanceSimulator.h"

namespace VantorLib
{

ImpedanceSimulator<double>::ImpedanceSimulator (float initialSampleRate)
    : SpecializedAudioProcessor<double> (1, 1, initialSampleRate)
{
    filter.sampleRate = initialSampleRate;
    filter.kind = VicanekFilter<double>::peaking;
    filter.frequency = 3200.0f; // Hz
    filter.q = 0.9f;
    filter.gain = 1.0f;
    filter.outputGain = 1.0f;
    filter.wet = 1.0f;
    filter.updateCoefficients();
}

void ImpedanceSimulator<double>::onSampleRateChange (float newSampleRate)
{
    filter.sampleRate = newSampleRate;
    filter.updateCoefficients();
}

void ImpedanceSimulator<double>::onMemoryReset()
{
    // Settings and coefficients stay as they are, so no redesign follows.
    filter.x1 = 0.0;
    filter.x2 = 0.0;
    filter.y1 = 0.0;
    filter.y2 = 0.0;
}

void ImpedanceSimulator<double>::onProcessMono (double* in, double* out, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        out[i] = filter.processSample (in[i]);
}

} // namespace VantorLib
