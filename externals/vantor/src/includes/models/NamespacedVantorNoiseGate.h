#pragma once

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_dsp/dynamics/Gate.h"

namespace Vantor
{

/** The programmable mono noise gate: one input, one output, a Gate<double> driven by four
    parameters (normalised values, linear ranges):

    | index | name        | range         | default           |
    |-------|-------------|---------------|-------------------|
    | 0     | "Status"    | 0 .. 1        | 1 (processing)    |
    | 1     | "Threshold" | -90 .. 0 dB   | 0.4 (-54 dB)      |
    | 2     | "Attack"    | 0.01 .. 50 ms | 0.1 (5.009 ms)    |
    | 3     | "Decay"     | 1 .. 200 ms   | 0.25 (50.75 ms)   |

    "Status" at 0.5 or above selects normal processing, below it bypass. Until the owner applies a
    program (reloadProgram or value changes) the gate keeps its initial state: threshold 0 dB,
    attack 10 ms, release 100 ms, closed. Processing allocates nothing. */
class NoiseGate : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    struct Parameter
    {
        enum Index : int
        {
            status = 0,
            threshold = 1,
            attack = 2,
            decay = 3,
            count = 4
        };
    };

    NoiseGate (const String& name, float initialSampleRate);
    ~NoiseGate() override;

    const Gate<double>& getGate() const noexcept { return gate; }

    void onSampleRateChange (float newRate) override;
    void onMemoryReset() override;
    void onParameterValueChange (int index, float value) override;

protected:
    void onProcessMono (double* input, double* output, int numSamples) override;

private:
    Gate<double> gate;
};

} // namespace Vantor
