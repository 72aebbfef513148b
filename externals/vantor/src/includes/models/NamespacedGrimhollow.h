#pragma once

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_dsp/overdrive/ODModeler.h"

namespace Vantor
{

/** The overdrive pedal: eight controls mapped onto an op-amp overdrive modeller ("OD Modeler"), mono, in double
    precision.

    Parameters: 0 on/off (not registered: values of 0.5 and above select normal processing, below bypass),
    1 "Drive", 2 "Tone", 3 "Level" (passed to the modeller as they are), 4 "Mode" (output clipper saturation 0.2 or
    0.8), 5 "More Gain" (drive series resistance 51 or 330 kOhm), 6 "Clipping" (input clipper and low-pass voicing),
    7 "Fat" (input high-pass at 700 or 175 Hz). All 0 .. 1, linear.

    The constructor applies the pedal's fixed modeller settings but not the pedal's own parameters: its owner applies
    those (reloadProgram or setParameterValue). Parameter changes, processing, rate changes and memory resets
    allocate nothing. One thread at a time. */
class GrimhollowODModel : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum ParameterIndex
    {
        onOff = 0,
        drive,
        tone,
        level,
        mode,
        moreGain,
        clipping,
        fat,
        numParameters
    };

    GrimhollowODModel (const String& name, float sampleRate);
    ~GrimhollowODModel() override;

    void onSampleRateChange (float newSampleRate) override;
    using ProgrammableSpecializedAudioProcessor<double>::onSampleRateChange;
    void onMemoryReset() override;
    void onProcessMono (double* input, double* output, int numSamples) override;
    using ProgrammableSpecializedAudioProcessor<double>::onProcessMono;
    void onParameterValueChange (int index, float value) override;

    ODModeler& getModeler() noexcept { return odModeler; }
    const ODModeler& getModeler() const noexcept { return odModeler; }

private:
    /** The two-way switches: 0 for positions below 0.5, 1 from 0.5 to 1, -1 (no change) beyond. */
    static int switchPosition (float value) noexcept;

    /** Sets a modeller parameter to the linear position of a plain value, not limited to the range. */
    void setModelerValue (int index, float plainValue);

    ODModeler odModeler;
};

} // namespace Vantor
