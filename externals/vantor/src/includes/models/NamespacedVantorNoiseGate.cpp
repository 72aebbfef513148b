/*
 * Maps four normalised parameters onto one gate and sends each mono sample through it, with bypass
 * handled by the processing mode rather than by the gate.
 */
#include "models/NamespacedVantorNoiseGate.h"

namespace Vantor
{

NoiseGate::NoiseGate (const String& name, float initialSampleRate)
    : ProgrammableSpecializedAudioProcessor<double> (1, 1, initialSampleRate, name, Parameter::count)
{
    registerParameter (Parameter::status, "Status", 1.0f, linearRange (0.0f, 1.0f));
    registerParameter (Parameter::threshold, "Threshold", 0.4f, linearRange (-90.0f, 0.0f));
    registerParameter (Parameter::attack, "Attack", 0.1f, linearRange (0.01f, 50.0f));
    registerParameter (Parameter::decay, "Decay", 0.25f, linearRange (1.0f, 200.0f));
    // The gate takes its rate from this call and later from onSampleRateChange, so both paths must
    // set it.
    gate.setSampleRate (initialSampleRate);
}

NoiseGate::~NoiseGate() = default;

void NoiseGate::onSampleRateChange (float newRate)
{
    gate.setSampleRate (newRate);
}

void NoiseGate::onMemoryReset()
{
    gate.resetMemory();
}

void NoiseGate::onParameterValueChange (int index, float)
{
    switch (index)
    {
    case Parameter::status:
        setProcessingMode (getParameterValue (Parameter::status) >= 0.5f ? ProcessingMode::Normal
                                                                         : ProcessingMode::Bypass);
        break;
    case Parameter::threshold:
        gate.setThreshold (getParameterValueInRange (Parameter::threshold));
        break;
    case Parameter::attack:
        gate.setAttack (getParameterValueInRange (Parameter::attack));
        break;
    case Parameter::decay:
        gate.setRelease (getParameterValueInRange (Parameter::decay));
        break;
    default:
        break;
    }
}

// Each input sample is read before its output is written, so both pointers may name the same
// buffer.
void NoiseGate::onProcessMono (double* input, double* output, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        output[i] = gate.process (input[i]);
}

} // namespace Vantor
